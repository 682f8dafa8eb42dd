#pragma once
// What the gifts inbox and the friend picker share: their sheets, the backdrop with the centred
// layout, finding and filling controls, the stored photos, the friend requests and the checks that
// keep a malformed friend record off the screen.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/utils/widget_util.h"
#include "engine/core/node.h"

class BaseWnd;

namespace friend_ui {

inline constexpr const char* kSheets[] = {"ui/csdResources/friends/friends.plist",
                                          "ui/csdResources/friends/gifts.plist"};
inline constexpr std::uint8_t kBackdropAlpha = 205;
inline constexpr int kOpenType = 5012;  // FB_OPENID
inline constexpr int kSendType = 1;

// Loads the two friend sheets (kept cached once loaded).
void loadSheets();
// Adds a black layer of opacity 205 over the whole screen to the window, then the layout centred on the
// screen above it; the layout's root, or null (logged) when the layout is missing.
engine::NodePtr loadCentred(BaseWnd& wnd, const char* layout);
// The layout's root, or null (logged) when it is missing.
engine::NodePtr loadLayout(const char* path);

template <class T = engine::Node>
std::shared_ptr<T> control(const engine::NodePtr& root, std::string_view name) {
    return root ? std::dynamic_pointer_cast<T>(root->findChildRecursive(name)) : nullptr;
}
void show(const engine::NodePtr& node, bool visible);
void setText(const engine::NodePtr& root, std::string_view name, const std::string& text);
using widget_util::onRelease;

// Draws "userPhoto/<md5 of key>.png" of the writable folder into the holder when that file exists;
// otherwise the holder keeps the layout's picture. Nothing is downloaded.
void showStoredPhoto(const engine::NodePtr& holder, const std::string& key);

// The setting "fbid": the player's social user id, empty while no account is connected.
std::string socialId();

// The text field of a record, or empty.
std::string textOf(const nlohmann::json& record, const char* key);
// A record with a text `id` and a text `name`.
bool isInvitable(const nlohmann::json& record);
// A record with a text `userid` and a text `name`.
bool isGiftTarget(const nlohmann::json& record);
// A record with `collectid` (number or text), text `userid` and `name`, a number `status` and a
// number `iteminfo.itemcount`.
bool isReceivedGift(const nlohmann::json& record);

// The stored invitable friends ("INVITE_FRIENDS") as a JSON list: empty when the setting is empty or
// absent, and (logged) when it is not a JSON list.
nlohmann::json storedInvitable();
// The entries of `list` that pass `valid`, each with its index in `list`; the others are logged under
// `what` and left out. A value that is not a list counts as empty (logged).
struct Entry {
    nlohmann::json record;
    std::size_t index;  // its place in the list it came from
};
std::vector<Entry> validEntries(const nlohmann::json& list, bool (*valid)(const nlohmann::json&), const char* what);

}  // namespace friend_ui
