#pragma once
// One injectable source of time: wall clock, process time and calendar fields.
// The test clock moves all of them together, so code that mixes them stays consistent.
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

struct CalendarFields {
    int year = 1970, month = 1, day = 1;  // month 1..12, day 1..31
    int hour = 0, minute = 0, second = 0;
    int weekday = 4;  // 0 = Sunday
    int yearDay = 0;  // 0..365
};

class Clock {
public:
    virtual ~Clock() = default;
    // Wall time in milliseconds since the epoch.
    virtual int64_t nowMillis() const = 0;
    // Processor time used by the process, in seconds.
    virtual double processSeconds() const = 0;
    // Calendar fields of a time in seconds since the epoch.
    virtual CalendarFields localFields(int64_t epochSeconds) const = 0;
    virtual CalendarFields utcFields(int64_t epochSeconds) const = 0;

    int64_t nowSeconds() const { return nowMillis() / 1000; }
    CalendarFields localNow() const { return localFields(nowSeconds()); }
};

// The machine's clocks and time zone.
class SystemClock final : public Clock {
public:
    int64_t nowMillis() const override;
    double processSeconds() const override;
    CalendarFields localFields(int64_t epochSeconds) const override;
    CalendarFields utcFields(int64_t epochSeconds) const override;
};

// A clock that only moves when told to. Local time is UTC plus a fixed offset.
class TestClock final : public Clock {
public:
    explicit TestClock(int64_t startMillis = 1767225600000LL /* 2026-01-01 00:00 UTC */, int utcOffsetSeconds = 0)
        : millis_(startMillis), utcOffset_(utcOffsetSeconds) {}
    void advanceMillis(int64_t ms) {
        millis_ += ms;
        process_ += ms / 1000.0;
    }
    void advanceSeconds(double s) { advanceMillis(static_cast<int64_t>(s * 1000.0 + 0.5)); }
    void setMillis(int64_t ms) { millis_ = ms; }
    void setProcessSeconds(double s) { process_ = s; }
    void setUtcOffset(int seconds) { utcOffset_ = seconds; }

    int64_t nowMillis() const override { return millis_; }
    double processSeconds() const override { return process_; }
    CalendarFields localFields(int64_t epochSeconds) const override;
    CalendarFields utcFields(int64_t epochSeconds) const override;

private:
    int64_t millis_;
    double process_ = 0;
    int utcOffset_;
};

// Calendar fields of a UTC time, without the C library's time zone state.
CalendarFields civilFromEpoch(int64_t epochSeconds);

// The clock everyone reads; defaults to the system clock.
Clock& clock();
// Installs a clock (not owned; nullptr restores the system clock).
void setClock(Clock* clock);

// One injectable source of chance.
class Random {
public:
    virtual ~Random() = default;
    // Uniform integer in [lo, hi].
    virtual int nextInt(int lo, int hi) = 0;
    // Uniform in [0, 1).
    virtual double nextDouble() = 0;
};

Random& random();
void setRandom(Random* source);  // nullptr restores the default, seeded from the time
void seedRandom(uint64_t seed);  // reseeds the default source

}  // namespace engine
