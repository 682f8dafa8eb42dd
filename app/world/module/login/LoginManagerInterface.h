#pragma once
// What the transport and the lobby call on the sign-in manager (Global::loginMgr) before it is part of
// the client. Every operation returns nothing.
#include <functional>

class LoginManagerInterface {
public:
    using LoginCallback = std::function<void()>;
    virtual ~LoginManagerInterface() = default;
    // Starts the device login; a given callback replaces the login screen's next step and is kept.
    virtual void firstLogin(LoginCallback callback = {}) = 0;
    // Empties the request queue and asks for the player record.
    virtual void enter_lobby() = 0;
    // Starts the social-account binding.
    virtual void startBindPlat() = 0;
};
