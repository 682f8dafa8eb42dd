#pragma once
// The modal layers shown above whatever scene is current, outside the window manager
// (Global::dialogMgr): the generic one-button dialog, the new-version dialog, the already-logged-in
// dialog, the network waiting spinner and the device-info overlay.
//
// Every modal layer is added to the current scene with stacking order and tag 999999, above all scene
// layers, so a later one is drawn above an earlier one. The dialogs and the spinner dim the screen and
// swallow every touch except on their own buttons until they are removed; the overlay blocks nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/world/manager/LifeToken.h"
#include "app/world/module/dialog/DialogParams.h"
#include "engine/core/node.h"
#include "engine/input/touch.h"

namespace engine::ui {
class Widget;
}

class DialogManager {
public:
    static constexpr int CONSTMAXZORDER = 999999;
    static constexpr int CONSTDIALOGNAME = 999999;
    static constexpr std::uint8_t kDimAlpha = 205;
    static constexpr const char* kDialogLayout = "ui/common/netConnect.csb";
    static constexpr const char* kUpdateVersionLayout = "ui/Login/UpdateVersion.csb";
    static constexpr const char* kAlreadyLoggedLayout = "ui/common/AlreadyLogged.csb";
    static constexpr const char* kSpinnerSkeleton = "spine/loading.json";
    static constexpr const char* kSpinnerAtlas = "spine/loading.atlas";

    // The generic dialog; with a hint, "Text_hint" shows it with the second title and button images.
    // Only its yes button shows. Gives the layout node (none, logged, without a scene, a layout or a
    // yes button in it).
    engine::NodePtr CreatDialog(const DialogParams& params, const std::optional<std::string>& hint = std::nullopt);
    // The new-version dialog: play ("Button_play", yes) and go to the store ("Button_go", no).
    engine::NodePtr CreatUpdateVersion(const DialogParams& params);
    // The already-logged-in dialog: "Button_yes" and "Button_no".
    engine::NodePtr CreatAlreadyLogged(const DialogParams& params);
    // The waiting spinner; the caller removes the layer it gives and then calls clear().
    engine::NodePtr CreatNetWaitingDialog();
    // The device-info overlay: hashed device id, installed versions and the game host. It stays until
    // the scene goes; each call adds another.
    void CreatSurfaceWnd();

    // Forgets the touch blockers whose modal layers have been removed; every layer still shown keeps
    // blocking.
    void clear();
    DialogVo initDialog(const DialogParams& params) const;
    // Wires the yes and no buttons by the dialog's type: each calls its callback, then removes the dim
    // layer (and the dialog in it) and clears.
    void initEvt(const DialogVo& vo, engine::ui::Widget* yes, engine::ui::Widget* no, const DialogParams& params,
                 const engine::NodePtr& dimLayer);
    // A blocker bound to `node` that claims every touch starting anywhere on the screen and calls
    // `callback` (when given) at its end; it is recorded with `layer`, the modal layer it belongs to.
    void addTouchEvent(std::function<void()> callback, engine::Node& node, const engine::NodePtr& layer);

    // The four lines of the device-info overlay.
    static std::vector<std::string> surfaceLines();

    // ---- state ----
    const engine::NodeHandle& group() const { return group_; }
    std::size_t blockerCount() const { return blockers_.size(); }

private:
    struct Blocker {
        engine::TouchListenerPtr listener;
        engine::NodeHandle layer;
    };
    // The dim layer on the current scene, remembered as the group; none without a scene.
    engine::NodePtr addDimLayer();
    engine::NodePtr buildDialog(const char* layoutPath, const DialogParams& params, const char* yesName,
                                const char* noName, const std::function<void(engine::Node& layout)>& dress);
    // A dialog that cannot be answered is not shown: its dim layer goes, one line is logged, and the
    // caller's no callback (when it has one) is called at the end of the frame. Gives none.
    engine::NodePtr abandonDialog(const engine::NodePtr& dim, const DialogParams& params, const std::string& why);

    engine::NodeHandle group_;
    std::vector<Blocker> blockers_;
    // Expires with the manager: a button of an old run's dialog reaches nothing after a soft restart.
    LifeToken life_;
};
