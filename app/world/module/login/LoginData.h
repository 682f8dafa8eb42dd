#pragma once
// The sign-in manager's small local record: the account name kept under "STR_LAST_ACCOUNT".
#include <string>

class LoginData {
public:
    static constexpr const char* kDefaultAccount = "test_default";

    // Reads the stored account name (loadLocalData).
    LoginData();

    const std::string& getAccount() const { return uid; }
    // The field only.
    void setAccount(const std::string& account) { uid = account; }
    // Stores the name under "STR_LAST_ACCOUNT".
    void saveAccount(const std::string& account);
    // Reads "STR_LAST_ACCOUNT"; when it is empty, "test_default" is stored there and used.
    void loadLocalData();

    // The picture of a standings entry without one: our default player frame, whatever the name.
    static std::string initUserImg(const std::string& name);

    std::string uid;
};
