#pragma once
// The card manager (Global::cardMgr): the card model, the card messages, the eight card windows and
// the one-second job of the two popups of the spin road.
//
// Requests and their replies: the game server answers in request order, so every query the network
// manager queued keeps its own album flag, and every queued set-reward claim waits in a list; each
// reply takes the oldest. A claim's callback is called once, by its own reply 44 or 45, and only while
// its owner (the machine window) exists and is in the current scene.
//
// Set rewards are credited exactly once: by the owner's result function when the set-complete popup
// closes, or by this manager (added to Role.gold, then the lobby refreshed) when the owner cannot take
// it: gone before the reply, gone before the popup closed, or the popup destroyed with its scene. A
// soft restart credits nothing: the next run reads the server's balance. One set-complete popup shows
// at a time; a reward arriving meanwhile waits for it to close.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/world/base/BaseManager.h"
#include "app/world/base/KeptWnd.h"
#include "app/world/base/WndArgs.h"
#include "app/world/manager/LifeToken.h"
#include "app/world/manager/RunJob.h"
#include "app/world/module/CollectCard/CardPacket.h"
#include "app/world/module/CollectCard/CollectCardData.h"
#include "app/world/module/CollectCard/CollectCardManagerInterface.h"

class BaseWnd;
class CardWinWnd;
class CollectFinishWnd;

class CollectCardManager : public BaseManager, public CollectCardManagerInterface {
public:
    using ClaimCallback = std::function<void(const nlohmann::json&)>;

    // Reads the card tables, registers the four reply handlers and the eight windows.
    CollectCardManager();
    // Tables given directly, for tests.
    explicit CollectCardManager(CollectCardData data);
    ~CollectCardManager() override;

    CollectCardData& m_data() { return data_; }
    const CollectCardDataInterface* cardData() const override { return &data_; }

    // ---- messages ----
    void send_query_card_info_c2s(bool isCardWnd) override;
    void send_collect_card_group_reward_c2s(int groupid, engine::NodeHandle owner, ClaimCallback callback) override;
    void recv_query_card_info_success_s2c(const nlohmann::json& msg);
    void recv_query_card_info_failed_s2c(const nlohmann::json& msg);
    void recv_collect_card_group_reward_success_s2c(const nlohmann::json& msg);
    void recv_collect_card_group_reward_failed_s2c(const nlohmann::json& msg);

    // The coins of a reply 44: a whole number from 0 to 2^63 - 1, else none.
    static std::optional<std::int64_t> rewardGold(const nlohmann::json& msg);
    // True while the node exists and hangs in the current scene.
    static bool ownerInScene(const engine::NodeHandle& owner);

    // ---- windows ----
    std::shared_ptr<BaseWnd> _openCARD_WND(const WndArgs& args);
    void _closeCARD_WND(const WndArgs& args);
    std::shared_ptr<BaseWnd> _openCARDGROUP_WND(const WndArgs& args);
    void _closeCARDGROUP_WND(const WndArgs& args);
    std::shared_ptr<BaseWnd> _openCARDINFO_WND(const WndArgs& args);
    void _closeCARDINFO_WND(const WndArgs& args);
    std::shared_ptr<BaseWnd> _openCARDRULE_WND(const WndArgs& args);
    void _closeCARDRULE_WND(const WndArgs& args);
    std::shared_ptr<BaseWnd> _openCARDHISTORY_WND(const WndArgs& args);
    void _closeCARDHISTORY_WND(const WndArgs& args);
    std::shared_ptr<BaseWnd> _openCARDPRIZES_WND(const WndArgs& args);
    void _closeCARDPRIZES_WND(const WndArgs& args);
    std::shared_ptr<BaseWnd> _openCardWinWnd(const WndArgs& args);
    void _closeCardWinWnd(const WndArgs& args);
    std::shared_ptr<BaseWnd> _openCollectFinishWnd(const WndArgs& args);
    void _closeCollectFinishWnd(const WndArgs& args);

    // The job's function: forwards the time to the open popups, then shows a waiting reward.
    void onUpdate(float duration, std::int64_t currenttime);
    void doClean() override;

    // ---- state, for the windows and tests ----
    std::shared_ptr<CardWinWnd> cardWinWnd() { return m_cardWinWnd.get(); }
    std::shared_ptr<CollectFinishWnd> collectFinishWnd() { return m_collectFinishWnd.get(); }
    std::size_t waitingClaims() const { return m_claims.size(); }
    std::size_t waitingRewards() const { return m_rewards.size(); }
    std::size_t waitingQueries() const { return m_albumFlags.size(); }
    int jobHandle() const { return m_timer.handle(); }

private:
    struct Claim {
        int groupid = 0;
        engine::NodeHandle owner;
        ClaimCallback callback;
    };
    struct Reward {
        Claim claim;
        std::int64_t gold = 0;
        nlohmann::json reply;
    };

    void registerWindows();
    std::optional<Claim> takeOldestClaim(std::string_view reply);
    // Shows waiting rewards in order while no set-complete popup is open.
    void showWaitingRewards();
    // The manager's own credit of a reward nobody else can take.
    void credit(std::int64_t gold, std::string_view why);
    // A set-complete popup that went without closing hands its reward over as a close would.
    void onFinishPopupGone(const WndResultFunc& callback, const std::optional<engine::NodeHandle>& owner,
                           std::int64_t gold);
    void deliverFinish(const WndResultFunc& callback, const std::optional<engine::NodeHandle>& owner,
                       std::int64_t gold);
    void _startTimer();

    LifeToken life_;
    CollectCardData data_;
    std::unique_ptr<CardPacket> m_packet;
    KeptWnd<BaseWnd> m_cardWnd, m_cardGroupWnd, m_cardInfoWnd, m_cardRuleWnd, m_cardHistoryWnd, m_cardPrizesWnd;
    KeptWnd<CardWinWnd> m_cardWinWnd;
    KeptWnd<CollectFinishWnd> m_collectFinishWnd;
    RunJob m_timer;
    std::deque<bool> m_albumFlags;
    std::deque<Claim> m_claims;
    std::deque<Reward> m_rewards;
};
