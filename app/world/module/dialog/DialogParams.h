#pragma once
// The one parameter record of every modal dialog, and the manager's working copy of it.
#include <any>
#include <functional>
#include <optional>
#include <string>

#include "engine/actions/action.h"

// A button's callback: `fun` is called with the record's parameter as its one argument.
struct DialogYesFun {
    std::function<void(const std::any&)> fun;
    std::any yesparams;
};
struct DialogNoFun {
    std::function<void(const std::any&)> fun;
    std::any noparams;
};
struct DialogSubFun {
    std::function<void(const std::any&)> fun;
    std::any subparams;
};
struct DialogClsFun {
    std::function<void(const std::any&)> fun;
    std::any clsparams;
};

// Dialog types: which buttons are wired.
enum DialogType {
    DT_noClose_RL = 0,  // yes and no (every dialog of the client uses this type)
    DT_noClose_M = 1,   // neither: both buttons hidden
    DT_Close_RL = 2,    // yes and no, as type 0
    DT_Close_M = 3,     // neither, as type 1
    DT_Count = 4,       // the count of types, not a type
};

// The caller's record. Only `type`, `Action`, `yesFun` and `noFun` act on a dialog: the texts are not
// displayed (the layouts carry their own), the flags and `Effect` have no effect, and no dialog calls
// `subFun` or `clsFun`.
struct DialogParams {
    std::optional<std::string> lBStr, rBStr, mBStr;
    std::optional<std::string> strTitle;
    bool isshowtoptip = false;
    std::optional<std::string> strTipCon;
    bool isshowclosebtn = true;
    std::optional<int> type;                 // absent means DT_noClose_RL
    std::shared_ptr<engine::Action> Action;  // run on the dialog's layout after its actions are stopped
    std::any Effect;
    DialogYesFun yesFun;
    DialogNoFun noFun;
    DialogSubFun subFun;
    DialogClsFun clsFun;
};

// The record of a dialog that only asks: every text empty, type DT_noClose_RL, its yes and no buttons
// calling `yes` and `no` (an empty one does nothing).
inline DialogParams blankDialog(std::function<void()> yes, std::function<void()> no) {
    DialogParams params;
    params.lBStr = params.rBStr = params.mBStr = params.strTitle = params.strTipCon = std::string();
    params.isshowtoptip = false;
    params.isshowclosebtn = true;
    params.type = DT_noClose_RL;
    params.yesFun.fun = [yes = std::move(yes)](const std::any&) {
        if (yes) yes();
    };
    params.noFun.fun = [no = std::move(no)](const std::any&) {
        if (no) no();
    };
    params.subFun.fun = [](const std::any&) {};
    params.clsFun.fun = [](const std::any&) {};
    return params;
}

// The manager's working copy of a record (DialogManager::initDialog fills it); every field is absent
// after construction.
class DialogVo {
public:
    std::optional<std::string> m_lBStr, m_rBStr, m_mBStr, m_strTitle, m_strTipCon;
    std::optional<bool> m_isshowclosebtn;
    std::optional<int> m_type;
    std::optional<bool> m_isshowtoptip;
    std::shared_ptr<engine::Action> m_Action;
    std::any m_Effect;
};
