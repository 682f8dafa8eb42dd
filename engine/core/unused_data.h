#pragma once
// Drops the loaded pictures nothing shows: skeleton data no node holds, sprite sheets none of whose
// frames or picture a node holds (put to sleep, read back at their next use) and pictures loaded from
// files that only the texture cache holds. What is drawn looks the same; what comes back costs a read.
#include <cstddef>
#include <string>
#include <unordered_map>

namespace engine {

struct ReleasedData {
    size_t skeletons = 0;
    size_t sheets = 0;
    size_t textures = 0;

    size_t total() const { return skeletons + sheets + textures; }
};

// One sweep of the three caches, skeletons first (they hold pictures), pictures last: each drops
// what it has found unused at `sweeps` sweeps in a row, this one included. When anything went, the
// heap's free pages go back to the system.
ReleasedData releaseUnusedData(int sweeps = 1);

// For a cache's sweep: counts the sweeps in a row that found `key` unused; true (and the count
// forgotten) once they reach `sweeps`.
bool idleFor(std::unordered_map<std::string, int>& idle, const std::string& key, bool unused, int sweeps);

// At the end of a cache's sweep: forgets the counts of keys the cache no longer holds.
template <class Cache>
void forgetIdleGone(std::unordered_map<std::string, int>& idle, const Cache& cache) {
    std::erase_if(idle, [&](const auto& entry) { return !cache.count(entry.first); });
}

}  // namespace engine
