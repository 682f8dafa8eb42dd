#pragma once
// The settings store: typed settings over the platform's persistent key-value store. Every save is
// flushed to disk at once unless its no-flush flag is exactly true: the file is in place when the save
// returns, and the wait for the disk itself runs off the frame loop.
//
// Read rule: a missing key gives the default the caller passes, or the type's zero value when it
// passes none. A stored value that is damaged or of another type is skipped with a log line and reads
// like a missing key.
#include <string>
#include <string_view>

namespace userdata_util {

void save_int(std::string_view key, int value, bool noFlush = false);
void save_str(std::string_view key, const std::string& value, bool noFlush = false);
void save_float(std::string_view key, float value, bool noFlush = false);
void save_double(std::string_view key, double value, bool noFlush = false);
void save_bool(std::string_view key, bool value, bool noFlush = false);
void flush();
// Flushes what is held and waits until the store is on the disk: before the process ends.
void flush_and_wait();

int get_int(std::string_view key, int defaultValue = 0);
std::string get_str(std::string_view key, const std::string& defaultValue = {});
float get_float(std::string_view key, float defaultValue = 0.0f);
double get_double(std::string_view key, double defaultValue = 0.0);
bool get_bool(std::string_view key, bool defaultValue = false);

// Diagnostic: saves one sample of each type and prints what reads back.
void test();

}  // namespace userdata_util
