// The lobby screen's theme downloads: with a recording downloader for the ring and the tile, and with
// the client's own downloader against the stand-in download server, in-process.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/utils/userdata_option.h"
#include "app/world/module/main_ui/lobby_screen_fixture.h"
#include "app/world/support/fake_download.h"
#include "app/world/support/theme_server.h"
#include "download_server/lib/download_server.h"
#include "download_server/lib/faults.h"
#include "download_server/lib/packages.h"
#include "engine/render/label.h"
#include "engine/render/progress_timer.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FakeDownloads;

// Shared ground for both kinds of download test: three machines in the lobby and short readers for
// what a download leaves behind. The state is read twice, from the option object the game holds in
// memory and from a newly built one, because a result that never reached the file would pass the
// first check alone.
class LobbyDownloadTest : public testing_support::LobbyScreenTest {
protected:
    void SetUp() override {
        LobbyScreenTest::SetUp();
        themes() = {row(1001), row(1002), row(1003)};
    }
    int state(int id) const { return global().useroption->getOneThemeStateByID(id); }
    // The installed version; empty means that none has been recorded.
    static std::string version(int id) { return userdata_util::get_str(setting_key::themeVersion(id)); }
    // Sets both version keys of a machine: the one on offer and the one installed. Leaving out the
    // second argument stores an empty installed version, which also overwrites an earlier value.
    static void announce(int id, const std::string& newer, const std::string& installed = {}) {
        userdata_util::save_str(setting_key::themeVersionNew(id), newer);
        userdata_util::save_str(setting_key::themeVersion(id), installed);
    }
    // The option file as a fresh read gives it.
    static int stateOnDisk(int id) { return userdata_option().getOneThemeStateByID(id); }
};

// With a downloader that reports when the test says.
class LobbyFakeDownloadTest : public LobbyDownloadTest {
protected:
    // As a fixture member it exists before SetUp runs and before a test enters the lobby, so
    // downloads started during arrival are recorded too.
    FakeDownloads downloads;
};

TEST_F(LobbyFakeDownloadTest, ProgressFillsTheRingAndOnlyTheCompletionRecordsAndEnters) {
    announce(1002, "1.0.0");
    SceneParams arrival;
    arrival.themeid = 1002;
    // No tap follows: the arrival request for 1002 alone has to start the download while the lobby
    // is being entered.
    auto s = enter(arrival);
    auto& tile = *s->tileById(1002);
    ASSERT_EQ(downloads.made.size(), 1u);
    auto& fake = *downloads.last();
    ASSERT_EQ(fake.requests.size(), 1u);
    EXPECT_EQ(fake.requests[0].version, "1.0.0");
    EXPECT_EQ(fake.requests[0].themetag, 1002);
    auto ring = tile.themeControl->ring;
    ASSERT_TRUE(ring && ring->display());
    // The ring is a child of the tile and sits on the download background, so it scrolls along
    // with the row.
    EXPECT_EQ(ring->display()->getParent(), tile.csb.get());
    EXPECT_EQ(ring->display()->getPosition(), tile.Image_downbg->getPosition());
    EXPECT_TRUE(shown(tile.Image_downbg));
    EXPECT_FALSE(shown(tile.Image_down));
    EXPECT_TRUE(shown(tile.Button_update));  // announced, not installed
    EXPECT_TRUE(tile.themeControl->isDownload);

    // The label cuts the fraction off and does not round. 99.99 therefore stays at 99%, and 100%
    // appears on the completion report.
    fake.report(DownloadEvent::progress(37.9));
    EXPECT_EQ(ring->text()->getString(), "37%");
    fake.report(DownloadEvent::progress(99.99));
    EXPECT_EQ(ring->text()->getString(), "99%");
    // Progress, however close to the end, must neither mark the machine as downloaded nor send
    // message 31, the request to enter it.
    EXPECT_EQ(state(1002), 0);
    EXPECT_EQ(sentCount(31), 0);
    tapTile(*s, 1002);  // busy: nothing
    EXPECT_EQ(downloads.made.size(), 1u);

    // Completion does its work within the report, with no frame in between: label, state, version
    // and badges are checked at once, and the enter request has already gone out.
    fake.report(DownloadEvent::done());
    EXPECT_EQ(ring->text()->getString(), "100%");
    EXPECT_EQ(state(1002), 1);
    // Built afresh from the file, so this fails if the new state lives in memory only.
    EXPECT_EQ(stateOnDisk(1002), 1);
    EXPECT_EQ(version(1002), "1.0.0");
    EXPECT_FALSE(shown(tile.Image_downbg));
    EXPECT_FALSE(shown(tile.Image_down));
    EXPECT_FALSE(shown(tile.Button_update));  // the announced version is the installed one now
    ASSERT_EQ(sentCount(31), 1);
    EXPECT_EQ(network->sent.back().value("themeid", 0), 1002);
    fake.report(DownloadEvent::done());  // a stray second report changes nothing
    EXPECT_EQ(sentCount(31), 1);

    // The completed ring and the busy mark are given 0.7 s to go away. After that a tap takes the
    // normal road: a second enter request, and still one downloader in total.
    run(0.7);
    EXPECT_FALSE(ring->display());
    EXPECT_FALSE(tile.themeControl->isDownload);
    tapTile(*s, 1002);  // downloaded now: entered
    EXPECT_EQ(sentCount(31), 2);
    EXPECT_EQ(downloads.made.size(), 1u);
}

TEST_F(LobbyFakeDownloadTest, AFailureOrNoKnownVersionPutsTheTileBackAndRecordsNothing) {
    announce(1002, "2.0");
    auto s = enter();
    auto& tile = *s->tileById(1002);
    tapTile(*s, 1002);
    ASSERT_EQ(downloads.made.size(), 1u);
    auto ring = tile.themeControl->ring;
    // Progress comes first so that the failure has a visible ring to remove. Unlike completion, a
    // failure clears the ring and frees the tile with no time passing.
    downloads.last()->report(DownloadEvent::progress(12));
    downloads.last()->report(DownloadEvent::failed());
    EXPECT_FALSE(ring->display());
    EXPECT_FALSE(shown(tile.Image_downbg));
    EXPECT_TRUE(shown(tile.Image_down));
    EXPECT_FALSE(tile.themeControl->isDownload);
    EXPECT_EQ(state(1002), 0);
    // The announced 2.0 must not be taken over as installed, or the tile would count as up to date
    // without its files.
    EXPECT_EQ(version(1002), "");
    EXPECT_EQ(sentCount(31), 0);
    tapTile(*s, 1002);  // can be tapped again
    EXPECT_EQ(downloads.made.size(), 2u);

    // Both version keys empty: the ring comes and goes, nothing is asked for.
    announce(1003, "");
    global().role.lv = 5;
    auto again = enter();
    auto& bare = *again->tileById(1003);
    // Two downloaders exist from the first half, so the check is against this count and not
    // against zero.
    const std::size_t made = downloads.made.size();
    tapTile(*again, 1003);
    EXPECT_EQ(downloads.made.size(), made);
    // The ring object remains on the control; what is gone is its display. The tile must end up
    // free again, since no report will ever arrive to release it.
    EXPECT_FALSE(bare.themeControl->ring->display());
    EXPECT_TRUE(shown(bare.Image_down));
    EXPECT_FALSE(shown(bare.Image_downbg));
    EXPECT_FALSE(bare.themeControl->isDownload);
}

TEST_F(LobbyFakeDownloadTest, TheUpdateBadgeFetchesTheAnnouncedVersionAndHidesItself) {
    announce(1001, "1.0.1", "1.0.0");
    auto s = enter();
    auto& tile = *s->tileById(1001);
    ASSERT_TRUE(shown(tile.Button_update));
    // A failure first: the tile looks as before and the badge can be tapped again.
    s->onUpdateThemeClick(tile.Button_update, 1001);
    ASSERT_EQ(downloads.made.size(), 1u);
    EXPECT_EQ(downloads.last()->requests[0].version, "1.0.1");
    // The second click comes while the first download runs and must not make another downloader.
    s->onUpdateThemeClick(tile.Button_update, 1001);  // busy
    EXPECT_EQ(downloads.made.size(), 1u);
    downloads.last()->report(DownloadEvent::failed());
    EXPECT_TRUE(shown(tile.Button_update));
    EXPECT_FALSE(tile.updateControl->isDownload);
    // A failed update keeps the old version on record, so 1.0.1 still counts as newer and the
    // badge stays.
    EXPECT_EQ(version(1001), "1.0.0");

    // This time the tap goes through the screen position, which also proves that the badge
    // receives touches itself and does not pass them to the tile under it.
    tapAt(centre(tile.Button_update).x, centre(tile.Button_update).y);
    ASSERT_EQ(downloads.made.size(), 2u);
    downloads.last()->report(DownloadEvent::done());
    EXPECT_FALSE(shown(tile.Button_update));
    EXPECT_EQ(version(1001), "1.0.1");
    // An update replaces files and goes no further: the player stays in the lobby.
    EXPECT_EQ(sentCount(31), 0);
}

TEST_F(LobbyFakeDownloadTest, TileAndBadgeOfOneMachineDownloadSideBySide) {
    // A version is on record but the machine is not marked as downloaded, which is the combination
    // that shows the badge and the download picture together.
    announce(1002, "1.1", "1.0");
    auto s = enter();
    auto& tile = *s->tileById(1002);
    ASSERT_TRUE(shown(tile.Button_update));
    ASSERT_TRUE(shown(tile.Image_down));
    tapTile(*s, 1002);
    s->onUpdateThemeClick(tile.Button_update, 1002);
    // Order matters below: made[0] belongs to the tile and made[1] to the badge, because the tile
    // was tapped first.
    ASSERT_EQ(downloads.made.size(), 2u);
    EXPECT_NE(tile.themeControl->ring, tile.updateControl->ring);
    // The badge succeeds before the tile fails. The late failure must not take back the state or
    // version already recorded, and it must not enter the machine either.
    downloads.made[1]->report(DownloadEvent::done());
    downloads.made[0]->report(DownloadEvent::failed());
    EXPECT_EQ(state(1002), 1);
    EXPECT_EQ(version(1002), "1.1");
    EXPECT_EQ(sentCount(31), 0);
    run(0.7);
    EXPECT_FALSE(tile.themeControl->isDownload);
    EXPECT_FALSE(tile.updateControl->isDownload);
}

TEST_F(LobbyFakeDownloadTest, AReportAfterTheLobbyScreenHasGoneRecordsTheMachineButEntersNothing) {
    announce(1002, "1.0.0");
    announce(1003, "1.0.0");
    global().role.lv = 5;
    SceneParams arrival;
    arrival.themeid = 1002;
    auto s = enter(arrival);
    tapTile(*s, 1003);
    ASSERT_EQ(downloads.made.size(), 2u);
    // A weak pointer watches the screen without keeping it alive; the test's own shared pointer
    // has to be dropped as well, or the screen would outlive its scene.
    std::weak_ptr<MainUIWnd> gone = s;
    s.reset();
    runLobby();  // a new lobby scene: the old screen and its tiles are destroyed
    director().stepFrames(1);
    // A precondition for the rest: with the screen still alive, the reports below would take the
    // ordinary path and prove nothing.
    ASSERT_TRUE(gone.expired());
    // Removes what the lobby sent so far, so that an enter request counted below can only come
    // from the late reports.
    network->sent.clear();
    // made[0] is the arrival download of 1002 and made[1] the tapped 1003. Success is recorded
    // without a screen, while failure leaves 1003 untouched.
    downloads.made[0]->report(DownloadEvent::progress(50));
    downloads.made[0]->report(DownloadEvent::done());
    downloads.made[1]->report(DownloadEvent::failed());
    EXPECT_EQ(state(1002), 1);
    EXPECT_EQ(version(1002), "1.0.0");
    EXPECT_EQ(state(1003), 0);
    EXPECT_EQ(version(1003), "");
    EXPECT_EQ(sentCount(31), 0);
}

// ---- against the stand-in download server ----

class LobbyServerDownloadTest : public LobbyDownloadTest {
protected:
    // The base comes first because it provides the writable directory the server helper is given.
    // The server pointer is borrowed from that helper and is valid only as long as it lives.
    void SetUp() override {
        LobbyDownloadTest::SetUp();
        themes_ = std::make_unique<testing_support::ThemeServer>(writable);
        scratch = themes_->scratch;
        server = themes_->server.get();
    }
    void TearDown() override {
        // Taken down in reverse order: the server helper goes before the fixture it was built on.
        themes_.reset();
        LobbyDownloadTest::TearDown();
    }
    // Writes a small resource tree for the machine and packs it into the server's root as the
    // given version. A failed ASSERT in here ends this helper only, not the calling test.
    void publish(int machine, const std::string& ver) {
        const fs::path res = scratch / "src" / std::to_string(machine) / "res";
        fs::create_directories(res / "data");
        std::ofstream(res / "data/game_theme_line.json") << "[]";
        std::ofstream(res / "padding.txt") << std::string(300000, 'p');  // several progress reports
        std::string error;
        ASSERT_TRUE(download_server::writeTheme(scratch / "root", machine, ver,
                                                scratch / "src" / std::to_string(machine), &error))
            << error;
    }
    bool stepUntil(const std::function<bool()>& done) { return testing_support::stepFramesUntil(done); }
    // The rule is text of the form path=fault, for example "/slots/themes/1003-1.0.thm=corrupt";
    // text that cannot be parsed fails the test with the parser's message.
    void addFault(const std::string& rule) {
        std::string error;
        auto fault = download_server::parseFault(rule, &error);
        ASSERT_TRUE(fault) << error;
        server->addFault(*fault);
    }

    std::unique_ptr<testing_support::ThemeServer> themes_;
    fs::path scratch;
    download_server::DownloadServer* server = nullptr;
};

TEST_F(LobbyServerDownloadTest, AnArrivalDownloadsUnpacksRecordsAndEntersOnce) {
    publish(1002, "1.0.3");
    announce(1002, "1.0.3");
    SceneParams arrival;
    arrival.themeid = 1002;
    auto s = enter(arrival);
    auto& tile = *s->tileById(1002);
    ASSERT_TRUE(tile.themeControl->isDownload);
    // The enter request is the last step of the chain, so once it is seen the package must be
    // fetched, unpacked and recorded.
    ASSERT_TRUE(stepUntil([&] { return sentCount(31) > 0; }));
    EXPECT_EQ(server->countOf("/slots/themes/1002-1.0.3.thm"), 1);
    EXPECT_TRUE(fs::exists(writable / "deploy/themes/1002/res/data/game_theme_line.json"));
    EXPECT_EQ(stateOnDisk(1002), 1);
    EXPECT_EQ(version(1002), "1.0.3");
    EXPECT_EQ(tile.themeControl->ring->getPercent(), 100);
    EXPECT_FALSE(shown(tile.Image_downbg));
    // A further second lets the ring finish and would reveal a second enter request.
    run(1);
    EXPECT_EQ(sentCount(31), 1);
    EXPECT_EQ(network->sent.back().value("themeid", 0), 1002);
    EXPECT_FALSE(tile.themeControl->isDownload);
}

TEST_F(LobbyServerDownloadTest, AMissingOrCorruptPackageLeavesTheTileAsItWas) {
    publish(1003, "1.0");
    addFault("/slots/themes/1003-1.0.thm=corrupt");
    announce(1002, "9.9");  // not on the server: 404
    announce(1003, "1.0");
    global().role.lv = 5;
    auto s = enter();
    // Two different failures with one expected result: 1002 has no package at all, while 1003 is
    // delivered but damaged.
    for (int id : {1002, 1003}) {
        SCOPED_TRACE(id);
        auto& tile = *s->tileById(id);
        tapTile(*s, id);
        ASSERT_TRUE(tile.themeControl->isDownload);
        // The busy mark is the signal to wait for, as a failure sends no message and records
        // nothing.
        ASSERT_TRUE(stepUntil([&] { return !tile.themeControl->isDownload; }));
        EXPECT_TRUE(shown(tile.Image_down));
        EXPECT_FALSE(shown(tile.Image_downbg));
        EXPECT_FALSE(tile.themeControl->ring->display());
        EXPECT_EQ(stateOnDisk(id), 0);
        EXPECT_EQ(version(id), "");
    }
    EXPECT_EQ(sentCount(31), 0);
}

TEST_F(LobbyServerDownloadTest, TileAndUpdateBadgeAtOnceThenAReportAfterTheLobbyHasGone) {
    publish(1002, "1.1");
    publish(1003, "1.0");
    announce(1002, "1.1", "1.0");
    announce(1003, "1.0");
    auto s = enter();
    auto& tile = *s->tileById(1002);
    ASSERT_TRUE(shown(tile.Button_update));
    tapTile(*s, 1002);
    tapAt(centre(tile.Button_update).x, centre(tile.Button_update).y);
    ASSERT_TRUE(tile.themeControl->isDownload);
    ASSERT_TRUE(tile.updateControl->isDownload);
    ASSERT_TRUE(stepUntil([&] { return !tile.themeControl->isDownload && !tile.updateControl->isDownload; }));
    // Tile and badge each fetch the package; neither waits for nor reuses the other's download.
    EXPECT_EQ(server->countOf("/slots/themes/1002-1.1.thm"), 2);
    EXPECT_EQ(stateOnDisk(1002), 1);
    EXPECT_EQ(version(1002), "1.1");
    EXPECT_FALSE(shown(tile.Button_update));
    // Both downloads succeeded, yet nothing is entered: the machine was tapped here, and it is an
    // arrival request that leads on into the machine in the tests above.
    EXPECT_EQ(sentCount(31), 0);

    // 1003 asked for, then the lobby scene ends before the package arrives.
    tapTile(*s, 1003);
    std::weak_ptr<MainUIWnd> gone = s;
    // From here on the tile reference points into a screen about to be destroyed and must not be
    // used.
    s.reset();
    runLobby();
    // With the screen gone there is no tile to ask, so the wait reads the option file until the
    // new state shows up.
    ASSERT_TRUE(stepUntil([&] { return stateOnDisk(1003) == 1; }));
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(version(1003), "1.0");
    EXPECT_EQ(sentCount(31), 0);
}

}  // namespace
