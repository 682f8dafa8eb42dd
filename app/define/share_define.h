/*
 * Fixed action texts, each the prefix "lumatide:" followed by an action name. As string views they
 * compare by content, without a copy.
 */
#pragma once
// The social-share action names.
#include <string_view>

namespace SHARE_DEFINE {
inline constexpr std::string_view RECEIVED_VANTO_CARDS = "lumatide:received_vanto_cards";
inline constexpr std::string_view SCORED_MEGA_BONUS = "lumatide:scored_a_mega_bonus";
inline constexpr std::string_view COMPLETED_A_SET_OF = "lumatide:completed_a_set_of";
inline constexpr std::string_view ROSE_A_LEVEL = "lumatide:rose_a_level";
}  // namespace SHARE_DEFINE
