#pragma once
// What the transport asks of the rest of the client: the waiting spinner, the retry and
// already-logged-in dialogs, the entry scene, the soft restart and the device login. The client's
// own (GlobalNetworkServices) is given by the start-up; tests give their own.
#include <functional>

#include "engine/core/node.h"

class NetworkServices {
public:
    virtual ~NetworkServices() = default;
    // The waiting spinner's layer (none when it could not be shown).
    virtual engine::NodePtr showWaitingSpinner() = 0;
    // Forgets the touch blockers of modal layers that are gone.
    virtual void clearDialogs() = 0;
    // The one-button retry dialog; its button calls `yes`.
    virtual void showRetryDialog(std::function<void()> yes) = 0;
    // The already-logged-in dialog with its yes and no buttons.
    virtual void showAlreadyLoggedDialog(std::function<void()> yes, std::function<void()> no) = 0;
    // Replaces the running scene by the entry scene.
    virtual void enterEntryScene() = 0;
    // The soft restart.
    virtual void restart() = 0;
    // Starts the device login; `callback` replaces the login screen's next step.
    virtual void firstLogin(std::function<void()> callback) = 0;
};
