#pragma once
// What the TCP transport asks of the running client: every indicator is the dialog manager's network
// waiting spinner, shown once per kind and name; the game has no hooks for this transport yet and
// there is no world.
#include <map>
#include <string>

#include "app/network/TcpServices.h"

class GlobalTcpServices final : public TcpServices {
public:
    void showLoading(int kind, const std::string& name) override;
    void hideLoading(int kind, const std::string& name) override;
    void startAuthLogin() override;
    void onNetWorkReConnect() override;
    bool hasWorld() override { return false; }
    void pauseWorld() override {}
    void resumeWorld() override {}
    void onQueryTimeRecv(const nlohmann::json&, const nlohmann::json&, std::int64_t) override {}
    nlohmann::json playerId() override;

private:
    std::map<std::string, engine::NodeHandle> spinners_;
};
