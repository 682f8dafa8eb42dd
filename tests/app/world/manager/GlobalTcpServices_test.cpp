/*
 * Checks the loading indicators by counting modal layers on the running scene: one per type and
 * message however often it is shown, and hiding one takes away just its own layer.
 */
#include "app/world/manager/GlobalTcpServices.h"

#include <gtest/gtest.h>

#include "app/world/module/dialog/DialogManager.h"
#include "app/world/support/windows_fixture.h"

namespace {

class GlobalTcpServicesTest : public testing_support::WindowsTest {
protected:
    // The modal layers on the running scene.
    std::size_t modalLayers() {
        std::size_t count = 0;
        for (const auto& child : curScene()->getChildren())
            if (child->getTag() == DialogManager::CONSTDIALOGNAME) ++count;
        return count;
    }
};

TEST_F(GlobalTcpServicesTest, EachIndicatorIsOneWaitingSpinnerShownOnceUntilItIsHidden) {
    runLobby();
    GlobalTcpServices services;
    services.showLoading(LOADING_TYPE::CONNECT_SERVER, "");
    // Same type and message as the call before, so the count stays at 1; the MSG indicator below
    // is a separate one and makes it 2.
    services.showLoading(LOADING_TYPE::CONNECT_SERVER, "");
    EXPECT_EQ(modalLayers(), 1u);
    services.showLoading(LOADING_TYPE::MSG, "play_lottery_c2s");
    EXPECT_EQ(modalLayers(), 2u);
    services.hideLoading(LOADING_TYPE::CONNECT_SERVER, "");
    EXPECT_EQ(modalLayers(), 1u);
    services.hideLoading(LOADING_TYPE::RECONNECT_SERVER, "");  // never shown: nothing happens
    services.hideLoading(LOADING_TYPE::MSG, "play_lottery_c2s");
    EXPECT_EQ(modalLayers(), 0u);
    EXPECT_EQ(global().dialogMgr->blockerCount(), 0u) << "no touch blocker stays behind";
    EXPECT_FALSE(services.hasWorld());
    // Set after services was built, so playerId has to follow the current role.
    global().role.id = 31;
    EXPECT_EQ(services.playerId(), 31);
}

}  // namespace
