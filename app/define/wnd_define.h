#pragma once
// The window vocabulary: the name of every window, the behaviour lists kept beside the names, the
// layout-path table and the two stacking words of the window stack. The window manager registers,
// opens, stacks and closes windows only by these names.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Window names. The name text is the identity the window manager works with.
namespace WND_NAME {
// Registered by the managers created at start-up.
inline constexpr std::string_view LOAD_WND = "loading";
inline constexpr std::string_view LOGIN_WND = "login";
inline constexpr std::string_view POP_WND = "PopWnd";
inline constexpr std::string_view ENTERGAME_WND = "EnterGameWnd";
inline constexpr std::string_view SERVERLIST_WND = "ServerList";
inline constexpr std::string_view MAINTAIN_WND = "MaintainWnd";
inline constexpr std::string_view TOP_WND = "TopWnd";
inline constexpr std::string_view MAIN_BOTTOM_WND = "MainBottom";
inline constexpr std::string_view TUTORIAL_WND = "TutorialWnd";
inline constexpr std::string_view UNOPENED_WND = "UnOpenWnd";
inline constexpr std::string_view SETTINGS_WND = "SettingsWnd";
inline constexpr std::string_view SIGNOUT_WND = "SighOutWnd";
inline constexpr std::string_view FIRSTBONUS_WND = "FirstBonus";
inline constexpr std::string_view UNLOCKNEWTHEME = "UnlockNewTheme";
inline constexpr std::string_view REWARDS_WND = "RewardsWnd";
inline constexpr std::string_view UPDOWN_WND = "UpDownWnd";
inline constexpr std::string_view NOTIFY_SKIP_WND = "NotifySkipWnd";
inline constexpr std::string_view GAME_WND = "game";
inline constexpr std::string_view FREE_SPIN_WND = "FreeSpinWnd";
inline constexpr std::string_view PAYTABLE_WND = "PaytableWnd";
inline constexpr std::string_view MINIGAME_WND = "MiniGameWnd";
inline constexpr std::string_view MINIGAME_START_WND = "MiniGameStartWnd";
inline constexpr std::string_view MINIGAME_END_WND = "MiniGameEndWnd";
inline constexpr std::string_view BIG_WIN_WND = "BigWinWnd";
inline constexpr std::string_view LEVELUP_WND = "LevelUpWnd";
inline constexpr std::string_view GAMELEAVE_WND = "GameLeaveWnd";
inline constexpr std::string_view SHOP_WND = "ShopWnd";
inline constexpr std::string_view GOLDEN_EGG_WND = "GoldenEggWnd";
inline constexpr std::string_view SHOP_SALE_WND = "ShopSaleWnd";
inline constexpr std::string_view CARD_WND = "CardWnd";
inline constexpr std::string_view CARDGROUP_WND = "CardGroupWnd";
inline constexpr std::string_view CARDINFO_WND = "CardInfoWnd";
inline constexpr std::string_view CARDWIN_WND = "CardWinWnd";
inline constexpr std::string_view COLLECTFINISH_WND = "CollectFinishWnd";
inline constexpr std::string_view CARDRULE_WND = "CardRuleWnd";
inline constexpr std::string_view CARDHISTORY_WND = "CardHistoryWnd";
inline constexpr std::string_view CARDPRIZES_WND = "CardPrizesWnd";
inline constexpr std::string_view ACTIVITY_DAILY_WND = "ActivityDailyWnd";
inline constexpr std::string_view ACTIVITY_TREASURE_WND = "ActivityTreasureWnd";
inline constexpr std::string_view ACTIVITY_INTRO_WND = "ActivityIntroWnd";
inline constexpr std::string_view ACTIVITY_SHARE_WND = "ActivityShareWnd";
inline constexpr std::string_view FRIEND_INVITE_WND = "FriendInvite";
inline constexpr std::string_view GIFTS_WND = "GiftWnd";
inline constexpr std::string_view RACELOBBYWND = "RaceLobbyWnd";
inline constexpr std::string_view RACEWINWND = "RaceWinWnd";
inline constexpr std::string_view RACEMOREWND = "RaceMoreWnd";
// Registered by no manager: opening one only logs the unregistered name.
inline constexpr std::string_view MAINUI_WND = "MainUIWnd";
inline constexpr std::string_view SURFACE_WND = "SurfaceWnd";
inline constexpr std::string_view QUEST_WND = "QuestWnd";
inline constexpr std::string_view RECRUIT_COST_WND = "RrcruitCostWnd";
inline constexpr std::string_view COMMON_DIALOG_WND = "CommonDialogWnd";
inline constexpr std::string_view COMMON_BUY_RES_WND = "CommonBuyResWnd";
inline constexpr std::string_view SHOP_CARDBUY_WND = "CardBuyWnd";
inline constexpr std::string_view SHOP_CARD_WND = "ShopCardWnd";
inline constexpr std::string_view SHOP_CARDSHOW_WND = "CardObtainWnd";
inline constexpr std::string_view INNER_FUNC_WND = "InnerFuncWnd";
inline constexpr std::string_view EMAIL_LIST_WND = "EmailListWnd";
inline constexpr std::string_view EMAIL_CHAT_WND = "EmailChatWnd";
inline constexpr std::string_view EMAIL_SYS_WND = "EmailSystemWnd";
inline constexpr std::string_view EMAIL_SYSLIST_WND = "EmailSysListWnd";
inline constexpr std::string_view EMAIL_CHATROLELIST_WND = "EmailChatRoleListWnd";
inline constexpr std::string_view CHAT_WND = "ChatWnd";

// Every key with its name text.
using Entry = std::pair<std::string_view, std::string_view>;
extern const std::array<Entry, 62> ALL;
// The name text of a key ("LOAD_WND" gives "loading"); nothing for a key the table lacks.
std::optional<std::string_view> byKey(std::string_view key);
}  // namespace WND_NAME

// A list of window names, tested by membership.
struct WndNameList {
    const std::string_view* names;
    std::size_t count;
    bool contains(std::string_view name) const;
};

// Members shrink and fade out before their close function runs.
extern const WndNameList POPWND_DEFINE_NEED_OPEN_EFFECTS_WNDS;
// A touch that ends on the touch-prevention node closes a frameless member.
extern const WndNameList POPWND_DEFINE_NEED_CLICK_CLOSE_WNDS;
// The frame close button of a member also hides every other member.
extern const WndNameList POPWND_DEFINE_NEED_CLEAR_MAINUI_BOTTOM_SELECT_WNDS;
extern const WndNameList POPWND_DEFINE_NOT_NEED_TOUCH_HIDE_WNDS;
extern const WndNameList POPWND_DEFINE_NEED_HIDE_MAINUI_WNDS;
extern const WndNameList POPWND_DEFINE_TIPS_WNDS;

// The layout file of a window name, when the table has a row for it.
std::optional<std::string_view> WndCsbPath(std::string_view name);

// The two named places of the window stack.
namespace WND_ZORDER {
inline constexpr std::string_view HIGH = "high";      // the top
inline constexpr std::string_view MIDDLE = "middle";  // just under the top
}  // namespace WND_ZORDER
