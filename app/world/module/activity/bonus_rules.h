#pragma once
// The arithmetic of the two bonuses, kept apart from their windows: the special bonus of a level, the
// wheel's segment values and payout, the treasure machine's product, prize and reel digits, the checks
// of the server's bonus result and of the wheel table, and the wheel's motion step by step.
//
// Table numbers are doubles: every product is rounded to 6 decimals before a ceiling, an integer part
// or a fraction test, so 1.1 x 100 pays 110 and not 111. The stand-in game server follows the same rule.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace bonus_rules {

inline constexpr int kWheelGameId = 1001;
inline constexpr int kTreasureGameId = 1002;
inline constexpr int kSegments = 15;
// The largest amount a bonus may credit: the client's 32-bit amount constructor takes no more.
inline constexpr std::int64_t kMaxCredit = 0xFFFFFFFFLL;

// 100 + 15·x·(x + 1), x the integer part of (lv − 1) / 5; levels below 1 count as 1.
int specialBonus(int lv);
// The value rounded to 6 decimals.
double round6(double value);

// ---- the daily wheel ----
// The segment values weights(i) × special, or nothing (with `problem` set) when the table is not a
// list of 15 rows, each with a numeric `weights` of 0 or more.
std::optional<std::vector<double>> wheelValues(const nlohmann::json& table, int special, std::string* problem);
// The segment a group id pays: 1 to 15, with 0 standing for 15.
int paidSegment(int groupId);
// win × percent ÷ 100 (the multiplication first).
double wheelBonus(double win, double percent);
// win + bonus rounded up to a whole number.
std::int64_t wheelFinal(double win, double bonus);

// ---- the treasure machine ----
// number × special.
double treasureReal(double number, int special);
// The machine's rounding: the integer part, plus 1 when the fraction exceeds 0.01.
std::int64_t machineRound(double value);
// The prize the machine credits: machineRound(machineRound(real) × slot bonus).
std::int64_t treasurePrize(std::int64_t total, double slotBonus);
// The three reel digits of a lucky number, from its shortest decimal text: units, first and second
// decimal (further decimals are not shown). A number of 10 or more shows 9, 9, 9.
std::array<int, 3> luckyDigits(double number);
// The faces of reel 1: 0, 1, 2 and the weekday (Monday 1 ... Sunday 7).
std::vector<int> unitFaces(int weekday);
// The weekday of the device's local date, Monday 1 ... Sunday 7.
int localWeekday();

// ---- the server's bonus result ----
// The decoded `result` of a success reply; nothing (with `problem` set) when it is absent, not JSON
// text of an object, or carries no whole `gameid`.
std::optional<nlohmann::json> decodeResult(const nlohmann::json& reply, std::string* problem);
// The wheel's `group_id`: a whole number from 0 to 15.
std::optional<int> resultGroupId(const nlohmann::json& result, std::string* problem);
// The machine's `number`: a finite number of 0 or more.
std::optional<double> resultNumber(const nlohmann::json& result, std::string* problem);

// ---- the wheel's motion ----
// The wheel turns in steps of speed / 15 degrees; at full speed a step is one segment. Spin starts the
// full-speed steps; the stop request is decided at the completion of the next full-speed step, which
// sets the m steps still to run so that the deceleration that follows rests the wheel on the segment.
class WheelMotion {
public:
    static constexpr double kFullSpeed = 360;
    static constexpr double kStepSeconds = 1.0 / 30;
    // Draws the deceleration's random term: −9 to 10.
    using DrawDelta = std::function<int()>;

    explicit WheelMotion(DrawDelta draw = {});

    // Full speed, no stop requested, k = 0.
    void start();
    // The stop is requested; it rests on the segment of `groupId` (0 to 15).
    void requestStop(int groupId);
    bool stopRequested() const { return stopRequested_; }
    // The step's completion; afterwards moving() tells whether another step starts.
    void completeStep();
    // A step starts only while the speed is above 0; otherwise the wheel is at rest.
    bool moving() const { return speed_ > 0; }
    double stepDegrees() const { return speed_ / 15; }
    double speed() const { return speed_; }
    bool decelerating() const { return decelerating_; }
    // The steps-to-go of the last stop decision and its random term.
    int stepsToGo() const { return lastM_; }
    int delta() const { return delta_; }

private:
    void armDeceleration();

    DrawDelta draw_;
    int k_ = 0;
    int m_ = 0;
    int lastM_ = 0;
    int count_ = 0;
    double speed_ = 0;
    bool decelerating_ = false;
    int delta_ = 0;
    bool stopRequested_ = false;
    int groupId_ = 0;
};

}  // namespace bonus_rules
