// The soak: a bot plays spins through the machine's Spin button on the test clock, by the same harness
// rule as the play-through, against both stand-in programs. Every few hundred spins it goes back to the
// lobby (the wheel when it is ready), and sometimes the stand-in holds a spin's reply past the client's
// time-out before it lets it go. At every quiet point the client's balance is the ledger's; at every
// lobby visit the counters are back at the first visit's; the resident size is sampled every 500 spins.
//
// LUMATIDE_SOAK_SPINS sets the spins (300 by default, the test command's run; bench/soak.sh runs
// 10,000). A summary is printed and kept in the build folder (soak-summary.txt).
#include "support/playthrough_fixture.h"

#if defined(LUMATIDE_GAME_SERVER_PROGRAM) && defined(LUMATIDE_DOWNLOAD_SERVER_PROGRAM) && \
    defined(LUMATIDE_DOWNLOAD_PACK_PROGRAM)

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>
#include <utility>

#include "app/Global.h"
#include "app/define/wnd_define.h"
#include "app/network/HttpClient.h"
#include "app/network/NetworkManager.h"
#include "app/world/manager/ClientCounters.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/game/GameWnd.h"
#include "engine/platform/device.h"

namespace {

using nlohmann::json;

constexpr int kMachine = 1002;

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

class Soak : public playthrough::PlaythroughTest {
protected:
    // From the entry to the lobby: the login window's Later when it asks, then what the lobby opens.
    void signIn() {
        ASSERT_TRUE(untilReal([&] { return find("Button_later") || inScene("MainScene"); }, 250));
        if (!inScene("MainScene")) {
            ASSERT_TRUE(touch("Button_later"));
        }
        ASSERT_TRUE(untilReal([&] { return inScene("MainScene"); }, 250));
        clearLobby();
    }
    // After the server's exit message the client sends nothing more: the player starts it again.
    void restartAfterExit() {
        runStarts.push_back(ledger().value("entries", json::array()).size());
        relaunch();
        signIn();
        ++restarts;
        ASSERT_TRUE(settle());
        EXPECT_EQ(clientGold(), ledgerBalance()) << "after the restart";
        enterMachine(kMachine);
    }
    bool exited() const { return Global::hasCurrent() && global().gameState == GLOBAL_GAME_STATE::ERROR; }
    // Closes what the lobby opens by itself (the day's offer, the wheel), playing the wheel.
    void clearLobby() {
        for (int round = 0; round < 4 && !HasFatalFailure(); ++round) {
            ASSERT_TRUE(settle());
            frames(60);
            bool handled = false;
            if (global().popwndMgr->isTrueOpen(WND_NAME::SHOP_SALE_WND)) {
                touchAt(5, 5);
                frames(5);
                handled = true;
            }
            if (!global().popwndMgr->isTrueOpen(WND_NAME::ACTIVITY_DAILY_WND) && find("Button_dial"))
                touch("Button_dial");
            if (global().popwndMgr->isTrueOpen(WND_NAME::ACTIVITY_DAILY_WND)) {
                ASSERT_TRUE(until([&] { return find("Button_spin") != nullptr; }, 60));
                touch("Button_spin");
                ASSERT_TRUE(until([&] { return find("Button_collect") != nullptr; }, 1500));
                touch("Button_collect");
                ++wheels;
                handled = true;
            }
            if (!handled) return;
        }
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
        ASSERT_TRUE(until([&] { return machineQuiet(); }, 3000));
        ASSERT_TRUE(touch("Button_lobby"));
        frames(15);
        ASSERT_TRUE(touch("Button_yes"));
        ASSERT_TRUE(untilReal([&] { return inScene("MainScene"); }));
    }
    // A spin request the stand-in's plan holds late, not yet released; -1 when none.
    long long heldLate() const {
        for (const auto& r : gameServer->control({{"command", "held"}}).value("held", json::array()))
            if (r.value("fault", "") == "late" && !r.value("released", false) && !r.value("dropped", false))
                return r.value("index", -1LL);
        return -1;
    }
    // Waits in real time while a request is in flight; true when the stand-in holds it late.
    bool waitInFlight() {
        const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (int polls = 0; requestInFlight(); ++polls) {
            if (polls % 20 == 19 && heldLate() >= 0) return true;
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
    // The client gives up on the late reply on its own clock; then the stand-in lets it go, to nobody.
    void stepPastTheHold() {
        const long long index = heldLate();
        for (int i = 0; i < 25; ++i) {
            clock.advanceMillis(1000);
            director().mainLoop(1.0f);
        }
        gameServer->control({{"command", "release"}, {"index", index}});
        ++held;
    }
    // Frames until the machine is quiet, playing through the plan's faults as a player would: a late
    // reply waits out the time-out, the connection-lost dialog is answered with a reconnect (the
    // resend gets the stand-in's stored reply), and the popups that wait for the player are closed
    // once they have been up a moment.
    bool untilQuiet() {
        static const std::pair<std::string_view, const char*> kClose[] = {
            {WND_NAME::FREE_SPIN_WND, "Button_back"}, {WND_NAME::COLLECTFINISH_WND, "Button_collect"}};
        int shown = 0;
        for (int i = 0; i < 9000 && !HasFailure(); ++i) {
            if (machineQuiet()) return true;
            if (waitInFlight()) {
                stepPastTheHold();
                continue;
            }
            // A 401 soon after the post asks about another sign-in: yes restarts the client.
            if (find("Button_yes") && find("Button_no") && !global().popwndMgr->isTrueOpen(WND_NAME::GAMELEAVE_WND)) {
                frames(10);
                runStarts.push_back(ledger().value("entries", json::array()).size());
                touch("Button_yes");
                ++closed["signed in again"];
                signedInAgain = true;
                return false;
            }
            const char* button = nullptr;
            std::string_view wnd;
            if (find("Button_conn")) button = "Button_conn", wnd = "reconnect";
            for (const auto& [name, close] : kClose)
                if (!button && global().popwndMgr->isTrueOpen(name) && find(close)) button = close, wnd = name;
            shown = button ? shown + 1 : 0;
            if (button && shown >= 45) {
                shown = 0;
                touch(button);
                ++closed[std::string(wnd)];
            }
            frame();
        }
        return machineQuiet();
    }
    // The machine quiet (and its Spin button up, when asked), after what the faults made of it: a
    // sign-in again after the 401 dialog, a restart after the exit message, each followed by the way
    // back into the machine.
    bool settleMachine(bool spinButton) {
        for (int attempt = 0; attempt < 4 && !HasFatalFailure(); ++attempt) {
            if (exited()) {
                restartAfterExit();
                continue;
            }
            const bool quiet = untilQuiet() && (!spinButton || until([&] { return find("Button_Spin") != nullptr; }));
            if (!std::exchange(signedInAgain, false)) return quiet;
            signIn();
            if (!settle()) return false;
            EXPECT_EQ(clientGold(), ledgerBalance()) << "signed in again";
            enterMachine(kMachine);
        }
        return false;
    }
    bool requestInFlight() const {
        auto network = std::dynamic_pointer_cast<NetworkManager>(global().networkMgr);
        HttpClient* client = network ? network->httpClient() : nullptr;
        return client && client->currentRequest() && client->layer().activeCount() > 0 && !client->replyWaiting();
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
            EXPECT_TRUE(seen.insert({run, cause, serial}).second) << "a resend added to the ledger: " << entry.dump();
        }
    }
    std::vector<std::size_t> runStarts;  // the ledger's length at each restart and sign-in again

    int wheels = 0, held = 0, visits = 0, restarts = 0, serverRestarts = 0;
    bool signedInAgain = false;  // the last spin ended in the already-signed-in dialog's restart
    std::map<std::string, int> closed;  // popups the bot closed, by window
};

TEST_F(Soak, SpinsThroughTheButtonKeepTheBalanceTheLedgersAndTheCountersAtTheLobbyBaseline) {
    const int spins = envInt("LUMATIDE_SOAK_SPINS", 300);
    const int visitEvery = envInt("LUMATIDE_SOAK_VISIT_EVERY", 100);
    // The fault plan on the spins: late replies, 500 before and after acting, garbled bodies, the exit
    // message, 401, restarts of the stand-in.
    const json plan = {{"command", "faults"},
                       {"seed", 34},
                       {"msgname", "user_theme_spin_c2s"},
                       {"rates", {{"late", 0.05}, {"status500", 0.05}, {"acted500", 0.05}, {"garbled", 0.05}, {"exit", 0.05}, {"restart", 0.05}, {"status401", 0.05}}}};
    ASSERT_TRUE(gameServer->control(plan).value("ok", false));
    gameServer->control({{"command", "role"},
                         {"deviceid", engine::Device::instance().getDeviceId()},
                         {"gold", 20'000'000}});
    launch();
    signIn();
    // The baseline is the first visit back from the machine: the first lobby has also played its wheel.
    std::optional<ClientCounters> baseline;
    std::ostringstream memory;
    std::map<int, double> samples;
    samples[0] = residentMiB();

    enterMachine(kMachine);
    for (int spin = 1; spin <= spins && !HasFatalFailure(); ++spin) {
        ASSERT_TRUE(settleMachine(true)) << "spin " << spin << " cannot start";
        ASSERT_TRUE(touch("Button_Spin"));
        frame(10);
        const bool ended = settleMachine(false);
        if (!ended) {
            screenshot("soak-stuck");
            dumpLog();
        }
        std::string windows;
        for (const auto& name : global().popwndMgr->stackNames()) windows += name + " ";
        ASSERT_TRUE(ended) << "spin " << spin << " never ends: "
                           << (machine() ? std::string(machine()->gameState) : "no machine") << ", windows: " << windows;
        if (awaitAnswer()) {
            EXPECT_EQ(clientGold(), ledgerBalance()) << "after spin " << spin;
        }
        // The plan asked for a restart of the stand-in: stopped and started again on its state file.
        if (!gameServer->control({{"command", "status"}}).value("restart", json()).is_null()) {
            restartGameServer();
            ASSERT_TRUE(gameServer->started()) << gameServer->problem();
            ++serverRestarts;
            EXPECT_EQ(clientGold(), ledgerBalance()) << "after the stand-in's restart at spin " << spin;
        }
        if (spin % 500 == 0) samples[spin] = residentMiB();
        if (visitEvery > 0 && spin % visitEvery == 0 && spin < spins && !exited()) {
            leaveMachine();
            clearLobby();
            ++visits;
            const ClientCounters now = clientCounters();
            if (!baseline) baseline = now;
            EXPECT_EQ(now, *baseline) << "lobby visit after spin " << spin << ": " << now.describe()
                                      << "\nbaseline: " << baseline->describe();
            EXPECT_EQ(clientGold(), ledgerBalance()) << "lobby visit after spin " << spin;
            enterMachine(kMachine);
        }
    }
    samples[spins] = residentMiB();
    // A long run holds its resident size once it has warmed up.
    if (samples.contains(2000) && spins >= 4000) {
        EXPECT_LT(samples[spins] - samples[2000], 4.0) << "resident MiB grew from spin 2,000 to " << spins;
    }
    const json faults = gameServer->control({{"command", "faults"}}).value("faults", json::object());
    gameServer->control({{"command", "faults"}, {"rates", json::object()}});
    expectEachSpinSerialOnce();

    std::ostringstream summary;
    summary << "soak: " << spins << " spins, " << visits << " lobby visits, " << wheels << " wheels, " << held
            << " late replies waited out, " << restarts << " restarts after the exit message, " << serverRestarts
            << " restarts of the stand-in\n"
            << "faults by kind: " << faults.dump() << "\n"
            << "closed by the bot:";
    for (const auto& [wnd, count] : closed) summary << " " << wnd << " " << count;
    summary << "\n"
            << "checks: balance = ledger after every spin, counters at the lobby baseline ("
            << (baseline ? baseline->describe() : std::string("no visit"))
            << "), each spin serial once in the ledger: " << (HasFailure() ? "FAILED" : "passed") << "\n"
            << "resident MiB:";
    for (const auto& [at, mib] : samples) summary << " " << at << ":" << static_cast<int>(mib * 10) / 10.0;
    summary << "\n";
    std::cout << summary.str();
    std::ofstream(std::filesystem::path(LUMATIDE_TEST_BINARY_DIR) / "soak-summary.txt") << summary.str();
}

}  // namespace

#endif
