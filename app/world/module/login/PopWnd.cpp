#include "app/world/module/login/PopWnd.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "app/Global.h"
#include "app/define/wnd_define.h"
#include "app/utils/time_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/login/LoginDefine.h"
#include "app/world/module/login/LoginManager.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/render/color_layer.h"
#include "engine/ui/layout_loader.h"
#include "engine/ui/text.h"
#include "engine/ui/widget.h"

namespace {

// The conflict keys shown as a prefix and the value; the last login time is shown as a date.
struct ShownKey {
    int key;
    const char* node;
    const char* prefix;
};
constexpr ShownKey kShownKeys[] = {
    {LoginDefine::CONFLICT_LV, "Text_lv", "lv: "},
    {LoginDefine::CONFLICT_EXP, "Text_exp", "exp: "},
    {LoginDefine::CONFLICT_GOLD, "Text_coin", "gold: "},
};

// A value as it comes: a text unchanged, a number in its plain form.
std::optional<std::string> shownValue(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return std::to_string(value.get<long long>());
    if (value.is_number()) return value.dump();
    return std::nullopt;
}

// Unix seconds from a whole number or a decimal text.
std::optional<std::int64_t> readSeconds(const nlohmann::json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    std::int64_t seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return seconds;
}

}  // namespace

PopWnd::PopWnd(nlohmann::json info) : conflictinfo(std::move(info)) {}

void PopWnd::init() {
    auto backdrop = engine::ColorLayer::create({0, 0, 0, kBackdropAlpha});
    backdrop->setTouchBlocking(true);
    addChild(backdrop, -1);

    auto layout = engine::ui::LayoutLoader::instance().load(kLayout);
    if (!layout) return;  // logged by the loader
    csb = layout.root;
    const engine::Size win = engine::Director::instance().getWinSize();
    csb->setAnchorPoint({0.5f, 0.5f});
    csb->setPosition(win.width / 2, win.height / 2);
    addChild(csb, 0);
    initData(conflictinfo);
    registEvent();
}

void PopWnd::initData(const nlohmann::json& info) {
    if (!csb || !info.is_array()) return;
    auto setText = [this](const char* node, const std::string& text) {
        if (auto label = std::dynamic_pointer_cast<engine::ui::Text>(csb->findChildRecursive(node)))
            label->setString(text);
        else
            engine::logWarning(std::string("PopWnd: ") + kLayout + " has no text " + node);
    };
    for (const auto& entry : info) {
        if (!entry.is_object()) continue;
        const auto keyField = entry.find("key");
        const auto valueField = entry.find("value");
        if (keyField == entry.end() || !keyField->is_number_integer() || valueField == entry.end()) continue;
        const nlohmann::json& value = *valueField;
        const int key = keyField->get<int>();
        if (key == LoginDefine::CONFLICT_LOGINTIME) {
            if (auto seconds = readSeconds(value))
                setText("Text_date", "time: " + time_util::getSecondString(*seconds));
            else
                engine::logWarning("PopWnd: the conflict's last login time is not a number of seconds");
            continue;
        }
        const auto shown = std::find_if(std::begin(kShownKeys), std::end(kShownKeys),
                                        [key](const ShownKey& k) { return k.key == key; });
        if (shown == std::end(kShownKeys)) continue;
        if (auto text = shownValue(value))
            setText(shown->node, shown->prefix + *text);
        else
            engine::logWarning("PopWnd: conflict key " + std::to_string(key) + " has no value to show");
    }
}

void PopWnd::addBtnClickEvent(const engine::NodePtr& btn, std::function<void()> callback) {
    auto widget = std::dynamic_pointer_cast<engine::ui::Widget>(btn);
    if (!widget) {
        engine::logWarning(std::string("PopWnd: ") + kLayout + " lacks a button");
        return;
    }
    widget->addTouchEventListener(
        [callback = std::move(callback)](engine::ui::Widget&, engine::ui::TouchEventType type) {
            if (type == engine::ui::TouchEventType::Ended && callback) callback();
        });
}

void PopWnd::registEvent() {
    engine::NodeHandle self = handle();
    auto on = [self](void (PopWnd::*action)()) {
        return [self, action] {
            // The window may go while its own button is being handled: keep it until the action ends.
            if (auto wnd = std::static_pointer_cast<PopWnd>(self.lock())) ((*wnd).*action)();
        };
    };
    addBtnClickEvent(csb->findChildRecursive("Button_load"), on(&PopWnd::OnOkButtonClick));
    addBtnClickEvent(csb->findChildRecursive("Button_cancel"), on(&PopWnd::OnCancelButtonClick));
    addBtnClickEvent(csb->findChildRecursive("Button_close"), on(&PopWnd::OnCancelButtonClick));
}

void PopWnd::OnOkButtonClick() {
    if (auto login = std::dynamic_pointer_cast<LoginManager>(global().loginMgr))
        login->send_platform_bind_use_archive_c2s();
    else
        engine::logWarning("PopWnd: no sign-in manager to ask for the archive");
    onCloseWnd();
}

void PopWnd::OnCancelButtonClick() { onCloseWnd(); }

void PopWnd::onCloseWnd() {
    callMgr(global().popwndMgr, "popwndMgr:hide", [](PopWindowManager& w) { w.hide(WND_NAME::POP_WND); });
}
