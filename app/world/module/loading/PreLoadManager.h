#pragma once
// A queue of sprite sheets loaded one per frame, with a percentage (Global::preloadMgr). One sheet per
// frame bounds the memory peak: decoding a sheet holds its picture and its texture at once.
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "app/world/base/BaseManager.h"
#include "app/world/manager/RunJob.h"

class PreLoadManager : public BaseManager {
public:
    static constexpr int LOADER_TYPE_RESFILE = 1;  // a sprite-sheet file

    struct Job {
        int type = LOADER_TYPE_RESFILE;
        std::string value;  // the sheet's path
        int num = 1;
    };

    ~PreLoadManager() override;

    void addPreLoadByFile(const std::string& path);
    // Registers the per-frame loading job unless it runs, and counts the queue as the whole.
    void startLoader();
    void stopLoader();
    // 100 when nothing was ever queued; else the share of the last started queue that is loaded,
    // rounded down to whole percent.
    int getPercent() const;
    // The loading job: loads the first sheet of the queue; stops itself once the queue is empty.
    void onUpdate();
    void onClean();

    // ---- state ----
    std::size_t queueLength() const { return m_preload.size(); }
    bool isLoading() const { return m_handler.started(); }

private:
    std::deque<Job> m_preload;
    RunJob m_handler;
    int m_loadNum = 0;
};
