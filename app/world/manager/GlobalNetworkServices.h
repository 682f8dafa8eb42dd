#pragma once
// What the transport asks of the running client, reached through the current registry: the dialog
// manager's spinner and dialogs, the scene manager's entry scene, the soft restart and the login
// manager's device login. An empty registry field skips the call with a log line.
#include "app/network/NetworkServices.h"

class GlobalNetworkServices final : public NetworkServices {
public:
    engine::NodePtr showWaitingSpinner() override;
    void clearDialogs() override;
    void showRetryDialog(std::function<void()> yes) override;
    void showAlreadyLoggedDialog(std::function<void()> yes, std::function<void()> no) override;
    void enterEntryScene() override;
    void restart() override;
    void firstLogin(std::function<void()> callback) override;
};
