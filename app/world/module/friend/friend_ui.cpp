/*
 * Gives the friend windows their layouts, forgiving access to controls, and filtering of friend
 * records held as JSON. The control helpers accept a null node, so a window whose layout is
 * missing or lacks a control carries on without it. On the data side, storedInvitable turns the
 * saved setting into a list, and validEntries runs one of the record checks over a list so that
 * callers can read the checked fields directly.
 */
#include "app/world/module/friend/friend_ui.h"

#include "app/define/userdata_define.h"
#include "app/utils/num_node_util.h"
#include "app/utils/userdata_util.h"
#include "app/world/base/BaseWnd.h"
#include "engine/base/log.h"
#include "engine/base/md5.h"
#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "engine/render/color_layer.h"
#include "engine/render/sprite_frame.h"
#include "engine/ui/layout_loader.h"
#include "engine/ui/text.h"

namespace friend_ui {

void loadSheets() {
    for (const char* sheet : kSheets) engine::SpriteFrameCache::instance().addSpriteFramesWithFile(sheet);
}

engine::NodePtr loadLayout(const char* path) {
    auto loaded = engine::ui::LayoutLoader::instance().load(path);
    if (!loaded) engine::logError(std::string("friends: the layout ") + path + " is missing");
    return loaded.root;
}

// The backdrop is added before the layout is loaded, so a missing layout still darkens the screen
// while the caller gets null. Order -1 keeps the backdrop beneath the layout.
engine::NodePtr loadCentred(BaseWnd& wnd, const char* layout) {
    auto black = engine::ColorLayer::create({0, 0, 0, kBackdropAlpha});
    black->setAnchorPoint({0, 0});
    black->setPosition(0, 0);
    wnd.addChild(black, -1);
    auto root = loadLayout(layout);
    if (!root) return nullptr;
    const engine::Size screen = engine::Director::instance().getVisibleSize();
    root->setAnchorPoint({0.5f, 0.5f});
    root->setPosition(screen.width / 2, screen.height / 2);
    wnd.addChild(root);
    return root;
}

void show(const engine::NodePtr& node, bool visible) {
    if (node) node->setVisible(visible);
}

// control casts to Text, so a name that belongs to another kind of node is passed over just like a
// missing one.
void setText(const engine::NodePtr& root, std::string_view name, const std::string& text) {
    if (auto label = control<engine::ui::Text>(root, name)) label->setString(text);
}

void showStoredPhoto(const engine::NodePtr& holder, const std::string& key) {
    if (!holder) return;
    const std::string file = engine::md5(key) + ".png";
    auto& files = engine::FileUtils::instance();
    // The existence test needs the full path in the writable folder, while addSpriteToNode is
    // given only the file name.
    if (!files.isFileExist(files.getWritablePath() + num_node_util::kPhotoFolder + file)) return;
    num_node_util::addSpriteToNode(*holder, file);
}

std::string socialId() { return userdata_util::get_str(setting_key::fbid, ""); }

std::string textOf(const nlohmann::json& record, const char* key) {
    if (!record.is_object()) return {};
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

namespace {
bool hasText(const nlohmann::json& record, const char* key) {
    auto it = record.find(key);
    return it != record.end() && it->is_string();
}
bool hasNumber(const nlohmann::json& record, const char* key) {
    auto it = record.find(key);
    return it != record.end() && it->is_number();
}
}  // namespace

bool isInvitable(const nlohmann::json& record) {
    return record.is_object() && hasText(record, "id") && hasText(record, "name");
}

bool isGiftTarget(const nlohmann::json& record) {
    return record.is_object() && hasText(record, "userid") && hasText(record, "name");
}

// collectid may be a number or text because the gifts window only hands it back in its collect
// request. The optional flag is not checked, since its absence is a valid case there.
bool isReceivedGift(const nlohmann::json& record) {
    if (!record.is_object() || !hasText(record, "userid") || !hasText(record, "name") || !hasNumber(record, "status"))
        return false;
    auto id = record.find("collectid");
    if (id == record.end() || !(id->is_number() || id->is_string())) return false;
    auto info = record.find("iteminfo");
    return info != record.end() && info->is_object() && hasNumber(*info, "itemcount");
}

nlohmann::json storedInvitable() {
    const std::string stored = userdata_util::get_str(setting_key::INVITE_FRIENDS, "");
    if (stored.empty()) return nlohmann::json::array();
    // With exceptions turned off, broken text parses to a discarded value, which is not an array
    // either. The single check below therefore covers both bad syntax and a valid document of the
    // wrong kind.
    nlohmann::json list = nlohmann::json::parse(stored, nullptr, false);
    if (!list.is_array()) {
        engine::logWarning("friends: the stored invitable friends are not a JSON list; none are shown");
        return nlohmann::json::array();
    }
    return list;
}

// Records are copied out together with their original index. If the second of three entries is
// malformed, the result holds indexes 0 and 2 and the log names entry 2, counting from 1. The
// gifts window needs those indexes to delete an entry from the full list later.
std::vector<Entry> validEntries(const nlohmann::json& list, bool (*valid)(const nlohmann::json&), const char* what) {
    std::vector<Entry> entries;
    if (!list.is_array()) {
        engine::logWarning(std::string("friends: the ") + what + " are not a list; none are shown");
        return entries;
    }
    entries.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The logged text replaces invalid UTF-8 instead of throwing and is cut to 200 bytes, so a
        // bad record neither ends the loop nor floods the log.
        if (valid(list[i]))
            entries.push_back({list[i], i});
        else
            engine::logWarning(std::string("friends: skipped entry ") + std::to_string(i + 1) + " of the " + what +
                               ", which lacks a field the window needs: " +
                               list[i].dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).substr(0, 200));
    }
    return entries;
}

}  // namespace friend_ui
