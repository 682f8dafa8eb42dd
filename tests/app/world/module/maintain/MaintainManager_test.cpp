/*
 * Sends server pushes through the network manager's dispatcher and checks that the maintenance
 * notice opens, stays single and closes properly. A push is encoded as a packet, decoded by the
 * dispatcher and handled by the maintain manager, which opens the window through the window
 * manager. The tests then compare three views of the result: the manager's window, the window
 * manager's open state and the children of the window layer.
 */
#include "app/world/module/maintain/MaintainManager.h"

#include <gtest/gtest.h>

#include "app/network/NetworkManager.h"
#include "app/network/support/fake_http_layer.h"
#include "app/network/support/network_fixture.h"
#include "app/proto/tolvan_pb.h"
#include "app/world/module/maintain/MaintainWnd.h"
#include "app/world/support/windows_fixture.h"
#include "engine/render/color_layer.h"

namespace {

using nlohmann::json;

class MaintainManagerTest : public testing_support::WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        network = std::make_shared<NetworkManager>(std::make_shared<network_test::RecordingServices>(),
                                                   [] { return std::make_unique<network_test::FakeHttpLayer>(); });
        // The network goes into the registry first, so it is already there when the manager is
        // built.
        global().networkMgr = network;
        manager = std::make_unique<MaintainManager>();
        runLobby();
    }
    void TearDown() override {
        // The manager goes before the base fixture takes down what it works with.
        manager.reset();
        WindowsTest::TearDown();
    }
    // A push of the server, as a reply packet of one JSON record.
    void push(const json& msg) {
        network->dispatcher().process(*tolvan_pb::encode(msg, tolvan_pb::kPackFlagJson));
        // No frame is stepped here, so the render pass is run by hand before a test looks at the
        // window.
        popwnd()._render();
    }

    std::shared_ptr<NetworkManager> network;
    std::unique_ptr<MaintainManager> manager;
};

TEST_F(MaintainManagerTest, EitherPushOpensTheNoticeOnceAndOnlyAHideByNameClosesIt) {
    push({{"msgid", 15}});
    auto wnd = manager->window();
    ASSERT_TRUE(wnd) << "id 15 is server_maintain_s2c";
    EXPECT_EQ(wnd->getParent(), layer(WND_LAYER).get());
    EXPECT_TRUE(popwnd().isTrueOpen(WND_NAME::MAINTAIN_WND));

    // Message id 2 is the other push that leads to the notice. With one already open, the same
    // window must stay and the layer must still hold one child.
    push({{"msgid", 2}, {"version", "1.2"}});
    EXPECT_EQ(manager->window(), wnd) << "an open notice is not opened again";
    EXPECT_EQ(layer(WND_LAYER)->getChildren().size(), 1u);
    EXPECT_TRUE(logged("\"version\": \"1.2\"")) << "the version push goes to the debug log";

    tapAt(1024, 768);
    EXPECT_TRUE(manager->window()) << "a touch closes nothing";
    // Closing has to clear the manager's window, the open state and the layer alike; a leftover in
    // one of them would make the three disagree.
    wnd->onCloseWnd();
    EXPECT_FALSE(manager->window());
    EXPECT_FALSE(popwnd().isTrueOpen(WND_NAME::MAINTAIN_WND));
    EXPECT_TRUE(layer(WND_LAYER)->getChildren().empty());
}

TEST_F(MaintainManagerTest, TheNoticeDimsTheScreenAndCentresItsLayout) {
    // Opened by name without a push, and the manager must still find the window.
    popwnd().open(WND_NAME::MAINTAIN_WND);
    popwnd()._render();
    auto wnd = manager->window();
    ASSERT_TRUE(wnd);
    auto dim = std::dynamic_pointer_cast<engine::ColorLayer>(wnd->bg_layer);
    ASSERT_TRUE(dim);
    EXPECT_EQ(dim->getFillAlpha(), 205);
    EXPECT_TRUE(dim->isTouchBlocking());
    ASSERT_TRUE(wnd->csb);
    EXPECT_TRUE(wnd->csb->getChildByName("Text_tip"));
    const engine::Size screen = director().getVisibleSize();
    EXPECT_FLOAT_EQ(wnd->csb->getPosition().x, screen.width / 2);
    EXPECT_FLOAT_EQ(wnd->csb->getPosition().y, screen.height / 2);
    EXPECT_TRUE(wnd->listenner) << "the swallowing listener of the base window";
    EXPECT_FALSE(wnd->bg_csb) << "no base frame";
}

}  // namespace
