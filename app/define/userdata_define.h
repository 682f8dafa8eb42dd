#pragma once
// The keys of the settings store. Every key is always written and read with the type its constant
// names (two key texts say another type than the one they hold; the constants follow the type held).
#include <string>
#include <string_view>

inline constexpr std::string_view USERDATA_KEY_INT_LANGUAGE = "INT_LANGUAGE";
inline constexpr std::string_view USERDATA_KEY_INT_LAST_SERVER_PORT = "STR_LAST_SERVER_PORT";
inline constexpr std::string_view USERDATA_KEY_INT_DOWNLOAD_RES_SIZE = "INT_DOWNLOAD_RES_SIZE";
inline constexpr std::string_view USERDATA_KEY_INT_DOWNLOAD_RES_ORI_SIZE = "INT_DOWNLOAD_RES_ORI_SIZE";
inline constexpr std::string_view USERDATA_KEY_STR_LAST_ACCOUNT = "STR_LAST_ACCOUNT";
inline constexpr std::string_view USERDATA_KEY_STR_LAST_SERVER_IP = "STR_LAST_SERVER_IP";
inline constexpr std::string_view USERDATA_KEY_STR_IOS_CHARGE_STATE = "STR_IOS_CHARGE_STATE";
inline constexpr std::string_view USERDATA_KEY_STR_LOCAL_RES_VERSION = "STR_LOCAL_RES_VERSION";
inline constexpr std::string_view USERDATA_KEY_STR_DOWNLOAD_RES_VERSION = "STR_DOWNLOAD_RES_VERSION";
inline constexpr std::string_view USERDATA_KEY_FLOAT_XXXX = "FLOAT_XXXX";
inline constexpr std::string_view USERDATA_KEY_DOUBLE_XXXX = "DOUBLE_XXXX";
inline constexpr std::string_view USERDATA_KEY_BOOL_OLD_DEVICE = "BOOL_OLD_DEVICE";
// Installed package version (text) and patch number (an integer, whatever the name says).
inline constexpr std::string_view USERDATA_KEY_STR_LOCAL_BIG_VERSION = "local_big_version";
inline constexpr std::string_view USERDATA_KEY_STR_LOCAL_SMALL_VERSION = "local_small_version";

// Not a key: the switch of the framed debug log, which prints unless it is false.
inline bool USERDATA_KEY_BOOL_NEED_PRINT = true;

// Every other key in use, each named by its own text.
namespace setting_key {
inline constexpr std::string_view Sounds_ON_OFF = "Sounds_ON_OFF";              // boolean, read with true
inline constexpr std::string_view IS_SHARE = "IS_SHARE";                        // boolean, read with true
inline constexpr std::string_view fbusername = "fbusername";                    // text
inline constexpr std::string_view fbid = "fbid";                                // text
inline constexpr std::string_view fbphoto = "fbphoto";                          // text
inline constexpr std::string_view fbexpires = "fbexpires";                      // text, milliseconds
inline constexpr std::string_view isSignOut = "isSignOut";                      // boolean, read with true
inline constexpr std::string_view google = "google";                            // text
inline constexpr std::string_view facobook = "facobook";                        // text
inline constexpr std::string_view amazon = "amazon";                            // text
inline constexpr std::string_view READ_PHONE_STATE = "READ_PHONE_STATE";        // text, read with "0"
inline constexpr std::string_view lastInTime = "lastInTime";                    // integer, seconds
inline constexpr std::string_view DailyFirstIn = "DailyFirstIn";                // boolean
inline constexpr std::string_view daily = "daily";                              // boolean
inline constexpr std::string_view FIRST_BONUS = "FIRST_BONUS";                  // boolean, read with true
inline constexpr std::string_view SHOP_SALE = "SHOP_SALE";                      // integer, seconds left
inline constexpr std::string_view INVITE_FRIENDS = "INVITE_FRIENDS";            // text, JSON list
inline constexpr std::string_view ROLE_BET = "ROLE_BET";                        // integer, read with 1
inline constexpr std::string_view buy_time = "buy_time";                        // integer
inline constexpr std::string_view First_Time_Treasure = "First_Time_Treasure";  // boolean
inline constexpr std::string_view DEVICE_REQUEST_TIME = "DEVICE_REQUEST_TIME";  // text, read with "0"

// "theme" + id + "-version": the installed package version of a machine (text).
inline std::string themeVersion(int themeId) { return "theme" + std::to_string(themeId) + "-version"; }
// "theme" + id + "-version-new": the newest package version the download server lists (text).
inline std::string themeVersionNew(int themeId) { return "theme" + std::to_string(themeId) + "-version-new"; }
}  // namespace setting_key
