/*
 * Arithmetic and input checks for the bonus windows, plus a state machine that brings the wheel to
 * rest on a chosen segment. A reply passes through decodeResult first, and the object it returns
 * goes to resultGroupId or resultNumber; a check that fails fills `problem` and returns nothing.
 * WheelMotion needs start(), then one completeStep() per finished step while moving() holds, with
 * requestStop() somewhere in between.
 */
#include "app/world/module/activity/bonus_rules.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <random>

namespace bonus_rules {

int specialBonus(int lv) {
    // Integer division makes bands of five levels: 1 to 5 give x = 0 and 100, 6 to 10 give 130,
    // and level 12 has x = 2 and gives 190.
    const int x = (std::max(lv, 1) - 1) / 5;
    return 100 + 15 * x * (x + 1);
}

double round6(double value) { return std::round(value * 1e6) / 1e6; }

std::optional<std::vector<double>> wheelValues(const nlohmann::json& table, int special, std::string* problem) {
    if (!table.is_array() || table.size() != kSegments) {
        *problem = "the wheel table must be a list of " + std::to_string(kSegments) + " rows";
        return std::nullopt;
    }
    std::vector<double> values;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const nlohmann::json& row = table[i];
        const auto weights = row.is_object() ? row.find("weights") : row.end();
        // The form !(... >= 0) refuses NaN too; one bad row rejects the whole table.
        if (!row.is_object() || weights == row.end() || !weights->is_number() || !(weights->get<double>() >= 0) ||
            !std::isfinite(weights->get<double>())) {
            *problem = "row " + std::to_string(i + 1) + " of the wheel table has no numeric weights of 0 or more";
            return std::nullopt;
        }
        values.push_back(round6(weights->get<double>() * special));
    }
    return values;
}

int paidSegment(int groupId) { return groupId == 0 ? kSegments : groupId; }

double wheelBonus(double win, double percent) { return win * percent / 100; }

std::int64_t wheelFinal(double win, double bonus) { return static_cast<std::int64_t>(std::ceil(round6(win + bonus))); }

double treasureReal(double number, int special) { return number * special; }

std::int64_t machineRound(double value) {
    const double rounded = round6(value);
    const double whole = std::floor(rounded);
    // Subtracting the whole part can bring back binary noise, so the fraction is rounded again
    // before the test: 12.01 gives 12, 12.02 gives 13.
    return static_cast<std::int64_t>(whole) + (round6(rounded - whole) > 0.01 ? 1 : 0);
}

std::int64_t treasurePrize(std::int64_t total, double slotBonus) {
    return machineRound(static_cast<double>(total) * slotBonus);
}

std::array<int, 3> luckyDigits(double number) {
    if (!(number < 10)) return {9, 9, 9};
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, number, std::chars_format::fixed);
    std::string digits(text, written.ptr);
    const std::size_t point = digits.find('.');
    std::string fraction = point == std::string::npos ? std::string() : digits.substr(point + 1);
    // The decimals are cut, not rounded: 2.5 is padded to 50 and shows 2, 5, 0, while 2.999 shows
    // 2, 9, 9.
    fraction.resize(2, '0');
    const std::string units = digits.substr(0, point);
    return {units.back() - '0', fraction[0] - '0', fraction[1] - '0'};
}

std::vector<int> unitFaces(int weekday) { return {0, 1, 2, weekday}; }

int localWeekday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_wday == 0 ? 7 : local.tm_wday;
}

std::optional<nlohmann::json> decodeResult(const nlohmann::json& reply, std::string* problem) {
    const auto text = reply.find("result");
    if (text == reply.end() || !text->is_string()) {
        *problem = "the reply has no result text";
        return std::nullopt;
    }
    nlohmann::json result = nlohmann::json::parse(text->get<std::string>(), nullptr, false);
    // With exceptions off, text that fails to parse yields a discarded value, which is no object
    // and so ends here too.
    if (!result.is_object()) {
        *problem = "the result is not a JSON object";
        return std::nullopt;
    }
    const auto gameid = result.find("gameid");
    if (gameid == result.end() || !gameid->is_number_integer()) {
        *problem = "the result has no whole gameid";
        return std::nullopt;
    }
    return result;
}

std::optional<int> resultGroupId(const nlohmann::json& result, std::string* problem) {
    const auto id = result.find("group_id");
    if (id == result.end() || !id->is_number()) {
        *problem = "the result has no group_id";
        return std::nullopt;
    }
    const double value = id->get<double>();
    if (value != std::floor(value) || value < 0 || value > kSegments) {
        *problem = "group_id " + id->dump() + " is not a whole number from 0 to 15";
        return std::nullopt;
    }
    return static_cast<int>(value);
}

std::optional<double> resultNumber(const nlohmann::json& result, std::string* problem) {
    const auto number = result.find("number");
    if (number == result.end() || !number->is_number()) {
        *problem = "the result has no number";
        return std::nullopt;
    }
    const double value = number->get<double>();
    if (!std::isfinite(value) || value < 0) {
        *problem = "number " + number->dump() + " is negative or not finite";
        return std::nullopt;
    }
    return value;
}

// ---- WheelMotion ----

namespace {
int drawUniformDelta() {
    static std::mt19937 random{std::random_device{}()};
    return std::uniform_int_distribution<int>(1, 20)(random) - 10;
}
}  // namespace

WheelMotion::WheelMotion(DrawDelta draw) : draw_(draw ? std::move(draw) : DrawDelta(drawUniformDelta)) {}

void WheelMotion::start() {
    stopRequested_ = false;
    decelerating_ = false;
    k_ = m_ = count_ = 0;
    speed_ = kFullSpeed;
}

void WheelMotion::requestStop(int groupId) {
    stopRequested_ = true;
    groupId_ = groupId;
}

void WheelMotion::armDeceleration() {
    decelerating_ = true;
    delta_ = draw_();
}

void WheelMotion::completeStep() {
    if (decelerating_ && speed_ > 0) {
        // With a delta of 0 the speed falls by 8 per step, from 360 to 0 in 45 completions; the 44
        // slower steps turn 528 degrees, or 22 segments. A delta from -9 to 10 shifts that by less
        // than half a segment.
        speed_ -= 4320.0 / (540 + delta_);
        if (speed_ <= 0) {
            // At rest: the next spin starts from a clean state.
            decelerating_ = stopRequested_ = false;
            count_ = m_ = 0;
        }
        return;
    }
    if (m_ > 0) {
        ++count_;
        // Armed one step early, because the next step still runs at full speed and the first loss
        // of speed comes at its completion.
        if (count_ == m_ - 1) armDeceleration();
        return;
    }
    ++k_;
    if (!stopRequested_) return;
    const int cur = k_ % kSegments;
    // Full speed ends 8 segments past the target, since the slowdown adds about 22 more: 8 + 22 =
    // 30, two whole turns. Groups 0 and 15 both give 8.
    int pre = groupId_ + 8;
    if (pre > kSegments) pre -= kSegments;
    // For example, k = 20 gives cur = 5 and group 3 gives pre = 11, so m = 6. When cur equals pre,
    // a full turn of 15 is run.
    int m = cur <= pre ? pre - cur : kSegments + pre - cur;
    if (m == 0) m = kSegments;
    m_ = lastM_ = m;
    // With m = 1 the count test above would never match, since count_ is already 1 at the next
    // completion.
    if (m == 1) armDeceleration();
    k_ = 0;
}

}  // namespace bonus_rules
