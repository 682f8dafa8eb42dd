#pragma once
// The server's clock for the two bonuses: an offset tests add to the real clock, the hour the game
// day begins at, and how long a treasure chest takes to come back. The control command "clock" sets
// them.
namespace game_server {

struct BonusClock {
  long long offset = 0;                // seconds added to the real clock
  long long dayStart = 5 * 3600;       // the game day begins this many seconds after local midnight
  long long chestInterval = 4 * 3600;  // seconds from a chest's collection to the next chest
};

}  // namespace game_server
