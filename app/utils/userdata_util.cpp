/*
 * Forwards typed reads and writes to the engine's single key-value store, converting each key to
 * the string type passed on to it. Saves ask for a flush by default. A caller with many values can
 * pass the no-flush flag for each and call flush once at the end, or flush_and_wait when the data
 * must be on disk before going on.
 */
#include "app/utils/userdata_util.h"

#include "engine/base/log.h"
#include "engine/platform/disk_sync.h"
#include "engine/platform/user_default.h"

namespace userdata_util {
namespace {
engine::UserDefault& store() { return engine::UserDefault::instance(); }
std::string k(std::string_view key) { return std::string(key); }
}  // namespace

// The store's last argument says whether to flush, the opposite sense of `noFlush`, hence the
// negation here and in the other saves.
void save_int(std::string_view key, int value, bool noFlush) { store().setIntegerForKey(k(key), value, !noFlush); }
void save_str(std::string_view key, const std::string& value, bool noFlush) {
    store().setStringForKey(k(key), value, !noFlush);
}
void save_float(std::string_view key, float value, bool noFlush) { store().setFloatForKey(k(key), value, !noFlush); }
void save_double(std::string_view key, double value, bool noFlush) { store().setDoubleForKey(k(key), value, !noFlush); }
void save_bool(std::string_view key, bool value, bool noFlush) { store().setBoolForKey(k(key), value, !noFlush); }
void flush() { store().flush(); }
void flush_and_wait() {
    // The flush has to come first: the wait covers disk work already handed over, not values still
    // held by the store.
    store().flush();
    engine::DiskSync::instance().waitAll();
}

int get_int(std::string_view key, int defaultValue) { return store().getIntegerForKey(k(key), defaultValue); }
std::string get_str(std::string_view key, const std::string& defaultValue) {
    return store().getStringForKey(k(key), defaultValue);
}
float get_float(std::string_view key, float defaultValue) { return store().getFloatForKey(k(key), defaultValue); }
double get_double(std::string_view key, double defaultValue) { return store().getDoubleForKey(k(key), defaultValue); }
bool get_bool(std::string_view key, bool defaultValue) { return store().getBoolForKey(k(key), defaultValue); }

void test() {
    // These go into the real store under plain keys such as "int", replace whatever is held there,
    // and are not removed afterwards.
    save_int("int", 1);
    save_str("str", "string");
    save_float("float", 1.1f);
    save_double("double", 1.023123);
    save_bool("bool", true);
    flush();
    engine::logInfo("int " + std::to_string(get_int("int")));
    engine::logInfo("str " + get_str("str"));
    engine::logInfo("float " + std::to_string(get_float("float")));
    engine::logInfo("double " + std::to_string(get_double("double")));
    engine::logInfo(std::string("bool ") + (get_bool("bool") ? "true" : "false"));
}

}  // namespace userdata_util
