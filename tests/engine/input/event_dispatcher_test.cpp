/*
 * Drives the director's event dispatcher with synthetic touches and keys, then compares the
 * callbacks it made with an expected sequence. The fixture's helpers build boxes in a scene and
 * attach listeners that append their name and phase to one shared vector, so that vector shows
 * both who was asked and in what order. Nothing empties it between taps, so tests that check a
 * second round clear it first. The cases cover ordering by the scene graph, swallowing, own
 * handlers behind the touch switch, removal between and during dispatches, and blocked input.
 */
#include "engine/input/event_dispatcher.h"

#include <algorithm>

#include "engine/core/node.h"
#include "support/engine_fixture.h"

using namespace engine;

namespace {

// GoogleTest builds a new fixture object for each test, so `events` starts empty. The callbacks
// from listenOn capture `this` and write into the fixture of the running test.
class EventDispatcherTest : public testing_support::EngineTest {
protected:
    EventDispatcher& dispatcher() { return director().eventDispatcher(); }

    // A listener that claims touches inside its node and records every phase under `name`.
    TouchListenerPtr listenOn(const NodePtr& node, const std::string& name, bool swallow, bool hitTest = true) {
        auto l = TouchListener::create();
        l->swallowTouches = swallow;
        // The callback keeps a raw pointer: an owning pointer here would let the listener hold its
        // own node alive.
        Node* raw = node.get();
        l->onTouchBegan = [this, raw, name, hitTest](const Touch& t) {
            // A miss returns before anything is recorded, so it leaves no trace in `events`. With
            // `hitTest` false the box is not consulted and a touch anywhere is claimed.
            if (hitTest && !raw->hitTest(t.location)) return false;
            events.push_back(name + " began");
            return true;
        };
        l->onTouchMoved = [this, name](const Touch&) { events.push_back(name + " moved"); };
        // No cancel callback is set, so tests can end a touch with touchCancelled without adding
        // an entry to `events`.
        l->onTouchEnded = [this, name](const Touch&) { events.push_back(name + " ended"); };
        dispatcher().addListenerWithSceneGraphPriority(l, raw);
        return l;
    }
    // The position is the box's lower corner in its parent's space. For example, a bar at y 1400
    // holding a 100 by 100 button at (0, 0) puts the button at y 1400 to 1500 in the scene. `z`
    // orders the box among its siblings.
    NodePtr box(const NodePtr& parent, float x, float y, float w, float h, int z = 0) {
        auto n = Node::create();
        n->setPosition(x, y);
        n->setContentSize({w, h});
        parent->addChild(n, z);
        return n;
    }
    std::vector<std::string> events;
};

TEST_F(EventDispatcherTest, FrontMostDrawnNodeIsAskedFirstAndSwallows) {
    auto scene = runScene();
    auto back = box(scene, 0, 0, 100, 100, 1);
    auto front = box(scene, 0, 0, 100, 100, 2);
    // Both boxes cover the tap point and both swallow, so just the one that is asked first can
    // appear in `events`.
    listenOn(back, "back", true);
    listenOn(front, "front", true);

    dispatcher().tap({50, 50});
    EXPECT_EQ(events, (std::vector<std::string>{"front began", "front ended"}));

    events.clear();
    // 0 is less than the 1 of `back`, so the next touch must pick up the new order without the
    // listeners being added again.
    front->setLocalZOrder(0);  // now drawn below `back`
    dispatcher().tap({50, 50});
    EXPECT_EQ(events, (std::vector<std::string>{"back began", "back ended"}));
}

TEST_F(EventDispatcherTest, TouchOrderFollowsTheTreeAsItChangesBetweenTouches) {
    auto scene = runScene();
    auto low = box(scene, 0, 0, 100, 100, 1);
    auto high = box(scene, 0, 0, 100, 100, 2);
    // The unnamed middle box has no listener and is owned by `low`. The -1 places `deep` behind
    // that middle box, not behind `low`.
    auto deep = box(box(low, 0, 0, 100, 100), 0, 0, 100, 100, -1);  // under its parent, still above `low`
    // It has the same order 0 as the middle box but is added after it, so it is in front of that
    // whole branch and is asked before `deep`.
    auto item = box(low, 0, 0, 100, 100);
    // None of the four swallows, so one touch visits them all and `events` holds the complete
    // order.
    listenOn(low, "low", false);
    listenOn(high, "high", false);
    listenOn(deep, "deep", false);
    listenOn(item, "item", false);
    // Cancelling ends touch 0, so the next call can begin it again. The vector is returned by
    // value, since the next call clears it.
    auto began = [&] {
        events.clear();
        dispatcher().touchBegan(0, {50, 50});
        dispatcher().touchCancelled(0, {50, 50});
        return events;
    };
    using Order = std::vector<std::string>;
    EXPECT_EQ(began(), (Order{"high began", "item began", "deep began", "low began"}));

    // False skips the cleanup that would drop the listener along with the node, so `item` still
    // answers under its new parent. The local pointer keeps the node alive while it is off the
    // tree.
    item->removeFromParent(false);
    high->addChild(item);  // a new parent: now in front of everything
    EXPECT_EQ(began(), (Order{"item began", "high began", "deep began", "low began"}));

    // `item` is a child of `high` by now, so hiding the parent must silence both, although `item`
    // itself was not hidden.
    high->setVisible(false);
    EXPECT_EQ(began(), (Order{"deep began", "low began"}));
    high->setVisible(true);
    // This moves the middle box, and `deep` with it. A negative order puts the branch behind `low`
    // itself, so `low` is now asked before `deep`.
    deep->getParent()->setLocalZOrder(-5);  // the branch goes under `low`
    EXPECT_EQ(began(), (Order{"item began", "high began", "low began", "deep began"}));

    auto later = box(scene, 0, 0, 100, 100, 2);  // same order as `high`, arrived later: in front
    listenOn(later, "later", false);
    EXPECT_EQ(began(), (Order{"later began", "item began", "high began", "low began", "deep began"}));
}

TEST_F(EventDispatcherTest, ChildrenAreInFrontOfTheirParentUnlessNegative) {
    auto scene = runScene();
    auto parent = box(scene, 0, 0, 100, 100);
    auto child = box(parent, 0, 0, 100, 100);
    auto under = box(parent, 0, 0, 100, 100, -1);
    // All three boxes cover the point and swallow, so the single entry names the one in front.
    // Adding the parent's listener first shows that registration order does not decide.
    listenOn(parent, "parent", true);
    listenOn(child, "child", true);
    listenOn(under, "under", true);
    dispatcher().touchBegan(0, {10, 10});
    EXPECT_EQ(events, (std::vector<std::string>{"child began"}));
    dispatcher().touchCancelled(0, {10, 10});
}

TEST_F(EventDispatcherTest, NonSwallowingListenerLetsTheTouchThroughForItsWholeLife) {
    auto scene = runScene();
    auto scroll = box(scene, 0, 0, 200, 200);
    auto cell = box(scroll, 0, 0, 100, 100);
    // `scroll` swallows but lies behind `cell`, which is asked first and lets the touch pass. Both
    // therefore claim it, and both must get the later phases in the same order.
    listenOn(scroll, "scroll", true);
    listenOn(cell, "cell", false);

    dispatcher().touchBegan(0, {10, 10});
    dispatcher().touchMoved(0, {30, 10});
    dispatcher().touchEnded(0, {30, 10});
    EXPECT_EQ(events, (std::vector<std::string>{"cell began", "scroll began", "cell moved", "scroll moved",
                                                "cell ended", "scroll ended"}));
}

TEST_F(EventDispatcherTest, FixedPrioritiesSurroundTheSceneGraph) {
    auto scene = runScene();
    auto node = box(scene, 0, 0, 100, 100);
    listenOn(node, "graph", false);
    // 5 is registered before -5, so the expected order can come from the priority value alone.
    for (int p : {5, -5}) {
        auto l = TouchListener::create();
        l->onTouchBegan = [this, p](const Touch&) {
            events.push_back("fixed " + std::to_string(p));
            // Not claiming the touch means no later phase is owed, so after the release just the
            // node's listener reports.
            return false;
        };
        dispatcher().addListenerWithFixedPriority(l, p);
    }
    dispatcher().tap({1, 1});
    // Negative priorities are asked before the scene graph and positive ones after it.
    EXPECT_EQ(events, (std::vector<std::string>{"fixed -5", "graph began", "fixed 5", "graph ended"}));

    // Only the node-bound listener outlives a removal of the fixed ones.
    dispatcher().removeFixedPriorityListeners();
    events.clear();
    dispatcher().tap({1, 1});
    EXPECT_EQ(events, (std::vector<std::string>{"graph began", "graph ended"}));
    EXPECT_EQ(dispatcher().touchListenerCount(), 1u);
}

TEST_F(EventDispatcherTest, HiddenAndOffSceneNodesGetNoTouches) {
    auto scene = runScene();
    // Order 5 is above the 1 of `visible`, and this listener swallows. If the hidden node were
    // asked, `visible` would get nothing.
    auto hidden = box(scene, 0, 0, 100, 100, 5);
    listenOn(hidden, "hidden", true);
    hidden->setVisible(false);
    // This node has a size and a registered listener but is not added to the scene.
    auto detached = Node::create();
    detached->setContentSize({100, 100});
    listenOn(detached, "detached", true);
    auto visible = box(scene, 0, 0, 100, 100, 1);
    listenOn(visible, "visible", true);
    dispatcher().tap({5, 5});
    EXPECT_EQ(events, (std::vector<std::string>{"visible began", "visible ended"}));
}

TEST_F(EventDispatcherTest, NodeTouchSwitchCoversOnlyTheNodesOwnHandler) {
    auto scene = runScene();
    auto window = box(scene, 0, 0, 300, 300);
    auto button = box(window, 10, 10, 50, 50);
    listenOn(button, "button", true);
    int own = 0;
    // Counting the began phase alone makes one tap count once, as a tap also sends an ended phase.
    window->setOwnTouchHandler([&](TouchPhase phase, const Touch&) {
        if (phase == TouchPhase::Began) ++own;
        return true;
    });

    // (200, 200) is inside the window but outside the button, which spans 10 to 60, so the
    // window's own handler is the one candidate.
    dispatcher().tap({200, 200});
    EXPECT_EQ(own, 0);  // switch off: the own handler is silent
    window->setTouchEnabled(true);
    dispatcher().tap({200, 200});
    EXPECT_EQ(own, 1);

    window->setTouchEnabled(false);
    dispatcher().tap({20, 20});  // the child's listener does not depend on the switch
    EXPECT_EQ(events, (std::vector<std::string>{"button began", "button ended"}));
}

// Most widgets never switch touch on: their handlers wait off the dispatcher until they do.
TEST_F(EventDispatcherTest, AnOwnHandlerSetWhileTheSwitchIsOffRegistersWhenItGoesOn) {
    auto scene = runScene();
    auto node = box(scene, 0, 0, 100, 100);
    const size_t before = dispatcher().touchListenerCount();
    std::vector<std::string> calls;
    // Builds a handler that carries its own name. The pointer refers to a string literal, so it
    // stays valid as long as the handler does.
    auto handler = [&calls](const char* name) {
        return [&calls, name](TouchPhase phase, const Touch&) {
            if (phase == TouchPhase::Began) calls.push_back(name);
            return true;
        };
    };
    node->setOwnTouchHandler(handler("first"));
    // The second handler replaces the first while both are still waiting, so a single one is left
    // to register.
    node->setOwnTouchHandler(handler("second"));
    EXPECT_EQ(dispatcher().touchListenerCount(), before);
    EXPECT_FALSE(dispatcher().hasListenerFor(node.get()));
    node->setTouchEnabled(true);
    // Switching on twice must not register twice: the count rises by one, not two.
    node->setTouchEnabled(true);
    EXPECT_EQ(dispatcher().touchListenerCount(), before + 1);
    dispatcher().tap({50, 50});
    EXPECT_EQ(calls, std::vector<std::string>{"second"});

    // Removed with cleanup, a waiting handler goes as a registered one would.
    node->setTouchEnabled(false);
    // The default removal cleans up, so the waiting handler is dropped and switching touch on
    // later finds nothing to register. The local pointer keeps the node alive so that it can be
    // added again.
    auto gone = box(scene, 200, 0, 100, 100);
    gone->setOwnTouchHandler(handler("gone"));
    gone->removeFromParent();
    scene->addChild(gone);
    gone->setTouchEnabled(true);
    dispatcher().tap({250, 50});
    EXPECT_EQ(calls, std::vector<std::string>{"second"});
    // The extra one is the listener of `node`, which stays counted with its switch off; `gone`
    // adds none.
    EXPECT_EQ(dispatcher().touchListenerCount(), before + 1);
}

// Removing most listeners sweeps the dead entries several times; the survivors' index must still
// point at their own entries.
TEST_F(EventDispatcherTest, SurvivorsOfAMassRemovalKeepTheirTouchesAndTheirOwnIndex) {
    auto scene = runScene();
    std::vector<NodePtr> nodes;
    // The boxes stand side by side: box i covers x from 10i to 10i + 10, so a tap at 10i + 5 hits
    // that box alone, as 175 does for box 17. Each node gets a touch and a key listener, so both
    // lists are swept.
    for (int i = 0; i < 40; ++i) {
        nodes.push_back(box(scene, static_cast<float>(i) * 10, 0, 10, 10));
        listenOn(nodes.back(), std::to_string(i), true);
        dispatcher().addKeyListener(KeyListener::create(), nodes.back().get());
    }
    const std::vector<int> kept = {5, 17, 30, 39};
    const size_t before = dispatcher().touchListenerCount();
    for (int i = 0; i < 40; ++i)
        if (std::find(kept.begin(), kept.end(), i) == kept.end()) dispatcher().removeListenersForTarget(nodes[i].get());
    EXPECT_EQ(dispatcher().touchListenerCount(), before - 36);
    EXPECT_EQ(dispatcher().keyListenerCount(), 4u);
    for (int i : kept) dispatcher().tap({static_cast<float>(i) * 10 + 5, 5});
    EXPECT_EQ(events, (std::vector<std::string>{"5 began", "5 ended", "17 began", "17 ended", "30 began", "30 ended",
                                                "39 began", "39 ended"}));
    events.clear();
    // A removal after the sweeps goes through the index again. If it pointed at a neighbour's
    // entry, 17 would still answer or another survivor would fall silent.
    dispatcher().removeListenersForTarget(nodes[17].get());
    for (int i : kept) dispatcher().tap({static_cast<float>(i) * 10 + 5, 5});
    EXPECT_EQ(events, (std::vector<std::string>{"5 began", "5 ended", "30 began", "30 ended", "39 began", "39 ended"}));
    EXPECT_EQ(dispatcher().keyListenerCount(), 3u);
    EXPECT_TRUE(dispatcher().hasListenerFor(nodes[30].get()));
}

TEST_F(EventDispatcherTest, ButtonOnAnUpperLayerStaysClickableWhileALowerWindowIsTop) {
    // The top bar's layer is drawn above the window layer, yet the top of the window stack is a window below it.
    auto scene = runScene();
    auto windowLayer = box(scene, 0, 0, 2048, 1536, 205);
    auto topLayer = box(scene, 0, 0, 2048, 1536, 206);
    auto topBar = box(topLayer, 0, 1400, 2048, 136);
    auto topBarButton = box(topBar, 0, 0, 100, 100);
    listenOn(topBarButton, "topbar button", true);
    auto window = box(windowLayer, 0, 0, 2048, 1536);
    listenOn(window, "window", true, false);  // a window's listener claims touches anywhere
    // The bar's switch is off, yet its child's listener must still be asked.
    topBar->setTouchEnabled(false);
    window->setTouchEnabled(true);

    // The point lies in both the button and the window. Layer 206 is drawn above 205, so the
    // button comes first and swallows.
    dispatcher().tap({50, 1450});
    EXPECT_EQ(events, (std::vector<std::string>{"topbar button began", "topbar button ended"}));
    events.clear();
    // The button's hit test fails here, so its listener declines and the touch goes on to the
    // window.
    dispatcher().tap({500, 500});
    EXPECT_EQ(events, (std::vector<std::string>{"window began", "window ended"}));
}

TEST_F(EventDispatcherTest, ListenersGoWithTheirNodeEvenMidTouch) {
    auto scene = runScene();
    auto node = box(scene, 0, 0, 100, 100);
    listenOn(node, "node", true);
    dispatcher().touchBegan(0, {5, 5});
    // The listener goes while it holds a claimed touch, so the ended phase below has nobody to
    // reach. `node` still owns the object, which keeps the raw pointer in the callback valid.
    node->removeFromParent();
    dispatcher().touchEnded(0, {5, 5});
    EXPECT_EQ(events, (std::vector<std::string>{"node began"}));
    EXPECT_EQ(dispatcher().touchListenerCount(), 0u);
}

TEST_F(EventDispatcherTest, BlockedInputReachesNoListener) {
    auto scene = runScene();
    auto node = box(scene, 0, 0, 100, 100);
    listenOn(node, "node", true);
    int keys = 0;
    auto key = KeyListener::create();
    key->onKeyReleased = [&](KeyCode) { ++keys; };
    dispatcher().addKeyListener(key, scene.get());
    dispatcher().setInputBlocked(true);
    dispatcher().tap({5, 5});
    dispatcher().keyReleased(KeyCode::Back);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(keys, 0);
    dispatcher().setInputBlocked(false);
    // The count is 1 and not 2: the key released during the block was dropped, not queued, and the
    // listener stayed registered.
    dispatcher().keyReleased(KeyCode::Back);
    EXPECT_EQ(keys, 1);
}

TEST_F(EventDispatcherTest, KeyListenerRemovedByAnEarlierOneIsNotCalled) {
    auto scene = runScene();
    std::vector<std::string> order;
    // Created before `first` so that the callback of `first` can refer to it.
    auto second = KeyListener::create();
    second->onKeyPressed = [&](KeyCode) { order.push_back("second"); };
    auto first = KeyListener::create();
    first->onKeyPressed = [&](KeyCode c) {
        order.push_back(c == KeyCode::F5 ? "first F5" : "first");
        // Removes a listener while the dispatcher is still delivering the same key. Both hang on
        // the same node and `first` was added earlier, so it runs first.
        dispatcher().removeKeyListener(second.get());
    };
    dispatcher().addKeyListener(first, scene.get());
    dispatcher().addKeyListener(second, scene.get());
    dispatcher().keyPressed(KeyCode::F5);
    EXPECT_EQ(order, (std::vector<std::string>{"first F5"}));
}

TEST_F(EventDispatcherTest, ReplacingANodesOwnHandlerLeavesOneListenerAndOthersIntact) {
    auto scene = runScene();
    auto node = box(scene, 0, 0, 100, 100);
    auto other = box(scene, 200, 0, 100, 100);
    listenOn(other, "other", true);
    // The switch goes on before the handlers are set, so each one takes effect at once and must
    // displace the registration before it.
    node->setTouchEnabled(true);
    std::vector<std::string> calls;
    const size_t before = dispatcher().touchListenerCount();
    for (const char* name : {"first", "second", "third"})
        node->setOwnTouchHandler([&calls, name](TouchPhase phase, const Touch&) {
            if (phase == TouchPhase::Began) calls.push_back(name);
            return true;
        });
    EXPECT_EQ(dispatcher().touchListenerCount(), before + 1);
    dispatcher().tap({50, 50});
    // The second tap checks that replacing one node's handler left another node's listener alone.
    dispatcher().tap({250, 50});
    EXPECT_EQ(calls, std::vector<std::string>{"third"});
    EXPECT_EQ(events, (std::vector<std::string>{"other began", "other ended"}));
    // An empty function clears the handler and takes its registration away, although the switch is
    // still on.
    node->setOwnTouchHandler({});
    EXPECT_EQ(dispatcher().touchListenerCount(), before);
}

}  // namespace
