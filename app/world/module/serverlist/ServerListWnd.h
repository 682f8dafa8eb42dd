#pragma once
// The server-list window: a dimmed full-screen layer that swallows touches. Nothing opens it yet.
#include "app/world/base/BaseWnd.h"

class ServerListWnd : public BaseWnd {
public:
    void init() override {
        _initBlackBG();
        addTouchEvent();
    }
};
