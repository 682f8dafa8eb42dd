/*
 * Builds node trees and timelines from one shared JSON window, both directly and through files on
 * disk, and compares the result with that JSON. The loader, the file utilities and the timeline
 * cache are process-wide instances, so tests empty a cache before they count on it and put changed
 * search paths back. Playback is driven by stepping the director by whole frames, 60 to the
 * second. The last test builds nothing: it runs the layout checker on a faulty document and
 * compares its list of problems.
 */
#include "engine/ui/layout_loader.h"

#include <filesystem>
#include <fstream>

#include "engine/platform/file_utils.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "support/engine_fixture.h"

using namespace engine;
using namespace engine::ui;
using nlohmann::json;

namespace {

class LayoutLoaderTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The cache outlives a single test, and two tests load the window under the same path, so
        // it is emptied to keep clips of an earlier test out of the next one.
        TimelineCache::instance().purge();
    }
};

// Sample shared by the tests; they compare against its literal numbers, so a changed value here
// needs the matching expectation changed too. The "Mystery" node and the "broken" clip are wrong
// on purpose: the first has an unknown type, the second an unknown property.
const json kWindow = json::parse(R"({
  "format": "lumatide-layout", "version": 1,
  "root": { "type": "Node", "name": "Root", "size": [800, 600], "children": [
    { "type": "Node", "name": "TopNode", "position": [10, 20], "children": [
      { "type": "Panel", "name": "TopBg", "size": [300, 80], "backgroundColor": [0, 0, 0], "children": [
        { "type": "Text", "name": "TopLb", "text": "hello", "fontSize": 30, "visible": false } ] } ] },
    { "type": "Button", "name": "Button_close", "position": [700, 500], "size": [64, 64], "tag": 9 },
    { "type": "ScrollView", "name": "ScrollView_list", "size": [200, 300], "innerSize": [200, 900],
      "children": [ { "type": "Node", "name": "row_1", "position": [0, 850] } ] },
    { "type": "Mystery", "name": "Strange" }
  ]},
  "timelines": { "open": { "duration": 0.5, "tracks": [
    { "node": "TopNode", "property": "position", "keys": [[0, [0, 0]], [0.5, [100, 50]]] },
    { "node": "Button_close", "property": "visible", "keys": [[0, false], [0.25, true]] } ] },
    "broken": { "duration": 1, "tracks": [ { "node": "x", "property": "wobble", "keys": [] } ] } }
})");

TEST_F(LayoutLoaderTest, BuildsTheTreeWithNamesTypesAndProperties) {
    auto layout = LayoutLoader::instance().loadFromJson(kWindow, "ui/test/window.csb");
    // An assertion rather than an expectation, because the next line dereferences the root.
    ASSERT_TRUE(layout);
    auto& root = *layout.root;
    EXPECT_EQ(root.getName(), "Root");
    // The path starts below the root, so "Root" is not part of it. The cast gives null when the
    // node was built as another type, which makes the next assertion a type check as well.
    auto label = std::dynamic_pointer_cast<Text>(root.getChildByPath("TopNode/TopBg/TopLb"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getString(), "hello");
    EXPECT_FALSE(label->isVisible());
    EXPECT_EQ(root.findChildRecursive("TopLb"), label);
    auto button = root.getChildAs<Button>("Button_close");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->getTag(), 9);
    EXPECT_EQ(button->getPosition(), Vec2(700, 500));
    // Children of a scroll view go into its inner container.
    auto scroll = root.getChildAs<ScrollView>("ScrollView_list");
    ASSERT_TRUE(scroll);
    EXPECT_TRUE(scroll->getInnerContainer().getChildByName("row_1"));
    EXPECT_EQ(scroll->getInnerContainerSize(), Size(200, 900));
    // An unknown type is logged and built as a plain node.
    EXPECT_TRUE(root.getChildByName("Strange"));
    EXPECT_TRUE(logged("unknown node type 'Mystery'"));
}

TEST_F(LayoutLoaderTest, TimelinePlaysToItsEndCallbackAndSkipsMalformedClips) {
    auto scene = runScene();
    auto layout = LayoutLoader::instance().loadFromJson(kWindow, "ui/test/window.csb");
    // The tree joins the running scene before the clip is played, so that it is part of what the
    // director steps.
    scene->addChild(layout.root);
    EXPECT_TRUE(layout.timeline->hasClip("open"));
    EXPECT_FALSE(layout.timeline->hasClip("broken"));
    EXPECT_TRUE(logged("'broken' is malformed"));

    int ended = 0;
    layout.timeline->setLastFrameCallback([&] { ++ended; });
    ASSERT_TRUE(layout.timeline->play("open", false));
    auto top = layout.root->getChildByName("TopNode");
    auto button = layout.root->getChildByName("Button_close");
    // Playing applies the keys at time 0 at once: the button is already hidden before a frame has
    // been stepped.
    EXPECT_FALSE(button->isVisible());
    director().stepFrames(15);  // 0.25 s
    // Halfway through the 0.5 s clip x is halfway from 0 to 100. The visible key at 0.25 s falls
    // on this same moment and switches without blending.
    EXPECT_NEAR(top->getPositionX(), 50, 1.0);
    EXPECT_TRUE(button->isVisible());
    // 15 + 20 = 35 frames pass the clip's end at 30, yet the callback has run once and the
    // position stays at the last key.
    director().stepFrames(20);
    EXPECT_EQ(ended, 1);
    EXPECT_FLOAT_EQ(top->getPositionX(), 100);
    EXPECT_FALSE(layout.timeline->isPlaying());

    // Looping clips call back at every wrap.
    layout.timeline->play("open", true);
    // 61 frames are just over 1 s, so the 0.5 s clip wraps twice and the count goes from 1 to 3.
    // The odd frame leaves room for rounding at the second wrap.
    director().stepFrames(61);
    EXPECT_EQ(ended, 3);
    EXPECT_TRUE(layout.timeline->isPlaying());
}

TEST_F(LayoutLoaderTest, LoadsByPathThroughTheSearchPathsAndReportsMissingFiles) {
    // The process id keeps test processes that run side by side out of each other's folders.
    auto dir = std::filesystem::temp_directory_path() / ("layout_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "ui/common");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before it is loaded.
    std::ofstream(dir / "ui/common/setting.csb") << kWindow.dump();
    auto& files = FileUtils::instance();
    auto saved = files.getSearchPaths();
    files.addSearchPath(dir.string(), true);
    auto layout = LayoutLoader::instance().load("ui/common/setting.csb");
    EXPECT_TRUE(layout);
    auto missing = LayoutLoader::instance().load("ui/common/nothing.csb");
    EXPECT_FALSE(missing);
    EXPECT_TRUE(logged("ui/common/nothing.csb: file not found"));
    files.setSearchPaths(saved);
    std::filesystem::remove_all(dir);
}

TEST_F(LayoutLoaderTest, AFileIsParsedOnceUntilItChangesOrTheCachesArePurged) {
    auto dir = std::filesystem::temp_directory_path() / ("layout_cache_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "ui");
    const auto file = dir / "ui/row.csb";
    std::ofstream(file) << kWindow.dump();
    auto& files = FileUtils::instance();
    auto saved = files.getSearchPaths();
    files.addSearchPath(dir.string(), true);
    auto& loader = LayoutLoader::instance();
    // The loader may still hold documents from earlier tests, and the counts below start from
    // zero.
    loader.purgeDocuments();

    auto first = loader.load("ui/row.csb");
    auto second = loader.load("ui/row.csb");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.root, second.root) << "every load builds its own tree";
    EXPECT_EQ(loader.cachedDocumentCount(), 1u);
    // Moving a node of one tree must not reach the cached document: the next load still gives 10,
    // 20.
    second.root->getChildByName("TopNode")->setPosition(1, 1);
    EXPECT_EQ(loader.load("ui/row.csb").root->getChildByName("TopNode")->getPosition(), Vec2(10, 20));

    // A file written again (here one of another size) is read again.
    json changed = kWindow;
    // The new name makes the file seven bytes longer, a difference that shows even if both writes
    // get the same time stamp.
    changed["root"]["name"] = "ChangedRoot";
    std::ofstream(file, std::ios::trunc) << changed.dump();
    EXPECT_EQ(loader.load("ui/row.csb").root->getName(), "ChangedRoot");
    // A document that no longer parses fails the load and also loses its old entry, so the earlier
    // tree is not served in its place.
    std::ofstream(file, std::ios::trunc) << "{ not json";
    EXPECT_FALSE(loader.load("ui/row.csb"));
    EXPECT_EQ(loader.cachedDocumentCount(), 0u);

    std::ofstream(file, std::ios::trunc) << kWindow.dump();
    EXPECT_TRUE(loader.load("ui/row.csb"));
    // Purging through the director reaches the loader's documents too.
    director().purgeCachedData();
    EXPECT_EQ(loader.cachedDocumentCount(), 0u);
    files.setSearchPaths(saved);
    std::filesystem::remove_all(dir);
}

TEST_F(LayoutLoaderTest, CheckReportsUnknownTypesMissingFramesAndBadValues) {
    json doc = json::parse(R"({ "root": { "type": "Node", "name": "Root", "children": [
        { "type": "Button", "name": "Button_ok", "normal": "btn_ok.png", "pressed": "btn_gone.png" },
        { "type": "Gadget", "name": "g" },
        { "type": "Node", "name": "n", "position": [1] } ] } })");
    std::set<std::string> types;
    // The known types come from the loader itself, so the checker accepts the same names that the
    // loader registers.
    for (auto& t : LayoutLoader::instance().typeNames()) types.insert(t);
    // The first predicate knows a single frame, which leaves the pressed one missing. The second
    // accepts everything and so adds no problem.
    auto problems = checkLayout(
        doc, types, [](const std::string& f) { return f == "btn_ok.png"; }, [](const std::string&) { return true; });
    std::vector<std::string> messages;
    for (auto& p : problems) messages.push_back(p.path + ": " + p.message);
    // The whole list is compared, so the order counts as well: problems come in document order,
    // each with the path of names from the root.
    EXPECT_EQ(messages, (std::vector<std::string>{"Root/Button_ok: frame 'btn_gone.png' (pressed) does not exist",
                                                  "Root/g: unknown node type 'Gadget'",
                                                  "Root/n: position is not a pair of numbers"}));
}

}  // namespace
