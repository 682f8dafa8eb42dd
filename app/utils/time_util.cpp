/*
 * Turns second counts and epoch moments into the short texts shown to players. Each wall-clock
 * reading and calendar split goes through the engine clock, while unit words and phrases go
 * through one replaceable lookup that the whole file shares. The countdown functions build on the
 * same two-digit helpers, and the short form hands over to the long one from an hour up.
 */
#include "app/utils/time_util.h"

#include <cstdio>
#include <utility>

#include "engine/base/clock.h"

namespace time_util {
namespace {

constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 86400;

// A function-local static is built on first use, so the lookup can be installed or read at any
// point of start-up.
TextLookup& installedLookup() {
    static TextLookup lookup;
    return lookup;
}

std::string keyedText(std::string_view key) {
    const TextLookup& lookup = installedLookup();
    return lookup ? lookup(key) : std::string(key);
}

// x modulo m in 0 .. m - 1, also for x below zero.
std::int64_t floorMod(std::int64_t x, std::int64_t m) { return ((x % m) + m) % m; }

// Pads to at least two digits and never cuts: 7 gives "07", 120 gives "120".
std::string twoDigits(std::int64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(v));
    return text;
}

std::string minutesAndSeconds(std::int64_t second) {
    // The minutes wrap at 60 because the caller prints the hours itself: 3725 gives 62 % 60, so
    // "02:05".
    return twoDigits(second / kMinute % 60) + ":" + twoDigits(second % kMinute);
}

}  // namespace

void setTextLookup(TextLookup lookup) { installedLookup() = std::move(lookup); }

std::int64_t getTime() { return engine::clock().nowMillis(); }

// Integer division truncates toward zero, as the clocks want.
std::int64_t getUnixTime() { return engine::clock().nowMillis() / 1000; }

std::string getTimeString(std::int64_t second, std::optional<std::int64_t> UnixTimeStamp) {
    // With 100 seconds measured at 1000 and a clock now at 1030, this leaves 100 + 1000 - 1030 =
    // 70.
    if (UnixTimeStamp) second = second + *UnixTimeStamp - getUnixTime();
    // Exactly one day is not above the limit, so 86400 still shows as "24:00:00".
    if (second > kDay) return keyedText("COMMON_DAY_STR");
    if (second <= 0) return "00:00:00";
    return twoDigits(second / kHour) + ":" + minutesAndSeconds(second);
}

std::string getShortTimeString(std::int64_t second) {
    if (second >= kHour) return getTimeString(second);
    // A countdown that has run past zero shows zero, not the minutes and seconds of a negative time.
    if (second <= 0) return "00:00";
    return minutesAndSeconds(second);
}

TimeParams getTimeParams(std::int64_t second) {
    // For 3725 this gives 5 seconds, 62 % 60 = 2 minutes and 1 hour.
    return {floorMod(second, kMinute), floorMod(second / kMinute, 60), second / kHour};
}

std::string getDateString(std::int64_t seconds) {
    // Each unit is taken from the remainder of the larger one: 90061 splits into 1 day, 1 hour, 1
    // minute and 1 second.
    std::int64_t days = seconds / kDay;
    std::int64_t rest = seconds % kDay;
    std::int64_t hours = rest / kHour;
    rest %= kHour;
    std::int64_t minutes = rest / kMinute;
    rest %= kMinute;
    return std::to_string(days) + keyedText("specialactivity_day1") + std::to_string(hours) +
           keyedText("specialactivity_hour") + std::to_string(minutes) + keyedText("specialactivity_minute") +
           std::to_string(rest) + keyedText("specialactivity_second");
}

std::string getTimeGoStr(std::int64_t timestamp, std::int64_t serverNowSeconds) {
    std::int64_t ago = serverNowSeconds - timestamp;
    // A timestamp ahead of the server clock gives a negative difference and so also lands here.
    if (ago < kMinute) return keyedText("TIME_A_MOMNET_AGO_STR");
    if (ago < kHour) return keyedText("TIME_SOME_MINUTE_AGO_STR");
    if (ago < kDay) return keyedText("TIME_SOME_HOUR_AGO_STR");
    engine::CalendarFields f = engine::clock().utcFields(timestamp);
    return std::to_string(f.month) + "-" + std::to_string(f.day) + " " + std::to_string(f.hour) + ":" +
           std::to_string(f.minute);
}

std::string getTimeDateAndTimeString(std::int64_t timestamp) {
    engine::CalendarFields f = engine::clock().localFields(timestamp);
    return twoDigits(f.month) + "-" + twoDigits(f.day) + " " + twoDigits(f.hour) + ":" + twoDigits(f.minute);
}

std::string getSystemTime() {
    engine::CalendarFields f = engine::clock().localFields(getUnixTime());
    return twoDigits(f.hour) + ":" + twoDigits(f.minute) + ":" + twoDigits(f.second);
}

std::string getSecondString(std::int64_t second) {
    engine::CalendarFields f = engine::clock().localFields(second);
    return std::to_string(f.year) + "/" + std::to_string(f.month) + "/" + std::to_string(f.day) + " " +
           std::to_string(f.hour) + ":" + std::to_string(f.minute) + ":" + std::to_string(f.second);
}

// The sum is made in seconds and then scaled to the milliseconds of `expires`.
bool isExpiresLarge(std::int64_t expires) { return expires > (getUnixTime() + kDay) * 1000; }

}  // namespace time_util
