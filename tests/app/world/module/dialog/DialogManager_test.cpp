/*
 * Opens the manager's dialogs over a running lobby and answers them with taps, checking what they
 * show, which callback runs and whether the screen is blocked. A listener on the lobby's message
 * layer counts each touch that gets past the dialogs, so a blocked tap leaves touchesBelow
 * unchanged and a free one raises it. The callbacks from params() write to answers, which shows
 * who was called and with what argument. A dialog's layout sits in a dim layer on the scene; a
 * test that removes such a layer by hand calls clear() afterwards, so that the manager drops the
 * blocker that went with it.
 */
#include "app/world/module/dialog/DialogManager.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/Global.h"
#include "app/define/userdata_define.h"
#include "app/network/NetworkDefine.h"
#include "app/utils/userdata_util.h"
#include "app/world/support/windows_fixture.h"
#include "engine/base/md5.h"
#include "engine/platform/device.h"
#include "engine/render/label.h"
#include "engine/render/sprite.h"
#include "engine/skeleton/skeleton_animation.h"
#include "engine/ui/text.h"
#include "engine/ui/widget.h"

namespace {

class DialogManagerTest : public testing_support::WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        // The lobby has to run first, since the message layer used below belongs to it.
        runLobby();
        // Something on the lobby that takes every touch that reaches it.
        auto under = engine::Node::create();
        under->setContentSize(director().getVisibleSize());
        auto listener = engine::TouchListener::create();
        listener->swallowTouches = true;
        listener->onTouchBegan = [this](const engine::Touch&) {
            ++touchesBelow;
            return true;
        };
        // Priority follows the node's place in the scene, so a dialog drawn above gets the touch
        // first and this listener sees only what the dialog lets through.
        director().eventDispatcher().addListenerWithSceneGraphPriority(listener, under.get());
        layer(MSG_LAYER)->addChild(under);
    }

    DialogManager& dialogs() { return *global().dialogMgr; }

    // A record as every caller fills it, with yes and no callbacks that count their calls.
    DialogParams params(int type = DT_noClose_RL) {
        DialogParams p;
        // Empty texts, not absent ones: an empty text is kept as given, while an absent one is
        // replaced by a default in initDialog.
        p.lBStr = p.rBStr = p.mBStr = p.strTitle = p.strTipCon = "";
        p.type = type;
        // The argument travels in a std::any and any_cast needs the exact type, so "Y" is wrapped
        // in std::string; a bare literal would be stored as const char* and the cast would throw.
        // A tap on yes appends "yes Y".
        p.yesFun = {[this](const std::any& a) { answers.push_back("yes " + std::any_cast<std::string>(a)); },
                    std::string("Y")};
        p.noFun = {[this](const std::any& a) { answers.push_back("no " + std::any_cast<std::string>(a)); },
                   std::string("N")};
        p.subFun = {[](const std::any&) {}, {}};
        p.clsFun = {[](const std::any&) {}, {}};
        return p;
    }
    static engine::NodePtr child(const engine::NodePtr& layout, const char* name) {
        // Searches at any depth, so the tests do not depend on how a layout nests its buttons.
        return layout->findChildRecursive(name);
    }
    void tapOn(const engine::NodePtr& node) {
        // The box is in world coordinates, so the tap hits the node's centre wherever its parents
        // have moved it.
        const engine::Rect box = node->getWorldBoundingBox();
        tapAt(box.midX(), box.midY());
    }
    // A point near the corner, away from the centred layout, so the tap tests the blocking and not
    // a button.
    void tapOutside() { tapAt(20, 20); }

    int touchesBelow = 0;
    std::vector<std::string> answers;
};

TEST_F(DialogManagerTest, TheGenericDialogShowsTheCallersHintWithTheSecondImages) {
    struct Case {
        std::optional<std::string> hint;
        bool second;
    };
    // A hint from the caller replaces the prompt and switches title and button to the second
    // images; without one the layout keeps its own text and the first images. The first round's
    // dialog stays open, so group() must name the newest dim layer in the second.
    for (const Case& c : {Case{"YOUR ORDER ID IS :\n42", true}, Case{std::nullopt, false}}) {
        auto layout = dialogs().CreatDialog(params(), c.hint);
        ASSERT_TRUE(layout);
        auto text = std::dynamic_pointer_cast<engine::ui::Text>(child(layout, "Text_hint"));
        if (c.hint)
            EXPECT_EQ(text->getString(), *c.hint);
        else
            EXPECT_NE(text->getString(), "");  // the layout's own prompt
        EXPECT_EQ(child(layout, "Image_title_1")->isVisible(), !c.second);
        EXPECT_EQ(child(layout, "Image_btn_1")->isVisible(), !c.second);
        EXPECT_EQ(child(layout, "Image_title_2")->isVisible(), c.second);
        EXPECT_EQ(child(layout, "Image_btn_2")->isVisible(), c.second);
        EXPECT_TRUE(child(layout, "Button_conn")->isVisible());
        EXPECT_FALSE(child(layout, "Button_close")->isVisible());
        // On the scene above every layer, dimmed, and centred.
        auto dim = layout->getParent();
        EXPECT_EQ(dim->getParent(), curScene().get());
        EXPECT_EQ(dim->getLocalZOrder(), DialogManager::CONSTMAXZORDER);
        EXPECT_EQ(dim->getTag(), DialogManager::CONSTDIALOGNAME);
        EXPECT_EQ(dialogs().group().lock().get(), dim);
        const engine::Size win = director().getWinSize();
        // The layout is placed by its left edge: in a window 2048 wide, a layout 1000 wide would
        // sit at x = 524.
        EXPECT_FLOAT_EQ(layout->getPositionX(), (win.width - layout->getContentSize().width) / 2);
    }
}

TEST_F(DialogManagerTest, YesIsCalledOnceBeforeTheDialogGoesAndTheScreenWorksAgain) {
    auto layout = dialogs().CreatDialog(params());
    auto yes = child(layout, "Button_conn");
    bool dialogShownDuringYes = false;
    DialogParams p = params();
    // Captures by reference, so it sees the yes button assigned further down from the second
    // dialog. That button still having a parent shows that the callback runs before the dialog is
    // taken apart.
    p.yesFun.fun = [&](const std::any&) {
        answers.push_back("yes");
        dialogShownDuringYes = yes->getParent() != nullptr;
    };
    // Takes the first dialog away without an answer. No callback runs, so answers holds just the
    // "yes" of the second dialog later on.
    layout->getParent()->removeFromParent();
    dialogs().clear();
    layout = dialogs().CreatDialog(p);
    yes = child(layout, "Button_conn");
    // A handle that does not keep the layer alive. The test still holds the layout and its button,
    // but neither owns the dim layer, so expired() shows that the manager let go of it.
    engine::NodeHandle dim = layout->getParent()->self();

    tapOutside();
    EXPECT_EQ(touchesBelow, 0);  // swallowed by the dialog
    tapOn(yes);
    EXPECT_EQ(answers, std::vector<std::string>{"yes"});
    EXPECT_TRUE(dialogShownDuringYes);
    EXPECT_TRUE(dim.expired());  // the dim layer is off the scene and gone
    // The test's pointer keeps the button alive off the scene, so its box still gives a position.
    // The tap there finds no dialog, adds no second answer and reaches the lobby.
    tapOn(yes);
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(touchesBelow, 1);
    EXPECT_EQ(dialogs().blockerCount(), 0u);
}

// Blocking is counted per layer: when the spinner goes, clear() may drop the spinner's blocker
// only. A count of 1 and an unchanged touchesBelow show that the later dialog still holds its own.
TEST_F(DialogManagerTest, ADialogOpenedUnderTheSpinnerStaysModalAfterTheSpinnerGoes) {
    auto spinner = dialogs().CreatNetWaitingDialog();
    ASSERT_TRUE(spinner);
    auto animation = std::dynamic_pointer_cast<engine::SkeletonAnimation>(spinner->getChildren().at(0));
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->getCurrentAnimationName(), "animation");
    EXPECT_TRUE(animation->isCurrentLooping());
    EXPECT_EQ(animation->getPosition(), engine::Vec2(1024, 768));
    tapOutside();
    EXPECT_EQ(touchesBelow, 0);

    auto layout = dialogs().CreatDialog(params());
    spinner->removeFromParent();
    dialogs().clear();
    tapOutside();
    EXPECT_EQ(touchesBelow, 0);
    EXPECT_EQ(dialogs().blockerCount(), 1u);

    tapOn(child(layout, "Button_conn"));
    EXPECT_EQ(answers, std::vector<std::string>{"yes Y"});
    tapOutside();
    EXPECT_EQ(touchesBelow, 1);
}

// The reverse order of leaving: the dialog on top is answered while the spinner below stays.
// Answering must free the dialog's blocker alone, so the lobby gets no touch until the spinner is
// removed too.
TEST_F(DialogManagerTest, ADialogOverTheSpinnerTakesItsButtonAndTheSpinnerKeepsBlocking) {
    auto spinner = dialogs().CreatNetWaitingDialog();
    // Every spinner plays from the one skeleton data loaded for the first.
    auto other = dialogs().CreatNetWaitingDialog();
    auto skeletonOf = [](const engine::NodePtr& layer) {
        return std::dynamic_pointer_cast<engine::SkeletonAnimation>(layer->getChildren().at(0))->getSkeletonData();
    };
    // Compares the skeleton data itself, not its contents: both spinners must share one object.
    EXPECT_EQ(skeletonOf(spinner), skeletonOf(other));
    other->removeFromParent();
    dialogs().clear();

    auto layout = dialogs().CreatAlreadyLogged(params());
    tapOn(child(layout, "Button_no"));
    EXPECT_EQ(answers, std::vector<std::string>{"no N"});
    tapOutside();
    EXPECT_EQ(touchesBelow, 0);  // the spinner is still up
    spinner->removeFromParent();
    dialogs().clear();
    tapOutside();
    EXPECT_EQ(touchesBelow, 1);
}

TEST_F(DialogManagerTest, AnsweringTheTopOfTwoDialogsLeavesTheOtherModal) {
    auto first = dialogs().CreatDialog(params());
    auto second = dialogs().CreatUpdateVersion(params());
    const auto& drawn = curScene()->sortedChildren();
    // The last of the sorted children is drawn last and so lies on top, which also makes it the
    // one to get the touches.
    EXPECT_EQ(drawn.back().get(), second->getParent());  // the later one is drawn on top

    tapOn(child(second, "Button_play"));
    EXPECT_EQ(answers, std::vector<std::string>{"yes Y"});
    // Checked before it is followed: closing the second dialog must leave the first one's dim
    // layer on the scene.
    ASSERT_TRUE(first->getParent());
    EXPECT_EQ(first->getParent()->getParent(), curScene().get());
    tapOutside();
    EXPECT_EQ(touchesBelow, 0);
    tapOn(child(first, "Button_conn"));
    tapOutside();
    EXPECT_EQ(touchesBelow, 1);
}

TEST_F(DialogManagerTest, TheNewVersionDialogShowsTheStoreOfThePlatformBesideTheNewVersionPicture) {
    for (const std::string platform : {"android", "linux"}) {
        // Set before the dialog is created, which is when the store picture is chosen. Linux
        // stands here for a platform other than android, which gets the app picture.
        engine::Device::instance().setPlatformName(platform);
        auto layout = dialogs().CreatUpdateVersion(params());
        auto hint = child(layout, "Node_hint");
        ASSERT_EQ(hint->getChildrenCount(), 2u);
        auto store = std::dynamic_pointer_cast<engine::Sprite>(hint->getChildren()[0]);
        auto first = std::dynamic_pointer_cast<engine::Sprite>(hint->getChildren()[1]);
        EXPECT_EQ(store->spriteFrameName(),
                  platform == "android" ? "common_update_to_google.png" : "common_update_to_app.png");
        EXPECT_EQ(first->spriteFrameName(), "common_update_first.png");
        // Each picture is shifted by half the other's width, which centres the touching pair on
        // the node. With a store 200 wide and a first 100 wide, the store at -50 spans -150 to 50
        // and the first at 100 spans 50 to 150.
        EXPECT_FLOAT_EQ(store->getPositionX(), -first->getContentSize().width / 2);
        EXPECT_FLOAT_EQ(first->getPositionX(), store->getContentSize().width / 2);
        // The go button gives the "no" answer, play being yes, and closes the dialog before the
        // next platform's turn.
        tapOn(child(layout, "Button_go"));
    }
    EXPECT_EQ(answers, (std::vector<std::string>{"no N", "no N"}));
}

// A dialog nobody could answer is not shown: the screen stays usable and the caller hears "no".
TEST_F(DialogManagerTest, ADialogWithoutAYesButtonOrALayoutIsNotShownAndAnswersNo) {
    // A valid layout with a no button but no yes button, so loading succeeds and the search for
    // the yes button is what fails.
    const std::string layoutOf = R"({"format": "lumatide-layout", "version": 1, "root": {"type": "Node", "name": "L",
        "size": [1000, 620], "children": [{"type": "Button", "name": "Button_no", "position": [700, 110]}]}})";
    const struct {
        const char* what;
        const char* layoutPath;
        std::string content;
        std::function<engine::NodePtr(DialogManager&, const DialogParams&)> create;
        bool withNo;
        const char* logPart;
    } cases[] = {
        {"already logged without Button_yes", DialogManager::kAlreadyLoggedLayout, layoutOf,
         [](DialogManager& d, const DialogParams& p) { return d.CreatAlreadyLogged(p); }, true,
         "has no yes button Button_yes"},
        {"generic without Button_conn, no callback", DialogManager::kDialogLayout, layoutOf,
         [](DialogManager& d, const DialogParams& p) { return d.CreatDialog(p, std::string("hint")); }, false,
         "has no yes button Button_conn"},
        {"new version whose layout does not load", DialogManager::kUpdateVersionLayout, "not a layout",
         [](DialogManager& d, const DialogParams& p) { return d.CreatUpdateVersion(p); }, true, "cannot be loaded"},
    };
    const std::filesystem::path patched = writable / "patched";
    // Put at the front of the search order, so a file written here hides the real layout of the
    // same path.
    engine::FileUtils::instance().addSearchPath(patched.string(), true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, or the broken layout of an earlier case would still be found.
        std::filesystem::remove_all(patched);
        std::filesystem::create_directories((patched / c.layoutPath).parent_path());
        std::ofstream(patched / c.layoutPath) << c.content;
        // Paths already looked up are cached; without this the manager could go on using the file
        // found before the patched one was written.
        engine::FileUtils::instance().purgeCachedEntries();
        answers.clear();
        logLines.clear();
        touchesBelow = 0;
        DialogParams p = params();
        // With no callback to call, the refused dialog must stay silent: answers remains empty
        // even after the frame.
        if (!c.withNo) p.noFun.fun = nullptr;

        EXPECT_FALSE(c.create(dialogs(), p));
        EXPECT_FALSE(curScene()->getChildByTag(DialogManager::CONSTDIALOGNAME));
        EXPECT_TRUE(logged(c.logPart));
        EXPECT_TRUE(answers.empty()) << "the answer comes after the caller's own call";
        // The "no" is put off to the next frame, so the caller has its null result back before its
        // callback runs.
        director().stepFrames(1);
        EXPECT_EQ(answers, c.withNo ? std::vector<std::string>{"no N"} : std::vector<std::string>{});
        // A refused dialog must leave no blocker behind, so this tap reaches the lobby.
        tapOutside();
        EXPECT_EQ(touchesBelow, 1);
    }
}

TEST_F(DialogManagerTest, TypesOneAndThreeHideBothButtons) {
    // The type decides only what is visible; the buttons are still in the layout and can be looked
    // up. The RL type below shows both again.
    for (int type : {DT_noClose_M, DT_Close_M}) {
        auto layout = dialogs().CreatAlreadyLogged(params(type));
        EXPECT_FALSE(child(layout, "Button_yes")->isVisible());
        EXPECT_FALSE(child(layout, "Button_no")->isVisible());
    }
    auto layout = dialogs().CreatAlreadyLogged(params(DT_Close_RL));
    EXPECT_TRUE(child(layout, "Button_yes")->isVisible());
    EXPECT_TRUE(child(layout, "Button_no")->isVisible());
}

TEST_F(DialogManagerTest, TheWorkingCopyTakesDefaultsForAbsentTextsAndAlwaysShowsBothFlags) {
    DialogParams absent;
    // Both flags are set to false here and still come out true in the working copy, so a caller
    // cannot switch them off this way.
    absent.isshowtoptip = false;
    absent.isshowclosebtn = false;
    DialogVo vo = dialogs().initDialog(absent);
    EXPECT_EQ(vo.m_lBStr, "确定");
    EXPECT_EQ(vo.m_rBStr, "取消");
    EXPECT_EQ(vo.m_mBStr, "确定");
    EXPECT_EQ(vo.m_strTitle, "提示");
    EXPECT_EQ(vo.m_strTipCon, "");
    EXPECT_EQ(vo.m_type, 0);
    EXPECT_EQ(vo.m_isshowtoptip, true);
    EXPECT_EQ(vo.m_isshowclosebtn, true);
    EXPECT_FALSE(vo.m_Action);

    // Empty strings count as given, so neither the button text nor the title falls back to its
    // default.
    DialogVo empty = dialogs().initDialog(params());
    EXPECT_EQ(empty.m_lBStr, "");
    EXPECT_EQ(empty.m_strTitle, "");
}

TEST_F(DialogManagerTest, TheDeviceInfoOverlayShowsItsFourLinesAndBlocksNothing) {
    // The lines are built when the overlay is created, so the device id and the server address
    // have to be in place first. With no version saved, the big one reads "nil" and the small one
    // 0.
    engine::Device::instance().setDeviceId("device-7");
    global().NetworkDefine.PATH_GAME.serverIp = "games.example";
    dialogs().CreatSurfaceWnd();
    auto overlay = dialogs().group().lock();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->getLocalZOrder(), DialogManager::CONSTMAXZORDER);
    auto block = overlay->getChildren().at(0);
    std::vector<std::string> texts;
    std::vector<float> ys;
    for (auto& node : block->getChildren()) {
        auto label = std::dynamic_pointer_cast<engine::Label>(node);
        texts.push_back(label->getString());
        ys.push_back(label->getPositionY());
        EXPECT_FLOAT_EQ(label->getPositionX(), 30);
        EXPECT_FLOAT_EQ(label->getFontSize(), 40);
    }
    EXPECT_EQ(texts,
              (std::vector<std::string>{"O:" + engine::md5("device-7plumbvine"), "b:nil", "s:0", "url:games.example"}));
    EXPECT_EQ(ys, (std::vector<float>{90, 30, -30, -90}));
    EXPECT_FLOAT_EQ(block->getPositionY(), director().getWinSize().height * 3 / 4);

    // In a window 1536 high the block would sit at 1152 and its lines between 1062 and 1242, so
    // this tap falls among them and must still reach the lobby.
    tapAt(100, 1100);
    EXPECT_EQ(touchesBelow, 1);

    userdata_util::save_str(USERDATA_KEY_STR_LOCAL_BIG_VERSION, "1.2.0");
    userdata_util::save_int(USERDATA_KEY_STR_LOCAL_SMALL_VERSION, 5);
    // Reads the saved versions at the moment of the call, so the values stored just above appear
    // without a new overlay.
    auto lines = DialogManager::surfaceLines();
    EXPECT_EQ(lines[1], "b:1.2.0");
    EXPECT_EQ(lines[2], "s:5");
}

}  // namespace
