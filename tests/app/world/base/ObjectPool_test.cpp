/*
 * Checks a pool that files nodes under string keys. A cached node joins the end of its key's
 * waiting list, and obtain takes out the oldest one or gives nothing when the list is empty. The
 * pool goes on owning a node it has handed out until purgeCached lets go of both kinds.
 */
#include "app/world/base/ObjectPool.h"

#include "support/engine_fixture.h"

namespace {

using ObjectPoolTest = testing_support::EngineTest;

TEST_F(ObjectPoolTest, NodesWaitOnceAndComeBackOldestFirst) {
    ObjectPool pool;
    auto a = engine::Node::create(), b = engine::Node::create();
    EXPECT_FALSE(pool.obtain("coin"));

    pool.cached("coin", a);
    pool.cached("coin", a);  // already waiting: not added again
    pool.cached("coin", b);
    EXPECT_EQ(pool.waitingCount("coin"), 2u);
    EXPECT_EQ(pool.obtain("coin"), a);

    // A handed-out node cached again goes to the end of the list of the key given this time.
    pool.cached("star", a);
    EXPECT_EQ(pool.obtain("coin"), b);
    EXPECT_FALSE(pool.obtain("coin"));
    EXPECT_EQ(pool.obtain("star"), a);
    pool.cached("star", nullptr);
    EXPECT_EQ(pool.waitingCount("star"), 0u);
}

TEST_F(ObjectPoolTest, ThePoolHoldsItsNodesUntilItIsPurged) {
    ObjectPool pool;
    std::weak_ptr<engine::Node> waiting, handedOut;
    {
        auto w = engine::Node::create(), h = engine::Node::create();
        waiting = w;
        handedOut = h;
        pool.cached("k", w);
        pool.cached("k", h);
        // Gives the oldest, so w goes out and h stays in the list; the purge below then meets one
        // node in each state.
        pool.obtain("k");
    }
    EXPECT_FALSE(waiting.expired());
    EXPECT_FALSE(handedOut.expired());
    pool.purgeCached();
    EXPECT_TRUE(waiting.expired());
    EXPECT_TRUE(handedOut.expired());
    EXPECT_EQ(pool.knownCount(), 0u);
    EXPECT_FALSE(pool.obtain("k"));
}

}  // namespace
