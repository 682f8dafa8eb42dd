#pragma once
// What the entry scene calls on the entry manager (Global::entergameMgr); EnterGameManager implements it,
// and tests give their own.
class EnterGameManagerInterface {
public:
    virtual ~EnterGameManagerInterface() = default;
    // Opens the entry window, which runs the update check and then the login.
    virtual void startEnterGame() = 0;
};
