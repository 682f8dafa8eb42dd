#pragma once
// What the loading scene calls on the loading-screen manager (Global::loadingMgr) before it is part
// of the client. Every operation returns nothing.
#include "app/scenes/SceneParams.h"

class LoadingManagerInterface {
public:
    virtual ~LoadingManagerInterface() = default;
    // The hand-over record the loading scene was built with.
    virtual void setData(SceneParams data) = 0;
    // Opens the loading window.
    virtual void startLoadingGame() = 0;
};
