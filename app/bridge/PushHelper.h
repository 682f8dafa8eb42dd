#pragma once
// The Android helper class "com/morvel/lib/PushHelper": local notifications and the push token.
// Nothing in the client calls it.
#include <string>

namespace bridge::android_bridge {

class PushHelper {
public:
    static constexpr const char* kClass = "com/morvel/lib/PushHelper";
    // The configuration value holding the push service's API key (empty by default).
    static constexpr const char* kApiKeySetting = "push_api_key";

    // Local notification `id` with the text `content`, shown `time` seconds from now, of kind `type`.
    [[nodiscard]] static bool add_local(int id, const std::string& content, int time, int type);
    [[nodiscard]] static bool clear_local(int id);
    [[nodiscard]] static bool clear_all_local();
    // The device's push token; "--" when the call fails.
    static std::string get_token();
    // A test push with the configured API key; the call's result, "--" when it fails. Without a
    // configured key nothing is sent: the missing key is logged and "--" returned.
    static std::string test_gcm(const std::string& message, int type);
};

}  // namespace bridge::android_bridge
