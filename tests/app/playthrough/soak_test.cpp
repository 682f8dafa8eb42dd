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
#include <map>
#include <set>
#include <sstream>

#include "app/Global.h"
#include "app/define/wnd_define.h"
#include "app/world/manager/ClientCounters.h"
#include "app/world/manager/PopWindowManager.h"
#include "engine/platform/device.h"

namespace {

using nlohmann::json;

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
    // Closes what the lobby opens by itself (the day's offer, the wheel), playing the wheel.
    void clearLobby() {
        ASSERT_TRUE(settle());
        frames(30);
        if (global().popwndMgr->isTrueOpen(WND_NAME::SHOP_SALE_WND)) {
            touchAt(5, 5);
            frames(5);
        }
        if (!global().popwndMgr->isTrueOpen(WND_NAME::ACTIVITY_DAILY_WND) && find("Button_dial")) touch("Button_dial");
        if (global().popwndMgr->isTrueOpen(WND_NAME::ACTIVITY_DAILY_WND)) {
            ASSERT_TRUE(until([&] { return find("Button_spin") != nullptr; }, 60));
            touch("Button_spin");
            ASSERT_TRUE(until([&] { return find("Button_collect") != nullptr; }, 1500));
            touch("Button_collect");
            ++wheels;
        }
        ASSERT_TRUE(settle());
        frames(60);
    }
    void enterMachine(int id) {
        ASSERT_TRUE(touch("Button_theme", id));
        ASSERT_TRUE(untilReal([&] { return inScene("GameScene") && machine(); })) << "machine " << id;
        ASSERT_TRUE(settle());
    }
    void leaveMachine() {
        ASSERT_TRUE(until([&] { return machineQuiet(); }, 3000));
        ASSERT_TRUE(touch("Button_lobby"));
        frames(15);
        ASSERT_TRUE(touch("Button_yes"));
        ASSERT_TRUE(untilReal([&] { return inScene("MainScene"); }));
    }
    // Holds the next spin's reply (after acting) until the client has timed out and resent it.
    void holdNextSpin() {
        ASSERT_TRUE(gameServer->control({{"command", "misbehave"}, {"kind", "silent"}, {"msgname", "user_theme_spin_c2s"}})
                        .value("ok", false));
    }
    // Once the stand-in reports the held request, steps past the client's time-out, then lets it go.
    void stepPastTheHold() {
        const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (gameServer->heldCount() < 1) {
            ASSERT_LT(std::chrono::steady_clock::now(), cap) << "the stand-in holds no request";
            director().mainLoop(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int i = 0; i < 25; ++i) {
            clock.advanceMillis(1000);
            director().mainLoop(1.0f);
        }
        gameServer->control({{"command", "release"}});
        ++held;
    }
    // No spin-bet or spin-win entry of the ledger shares a serial with another of its cause.
    void expectEachSpinSerialOnce() {
        std::set<std::pair<std::string, std::string>> seen;
        for (const auto& entry : ledger().value("entries", json::array())) {
            const std::string cause = entry.value("cause", "");
            if (cause != "spin-bet" && cause != "spin-win") continue;
            const std::string serial = entry.contains("serial") ? entry["serial"].dump() : "";
            EXPECT_TRUE(seen.insert({cause, serial}).second) << "a resend added to the ledger: " << entry.dump();
        }
    }

    int wheels = 0, held = 0, visits = 0;
};

TEST_F(Soak, SpinsThroughTheButtonKeepTheBalanceTheLedgersAndTheCountersAtTheLobbyBaseline) {
    const int spins = envInt("LUMATIDE_SOAK_SPINS", 300);
    const int visitEvery = envInt("LUMATIDE_SOAK_VISIT_EVERY", 100);
    const int holdEvery = envInt("LUMATIDE_SOAK_HOLD_EVERY", 50);
    gameServer->control({{"command", "role"},
                         {"deviceid", engine::Device::instance().getDeviceId()},
                         {"gold", 2'000'000'000}});
    launch();
    ASSERT_TRUE(untilReal([&] { return find("Button_later") != nullptr; }, 250));
    ASSERT_TRUE(touch("Button_later"));
    ASSERT_TRUE(untilReal([&] { return inScene("MainScene"); }, 250));
    clearLobby();
    const ClientCounters baseline = clientCounters();
    std::ostringstream memory;
    std::map<int, double> samples;
    samples[0] = residentMiB();

    enterMachine(1001);
    for (int spin = 1; spin <= spins && !HasFatalFailure(); ++spin) {
        const bool hold = holdEvery > 0 && spin % holdEvery == 0;
        if (hold) holdNextSpin();
        ASSERT_TRUE(until([&] { return machineQuiet() && find("Button_Spin"); }, 3000)) << "spin " << spin;
        ASSERT_TRUE(touch("Button_Spin"));
        frame(10);
        if (hold) stepPastTheHold();
        ASSERT_TRUE(until([&] { return machineQuiet() && networkQuiet(); }, 9000)) << "spin " << spin << " never ends";
        EXPECT_EQ(clientGold(), ledgerBalance()) << "after spin " << spin;
        if (spin % 500 == 0) samples[spin] = residentMiB();
        if (visitEvery > 0 && spin % visitEvery == 0 && spin < spins) {
            leaveMachine();
            clearLobby();
            ++visits;
            const ClientCounters now = clientCounters();
            EXPECT_EQ(now, baseline) << "lobby visit after spin " << spin << ": " << now.describe()
                                     << "\nbaseline: " << baseline.describe();
            EXPECT_EQ(clientGold(), ledgerBalance()) << "lobby visit after spin " << spin;
            enterMachine(1001);
        }
    }
    samples[spins] = residentMiB();
    expectEachSpinSerialOnce();

    std::ostringstream summary;
    summary << "soak: " << spins << " spins, " << visits << " lobby visits, " << wheels << " wheels, " << held
            << " replies held past the time-out\n"
            << "checks: balance = ledger after every spin, counters at the lobby baseline (" << baseline.describe()
            << "), each spin serial once in the ledger: " << (HasFailure() ? "FAILED" : "passed") << "\n"
            << "resident MiB:";
    for (const auto& [at, mib] : samples) summary << " " << at << ":" << static_cast<int>(mib * 10) / 10.0;
    summary << "\n";
    std::cout << summary.str();
    std::ofstream(std::filesystem::path(LUMATIDE_TEST_BINARY_DIR) / "soak-summary.txt") << summary.str();
}

}  // namespace

#endif
