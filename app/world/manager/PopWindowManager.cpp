/*
 * Opens and closes windows by name through registered functions and keeps them in a stack whose
 * last entry is the top one. open() queues a request, _render() takes the oldest, and _trueOpen()
 * builds, stacks and names the window. hide() cancels a queued request or closes a stacked window,
 * after a hide effect for the names that need one. Entries hold weak handles, so those of
 * destroyed windows are dropped before positions are counted. A name must be registered before it
 * is opened, and opening, hiding and reordering all pass through _setAllZOrder(), which gives
 * depth and touch by position.
 */
#include "app/world/manager/PopWindowManager.h"

#include <algorithm>

#include "app/Global.h"
#include "app/utils/lan_tool.h"
#include "app/utils/quickLog.h"
#include "app/world/base/BaseWnd.h"
#include "engine/base/log.h"

PopWindowManager::PopWindowManager() {
    const std::string title = Global::hasCurrent() && global().lan_tool
                                  ? global().lan_tool->getStr("SHOP_WND_TITLE_STR")
                                  : std::string("SHOP_WND_TITLE_STR");
    for (std::string_view name : {WND_NAME::SHOP_CARDBUY_WND, WND_NAME::SHOP_CARD_WND, WND_NAME::SHOP_CARDSHOW_WND})
        WndTITLENAME.emplace(std::string(name), title);
}

PopWindowManager::~PopWindowManager() = default;

void PopWindowManager::onClean() {
    // Runs first because it needs the stack's names to find the close functions.
    hideAll();
    wndsDict.clear();
    m_toShow.clear();
    m_worldwnd.clear();
    m_LastWnd.reset();
    m_CurWnd.reset();
}

void PopWindowManager::registFunc(std::string_view name, Registration pair) {
    funcDict[std::string(name)] = std::move(pair);
}

void PopWindowManager::registFunc(std::string_view name, const LifeToken& owner, Registration pair) {
    // Both functions are wrapped, so once the owner has gone the open function returns null, which
    // _trueOpen takes as no window, and the close function does nothing.
    registFunc(name, {owner.guard(std::move(pair.open)), owner.guard(std::move(pair.close))});
}

void PopWindowManager::openLastWnd(std::optional<std::any> params) {
    if (!m_LastWnd) {
        quickLog::print(quickLog::here(), "last wnds is nil");
        return;
    }
    WndArgs args;
    if (params) args.push_back(std::move(*params));
    // A copy, because open() overwrites m_LastWnd at its start while it still needs the name.
    const std::string name = *m_LastWnd;
    open(name, std::move(args));
}

void PopWindowManager::open(std::optional<std::string_view> name, WndArgs args) {
    // Both names move before the checks, so a refused request counts too. After A and then B,
    // openLastWnd() opens A and leaves B as the last, so a second call goes back to B.
    m_LastWnd = m_CurWnd;
    m_CurWnd = name ? std::optional<std::string>(std::string(*name)) : std::nullopt;
    if (!name) {
        engine::logError("PopWindowManager:ERROR open without a window name");
        return;
    }
    const std::string key(*name);
    if (!isRegistered(key)) {
        engine::logError("PopWindowManager:ERROR NO this WND regist " + key);
        return;
    }
    if (isTrueOpen(key)) {
        setZOrder(key, WND_ZORDER::HIGH);
        return;
    }
    if (isPending(key)) return;
    m_toShow.push_back({key, std::move(args)});
    _render();
}

void PopWindowManager::setZOrder(std::string_view name, StackPosition position) {
    dropGoneEntries();
    const int size = static_cast<int>(wndsDict.size());
    // Positions count from 1 at the bottom. With 4 windows MIDDLE gives 3 and any other word 4;
    // the clamp turns a number such as 9 into 4 and keeps 1 as the lowest.
    int wanted = 1;
    if (const auto* word = std::get_if<std::string_view>(&position))
        wanted = *word == WND_ZORDER::MIDDLE ? size - 1 : size;
    else
        wanted = std::get<int>(position);
    wanted = std::clamp(wanted, 1, std::max(size, 1));

    auto it = findEntry(name);
    if (it != wndsDict.end() && static_cast<int>(it - wndsDict.begin()) + 1 != wanted) {
        StackEntry entry = std::move(*it);
        wndsDict.erase(it);
        // The index is valid after the erase too: moving position 1 to 3 of 3 leaves two entries
        // and inserts at index 2, the end.
        wndsDict.insert(wndsDict.begin() + (wanted - 1), std::move(entry));
    }
    _setAllZOrder();
}

void PopWindowManager::openInworld() {
    std::vector<Request> requests = std::move(m_worldwnd);
    // Emptied before the loop, so requests added to m_worldwnd while these open are kept for the
    // next call.
    m_worldwnd.clear();
    for (Request& request : requests) open(request.name, std::move(request.params));
}

void PopWindowManager::_render() {
    if (m_toShow.empty()) return;
    Request request = std::move(m_toShow.front());
    // Removed before the window is built, so an open function that opens another window does not
    // meet this request again.
    m_toShow.erase(m_toShow.begin());
    _trueOpen(request.name, request.params);
}

void PopWindowManager::_trueOpen(const std::string& name, const WndArgs& args) {
    auto registration = funcDict.find(name);
    if (registration == funcDict.end() || !registration->second.open) return;
    OpenFunc openFunc = registration->second.open;  // the open function may register again
    std::shared_ptr<BaseWnd> wnd = openFunc(args);
    if (!wnd) return;
    // Stacked before the depths are set, so that initComplete() finds the window already in place
    // and on top.
    wndsDict.push_back({name, wnd});
    wnd->setName(name);
    _setAllZOrder();
    wnd->initComplete();
}

void PopWindowManager::_addOpenEffect(BaseWnd& wnd) { wnd.playOpenEffect(); }

void PopWindowManager::hide(std::optional<std::string_view> name, WndArgs args) {
    if (!name) return;
    auto pending = std::find_if(m_toShow.begin(), m_toShow.end(), [&](const Request& r) { return r.name == *name; });
    if (pending != m_toShow.end()) {
        // The window was not built yet, so its close function does not run.
        m_toShow.erase(pending);
        return;
    }
    if (findEntry(*name) == wndsDict.end()) return;
    const std::string key(*name);
    if (getIsNeedOpenEffect(key))
        _addHideEffect(key, args);
    else
        _trueHide(key, args);
}

void PopWindowManager::_trueHide(const std::string& name, const WndArgs& args) {
    auto registration = funcDict.find(name);
    if (registration != funcDict.end() && registration->second.close) {
        CloseFunc closeFunc = registration->second.close;
        closeFunc(args);  // the window is still stacked while it runs
    }
    // Searched only after the close function, which may have changed the stack and made an earlier
    // iterator invalid.
    auto it = findEntry(name);
    if (it != wndsDict.end()) wndsDict.erase(it);
    _setAllZOrder();
}

void PopWindowManager::_addHideEffect(const std::string& name, const WndArgs& args) {
    std::shared_ptr<BaseWnd> wnd = getWndByName(name);
    if (!wnd) {
        _trueHide(name, args);
        return;
    }
    // The window stays stacked until the effect ends; name and args are copied because they are
    // used after this call returns.
    wnd->playHideEffect(life_.guard([this, name, args] { _trueHide(name, args); }));
}

void PopWindowManager::_setAllZOrder() {
    dropGoneEntries();
    const std::size_t top = wndsDict.size();
    for (std::size_t k = 1; k <= top; ++k) {
        std::shared_ptr<BaseWnd> wnd = wndsDict[k - 1].wnd.lock();
        if (!wnd) continue;
        // With 3 windows the depths are 0, 1 and 2, and only the third takes touches.
        wnd->setLocalZOrder(static_cast<int>(k) - 1);
        wnd->setTouchEnabled(k == top);
    }
}

bool PopWindowManager::isOpen(std::string_view name) { return isPending(name) || isTrueOpen(name); }

bool PopWindowManager::isTrueOpen(std::string_view name) {
    dropGoneEntries();
    return findEntry(name) != wndsDict.end();
}

std::string PopWindowManager::getUpWndName() const { return wndsDict.empty() ? "main" : wndsDict.back().key; }

std::shared_ptr<BaseWnd> PopWindowManager::getWndByName(std::string_view name) const {
    auto it = findEntry(name);
    return it == wndsDict.end() ? nullptr : it->wnd.lock();
}

void PopWindowManager::hideAll() {
    // Works on a copy, since a close function may change wndsDict during the loop. No hide effect
    // is played.
    const std::vector<StackEntry> entries = wndsDict;
    for (const StackEntry& entry : entries) {
        auto registration = funcDict.find(entry.key);
        if (registration == funcDict.end() || !registration->second.close) continue;
        CloseFunc closeFunc = registration->second.close;
        closeFunc({});
    }
    wndsDict.clear();
    m_toShow.clear();
}

bool PopWindowManager::_canOpen(std::string_view name) const { return !POPWND_DEFINE_TIPS_WNDS.contains(name); }

std::optional<bool> PopWindowManager::getIshaveWndNeedHideMainUI() const {
    // One listed window is enough; without one the answer is no value rather than false.
    for (const StackEntry& entry : wndsDict)
        if (POPWND_DEFINE_NEED_HIDE_MAINUI_WNDS.contains(entry.key)) return true;
    return std::nullopt;
}

bool PopWindowManager::getIsNeedOpenEffect(std::string_view name) const {
    return getIsWndNameIn(name, POPWND_DEFINE_NEED_OPEN_EFFECTS_WNDS);
}

bool PopWindowManager::getIsWndNameIn(std::string_view name, const WndNameList& list) { return list.contains(name); }

std::optional<std::string> PopWindowManager::wndTitle(std::string_view name) const {
    auto it = WndTITLENAME.find(name);
    if (it == WndTITLENAME.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> PopWindowManager::stackNames() const {
    std::vector<std::string> names;
    for (const StackEntry& entry : wndsDict) names.push_back(entry.key);
    return names;
}

std::vector<PopWindowManager::StackEntry>::iterator PopWindowManager::findEntry(std::string_view name) {
    return std::find_if(wndsDict.begin(), wndsDict.end(), [&](const StackEntry& e) { return e.key == name; });
}

std::vector<PopWindowManager::StackEntry>::const_iterator PopWindowManager::findEntry(std::string_view name) const {
    return std::find_if(wndsDict.begin(), wndsDict.end(), [&](const StackEntry& e) { return e.key == name; });
}

bool PopWindowManager::isPending(std::string_view name) const {
    return std::any_of(m_toShow.begin(), m_toShow.end(), [&](const Request& r) { return r.name == name; });
}

void PopWindowManager::dropGoneEntries() {
    std::erase_if(wndsDict, [](const StackEntry& entry) {
        if (!entry.wnd.expired()) return false;
        engine::logInfo("" + entry.key + " has gone with its scene; its entry is dropped");
        return true;
    });
}
