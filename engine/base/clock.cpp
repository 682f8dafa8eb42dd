/*
 * Supplies time and chance through two replaceable pointers: clock() and random() return the
 * installed object, or a default built on first use while the pointer is null. SystemClock leaves
 * local time to the C library; UTC fields and TestClock's local ones come from the integer
 * arithmetic in civilFromEpoch. Installed objects are not owned, so they must stay alive until
 * replaced.
 */
#include "engine/base/clock.h"

#include <chrono>
#include <ctime>
#include <random>

namespace engine {
namespace {

CalendarFields fromTm(const std::tm& t) {
    CalendarFields f;
    // tm counts years from 1900 and months from 0.
    f.year = t.tm_year + 1900;
    f.month = t.tm_mon + 1;
    f.day = t.tm_mday;
    f.hour = t.tm_hour;
    f.minute = t.tm_min;
    f.second = t.tm_sec;
    f.weekday = t.tm_wday;
    f.yearDay = t.tm_yday;
    return f;
}

class DefaultRandom final : public Random {
public:
    DefaultRandom() : engine_(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())) {}
    int nextInt(int lo, int hi) override {
        // The distribution requires lo <= hi; a reversed range yields lo and draws nothing from
        // the engine.
        if (hi < lo) return lo;
        return std::uniform_int_distribution<int>(lo, hi)(engine_);
    }
    double nextDouble() override { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }
    void seed(uint64_t s) { engine_.seed(s); }

private:
    std::mt19937_64 engine_;
};

SystemClock& systemClock() {
    static SystemClock c;
    return c;
}
Clock* installedClock = nullptr;

DefaultRandom& defaultRandom() {
    static DefaultRandom r;
    return r;
}
Random* installedRandom = nullptr;

}  // namespace

int64_t SystemClock::nowMillis() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

double SystemClock::processSeconds() const { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

CalendarFields SystemClock::localFields(int64_t epochSeconds) const {
    std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm out{};
    localtime_r(&t, &out);
    return fromTm(out);
}

CalendarFields SystemClock::utcFields(int64_t epochSeconds) const { return civilFromEpoch(epochSeconds); }

CalendarFields TestClock::localFields(int64_t epochSeconds) const { return civilFromEpoch(epochSeconds + utcOffset_); }
CalendarFields TestClock::utcFields(int64_t epochSeconds) const { return civilFromEpoch(epochSeconds); }

CalendarFields civilFromEpoch(int64_t epochSeconds) {
    // Days-from-civil inverse (proleptic Gregorian), valid for any 64-bit day count we meet.
    int64_t days = epochSeconds >= 0 ? epochSeconds / 86400 : (epochSeconds - 86399) / 86400;
    // The division above rounds down, so secs stays in 0..86399 before 1970 too: -1 gives day -1
    // and second 86399, which is 23:59:59.
    int64_t secs = epochSeconds - days * 86400;
    CalendarFields f;
    f.hour = static_cast<int>(secs / 3600);
    f.minute = static_cast<int>(secs % 3600 / 60);
    f.second = static_cast<int>(secs % 60);
    // days % 7 can be as low as -6; adding 11 (4 for Thursday plus 7) keeps the sum positive. Day
    // -1 gives 10 % 7 = 3, Wednesday.
    f.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    // Counts days from 1 March of year 0, which puts the leap day at the end of each counted year.
    // Day 0 gives era 4, yoe 369, doy 306, mp 10, hence 1 January.
    int64_t z = days + 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int64_t d = doy - (153 * mp + 2) / 5 + 1;
    int64_t m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the counted year that began the March before: 1969 becomes
    // 1970 for day 0.
    y += (m <= 2);
    f.year = static_cast<int>(y);
    f.month = static_cast<int>(m);
    f.day = static_cast<int>(d);
    static const int cumulative[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The leap day shifts only dates after February: 1 March is 59 in 2023 and 60 in 2024.
    f.yearDay = cumulative[m - 1] + static_cast<int>(d) - 1 + ((leap && m > 2) ? 1 : 0);
    return f;
}

Clock& clock() { return installedClock ? *installedClock : systemClock(); }
void setClock(Clock* c) { installedClock = c; }

Random& random() { return installedRandom ? *installedRandom : defaultRandom(); }
void setRandom(Random* source) { installedRandom = source; }
// Reaches the default source only; an installed one keeps its own sequence.
void seedRandom(uint64_t seed) { defaultRandom().seed(seed); }

}  // namespace engine
