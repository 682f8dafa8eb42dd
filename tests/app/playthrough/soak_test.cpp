// The soak: a bot plays spins through the machine's Spin button on the test clock, by the same harness
// rule as the play-through, against both stand-in programs, under the stand-in's fault plan. A spin
// counts only when the machine waits for the player and the touch starts it. Every few hundred spins it
// goes back to the lobby: the wheel or the chest when ready, a purchase when the balance runs low, a
// gift collected. A held reply is waited out on the client's clock (a late one then released, a silent
// one never). At every quiet point the client's balance is the ledger's, less the gifts it shows only
// at the next sign-in; at every lobby visit the counters are back at the first visit's (the timers and
// jobs at the run's first visit's: each run has its own); a screen that
// does not move for 600 frames fails with a screenshot; the decoded pictures are back at the first
// visit's too, once the client has had the time to drop what nothing shows. The resident size is sampled
// in the machine at rest (as long on the client's clock) every 500 spins (every 100 in a run of fewer than
// 2,000): it stays under 96 MiB, and in a long run grows less than 4 MiB from spin 2,000 on. The
// figure is this process's, the test program and the bot included; under the sanitizer, whose own
// memory it would count, the ceiling is not checked.
//
// LUMATIDE_SOAK_SPINS sets the spins (300 by default, the test command's run; bench/soak.sh runs
// 10,000), LUMATIDE_SOAK_SAMPLE_EVERY the spins between samples. A summary is printed and kept in the
// build folder (soak-summary.txt).
#include "support/playthrough_fixture.h"

#if defined(LUMATIDE_GAME_SERVER_PROGRAM) && defined(LUMATIDE_DOWNLOAD_SERVER_PROGRAM) && \
    defined(LUMATIDE_DOWNLOAD_PACK_PROGRAM)

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>
#include <utility>

#include "app/Global.h"
#include "app/define/game_define.h"
#include "app/define/wnd_define.h"
#include "app/network/HttpClient.h"
#include "app/network/NetworkManager.h"
#include "app/world/manager/ClientCounters.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/utils/int64.h"
#include "app/world/module/game/GameWnd.h"
#include "engine/core/director.h"
#include "engine/core/scene.h"
#include "engine/render/texture.h"
#include "engine/ui/widgets.h"
#include "engine/platform/device.h"

namespace {

using nlohmann::json;

constexpr int kMachine = 1002;

double tenths(double value) { return static_cast<int>(value * 10) / 10.0; }

int envInt(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

// Resident size of this process in MiB.
double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The pixels of the pictures the client holds decoded, in MiB.
double picturesMiB() { return static_cast<double>(engine::TextureCache::instance().pixelBytes()) / (1024.0 * 1024.0); }

// The resident ceiling of a run; none under the sanitizer, whose shadow memory and quarantine the
// figure would count.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kCeilingMiB = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr double kCeilingMiB = 0;
#else
constexpr double kCeilingMiB = 96;
#endif
#else
constexpr double kCeilingMiB = 96;
#endif
// The bot keeps this many of the client's last log lines, for its reports; the rest would grow with
// the run and count in the resident size.
constexpr std::size_t kLogLinesKept = 2000;

// A screen (the scene, the window stack, the machine's state and free spins) that stays the same for
// this many frames while the bot waits for it to move on is stuck.
constexpr int kStuckFrames = 600;
// The bot's frames while it waits: a tenth of a second of the test clock, so a spin takes a few dozen.
constexpr int kBotFrameMs = 100;

// At rest nothing moves but the clock: frames of two seconds, each giving the client's picture sweep a
// turn (one sweep a frame at most), so a minute's rest costs a few dozen frames, not hundreds.
constexpr int kRestFrameMs = 2000;
// The frames at rest: the longest the client keeps a picture nothing shows, and two frames more so that
// the sweep that drops it falls inside the rest whatever the sweep clock stood at.
int restFrames() {
    return static_cast<int>(engine::Director::instance().unusedDataKeptFor() * 1000.0f / kRestFrameMs) + 2;
}

class Soak : public playthrough::PlaythroughTest {
protected:
    // From the entry to the lobby: the social sign-in when the login window asks (the first time it
    // binds the device's player and restarts; friends and gifts need it), then what the lobby opens.
    void signIn() {
        ASSERT_TRUE(untilReal([&] { return find("Button_facebook") || inScene("MainScene"); }, 250));
        if (!inScene("MainScene")) {
            ASSERT_TRUE(touch("Button_facebook"));
        }
        // A sign-in request can meet the connection-lost dialog too: the player reconnects.
        const bool in = untilReal([&] {
            if (find("Button_conn") && !networkQuiet()) touch("Button_conn");
            return inScene("MainScene");
        }, 250);
        if (!in) {
            stuck("signing in");
            return;
        }
        clearLobby();
    }
    // The client's balance is the ledger's, less the gifts collected since the last sign-in: the
    // client counts a collected gift only at the next lobby-entry reply. Each check reads only the
    // entries since the last one: reading the whole sign-in's would cost more at every check.
    void expectBalance(const std::string& where) {
        const json book = ledger(ledgerRead);
        const json entries = book.value("entries", json::array());
        for (const json& entry : entries)
            if (entry.value("cause", "") == "friend-gift") giftsNotShown += entry.value("amount", std::uint64_t{0});
        ledgerRead = book.value("count", ledgerRead);
        const std::uint64_t balance = book.value("balance", std::uint64_t{0});
        EXPECT_EQ(clientGold() + giftsNotShown, balance) << where << " (gifts not yet shown: " << giftsNotShown << ")";
        if (clientGold() + giftsNotShown != balance) {
            for (std::size_t i = entries.size() > 12 ? entries.size() - 12 : 0; i < entries.size(); ++i)
                std::cout << "  ledger: " << entries[i].dump() << "\n";
            const auto records = gameServer->requests();
            for (std::size_t i = records.size() > 12 ? records.size() - 12 : 0; i < records.size(); ++i)
                std::cout << "  request: " << records[i].value("serial", json()).dump() << " "
                          << records[i].value("msgname", "") << " " << records[i]["response"].value("status", 0) << " "
                          << records[i]["response"].value("fault", "") << " replayed " << records[i].value("replayed", false) << "\n";
            dumpLog();
        }
    }
    // A new sign-in is on its way: from its lobby-entry reply on, the client shows every gift collected.
    // A new run of the client has its own timers and scheduler: their baseline is its first visit's.
    void noteSignIn() {
        runStarts.push_back(ledger(std::numeric_limits<std::size_t>::max()).value("count", std::size_t{0}));
        ledgerRead = runStarts.back();
        giftsNotShown = 0;
        runTimed.reset();
    }
    // After the server's exit message the client sends nothing more: the player starts it again.
    void restartAfterExit() {
        noteSignIn();
        relaunch();
        signIn();
        ++restarts;
        ASSERT_TRUE(settle());
        expectBalance("after the restart");
        enterMachine(kMachine);
    }
    bool exited() const { return Global::hasCurrent() && global().gameState == GLOBAL_GAME_STATE::ERROR; }
    bool open(std::string_view wnd) const { return global().popwndMgr->isTrueOpen(wnd); }
    // Closes what the lobby opens by itself (the day's offer), and plays the wheel when it is ready.
    void clearLobby() {
        for (int round = 0; round < 4 && !HasFatalFailure(); ++round) {
            ASSERT_TRUE(settle());
            frames(60);
            bool handled = false;
            if (open(WND_NAME::SHOP_SALE_WND)) {
                touchAt(5, 5);
                frames(5);
                handled = true;
            }
            if (!open(WND_NAME::ACTIVITY_DAILY_WND) && find("Button_dial")) touch("Button_dial");
            if (open(WND_NAME::ACTIVITY_DAILY_WND)) {
                ASSERT_TRUE(until([&] { return find("Button_spin") != nullptr; }, 60));
                touch("Button_spin");
                ASSERT_TRUE(until([&] { return find("Button_collect") != nullptr; }, 1500));
                touch("Button_collect");
                ++visited["wheel"];
                handled = true;
            }
            if (!handled) return;
        }
    }
    bool stuck(const std::string& what) {
        screenshot("soak-stuck");
        dumpLog();
        ADD_FAILURE() << "the bot cannot leave the screen " << what << ": " << screen();
        return false;
    }
    // What the player sees, coarsely: the scene, the windows, the machine's state and its free spins.
    std::string screen() const {
        std::ostringstream out;
        auto scene = engine::Director::instance().getRunningScene();
        out << (scene ? scene->getName() : "no scene") << " [";
        if (Global::hasCurrent())
            for (const auto& name : global().popwndMgr->stackNames()) out << name << " ";
        out << "]";
        if (GameWnd* wnd = machine())
            out << " machine " << wnd->gameState << " free " << wnd->numFreeSpin << " events " << wnd->events.size();
        return out.str();
    }
    // Enters the machine through its tile: the first touch may only bring its package down, so the
    // bot touches again until the machine opens.
    void enterMachine(int id) {
        for (int attempt = 0; attempt < 3 && !HasFatalFailure(); ++attempt) {
            ASSERT_TRUE(settle());
            ASSERT_TRUE(touch("Button_theme", id));
            if (untilReal([&] { return inScene("GameScene") && machine(); }, 100, 5)) return settle(), void();
        }
        screenshot("soak-entry-failed");
        FAIL() << "machine " << id << " does not open";
    }
    void leaveMachine() {
        // A visit may come in a free-spin run: the bot plays it out, faults and all, first.
        ASSERT_TRUE(settleMachine(true)) << "before leaving the machine";
        ASSERT_TRUE(touch("Button_lobby"));
        frames(15);
        ASSERT_TRUE(touch("Button_yes"));
        ASSERT_TRUE(untilReal([&] { return inScene("MainScene"); }));
    }

    // ---- lobby visits ----
    // What time brings between visits, arranged on the stand-in: a friend's gift in the inbox, and in
    // turn the treasure chest due or the day's wheel ready again.
    void arrangeVisit(int visit) {
        const std::string device = engine::Device::instance().getDeviceId();
        json lottery = {{"command", "lottery"}, {"deviceid", device}};
        if (visit % 2) lottery["collectIn"] = 0;
        else lottery["wheelPlayed"] = false;
        ASSERT_TRUE(gameServer->control(lottery).value("ok", false));
        const json gifts = {{"command", "gifts"},
                            {"deviceid", device},
                            {"gifts", {{{"userid", "fb-ann"}, {"name", "Ann"}, {"itemcount", 500 + visit}}}}};
        ASSERT_TRUE(gameServer->control(gifts).value("ok", false)) << gifts.dump();
    }
    // The chest on the bottom bar when it is ready: its window (and the help the first time), Push, the
    // prize popup that closes itself and the window.
    void openChestIfReady() {
        ASSERT_TRUE(settle());
        if (!find("Node_collect")) return;
        ASSERT_TRUE(touch("Panel_Collect"));
        ASSERT_TRUE(until([&] { return open(WND_NAME::ACTIVITY_TREASURE_WND); }, 300)) << "the treasure window";
        frames(10);
        if (open(WND_NAME::ACTIVITY_INTRO_WND)) {
            ASSERT_TRUE(closeByTouchOutside(WND_NAME::ACTIVITY_INTRO_WND, 60));
        }
        frames(15);
        ASSERT_TRUE(touch("Button_push"));
        ASSERT_TRUE(until([&] { return open(WND_NAME::ACTIVITY_SHARE_WND); }, 900)) << "the prize popup";
        ASSERT_TRUE(until([&] { return !open(WND_NAME::ACTIVITY_TREASURE_WND); }, 900)) << "the treasure closes";
        ++visited["chest"];
    }
    // The shop's Buy on its selected row, approved by the store stand-in, until the balance lasts the
    // spins to the next visit; closing the shop may bring the sale offer, closed by a touch outside.
    void buyWhileLow(std::uint64_t low) {
        for (int bought = 0; bought < 5 && clientGold() < low && !HasFatalFailure(); ++bought) {
            ASSERT_TRUE(settle());
            const std::size_t before = credits("purchase").size();
            const engine::Rect buy = find("Button_smallBC")->getWorldBoundingBox();
            touchAt(buy.minX() + buy.size.width * 0.2f, buy.midY());
            ASSERT_TRUE(until([&] { return open(WND_NAME::SHOP_WND); }, 300)) << "the shop opens";
            ASSERT_TRUE(settle());
            frames(30);
            ASSERT_TRUE(touch("Button_buyCoins"));
            ASSERT_TRUE(untilReal([&] { return credits("purchase").size() > before && networkQuiet(); }))
                << "the store stand-in approves and the server credits the purchase";
            frames(15);
            ASSERT_TRUE(touch("Button_close"));
            ASSERT_TRUE(until([&] { return !open(WND_NAME::SHOP_WND); }, 300));
            frames(15);
            if (open(WND_NAME::SHOP_SALE_WND)) {
                ASSERT_TRUE(closeByTouchOutside(WND_NAME::SHOP_SALE_WND, 60));
            }
            ++visited["purchase"];
        }
    }
    // The gift button's inbox, its gifts tab, Collect on the first gift, a touch outside to close it.
    void collectGift() {
        ASSERT_TRUE(settle());
        ASSERT_TRUE(touch("Button_Gift"));
        ASSERT_TRUE(until([&] { return open(WND_NAME::GIFTS_WND); }, 300)) << "the inbox opens";
        ASSERT_TRUE(settle());
        ASSERT_TRUE(touch("Button_tab_2"));
        if (!until([&] { return find("Button_collect") != nullptr; }, 60)) {
            screenshot("soak-no-gift");
            FAIL() << "the inbox lists no gift";
        }
        const std::size_t before = credits("friend-gift").size();
        ASSERT_TRUE(touch("Button_collect"));
        ASSERT_TRUE(settle());
        EXPECT_EQ(credits("friend-gift").size(), before + 1) << "the ledger credits the gift once";
        frames(15);
        ASSERT_TRUE(closeByTouchOutside(WND_NAME::GIFTS_WND, 300)) << "a touch outside closes the inbox";
        ++visited["gift"];
    }
    // One lobby visit: what the lobby offers is taken, then the counters are back at the first visit's.
    void visitLobby(std::uint64_t low, const std::string& when) {
        arrangeVisit(visits + 1);
        leaveMachine();
        clearLobby();
        openChestIfReady();
        buyWhileLow(low);
        collectGift();
        ASSERT_TRUE(settle());
        frames(30);
        ++visits;
        // What the visit's last touches set going (a closing window's fade, a count-up) ends by itself.
        // The scene's counts against the first visit's; the timers and jobs against this run's first visit.
        const auto atBaseline = [&](const ClientCounters& c) {
            const auto& e = c.engine;
            const auto& b = baseline->engine;
            return e.nodes == b.nodes && e.actions == b.actions && e.touchListeners == b.touchListeners &&
                   e.keyListeners == b.keyListeners && c.heldWindows == baseline->heldWindows &&
                   (!runTimed || (e.timers == runTimed->first && c.jobs == runTimed->second)) &&
                   picturesMiB() == baselinePictures;
        };
        if (baseline)
            // Twice the rest: a banner still up when the visit ends goes, then its picture is dropped.
            until([&] { return atBaseline(clientCounters()); }, 2 * restFrames(), kRestFrameMs);
        else
            frames(2 * restFrames(), kRestFrameMs);
        const ClientCounters now = clientCounters();
        if (!baseline) {
            baseline = now;
            baselinePictures = picturesMiB();
        } else {
            ++compared;
        }
        if (!runTimed) runTimed = {now.engine.timers, now.jobs};
        EXPECT_TRUE(atBaseline(now)) << "lobby visit " << when << ": " << now.describe() << ", pictures "
                                     << picturesMiB() << " MiB\nbaseline: " << baseline->describe()
                                     << ", pictures " << baselinePictures << " MiB, this run's timers and jobs "
                                     << runTimed->first << " " << runTimed->second
                                     << "\nrunning actions on: " << busyNodes();
        expectBalance("lobby visit " + when);
        enterMachine(kMachine);
    }

    // The names of the nodes of the scene that run actions, for a message.
    std::string busyNodes() const {
        std::string names;
        std::function<void(const engine::NodePtr&, const std::string&)> walk = [&](const engine::NodePtr& node, const std::string& path) {
            if (!node) return;
            const std::string here = path + "/" + node->getName();
            if (node->getNumberOfRunningActions() > 0) names += here + " ";
            for (const auto& child : node->getChildren()) walk(child, here);
        };
        walk(engine::Director::instance().getRunningScene(), "");
        return names;
    }

    // ---- the machine ----
    // A quiet point: nothing in flight or queued, no spin between request and payout, no set popup
    // holding an amount, no bonus window open.
    bool quietPoint() const {
        for (std::string_view wnd : {WND_NAME::CARDWIN_WND, WND_NAME::COLLECTFINISH_WND, WND_NAME::MINIGAME_START_WND,
                                     WND_NAME::MINIGAME_WND, WND_NAME::MINIGAME_END_WND})
            if (open(wnd)) return false;
        return machineQuiet() && networkQuiet();
    }
    // The machine waits for the player: quiet, not playing free spins by itself, its Spin button up.
    bool spinReady() const {
        auto spin = std::dynamic_pointer_cast<engine::ui::Button>(find("Button_Spin"));
        return quietPoint() && !machine()->automaticMode() && spin && spin->isEnabled();
    }
    // A request the stand-in holds (the plan's late or silent kind) that the bot has not waited out
    // yet; -1 when none. A silent one stays on the stand-in's list until its hold cap.
    long long heldByThePlan() const {
        for (const auto& r : gameServer->control({{"command", "held"}}).value("held", json::array())) {
            const long long index = r.value("index", -1LL);
            if (!r.value("fault", "").empty() && !r.value("released", false) && !waitedOut.contains(index))
                return index;
        }
        return -1;
    }
    // Waits in real time while a request is in flight; true when the stand-in holds it.
    bool waitInFlight() {
        const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (int polls = 0; requestInFlight(); ++polls) {
            if (polls % 20 == 19 && heldByThePlan() >= 0) return true;
            if (std::chrono::steady_clock::now() > cap) {
                dumpLog();
                ADD_FAILURE() << "a request stays in flight, not held";
                return false;
            }
            director().mainLoop(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // The client gives up on the held reply on its own clock; then the stand-in lets a late one go,
    // to nobody, and keeps a silent one to itself.
    void stepPastTheHold() {
        const long long index = heldByThePlan();
        for (int i = 0; i < 25; ++i) {
            clock.advanceMillis(1000);
            director().mainLoop(1.0f);
        }
        waitedOut.insert(index);
        const auto released = gameServer->control({{"command", "release"}, {"index", index}});
        ++held[released.value("released", 0) > 0 ? "late" : "silent"];
    }
    // Frames until the machine is quiet (or, with `forSpin`, until it waits for the player's next
    // spin), playing through the plan's faults as a player would: a held reply waits out the time-out,
    // the connection-lost dialog is answered with a reconnect (the resend gets the stand-in's stored
    // reply), and the popups that wait for the player are closed once they have been up a moment.
    bool untilQuiet(bool forSpin) {
        static const std::pair<std::string_view, const char*> kClose[] = {
            {WND_NAME::FREE_SPIN_WND, "Button_back"}, {WND_NAME::COLLECTFINISH_WND, "Button_collect"}};
        int shown = 0;
        std::string last;
        for (int still = 0; !HasFatalFailure();) {
            if (forSpin ? spinReady() : quietPoint()) return true;
            if (exited()) return false;  // the player starts the client again
            if (waitInFlight()) {
                stepPastTheHold();
                continue;
            }
            // A 401 soon after the post asks about another sign-in: yes restarts the client.
            if (find("Button_yes") && find("Button_no") && !open(WND_NAME::GAMELEAVE_WND)) {
                frames(10);
                noteSignIn();
                touch("Button_yes");
                ++closed["signed in again"];
                signedInAgain = true;
                return false;
            }
            const char* button = nullptr;
            std::string_view wnd;
            if (find("Button_conn")) button = "Button_conn", wnd = "reconnect";
            for (const auto& [name, close] : kClose)
                if (!button && open(name) && find(close)) button = close, wnd = name;
            shown = button ? shown + 1 : 0;
            if (button && shown >= 45) {
                shown = 0;
                touch(button);
                ++closed[std::string(wnd)];
            }
            // A request answered with an error status: the player waits out the client's time-out.
            if (answeredWithoutReply()) {
                clock.advanceMillis(1000);
                director().mainLoop(1.0f);
                still = 0;
                continue;
            }
            const std::string now = screen();
            still = now == last ? still + 1 : 0;
            last = now;
            if (still >= kStuckFrames) return stuck(forSpin ? "waiting to spin" : "waiting for the spin to end");
            frame(kBotFrameMs);
        }
        return false;
    }
    // The machine quiet (and waiting for the player, when asked), after what the faults made of it: a
    // sign-in again after the 401 dialog, a restart after the exit message, each followed by the way
    // back into the machine.
    bool settleMachine(bool forSpin) {
        for (int attempt = 0; attempt < 10 && !HasFatalFailure(); ++attempt) {
            if (exited()) {
                restartAfterExit();
                continue;
            }
            const bool quiet = untilQuiet(forSpin);
            if (exited()) continue;
            if (!std::exchange(signedInAgain, false)) return quiet;
            signIn();
            if (!settle()) return false;
            expectBalance("signed in again");
            enterMachine(kMachine);
        }
        return false;
    }
    HttpClient* httpClient() const {
        auto network = std::dynamic_pointer_cast<NetworkManager>(global().networkMgr);
        return network ? network->httpClient() : nullptr;
    }
    bool requestInFlight() const {
        HttpClient* client = httpClient();
        return client && client->currentRequest() && client->layer().activeCount() > 0 && !client->replyWaiting();
    }
    // The transfer has ended with no reply for the client (a status 500): only its time-out goes on.
    bool answeredWithoutReply() const {
        HttpClient* client = httpClient();
        return client && client->currentRequest() && client->layer().activeCount() == 0 && !client->replyWaiting();
    }
    // The client's log since the last spin started, for a stuck spin's report.
    void dumpLog() const {
        std::size_t from = 0;
        for (std::size_t i = 0; i < logLines.size(); ++i)
            if (logLines[i].find("user_theme_spin_c2s") != std::string::npos) from = i;
        for (std::size_t i = from > 20 ? from - 20 : 0; i < logLines.size(); ++i)
            if (logLines[i].find("skeleton") == std::string::npos) std::cout << "  log: " << logLines[i] << "\n";
    }
    // Within one session of the client (serials start again after a restart), no spin-bet or spin-win
    // entry of the ledger shares a serial with another of its cause.
    void expectEachSpinSerialOnce() {
        std::set<std::tuple<std::size_t, std::string, std::string>> seen;
        const json entries = ledger().value("entries", json::array());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const json& entry = entries[i];
            const std::string cause = entry.value("cause", "");
            if (cause != "spin-bet" && cause != "spin-win") continue;
            const std::size_t run = static_cast<std::size_t>(
                std::upper_bound(runStarts.begin(), runStarts.end(), i) - runStarts.begin());
            const std::string serial = entry.contains("serial") ? entry["serial"].dump() : "";
            if (!seen.insert({run, cause, serial}).second) {
                std::string around;
                for (std::size_t k = i > 8 ? i - 8 : 0; k <= i; ++k) around += "\n  " + entries[k].dump();
                std::string starts;
                for (std::size_t at : runStarts) starts += " " + std::to_string(at);
                ADD_FAILURE() << "a resend added to the ledger: " << entry.dump() << around << "\nrun starts:" << starts;
            }
        }
    }
    std::vector<std::size_t> runStarts;  // the ledger's length at each restart and sign-in again
    std::size_t ledgerRead = 0;          // the ledger's length at the last balance check
    std::uint64_t giftsNotShown = 0;     // gift credits in the ledger since the last sign-in
    std::optional<ClientCounters> baseline;  // the counters at the end of the first lobby visit
    double baselinePictures = 0;             // the decoded pictures' MiB then
    std::optional<std::pair<std::size_t, std::size_t>> runTimed;  // timers and jobs at this run's first visit
    std::set<long long> waitedOut;           // held requests (record indices) the bot has waited out

    int visits = 0, compared = 0, restarts = 0, serverRestarts = 0;
    bool signedInAgain = false;  // the last spin ended in the already-signed-in dialog's restart
    std::map<std::string, int> closed;   // popups the bot closed, by window
    std::map<std::string, int> held;     // held replies waited out, by kind
    std::map<std::string, int> visited;  // what the lobby visits took: wheels, chests, purchases, gifts
};

TEST_F(Soak, SpinsThroughTheButtonKeepTheBalanceTheLedgersAndTheCountersAtTheLobbyBaseline) {
    const int spins = envInt("LUMATIDE_SOAK_SPINS", 300);
    const int visitEvery = envInt("LUMATIDE_SOAK_VISIT_EVERY", 50);
    // The fault plan on the spins: replies held late or never, 500 before and after acting, garbled
    // bodies, the exit message, 401, restarts of the stand-in.
    const json rates = {{"silent", 0.02},  {"late", 0.02},      {"status500", 0.03}, {"acted500", 0.03},
                        {"garbled", 0.03}, {"status401", 0.02}, {"exit", 0.02},      {"restart", 0.02}};
    ASSERT_TRUE(gameServer
                    ->control({{"command", "faults"}, {"seed", 34}, {"msgname", "user_theme_spin_c2s"}, {"rates", rates}})
                    .value("ok", false));
    // A modest balance, so that the visits meet a low one and buy.
    gameServer->control({{"command", "role"}, {"deviceid", engine::Device::instance().getDeviceId()}, {"gold", 100'000}});
    launch();
    signIn();
    const int sampleEvery = std::max(1, envInt("LUMATIDE_SOAK_SAMPLE_EVERY", spins >= 2000 ? 500 : 100));
    // The lobby's figure at the start, at rest like the machine's samples.
    frames(restFrames(), kRestFrameMs);
    const double lobbyMiB = residentMiB(), lobbyPictures = picturesMiB();
    std::map<int, std::pair<double, double>> samples;  // spin -> resident MiB, pictures MiB
    // In the machine at rest, when it has dropped what nothing shows.
    const auto sample = [&](int spin) {
        frames(restFrames(), kRestFrameMs);
        samples[spin] = {residentMiB(), picturesMiB()};
    };

    enterMachine(kMachine);
    ASSERT_TRUE(machine());
    const std::uint64_t bet = static_cast<std::uint64_t>(int64::i64_toInt(machine()->totalBet));
    // Low: not enough for the spins to the next visit and a few more.
    const std::uint64_t low = bet * static_cast<std::uint64_t>(std::max(visitEvery, 1) + 20);
    int pressed = 0;
    for (int spin = 1; spin <= spins && !HasFatalFailure(); ++spin) {
        ASSERT_TRUE(settleMachine(true)) << "spin " << spin << " cannot start";
        if (logLines.size() > 2 * kLogLinesKept)
            logLines.erase(logLines.begin(), logLines.end() - static_cast<std::ptrdiff_t>(kLogLinesKept));
        // Too few coins for a spin: the player goes to the lobby's shop first.
        if (clientGold() < bet) visitLobby(low, "to buy before spin " + std::to_string(spin));
        ASSERT_TRUE(touch("Button_Spin"));
        // The machine takes the touch at its next step.
        until([&] {
            return !machine() || (machine()->gameState != GameState::PAYOUT && machine()->gameState != GameState::READY);
        }, 10, 10);
        ASSERT_TRUE(machine());
        if (machine()->gameState != GameState::SPINNING) {
            screenshot("soak-no-spin");
            FAIL() << "the Spin touch before spin " << spin << " started nothing: " << screen();
        }
        ++pressed;
        if (!settleMachine(false)) FAIL() << "spin " << spin << " never ends: " << screen();
        if (awaitAnswer()) expectBalance("after spin " + std::to_string(spin));
        // The plan asked for a restart of the stand-in: stopped and started again on its state file.
        if (!gameServer->control({{"command", "status"}}).value("restart", json()).is_null()) {
            restartGameServer();
            ASSERT_TRUE(gameServer->started()) << gameServer->problem();
            // The new stand-in numbers its records from the start again: an old index waited out
            // must not hide a new hold (the bot would then wait for the stand-in's hold cap).
            waitedOut.clear();
            ++serverRestarts;
            expectBalance("after the stand-in's restart at spin " + std::to_string(spin));
        }
        if (spin % sampleEvery == 0 && settleMachine(true)) sample(spin);
        if (visitEvery > 0 && spin % visitEvery == 0 && spin < spins && !exited())
            visitLobby(low, "after spin " + std::to_string(spin));
    }
    if (!HasFatalFailure() && !samples.contains(spins) && settleMachine(true)) sample(spins);
    // A long run holds its resident size once it has warmed up, and no run goes over the ceiling.
    if (samples.contains(2000) && samples.contains(spins) && spins >= 4000) {
        EXPECT_LT(samples[spins].first - samples[2000].first, 4.0) << "resident MiB grew from spin 2,000 to " << spins;
    }
    if (kCeilingMiB > 0) {
        for (const auto& [at, mib] : samples) EXPECT_LT(mib.first, kCeilingMiB) << "resident MiB at spin " << at;
    }
    const json plan = gameServer->control({{"command", "faults"}}).value("faults", json::object());
    gameServer->control({{"command", "faults"}, {"rates", json::object()}});
    expectEachSpinSerialOnce();

    const auto draws = plan.value("draws", std::uint64_t{0});
    std::ostringstream summary;
    summary << "soak: " << pressed << " spins pressed, " << visits << " lobby visits, " << restarts
            << " restarts after the exit message, " << serverRestarts << " restarts of the stand-in\n"
            << "spin requests the plan drew for (free spins and resends among them): " << draws << "\n"
            << "faults by kind (drawn, expected from the rates):";
    for (const auto& [kind, rate] : rates.items())
        summary << " " << kind << " " << plan.value("counts", json::object()).value(kind, 0) << "/"
                << static_cast<int>(rate.get<double>() * static_cast<double>(draws) + 0.5);
    summary << "\nheld replies waited out:";
    for (const auto& [kind, count] : held) summary << " " << kind << " " << count;
    summary << "\nlobby visits took:";
    for (const auto& [what, count] : visited) summary << " " << what << " " << count;
    summary << "\nclosed by the bot:";
    for (const auto& [wnd, count] : closed) summary << " " << wnd << " " << count;
    summary << "\n"
            << "checks: balance = ledger less gifts not yet shown at every quiet point, counters at the lobby baseline at "
            << compared << " visits (last: " << (baseline ? baseline->describe() : std::string("no visit"))
            << "), each spin serial once in the ledger: " << (HasFailure() ? "FAILED" : "passed") << "\n"
            << "resident MiB (this process) in the lobby at the start: " << tenths(lobbyMiB) << " (pictures "
            << tenths(lobbyPictures) << "); in the machine at rest, by spin:";
    for (const auto& [at, mib] : samples) summary << " " << at << ":" << tenths(mib.first);
    summary << "\n" << "decoded pictures MiB, by spin:";
    for (const auto& [at, mib] : samples) summary << " " << at << ":" << tenths(mib.second);
    summary << "\n" << "ceiling: " << (kCeilingMiB > 0 ? std::to_string(static_cast<int>(kCeilingMiB)) + " MiB" : "not checked under the sanitizer") << "\n";
    std::cout << summary.str();
    std::ofstream(std::filesystem::path(LUMATIDE_TEST_BINARY_DIR) / "soak-summary.txt") << summary.str();
}

}  // namespace

#endif
