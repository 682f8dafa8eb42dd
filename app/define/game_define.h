#pragma once
// Machine states and spin timings, and the transport's counting constants.
#include <string_view>

// Machine states; texts compared for equality only.
namespace GameState {
inline constexpr std::string_view READY = "ready";        // idle, a spin may start
inline constexpr std::string_view SPINNING = "spinning";  // reels spinning, waiting for or holding the result
inline constexpr std::string_view STOPPING = "stopping";  // reels stopping one by one
inline constexpr std::string_view PAYOUT = "payout";      // wins shown and counted up
inline constexpr std::string_view PAUSED = "paused";      // waiting for a result popup or the sale window
}  // namespace GameState

inline constexpr int FREE_SPIN = 1;      // the spin request's free-spin flag for a free spin
inline constexpr int FREE_SPIN_NOT = 0;  // the same flag for a paid spin
// More than this many seconds in the payout state start the next automatic or free spin.
inline constexpr double AUTO_SPIN_TIMER = 2.0;
// More than this many seconds of spinning after the result has arrived start the stop.
inline constexpr double SPIN_TIME = 0.5;
// The largest request serial; the transport wraps above it.
inline constexpr int INT_MAX_ = 2147483647;
// Seconds one tick of the once-a-second jobs counts (not a frame's length).
inline constexpr int FRAME_TIME_S = 1;
