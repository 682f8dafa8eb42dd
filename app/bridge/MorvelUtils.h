#pragma once
// The Android helper class "com/morvel/lib/MorvelUtils": toasts, the runtime-permission request, the
// installed fonts and the free space. A failed bridge call is logged and gives the failure value.
#include <string>
#include <string_view>
#include <vector>

#include "app/bridge/StaticBridge.h"

namespace bridge::android_bridge {

class MorvelUtils {
public:
    static constexpr const char* kClass = "com/morvel/lib/MorvelUtils";

    struct FontEntry {
        std::string name;
        std::string size;
    };

    [[nodiscard]] static bool show_toast(const std::string& text);
    // Asks for every runtime permission; the answer text is what the start-up stores under
    // "READ_PHONE_STATE" ("0": refused).
    [[nodiscard]] static bool request_all_permission(BridgeCallback callback);
    // The installed fonts; an empty list when the call fails.
    static std::vector<FontEntry> get_system_fonts();
    // The name of the font with the largest size (the first of equal sizes), also logged; "" when there
    // is none.
    static std::string get_biggest_font();
    // Free space at `path` in kilobytes; 0 when the call fails.
    static int get_free_space(const std::string& path);

    // The font answer: entries split at "###", each split at "@@@" into a name and a size; only
    // entries of exactly two parts count.
    static std::vector<FontEntry> parseSystemFonts(std::string_view text);
    // The largest-size entry's name of a list; "" when no entry has a readable size.
    static std::string biggestFont(const std::vector<FontEntry>& fonts);
};

}  // namespace bridge::android_bridge
