#include "app/world/module/loading/PreLoadManager.h"

#include "app/Global.h"
#include "app/world/manager/SchedulerManager.h"
#include "engine/render/sprite_frame.h"

PreLoadManager::~PreLoadManager() = default;

void PreLoadManager::addPreLoadByFile(const std::string& path) { m_preload.push_back({LOADER_TYPE_RESFILE, path, 1}); }

void PreLoadManager::startLoader() {
    if (!m_handler) {
        std::weak_ptr<int> alive = lifeToken_;
        m_handler = callMgr(
            global().schedulerMgr, "schedulerMgr:register",
            [&](SchedulerManager& s) -> std::optional<int> {
                return s.register_([this, alive](float, std::int64_t) {
                    if (!alive.expired()) onUpdate();
                });
            },
            std::optional<int>());
    }
    m_loadNum = static_cast<int>(m_preload.size());
}

void PreLoadManager::stopLoader() {
    if (!m_handler) return;
    const int handle = *m_handler;
    m_handler.reset();
    callMgr(global().schedulerMgr, "schedulerMgr:unregister", [handle](SchedulerManager& s) { s.unregister(handle); });
}

int PreLoadManager::getPercent() const {
    if (m_loadNum == 0) return 100;
    const int left = static_cast<int>(m_preload.size());
    const int leftPercent = (left * 100 + m_loadNum - 1) / m_loadNum;  // rounded up
    return 100 - leftPercent;
}

void PreLoadManager::onUpdate() {
    if (!m_preload.empty()) {
        Job job = std::move(m_preload.front());
        m_preload.pop_front();
        // A sheet that cannot be read is logged by the cache; the queue goes on.
        if (job.type == LOADER_TYPE_RESFILE) engine::SpriteFrameCache::instance().addSpriteFramesWithFile(job.value);
    }
    if (m_preload.empty()) stopLoader();
}

void PreLoadManager::onClean() {
    m_preload.clear();
    m_handler.reset();
    m_loadNum = 0;
}
