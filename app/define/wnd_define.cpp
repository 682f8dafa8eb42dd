/*
 * Holds the window tables as constant data and answers lookups on them. The two lookups start from
 * different text: byKey takes the spelling of a constant and yields the window name, while
 * WndCsbPath takes that window name and yields a layout file. The behaviour lists are
 * pointer-and-length views over arrays in this unit, tested through WndNameList::contains. Nothing
 * changes once built, so the lookups can be called in any order.
 */
#include "app/define/wnd_define.h"

#include <algorithm>
#include <map>

namespace WND_NAME {

// The size stands here and in the header, and both must change with the rows: too many rows do not
// compile, while too few leave blank pairs at the end that byKey still scans.
const std::array<Entry, 62> ALL = {{
    {"LOAD_WND", LOAD_WND},
    {"LOGIN_WND", LOGIN_WND},
    {"POP_WND", POP_WND},
    {"ENTERGAME_WND", ENTERGAME_WND},
    {"SERVERLIST_WND", SERVERLIST_WND},
    {"MAINTAIN_WND", MAINTAIN_WND},
    {"TOP_WND", TOP_WND},
    {"MAIN_BOTTOM_WND", MAIN_BOTTOM_WND},
    {"TUTORIAL_WND", TUTORIAL_WND},
    {"UNOPENED_WND", UNOPENED_WND},
    {"SETTINGS_WND", SETTINGS_WND},
    {"SIGNOUT_WND", SIGNOUT_WND},
    {"FIRSTBONUS_WND", FIRSTBONUS_WND},
    {"UNLOCKNEWTHEME", UNLOCKNEWTHEME},
    {"REWARDS_WND", REWARDS_WND},
    {"UPDOWN_WND", UPDOWN_WND},
    {"NOTIFY_SKIP_WND", NOTIFY_SKIP_WND},
    {"GAME_WND", GAME_WND},
    {"FREE_SPIN_WND", FREE_SPIN_WND},
    {"PAYTABLE_WND", PAYTABLE_WND},
    {"MINIGAME_WND", MINIGAME_WND},
    {"MINIGAME_START_WND", MINIGAME_START_WND},
    {"MINIGAME_END_WND", MINIGAME_END_WND},
    {"BIG_WIN_WND", BIG_WIN_WND},
    {"LEVELUP_WND", LEVELUP_WND},
    {"GAMELEAVE_WND", GAMELEAVE_WND},
    {"SHOP_WND", SHOP_WND},
    {"GOLDEN_EGG_WND", GOLDEN_EGG_WND},
    {"SHOP_SALE_WND", SHOP_SALE_WND},
    {"CARD_WND", CARD_WND},
    {"CARDGROUP_WND", CARDGROUP_WND},
    {"CARDINFO_WND", CARDINFO_WND},
    {"CARDWIN_WND", CARDWIN_WND},
    {"COLLECTFINISH_WND", COLLECTFINISH_WND},
    {"CARDRULE_WND", CARDRULE_WND},
    {"CARDHISTORY_WND", CARDHISTORY_WND},
    {"CARDPRIZES_WND", CARDPRIZES_WND},
    {"ACTIVITY_DAILY_WND", ACTIVITY_DAILY_WND},
    {"ACTIVITY_TREASURE_WND", ACTIVITY_TREASURE_WND},
    {"ACTIVITY_INTRO_WND", ACTIVITY_INTRO_WND},
    {"ACTIVITY_SHARE_WND", ACTIVITY_SHARE_WND},
    {"FRIEND_INVITE_WND", FRIEND_INVITE_WND},
    {"GIFTS_WND", GIFTS_WND},
    {"RACELOBBYWND", RACELOBBYWND},
    {"RACEWINWND", RACEWINWND},
    {"RACEMOREWND", RACEMOREWND},
    {"MAINUI_WND", MAINUI_WND},
    {"SURFACE_WND", SURFACE_WND},
    {"QUEST_WND", QUEST_WND},
    {"RECRUIT_COST_WND", RECRUIT_COST_WND},
    {"COMMON_DIALOG_WND", COMMON_DIALOG_WND},
    {"COMMON_BUY_RES_WND", COMMON_BUY_RES_WND},
    {"SHOP_CARDBUY_WND", SHOP_CARDBUY_WND},
    {"SHOP_CARD_WND", SHOP_CARD_WND},
    {"SHOP_CARDSHOW_WND", SHOP_CARDSHOW_WND},
    {"INNER_FUNC_WND", INNER_FUNC_WND},
    {"EMAIL_LIST_WND", EMAIL_LIST_WND},
    {"EMAIL_CHAT_WND", EMAIL_CHAT_WND},
    {"EMAIL_SYS_WND", EMAIL_SYS_WND},
    {"EMAIL_SYSLIST_WND", EMAIL_SYSLIST_WND},
    {"EMAIL_CHATROLELIST_WND", EMAIL_CHATROLELIST_WND},
    {"CHAT_WND", CHAT_WND},
}};

// Compares whole, case-sensitive text row by row, so "SHOP_CARDSHOW_WND" gives "CardObtainWnd",
// while "CardObtainWnd" itself gives nothing. The returned view points at a string literal and
// stays valid for the whole run.
std::optional<std::string_view> byKey(std::string_view key) {
    for (const Entry& entry : ALL)
        if (entry.first == key) return entry.second;
    return std::nullopt;
}

}  // namespace WND_NAME

bool WndNameList::contains(std::string_view name) const {
    // Compares text, not addresses, so a name built at run time matches too. With nullptr and 0
    // both ends of the range are equal, and the result is false.
    return std::find(names, names + count, name) != names + count;
}

namespace {

// Backs two of the lists below, so a row added here gives its window both behaviours; a window
// that needs just one of them calls for a separate array.
constexpr std::string_view kEffectWnds[] = {
    WND_NAME::RECRUIT_COST_WND, WND_NAME::COMMON_DIALOG_WND, WND_NAME::COMMON_BUY_RES_WND,
    WND_NAME::SHOP_CARDBUY_WND, WND_NAME::SHOP_CARD_WND,     WND_NAME::SHOP_CARDSHOW_WND,
};
constexpr std::string_view kClearBottomWnds[] = {WND_NAME::SHOP_WND};
constexpr std::string_view kNoTouchHideWnds[] = {WND_NAME::ENTERGAME_WND};

}  // namespace

// The lists store only a pointer to their array, which therefore needs static storage.
const WndNameList POPWND_DEFINE_NEED_OPEN_EFFECTS_WNDS{kEffectWnds, std::size(kEffectWnds)};
const WndNameList POPWND_DEFINE_NEED_CLICK_CLOSE_WNDS{kEffectWnds, std::size(kEffectWnds)};
const WndNameList POPWND_DEFINE_NEED_CLEAR_MAINUI_BOTTOM_SELECT_WNDS{kClearBottomWnds, std::size(kClearBottomWnds)};
const WndNameList POPWND_DEFINE_NOT_NEED_TOUCH_HIDE_WNDS{kNoTouchHideWnds, std::size(kNoTouchHideWnds)};
// With no members, contains is false for every name.
const WndNameList POPWND_DEFINE_NEED_HIDE_MAINUI_WNDS{nullptr, 0};
const WndNameList POPWND_DEFINE_TIPS_WNDS{nullptr, 0};

// Expects the name text, not the key: "CardObtainWnd" finds its layout, "SHOP_CARDSHOW_WND" does
// not. Many names, such as "ShopWnd", have no row, so callers must handle the empty result.
std::optional<std::string_view> WndCsbPath(std::string_view name) {
    static const std::map<std::string_view, std::string_view> kPaths = {
        {WND_NAME::LOGIN_WND, "Login/loginwnd.json"},
        {WND_NAME::QUEST_WND, "Quest/QuestWnd.json"},
        {WND_NAME::SHOP_CARDBUY_WND, "Shop/CardBuyWnd.json"},
        {WND_NAME::SHOP_CARD_WND, "Shop/ShopCardWnd.json"},
        {WND_NAME::SHOP_CARDSHOW_WND, "Shop/CardObtainWnd.json"},
        {WND_NAME::INNER_FUNC_WND, "InnerFunc/InnerFuncWnd.json"},
        {WND_NAME::RECRUIT_COST_WND, "Embattle/RecruitCostWnd.json"},
        {WND_NAME::COMMON_DIALOG_WND, "Normal/CommonDialogWnd.json"},
        {WND_NAME::COMMON_BUY_RES_WND, "Normal/CommonBuyResWnd.json"},
        {WND_NAME::EMAIL_CHAT_WND, "Email/EmailChatWnd.json"},
        {WND_NAME::EMAIL_SYSLIST_WND, "Email/EmailSysListWnd.json"},
        {WND_NAME::EMAIL_SYS_WND, "Email/EmailSystemWnd.json"},
        {WND_NAME::EMAIL_CHATROLELIST_WND, "Email/EmailChatRoleListWnd.json"},
        {WND_NAME::CHAT_WND, "Chat/ChatWnd.json"},
        {WND_NAME::ENTERGAME_WND, "EnterGame/EnterGameWnd.json"},
    };
    auto it = kPaths.find(name);
    if (it == kPaths.end()) return std::nullopt;
    return it->second;
}
