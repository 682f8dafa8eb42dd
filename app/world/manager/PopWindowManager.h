#pragma once
// The one place through which every window is opened and closed. Feature managers register, under a
// window name, a pair of functions that create and destroy that window; from then on every subsystem
// opens and closes it only by name, passing arguments through.
//
// The open windows form one stack across all layers (first entry the bottom). A window's stacking
// order within its layer is its stack position minus one, and only the top entry has its node-level
// touch input on. The manager owns no window: it keeps a weak handle from open to hide, and an entry
// whose window has gone (destroyed with its scene) is dropped when it is met, so the name opens again.
//
// Calls nest: a request leaves the pending list before its open function runs, an open issued from
// inside an open function is stacked below the outer window, and a close function runs while its
// entry is still stacked.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/define/wnd_define.h"
#include "app/world/base/BaseManager.h"
#include "app/world/base/WndArgs.h"
#include "app/world/manager/LifeToken.h"

class BaseWnd;

class PopWindowManager : public BaseManager {
public:
    // Creates the window into its layer of the current scene (unless its manager holds one) and gives
    // it; nothing when it cannot be built.
    using OpenFunc = std::function<std::shared_ptr<BaseWnd>(const WndArgs& args)>;
    // Destroys the window (toDestory) and forgets it; nothing when its manager holds none.
    using CloseFunc = std::function<void(const WndArgs& args)>;
    struct Registration {
        OpenFunc open;
        CloseFunc close;
    };
    // WND_ZORDER::HIGH, WND_ZORDER::MIDDLE, or a stack position counted from 1 at the bottom.
    using StackPosition = std::variant<std::string_view, int>;

    struct StackEntry {
        std::string key;
        std::weak_ptr<BaseWnd> wnd;
    };
    struct Request {
        std::string name;
        WndArgs params;
    };

    PopWindowManager();
    ~PopWindowManager() override;

    // hideAll, then forgets the stack, the pending and world lists and both names.
    void onClean();
    // Stores the pair under the name, replacing an earlier pair.
    void registFunc(std::string_view name, Registration pair);
    // The same, for a manager's own pair: both functions do nothing (the open one gives no window) once
    // `owner`, the registering manager's token, has expired.
    //     w.registFunc(WND_NAME::LOGIN_WND, life_, {[this](const WndArgs& a) { return _openWnd(a); },
    //                                               [this](const WndArgs& a) { _closeWnd(a); }});
    void registFunc(std::string_view name, const LifeToken& owner, Registration pair);
    // Opens the name given to the open before the most recent one, with `params` as its only argument.
    void openLastWnd(std::optional<std::any> params = std::nullopt);
    // Opens a window by name: a stacked name is raised (the new arguments dropped), an unregistered or
    // absent name only logs.
    void open(std::optional<std::string_view> name, WndArgs args = {});
    // Moves a stacked name to a position (clamped to the stack), then reorders every window.
    void setZOrder(std::string_view name, StackPosition position);
    void openInworld();
    // Takes the first pending request off the list and truly opens it.
    void _render();
    void _trueOpen(const std::string& name, const WndArgs& args);
    void _addOpenEffect(BaseWnd& wnd);
    // Closes a window by name: a pending request is dropped, a stacked window is closed (after its hide
    // effect for the effect list's members) and unstacked.
    void hide(std::optional<std::string_view> name, WndArgs args = {});
    void _trueHide(const std::string& name, const WndArgs& args);
    void _addHideEffect(const std::string& name, const WndArgs& args);
    void _setAllZOrder();

    // Stacked or pending.
    bool isOpen(std::string_view name);
    // Stacked.
    bool isTrueOpen(std::string_view name);
    // The top entry's name, "main" when nothing is stacked.
    std::string getUpWndName() const;
    std::shared_ptr<BaseWnd> getWndByName(std::string_view name) const;
    // Calls every stacked window's close function without arguments, then empties the stack and the
    // pending list.
    void hideAll();
    bool _canOpen(std::string_view name) const;
    std::optional<bool> getIshaveWndNeedHideMainUI() const;
    bool getIsNeedOpenEffect(std::string_view name) const;
    static bool getIsWndNameIn(std::string_view name, const WndNameList& list);

    // The frame title of a window name, when the title table has a row for it.
    std::optional<std::string> wndTitle(std::string_view name) const;

    // ---- state ----
    const std::vector<StackEntry>& stack() const { return wndsDict; }
    std::vector<std::string> stackNames() const;
    bool isRegistered(std::string_view name) const { return funcDict.count(std::string(name)) != 0; }
    const std::optional<std::string>& lastWnd() const { return m_LastWnd; }
    const std::optional<std::string>& curWnd() const { return m_CurWnd; }

private:
    std::vector<StackEntry>::iterator findEntry(std::string_view name);
    std::vector<StackEntry>::const_iterator findEntry(std::string_view name) const;
    bool isPending(std::string_view name) const;
    // Forgets the entries whose windows no longer exist.
    void dropGoneEntries();

    std::map<std::string, Registration, std::less<>> funcDict;
    std::vector<StackEntry> wndsDict;
    std::vector<Request> m_toShow;
    std::vector<Request> m_worldwnd;
    std::optional<std::string> m_LastWnd;
    std::optional<std::string> m_CurWnd;
    // Window name to frame title, fetched from the text lookup once, when the manager is built.
    std::map<std::string, std::string, std::less<>> WndTITLENAME;
    // Expires with the manager, so a hide effect that ends after a soft restart reaches nothing.
    LifeToken life_;
};
