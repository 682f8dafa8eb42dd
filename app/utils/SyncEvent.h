#pragma once
// A synchronous event source to derive from: listeners are kept per event name and called at once, in
// the order they were added, with the event record. A listener may add or remove listeners while it
// runs; the dispatch in progress keeps calling the ones it started with.
#include <functional>
#include <map>
#include <string>
#include <vector>

struct SyncEventRecord {
    std::string name;
};

class SyncEvent {
public:
    using Listener = std::function<void(const SyncEventRecord& event)>;

    virtual ~SyncEvent() = default;

    void addEventListener(const std::string& name, Listener listener) {
        if (listener) listeners_[name].push_back(std::move(listener));
    }
    void dispatchEvent(const SyncEventRecord& event) {
        auto found = listeners_.find(event.name);
        if (found == listeners_.end()) return;
        const std::vector<Listener> calling = found->second;
        for (const Listener& listener : calling) listener(event);
    }
    void removeAllEventListenersForEvent(const std::string& name) { listeners_.erase(name); }
    std::size_t listenerCount(const std::string& name) const {
        auto found = listeners_.find(name);
        return found == listeners_.end() ? 0 : found->second.size();
    }

private:
    std::map<std::string, std::vector<Listener>> listeners_;
};
