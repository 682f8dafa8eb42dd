#pragma once
// Clocks and time texts: the millisecond and second wall clocks, countdown texts of two-digit hours,
// minutes and seconds, the split of a duration, date texts and the social-token validity test.
// Every clock reading comes from engine::clock(), so tests move time with a test clock.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace time_util {

// The text for a localisation key. Until a lookup is installed the key itself is the text, which is
// also what the client's lookup returns; the start-up installs the real lookup once it exists.
using TextLookup = std::function<std::string(std::string_view key)>;
// Installs the lookup for keyed texts; an empty function restores "the key itself".
void setTextLookup(TextLookup lookup);

// Now, in whole milliseconds / whole seconds since the epoch.
std::int64_t getTime();
std::int64_t getUnixTime();

// Countdown "hh:mm:ss" of `second` remaining seconds. With `UnixTimeStamp` (the moment `second` was
// measured) the time since then is taken off first. Above one day the day text "COMMON_DAY_STR";
// zero or below "00:00:00".
std::string getTimeString(std::int64_t second, std::optional<std::int64_t> UnixTimeStamp = std::nullopt);
// "mm:ss" below one hour, from one hour on as getTimeString; zero or below "00:00".
std::string getShortTimeString(std::int64_t second);

// A duration split into seconds (0 to 59), minutes (0 to 59) and whole hours (not limited to 24).
struct TimeParams {
    std::int64_t seconds = 0;
    std::int64_t minutes = 0;
    std::int64_t hours = 0;
};
TimeParams getTimeParams(std::int64_t second);

// Days, hours, minutes and seconds, each followed by its unit text, with no blanks or leading zeros.
std::string getDateString(std::int64_t seconds);

// How long ago `timestamp` (seconds since the epoch) was, measured against the server clock's now
// (`serverNowSeconds`): a moment, minutes or hours ago, else its UTC "M-D H:M".
std::string getTimeGoStr(std::int64_t timestamp, std::int64_t serverNowSeconds);

// The moment's local "MM-DD HH:MM".
std::string getTimeDateAndTimeString(std::int64_t timestamp);
// The local time now, "HH:MM:SS".
std::string getSystemTime();
// The moment's local "Y/M/D H:M:S", no leading zeros.
std::string getSecondString(std::int64_t second);

// True when `expires` (milliseconds since the epoch) lies more than 24 hours after now.
bool isExpiresLarge(std::int64_t expires);

}  // namespace time_util
