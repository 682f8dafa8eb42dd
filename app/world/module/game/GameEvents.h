#pragma once
// The records the machine window's result events carry to their popups, and the reading of a popup's
// result back from its hand-back.
#include <any>
#include <cstdint>
#include <optional>

#include "app/utils/int64.h"

// The params of "free-spin-end": the coins and the spins of the whole free-spin run.
struct FreeSpinTotal {
    int64::Int64 free_coins;
    int free_counts = 0;
};

namespace game_events {

inline constexpr const char* BIG_WIN = "big-win";
inline constexpr const char* MEGA_WIN = "mega-win";
inline constexpr const char* FREE_SPIN_END = "free-spin-end";
inline constexpr const char* MINI_GAME = "mini-game";
inline constexpr const char* WIN_CARDS = "win-cards";
inline constexpr const char* LEVEL_UP = "level-up";
inline constexpr const char* OPEN_THEME = "open-theme";

// Seconds between taking "mini-game" (the bonus symbols play) and asking for the bonus game.
inline constexpr float kBonusQueryDelay = 2.0f;

// A coin amount handed back as an Int64, a whole number or nothing (0) when none of these.
int64::Int64 amountOf(const std::any& value);
// A whole number handed back (an int or a 64-bit number within int), or none.
std::optional<int> wholeOf(const std::any& value);
// A signed 64-bit amount as an Int64; negatives count as 0.
int64::Int64 fromInt(std::int64_t value);
// The product of three factors, or none when it does not fit in 0 .. 2^63 - 1 or a factor is negative.
std::optional<std::int64_t> product(std::int64_t a, std::int64_t b, std::int64_t c);

}  // namespace game_events
