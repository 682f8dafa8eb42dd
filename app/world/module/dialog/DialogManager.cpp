/*
 * Puts the modal dialogs, the waiting spinner and the device-info overlay on the current scene as
 * plain nodes. The three dialog creators share one builder, which adds a dim layer, loads a
 * layout, wires its two buttons and then hangs the layout on the dim layer with a touch blocker.
 * Removing the dim layer thus takes the whole dialog away, but the blocker's record stays in
 * blockers_ until clear() drops it. A button release does both, in that order; the spinner has no
 * button, so its owner does.
 */
#include "app/world/module/dialog/DialogManager.h"

#include <algorithm>

#include "app/Global.h"
#include "app/define/userdata_define.h"
#include "app/network/NetworkDefine.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/UIManager.h"
#include "engine/base/error_boundary.h"
#include "engine/base/log.h"
#include "engine/base/md5.h"
#include "engine/core/director.h"
#include "engine/platform/device.h"
#include "engine/render/color_layer.h"
#include "engine/render/label.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"
#include "engine/skeleton/skeleton_animation.h"
#include "engine/ui/layout_loader.h"
#include "engine/ui/text.h"
#include "engine/ui/widget.h"

namespace {

engine::Size winSize() { return engine::Director::instance().getWinSize(); }

template <class T = engine::Node>
std::shared_ptr<T> find(engine::Node& layout, const char* name) {
    // Null both when no node has the name and when the node found is not a T; the warning reads
    // the same in either case, and callers must test the result.
    auto node = std::dynamic_pointer_cast<T>(layout.findChildRecursive(name));
    if (!node) engine::logWarning(std::string("DialogManager: the layout has no ") + name);
    return node;
}

void show(engine::Node& layout, const char* name, bool visible) {
    if (auto node = find(layout, name)) node->setVisible(visible);
}

}  // namespace

engine::NodePtr DialogManager::addDimLayer() {
    auto scene = UIManager::getCurScene();
    if (!scene) return nullptr;
    auto layer = engine::ColorLayer::create({0, 0, 0, kDimAlpha});
    scene->addChild(layer, CONSTMAXZORDER, CONSTDIALOGNAME);
    // Only a weak handle to the newest layer: an earlier dialog that is still shown can no longer
    // be reached through group().
    group_ = layer;
    return layer;
}

// Without a scene the result is null and no callback runs. A missing layout or yes button goes
// through abandonDialog instead, which answers with the no callback.
engine::NodePtr DialogManager::buildDialog(const char* layoutPath, const DialogParams& params, const char* yesName,
                                           const char* noName, const std::function<void(engine::Node& layout)>& dress) {
    engine::NodePtr dim = addDimLayer();
    if (!dim) return nullptr;
    DialogVo vo = initDialog(params);
    auto layout = engine::ui::LayoutLoader::instance().load(layoutPath);
    if (!layout) return abandonDialog(dim, params, std::string(layoutPath) + " cannot be loaded");
    engine::NodePtr root = layout.root;
    auto yes = std::dynamic_pointer_cast<engine::ui::Widget>(root->findChildRecursive(yesName));
    if (!yes) return abandonDialog(dim, params, std::string(layoutPath) + " has no yes button " + yesName);
    // A missing no button is only logged, since the yes button can still close the dialog.
    auto no = find<engine::ui::Widget>(*root, noName);
    // Runs before initEvt so that the dialog type has the last word on which buttons are visible.
    if (dress) dress(*root);
    initEvt(vo, yes.get(), no.get(), params, dim);
    if (vo.m_Action) {
        root->stopAllActions();
        root->runAction(vo.m_Action);
    }
    dim->addChild(root);
    const engine::Size win = winSize();
    const engine::Size size = root->getContentSize();
    // With the anchor at the lower left corner, the position is half the space left over: a layout
    // 960 wide in a window 1280 wide starts at x = 160. A layout larger than the window gets a
    // negative position and overhangs equally on both sides.
    root->setAnchorPoint({0, 0});
    root->setPosition((win.width - size.width) / 2, (win.height - size.height) / 2);
    // The blocker is bound to the layout but recorded with the dim layer, because that is the node
    // whose removal ends the dialog. The empty callback makes touches beside the buttons do
    // nothing.
    addTouchEvent({}, *root, dim);
    return root;
}

// Called before the blocker is added, so removing the dim layer is all the cleanup needed and
// clear() has nothing to do.
engine::NodePtr DialogManager::abandonDialog(const engine::NodePtr& dim, const DialogParams& params,
                                             const std::string& why) {
    // A dim layer that no button can close would block the screen for good.
    dim->removeFromParent();
    engine::logError("DialogManager: the dialog is not shown: " + why);
    if (!params.noFun.fun) return nullptr;
    // The caller hears its answer after its own call has returned, as from a button.
    engine::Director::instance().callAtFrameEnd(
        life_.guard([no = params.noFun] { engine::guardCall("dialog button", [&] { no.fun(no.noparams); }); }));
    return nullptr;
}

engine::NodePtr DialogManager::CreatDialog(const DialogParams& params, const std::optional<std::string>& hint) {
    return buildDialog(kDialogLayout, params, "Button_conn", "Button_close", [&](engine::Node& layout) {
        if (hint) {
            if (auto text = find<engine::ui::Text>(layout, "Text_hint")) text->setString(*hint);
        }
        // The presence of a hint decides, not its content: an empty string still selects the
        // second pair of images and blanks the text.
        show(layout, "Image_title_1", !hint);
        show(layout, "Image_btn_1", !hint);
        show(layout, "Image_title_2", hint.has_value());
        show(layout, "Image_btn_2", hint.has_value());
        // Hidden but still wired as the no button. The record's no callback keeps a use here, as
        // abandonDialog calls it when the layout cannot be shown.
        show(layout, "Button_close", false);
    });
}

engine::NodePtr DialogManager::CreatUpdateVersion(const DialogParams& params) {
    return buildDialog(kUpdateVersionLayout, params, "Button_play", "Button_go", [](engine::Node& layout) {
        auto hintNode = find(layout, "Node_hint");
        if (!hintNode) return;
        engine::SpriteFrameCache::instance().addSpriteFramesWithFile(kCommonSheet);  // once; kept loaded
        const bool android = engine::Device::instance().getPlatformName() == "android";
        auto store = engine::Sprite::createWithSpriteFrameName(android ? "common_update_to_google.png"
                                                                       : "common_update_to_app.png");
        auto first = engine::Sprite::createWithSpriteFrameName("common_update_first.png");
        for (auto& picture : {store, first}) picture->setAnchorPoint({0.5f, 0.5f});
        // Each picture is shifted by half the other's width, so the two touch and the pair is
        // centred on the hint node. With widths 200 and 100 the store picture is centred at -50
        // and covers -150 to 50, and the other is centred at 100 and covers 50 to 150.
        store->setPosition(-first->getContentSize().width / 2, 0);
        first->setPosition(store->getContentSize().width / 2, 0);
        hintNode->addChild(store);
        hintNode->addChild(first);
    });
}

engine::NodePtr DialogManager::CreatAlreadyLogged(const DialogParams& params) {
    return buildDialog(kAlreadyLoggedLayout, params, "Button_yes", "Button_no", {});
}

engine::NodePtr DialogManager::CreatNetWaitingDialog() {
    engine::NodePtr layer = addDimLayer();
    if (!layer) return nullptr;
    // The skeleton data is loaded once and shared by every spinner.
    auto spinner = engine::SkeletonAnimation::create(kSpinnerSkeleton, kSpinnerAtlas);
    const engine::Size win = winSize();
    spinner->setPosition(win.width / 2, win.height / 2);
    layer->addChild(spinner);
    spinner->setAnimation(0, "animation", true);
    addTouchEvent({}, *layer, layer);
    return layer;
}

std::vector<std::string> DialogManager::surfaceLines() {
    const std::string salt = Global::hasCurrent() ? global().config.getString("CONFIG_OPENID_SALT") : std::string();
    const std::string deviceId = engine::Device::instance().getDeviceId();
    const std::string bigVersion = userdata_util::get_str(USERDATA_KEY_STR_LOCAL_BIG_VERSION);
    const int smallVersion = userdata_util::get_int(USERDATA_KEY_STR_LOCAL_SMALL_VERSION, 0);
    // The device id appears only as the MD5 of the id followed by the salt, so the value changes
    // when either of them does.
    return {
        "O:" + engine::md5(deviceId + salt),
        "b:" + (bigVersion.empty() ? std::string("nil") : bigVersion),
        "s:" + std::to_string(smallVersion),
        "url:" + global().NetworkDefine.PATH_GAME.serverIp,
    };
}

void DialogManager::CreatSurfaceWnd() {
    auto scene = UIManager::getCurScene();
    if (!scene) return;
    auto layer = engine::Node::create<engine::Layer>();
    scene->addChild(layer, CONSTMAXZORDER, CONSTDIALOGNAME);
    group_ = layer;

    auto block = engine::Node::create();
    block->setPosition(0, winSize().height * 3 / 4);
    layer->addChild(block);
    const std::vector<std::string> lines = surfaceLines();
    for (std::size_t i = 1; i <= lines.size(); ++i) {
        auto label = engine::Label::createWithSystemFont(lines[i - 1], "Arial", 40);
        label->setTextColor({255, 255, 255, 255});
        label->setAlignment(engine::TextHAlignment::Left);
        label->setAnchorPoint({0, 0.5f});
        // Counting from one places four lines evenly around the block's origin, at 90, 30, -30 and
        // -90. In a window 720 high the block is at 540, so they stand at 630, 570, 510 and 450.
        label->setPosition(30, 150 - 60 * static_cast<float>(i));
        block->addChild(label);
    }
}

void DialogManager::clear() {
    auto& dispatcher = engine::Director::instance().eventDispatcher();
    std::erase_if(blockers_, [&](const Blocker& blocker) {
        auto layer = blocker.layer.lock();
        // A layer that someone still holds after detaching it counts as removed too, hence the
        // parent test besides the weak handle.
        if (layer && layer->getParent()) return false;
        dispatcher.removeListener(blocker.listener.get());
        return true;
    });
}

// Only absent texts get a default; the empty strings of blankDialog stay empty. The callbacks are
// not copied, which is why initEvt takes the record as well.
DialogVo DialogManager::initDialog(const DialogParams& params) const {
    DialogVo vo;
    vo.m_lBStr = params.lBStr.value_or("确定");
    vo.m_rBStr = params.rBStr.value_or("取消");
    vo.m_mBStr = params.mBStr.value_or("确定");
    vo.m_strTitle = params.strTitle.value_or("提示");
    vo.m_strTipCon = params.strTipCon.value_or("");
    vo.m_isshowclosebtn = true;
    vo.m_type = params.type.value_or(DT_noClose_RL);
    vo.m_isshowtoptip = true;
    vo.m_Action = params.Action;
    vo.m_Effect = params.Effect;
    return vo;
}

void DialogManager::initEvt(const DialogVo& vo, engine::ui::Widget* yes, engine::ui::Widget* no,
                            const DialogParams& params, const engine::NodePtr& dimLayer) {
    const int type = vo.m_type.value_or(DT_noClose_RL);
    // These types return before any wiring, so neither callback can run and the dim layer stays
    // until other code removes it.
    if (type == DT_noClose_M || type == DT_Close_M) {
        if (yes) yes->setVisible(false);
        if (no) no->setVisible(false);
        return;
    }
    // Held weakly because the buttons end up below this layer: a strong pointer in their listeners
    // would make the layer keep itself alive.
    engine::NodeHandle dim = dimLayer;
    // One answer per dialog: the first button released calls its callback, then the dialog goes.
    auto answered = std::make_shared<bool>(false);
    auto alive = life_.watch();
    auto wire = [this, dim, answered, alive](engine::ui::Widget* button, std::function<void(const std::any&)> fun,
                                             std::any funParams, const char* which) {
        if (!button) return;
        button->addTouchEventListener([this, dim, answered, alive, fun = std::move(fun),
                                       funParams = std::move(funParams),
                                       which](engine::ui::Widget&, engine::ui::TouchEventType event) {
            // Both buttons share the flag, so releasing the second one after the first does
            // nothing. It is set before the callback runs, which also covers a release handled
            // during the callback.
            if (event != engine::ui::TouchEventType::Ended || *answered || alive.expired()) return;
            *answered = true;
            if (fun)
                engine::guardCall("dialog button", [&] { fun(funParams); });
            else
                engine::logWarning(std::string("DialogManager: the dialog has no ") + which + " callback");
            // The callback may already have taken the layer down, for instance by changing the
            // scene, so the handle is locked only now.
            if (auto layer = dim.lock()) layer->removeFromParent();
            // Tested a second time because the callback itself may have destroyed the manager, and
            // clear() needs it.
            if (!alive.expired()) clear();
        });
    };
    wire(yes, params.yesFun.fun, params.yesFun.yesparams, "yes");
    wire(no, params.noFun.fun, params.noFun.noparams, "no");
}

void DialogManager::addTouchEvent(std::function<void()> callback, engine::Node& node, const engine::NodePtr& layer) {
    auto listener = engine::TouchListener::create();
    // Swallowing works together with onTouchBegan returning true: the blocker claims the touch and
    // nothing beneath it receives it.
    listener->swallowTouches = true;
    listener->onTouchBegan = [](const engine::Touch&) { return true; };
    listener->onTouchMoved = [](const engine::Touch&) {};
    listener->onTouchEnded = [callback = std::move(callback)](const engine::Touch&) {
        if (callback) callback();
    };
    engine::Director::instance().eventDispatcher().addListenerWithSceneGraphPriority(listener, &node);
    blockers_.push_back({listener, layer});
}
