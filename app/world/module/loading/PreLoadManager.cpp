/*
 * Works through a queue of sprite sheets from the front, one per call of the handler's job.
 * startLoader registers onUpdate and fixes the total that getPercent measures against; onUpdate
 * stops the handler once nothing is left.
 */
#include "app/world/module/loading/PreLoadManager.h"

#include "engine/render/sprite_frame.h"

PreLoadManager::~PreLoadManager() = default;

void PreLoadManager::addPreLoadByFile(const std::string& path) { m_preload.push_back({LOADER_TYPE_RESFILE, path, 1}); }

void PreLoadManager::startLoader() {
    m_handler.start([this](float, std::int64_t) { onUpdate(); });
    m_loadNum = static_cast<int>(m_preload.size());
}

void PreLoadManager::stopLoader() { m_handler.stop(); }

int PreLoadManager::getPercent() const {
    if (m_loadNum == 0) return 100;
    const int left = static_cast<int>(m_preload.size());
    // With 3 sheets queued and 2 left, (200 + 2) / 3 = 67, so 33 is returned; 100 appears only
    // when none is left.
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
    m_handler.stop();
    m_loadNum = 0;
}
