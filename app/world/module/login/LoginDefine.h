#pragma once
// The constants of sign-in: the key ids of the login and conflict replies, the social platforms'
// open types and the settings keys of their bound user ids, and the enumerations of the account
// service (defined with their values; the client reads none of them).
#include <string_view>

namespace LoginDefine {

// Key ids of `accinfo` entries (login reply) and `conflictinfo` entries (bind conflict).
inline constexpr int LOGINTIME = 3003;
inline constexpr int SESSIONID = 5003;
inline constexpr int SECRETKEY = 5004;
inline constexpr int CONFLICT_LV = 3001;
inline constexpr int CONFLICT_EXP = 4001;
inline constexpr int CONFLICT_GOLD = 4002;
inline constexpr int CONFLICT_LOGINTIME = 3002;
inline constexpr int SERVERID = 5004;  // the same value as SECRETKEY
inline constexpr int SUID = 5006;
inline constexpr int SIGNATURE = 5008;
inline constexpr int MAC = 5009;
inline constexpr int LAN = 5010;
inline constexpr int LAN_CODE = 5011;  // the same value as GOOGLE_OPENID

inline constexpr int MIN_ACCOUNT_LENGTH = 5;
inline constexpr int MAX_ACCOUNT_LENGTH = 16;
inline constexpr int MIN_PASSWORD_LENGTH = 6;
inline constexpr int MAX_PASSWORD_LENGTH = 16;
inline constexpr int MOBILE_NUM_LENGTH = 11;

// The social platforms: the `opentype` of messages.
namespace OPENID {
inline constexpr int GOOGLE_OPENID = 5011;
inline constexpr int FB_OPENID = 5012;
inline constexpr int AMAZON_OPENID = 5013;
}  // namespace OPENID

// The settings keys that hold the user ids bound on each platform.
namespace PLATFORM {
inline constexpr std::string_view GOOGLE = "google";
inline constexpr std::string_view FACEBOOK = "facobook";
inline constexpr std::string_view AMAZON = "amazon";
}  // namespace PLATFORM

namespace LoginError {
inline constexpr int Ok = 1;
inline constexpr int ServerError = 2;
inline constexpr int RepeatedAccount = 3;
inline constexpr int InputFormatError = 4;
inline constexpr int AccountError = 5;
inline constexpr int PasswordError = 6;
inline constexpr int BindError = 7;
inline constexpr int TimeOut = 8;
}  // namespace LoginError

namespace LoginType {
inline constexpr int ACCOUNT_LOGIN = 1;
inline constexpr int ACCOUNT_REGIST = 2;
inline constexpr int ACCOUNT_BIND = 3;
inline constexpr int QUICK_PLAY = 4;
}  // namespace LoginType

namespace ServerStateDefine {
inline constexpr int SERVER_STATE_STOP = 0;
inline constexpr int SERVER_STATE_NOR = 1;
inline constexpr int SERVER_STATE_MAINTAINED = 2;
inline constexpr int SERVER_STATE_TEST = 3;
inline constexpr int SERVER_STATE_HOT = 4;
}  // namespace ServerStateDefine

// The settings key of a platform's bound user id; empty for an open type the client does not know.
constexpr std::string_view platformKey(int opentype) {
    switch (opentype) {
        case OPENID::GOOGLE_OPENID: return PLATFORM::GOOGLE;
        case OPENID::FB_OPENID: return PLATFORM::FACEBOOK;
        case OPENID::AMAZON_OPENID: return PLATFORM::AMAZON;
        default: return {};
    }
}

}  // namespace LoginDefine
