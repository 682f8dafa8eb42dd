#pragma once
// Hands touches and keys to listeners.
//
// Touch order: fixed-priority listeners below 0 (lowest first), then listeners bound to nodes
// with scene-graph priority, front-most drawn node first, then fixed priorities above 0.
// Listeners of nodes that are not in the running scene, or are hidden, are skipped.
// A claimed touch's moves and end go only to the listeners that claimed it.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/input/touch.h"

namespace engine {

class Node;

class EventDispatcher {
public:
    void addListenerWithSceneGraphPriority(const TouchListenerPtr& listener, Node* node);
    // priority must not be 0 (0 is the scene graph's place).
    void addListenerWithFixedPriority(const TouchListenerPtr& listener, int priority);
    void addKeyListener(const KeyListenerPtr& listener, Node* node);
    void removeListener(const TouchListener* listener);
    // The same for a listener added with the node's scene-graph priority: found through the node's own
    // entries, so a tree of many widgets pays for its own listeners only.
    void removeListener(const TouchListener* listener, const Node* node);
    void removeKeyListener(const KeyListener* listener);
    void removeListenersForTarget(const Node* node, bool recursive = true);
    void removeAllListeners();
    // Removes every touch listener with a fixed priority: they belong to no node, so no node's
    // removal takes them away.
    void removeFixedPriorityListeners();
    size_t touchListenerCount() const;
    size_t keyListenerCount() const;
    bool hasListenerFor(const Node* node) const;

    // Stops all input to listeners (a soft restart in progress); the state is dropped too.
    void setInputBlocked(bool blocked);
    bool isInputBlocked() const { return blocked_; }

    // Entry points of the backends and of tests (design coordinates).
    void touchBegan(int id, Vec2 location);
    void touchMoved(int id, Vec2 location);
    void touchEnded(int id, Vec2 location);
    void touchCancelled(int id, Vec2 location);
    void keyPressed(KeyCode code);
    void keyReleased(KeyCode code);

    // Typed text (UTF-8) from the keyboard goes to one handler: the focused text field's.
    void setTextInputHandler(std::function<void(const std::string&)> handler) { textInput_ = std::move(handler); }
    bool hasTextInputHandler() const { return static_cast<bool>(textInput_); }
    void textInput(const std::string& utf8);

    // A whole tap at one point, for tests and tools.
    void tap(Vec2 location, int id = 0);

private:
    struct TouchEntry {
        TouchListenerPtr listener;
        Node* node = nullptr;  // scene-graph priority when set
        int fixedPriority = 0;
        bool alive = true;
    };
    struct KeyEntry {
        KeyListenerPtr listener;
        Node* node = nullptr;
        bool alive = true;
    };
    struct ActiveTouch {
        int id;
        Touch touch;
        std::vector<std::weak_ptr<TouchListener>> claimed;  // in dispatch order
    };
    // The enabled listeners in touch order, from the cached order.
    std::vector<TouchListenerPtr> orderedListeners();
    void rebuildOrder();
    void orderChanged();
    void dispatchClaimed(int id, Vec2 location, TouchPhase phase);
    template <class Entry>
    void kill(Entry& e);
    void compact();
    // Drops the dead entries; the new position of each old one (kGone for the dead).
    template <class Entry>
    static std::vector<size_t> sweep(std::vector<Entry>& entries);
    void renumberIndex(const std::vector<size_t>& touchAt, const std::vector<size_t>& keyAt);
    static constexpr size_t kGone = static_cast<size_t>(-1);

    std::vector<TouchEntry> touch_;
    std::vector<KeyEntry> keys_;
    // Positions in touch_ and keys_ of the live entries bound to each node, so that removing a
    // node's listeners costs as much as its own listeners. Dead entries are swept in batches.
    struct NodeEntries {
        std::vector<size_t> touch, keys;
    };
    std::unordered_map<const Node*, NodeEntries> byNode_;
    size_t dead_ = 0;
    bool releasePending_ = false;
    // The touch order of all live listeners, kept until a listener, the tree, a stacking order,
    // a visibility or the roots change.
    std::vector<TouchListenerPtr> order_;
    bool orderValid_ = false;
    uint64_t orderRevision_ = 0;
    const Node* orderScene_ = nullptr;
    const Node* orderOverlay_ = nullptr;
    std::vector<ActiveTouch> active_;
    std::function<void(const std::string&)> textInput_;
    bool blocked_ = false;
    int dispatching_ = 0;
};

}  // namespace engine
