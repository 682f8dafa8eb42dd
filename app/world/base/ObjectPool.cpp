/*
 * Hands out nodes first in, first out per key; the lists keep raw pointers, which stay valid
 * because the retained map holds an owning reference to each node.
 */
#include "app/world/base/ObjectPool.h"

engine::NodePtr ObjectPool::obtain(const std::string& key) {
    auto list = m_cachedObjects.find(key);
    if (list == m_cachedObjects.end() || list->second.empty()) return nullptr;
    engine::Node* node = list->second.front();
    list->second.pop_front();
    Retained& retained = m_retainObjects.at(node);
    retained.state = HandedOut;
    return retained.node;
}

void ObjectPool::cached(const std::string& key, const engine::NodePtr& node) {
    if (!node) return;
    // An existing record is left untouched, so a second cached() of a waiting node finds Waiting
    // and stops below.
    auto [it, seen] = m_retainObjects.try_emplace(node.get(), Retained{node, HandedOut});
    (void)seen;
    if (it->second.state != HandedOut) return;
    m_cachedObjects[key].push_back(node.get());
    it->second.state = Waiting;
}

void ObjectPool::purgeCached() {
    m_retainObjects.clear();
    m_cachedObjects.clear();
}

std::size_t ObjectPool::waitingCount(const std::string& key) const {
    auto list = m_cachedObjects.find(key);
    return list == m_cachedObjects.end() ? 0 : list->second.size();
}
