#pragma once
// The tournament table (data/game_tournament.json), kept in file order: each row's race id, its full
// length in seconds and the machines played in it. The first row of an id is the one that counts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

class RaceData {
public:
    static constexpr const char* kFile = "data/game_tournament.json";

    struct Row {
        std::int64_t id = 0;
        std::int64_t duration = 0;  // seconds
        std::vector<int> themes;    // machine ids, the lead machine first
    };

    // Reads the shipped table.
    RaceData();
    // Decodes the given list (tests); rows that are not records are left out with a log line.
    explicit RaceData(const nlohmann::json& table);

    // "green" when at least 30 % of the race is left, "yellow" from 10 %, else "red"; "green" for an
    // id the table lacks.
    std::string getTimeLevel(std::int64_t id, std::int64_t secondsLeft) const;
    // The machines of the race; empty for an unknown id.
    std::vector<int> getThemsById(std::int64_t id) const;
    // The part of `full` the time left fills: full × clamp(T / D, 0, 1); `full` when D is 0 or the id is
    // unknown.
    double getBarSize(std::int64_t id, std::int64_t secondsLeft, double full) const;

    const std::vector<Row>& rows() const { return rows_; }

private:
    const Row* find(std::int64_t id) const;
    std::vector<Row> rows_;
    std::unordered_map<std::int64_t, std::size_t> byId_;  // each id's first row
};
