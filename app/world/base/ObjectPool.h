#pragma once
// A keyed cache of engine nodes, the base of the effect pool. Every node the pool has ever cached
// carries one extra reference from the pool, whether it waits in a list or has been handed out, until
// purgeCached.
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "engine/core/node.h"

class ObjectPool {
public:
    enum State { HandedOut = 0, Waiting = 1 };

    virtual ~ObjectPool() = default;

    // The oldest node waiting under the key (now handed out), or none.
    engine::NodePtr obtain(const std::string& key);
    // Puts a node into the key's list; a node already waiting in a list is not added again, and a node
    // that no longer exists is ignored.
    void cached(const std::string& key, const engine::NodePtr& node);
    // Drops the pool's reference on every node it has seen and forgets them all.
    void purgeCached();

    // ---- state ----
    std::size_t waitingCount(const std::string& key) const;
    std::size_t knownCount() const { return m_retainObjects.size(); }

private:
    struct Retained {
        engine::NodePtr node;  // the pool's reference
        State state = HandedOut;
    };
    std::map<std::string, std::deque<engine::Node*>> m_cachedObjects;
    std::map<const engine::Node*, Retained> m_retainObjects;
};
