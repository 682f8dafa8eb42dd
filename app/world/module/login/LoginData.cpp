/*
 * Keeps the account name in uid and in the user settings; after loadLocalData uid is never empty,
 * since an empty stored name is replaced by kDefaultAccount.
 */
#include "app/world/module/login/LoginData.h"

#include "app/define/userdata_define.h"
#include "app/utils/userdata_util.h"

LoginData::LoginData() { loadLocalData(); }

void LoginData::saveAccount(const std::string& account) {
    userdata_util::save_str(USERDATA_KEY_STR_LAST_ACCOUNT, account);
}

void LoginData::loadLocalData() {
    uid = userdata_util::get_str(USERDATA_KEY_STR_LAST_ACCOUNT);
    if (!uid.empty()) return;
    uid = kDefaultAccount;
    saveAccount(uid);
}

std::string LoginData::initUserImg(const std::string&) { return "race_user_default.png"; }
