/*
 * Tests the hot update chain from the versions stored at start-up to the event that ends a run.
 * Most tests write an installed package, publish files on the local server, run the chain, and
 * then compare the events raised, the paths served in order, and what was stored. The order of
 * those paths shows which branch was taken: version file, patch information, archive, theme list.
 * Events and served paths pile up in the fixture, so a test that runs the chain more than once
 * clears them between runs. The last test swaps the network layer for one that answers by itself.
 */
#include "app/update/update.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/network/DownloadHttp.h"
#include "app/update/support/update_fixture.h"
#include "engine/base/md5.h"
#include "engine/platform/support/zip_writer.h"

namespace {

namespace fs = std::filesystem;
using testing_support::UpdateTest;
using Strings = std::vector<std::string>;

// Served paths begin with a slash, but publishRaw takes them without one: joined to serverRoot, a
// path with a leading slash would replace the root.
const std::string kVersions = "/slots/versions/";

// The result is -1 when the first version is older, 1 when it is newer, and 0 when they are equal
// or cannot be compared. Parts compare as numbers, so 9 is below 10 and "01" equals "1". The first
// argument's parts set the length: "1.2" against "1.2.5" gives 0. The last case has a first part
// too large for 64 bits, and the second part must still decide.
TEST(UpdateVersionTest, CompareVersionByStr) {
    struct Case {
        std::optional<std::string> a, b;
        int result;
    };
    const Case cases[] = {
        {"1.0.9", "1.0.10", -1},
        {"1.0.10", "1.0.9", 1},
        {"1.2", "1.2.5", 0},
        {"1.2.5", "1.2.5", 0},
        {"2.0", "10.0", -1},
        {"1.0.0", "0.9.9", 1},
        {"01.2", "1.02", 0},
        {"1", "2", -1},
        {std::nullopt, "1.0", 0},
        {"1.0", std::nullopt, 0},
        // Left open: fewer published parts than installed ones, or parts that are no numbers.
        {"1.2.5", "1.3", 0},
        {"1.0", "1.x", 0},
        {"1.a", "1.0", 0},
        {"1.0", "", 0},
        {"99999999999999999999.1", "99999999999999999999.2", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(update::compareVersionByStr(c.a, c.b), c.result) << c.a.value_or("-") << " vs " << c.b.value_or("-");
}

TEST_F(UpdateTest, TheFirstStartSeedsTheStoredVersionsFromThePackageAndLaterStartsDoNot) {
    // The last two entries have an id that is a path and a version with a slash. They must be
    // skipped with a log line, while the two good entries are still stored.
    writePackage(
        "1.0.0", 3, "d",
        nlohmann::json::parse(R"([{"theme":{"id":1001,"version":"1.0.0"}},{"theme":{"id":1002,"version":"1.0.4"}},
                                           {"theme":{"id":"../x","version":"1.0"}},{"theme":{"id":1005,"version":"1/2"}}])"));
    update::current().init();
    EXPECT_EQ(storedPatch(), 3);
    EXPECT_EQ(userdata_util::get_str(USERDATA_KEY_STR_LOCAL_BIG_VERSION), "1.0.0");
    EXPECT_EQ(userdata_util::get_str(setting_key::themeVersion(1001)), "1.0.0");
    EXPECT_EQ(userdata_util::get_str(setting_key::themeVersion(1002)), "1.0.4");
    EXPECT_EQ(userdata_util::get_str(setting_key::themeVersion(1005)), "");
    EXPECT_TRUE(logged("skipped"));

    // A machine updated since; the next start stores no theme version again.
    userdata_util::save_str(setting_key::themeVersion(1002), "1.0.9");
    // A second init in the same process stands for the next start. The stored 1.0.9 must survive
    // although the package still lists 1.0.4.
    update::current().init();
    EXPECT_EQ(userdata_util::get_str(setting_key::themeVersion(1002)), "1.0.9");
    EXPECT_EQ(update::current().localSmallVersion(), 3);
    EXPECT_EQ(update::current().localBigVersion(), "1.0.0");
}

// Walks init through three cases: the same package keeps the patches, a higher version removes
// them, and the same version with a higher patch of its own removes them too.
TEST_F(UpdateTest, ANewerPackageOverDownloadedPatchesRemovesThemAndTakesItsOwnNumber) {
    writePackage("1.0.0", 1);
    // These values are what an earlier run that had installed patch 4 over package 1.0.0 would
    // leave behind.
    userdata_util::save_str(USERDATA_KEY_STR_LOCAL_BIG_VERSION, "1.0.0");
    userdata_util::save_int(USERDATA_KEY_STR_LOCAL_SMALL_VERSION, 4);
    put(writableFile("deploy/patches/res/stale.png"), "stale");

    update::current().init();  // the same package: the patches stay
    EXPECT_EQ(storedPatch(), 4);
    EXPECT_TRUE(fs::exists(writableFile("deploy/patches/res/stale.png")));

    // The stored number falls from 4 to 2 here: once the version has risen, the package's own
    // patch number counts even if it is lower.
    writePackage("1.1.0", 2);  // a newer version, with a lower patch number
    update::current().init();
    EXPECT_EQ(storedPatch(), 2);
    EXPECT_FALSE(fs::exists(writableFile("deploy/patches/res/stale.png")));
    EXPECT_EQ(userdata_util::get_str(USERDATA_KEY_STR_LOCAL_BIG_VERSION), "1.1.0");

    put(writableFile("deploy/patches/res/stale.png"), "stale");
    writePackage("1.1.0", 6);  // the same version, a newer own patch
    update::current().init();
    EXPECT_EQ(storedPatch(), 6);
    EXPECT_FALSE(fs::exists(writableFile("deploy/patches/res/stale.png")));
}

TEST_F(UpdateTest, AlreadyNewestGoesFromTheVersionFileToTheThemeListAndRecordsIt) {
    writePackage("1.0.0", 1);
    // Entries without a version, with a negative id or of the wrong type are passed over. 1006
    // stands after them, so its being recorded shows that a bad entry does not stop the reading.
    publish("1.0.0", 1, "1.0.0", 1,
            nlohmann::json::parse(R"([{"theme":{"id":1003,"version":"1.0.2"}},{"theme":{"id":1004}},
                                      {"theme":{"id":-4,"version":"1.0"}},"junk",{"theme":{"id":1006,"version":"2.1"}}])"));
    runChain();

    EXPECT_EQ(events, Strings{std::string(EVENT_ALREADY_NEW_VERSION)});
    EXPECT_EQ(servedPaths(), (Strings{kVersions + "version_ctrl", "/slots/themes/1.themes"}));
    EXPECT_EQ(userdata_util::get_str(setting_key::themeVersionNew(1003)), "1.0.2");
    EXPECT_EQ(userdata_util::get_str(setting_key::themeVersionNew(1006)), "2.1");
    EXPECT_EQ(userdata_util::get_str(setting_key::themeVersionNew(1004)), "");
    // Every reply was kept in the writable folder.
    EXPECT_TRUE(fs::exists(writableFile("deploy/versions/version_ctrl")));
    EXPECT_TRUE(fs::exists(writableFile("deploy/themes/1.themes")));
}

TEST_F(UpdateTest, ANewerStorePackageWaitsForItsContinuationThenAsksForTheInstalledPackagesPatch) {
    writePackage("1.0.9", 1);
    // The store version 1.0.10 has patch 7, but the file for the installed 1.0.9 gives patch 1.
    // That equals the package's own, so after the continuation the chain goes to theme list 1 and
    // downloads no patch.
    publish("1.0.10", 7, "1.0.9", 1);
    runChain();
    ASSERT_EQ(events, Strings{std::string(EVENT_NEW_PACKAGE)});
    ASSERT_TRUE(continuation);
    stepFor(0.1);
    EXPECT_EQ(server->served().size(), 1u) << "nothing happens until the continuation is called";

    continuation();
    // The wait looks just at events added after it begins, so the EVENT_NEW_PACKAGE already in the
    // list does not end it.
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(events.back(), EVENT_ALREADY_NEW_VERSION);
    EXPECT_EQ(servedPaths(),
              (Strings{kVersions + "version_ctrl", kVersions + "android/1.0.9", "/slots/themes/1.themes"}));
}

TEST_F(UpdateTest, AnOlderOrUncomparablePublishedVersionRaisesNothingAndThePatchesAreCompared) {
    // Against the installed 1.0.9, the first is older, the second has too few parts and the third
    // has a part that is no number. The comparison gives 1, 0 and 0, and a new package is
    // announced for -1.
    for (const char* published : {"1.0.8", "1.1", "1.0.x"}) {
        SCOPED_TRACE(published);
        events.clear();
        server->clearServed();
        writePackage("1.0.9", 1);
        publish(published, 1);
        runChain();
        EXPECT_EQ(events, Strings{std::string(EVENT_ALREADY_NEW_VERSION)});
        EXPECT_EQ(servedPaths(), (Strings{kVersions + "version_ctrl", "/slots/themes/1.themes"}));
    }
}

// The published patch 2 is above the stored 1 and its digest differs from the package's, so the
// archive is fetched and unpacked. Afterwards the archive is gone, but its information file stays.
TEST_F(UpdateTest, ANewerPatchIsInstalledAndTheChainEndsWithARestartThenTheNextRunIsNewest) {
    writePackage("1.0.0", 1, "digest-of-patch-1");
    publish("1.0.0", 2);
    download_server::writePatch(
        serverRoot, 2, folderWith("p2", {{"res/ui/logo.png", "patched logo"}, {"src/app/x.json", "{}"}}), nullptr);
    runChain();

    EXPECT_EQ(events, Strings{std::string(EVENT_UPDATE_FINISHED)});
    EXPECT_EQ(servedPaths(), (Strings{kVersions + "version_ctrl", "/slots/patches/2.info", "/slots/patches/2.pch",
                                      "/slots/themes/2.themes"}));
    EXPECT_EQ(storedPatch(), 2);
    EXPECT_EQ(slurp(writableFile("deploy/patches/res/ui/logo.png")), "patched logo");
    EXPECT_FALSE(fs::exists(writableFile("deploy/patches/2.pch")));
    EXPECT_TRUE(fs::exists(writableFile("deploy/patches/2.info")));
    // The patch's files now come before the package's own.
    put(package / "res/ui/logo.png", "built-in logo");
    // Drops cached lookups so that the next read searches the paths again, where the patch folders
    // stand before the package's.
    engine::FileUtils::instance().purgeCachedEntries();
    EXPECT_EQ(engine::FileUtils::instance().getStringFromFile("ui/logo.png"), "patched logo");

    // After the restart the stored number equals the published one.
    download_http::useLayer(nullptr);
    // Imitates a restart: the run's state is built anew while the files and stored values stay.
    // The server addresses are set after the config table, since assigning the table replaces the
    // whole config.
    Global::beginRun();
    global().config = testConfig().tableFor("linux");
    pointConfigAtServer();
    events.clear();
    server->clearServed();
    runChain();
    EXPECT_EQ(events, Strings{std::string(EVENT_ALREADY_NEW_VERSION)});
    EXPECT_EQ(servedPaths(), (Strings{kVersions + "version_ctrl", "/slots/themes/2.themes"}));
}

TEST_F(UpdateTest, EqualDigestsSkipTheDownloadAndTheListOfTheInformationFilesPatchIsAsked) {
    writePackage("1.0.0", 1, "same-digest");
    publish("1.0.0", 3);
    // The digest matches the package's apart from letter case, so no archive is asked for. The
    // file names patch 2 although 3 was published, and it is list 2 that the chain then requests;
    // the stored number stays 1.
    publishRaw("slots/patches/3.info", R"({"md5":"SAME-DIGEST","patch":2})");
    publishRaw("slots/themes/2.themes", "[]");
    runChain();
    EXPECT_EQ(events, Strings{std::string(EVENT_ALREADY_NEW_VERSION)});
    EXPECT_EQ(servedPaths(), (Strings{kVersions + "version_ctrl", "/slots/patches/3.info", "/slots/themes/2.themes"}));
    EXPECT_EQ(storedPatch(), 1);
}

TEST_F(UpdateTest, AFailedPatchDownloadGoesOnWithTheInstalledVersionAndKeepsTheStoredNumber) {
    writePackage("1.0.0", 1, "digest-of-patch-1");
    publish("1.0.0", 2);
    download_server::writePatch(serverRoot, 2, folderWith("p2", {{"res/a.txt", "x"}}), nullptr);
    addFault("/slots/patches/2.info=wrong-md5");  // the archive then fails its digest check
    runChain();

    EXPECT_EQ(events, Strings{std::string(EVENT_ERROR_UPDATING_FINISH)});
    EXPECT_FALSE(update::current().restartPending());
    EXPECT_EQ(storedPatch(), 1);
    EXPECT_FALSE(fs::exists(writableFile("deploy/patches/res/a.txt")));
    EXPECT_FALSE(fs::exists(writableFile("deploy/patches/2.pch")));
    stepFor(0.1);
    // The three are the version file, the information file and the archive. A digest mismatch
    // brings neither another download nor a request for the theme list.
    EXPECT_EQ(server->served().size(), 3u) << "nothing more is asked in this run";
}

// Its digest is the server's own, so it proves nothing: the unpacker's caps refuse it.
TEST_F(UpdateTest, ACompressionBombPatchIsRefusedWholeAndItsNumberIsNotRecorded) {
    writePackage("1.0.0", 1, "digest-of-patch-1");
    publish("1.0.0", 2);
    const fs::path archive = serverRoot / "slots/patches/2.pch";
    fs::create_directories(archive.parent_path());
    // The small picture comes before 200 MiB of zeros, so a refusal halfway through must also
    // leave no trace of the entry that was fine.
    testing_support::ZipWriter(archive.string())
        .file("res/ui/logo.png", "patched logo")
        .zeros("res/bomb.bin", 200u << 20)
        .close();
    // Confirms that the archive is tiny on disk, so its download size gives no hint of what it
    // unpacks to.
    ASSERT_LT(fs::file_size(archive), 300u * 1024);
    // The digest is the archive's real one, so the digest check passes and the unpacker is
    // reached.
    publishRaw("slots/patches/2.info", nlohmann::json{{"md5", engine::md5File(archive.string())}, {"patch", 2}}.dump());
    runChain();

    EXPECT_EQ(events, Strings{std::string(EVENT_ERROR_UPDATING_FINISH)});
    EXPECT_FALSE(update::current().restartPending());
    EXPECT_EQ(storedPatch(), 1);
    // Nothing of the archive, in the patch folder or in a temporary folder beside it.
    for (const auto& e : fs::recursive_directory_iterator(writableFile("deploy")))
        if (!e.is_directory()) {
            // The files allowed to remain are the information files and the kept version replies.
            EXPECT_TRUE(e.path().extension() == ".info" || e.path().parent_path().filename() == "versions")
                << "left behind: " << e.path();
        }
    for (const auto& e : fs::directory_iterator(writableFile("deploy")))
        EXPECT_EQ(e.path().filename().string().find("unpack"), std::string::npos) << e.path();
}

TEST_F(UpdateTest, NineteenFailuresAreRetriedAtOnceAndTheTwentiethOfTheFirstStepAsksForARetry) {
    writePackage("1.0.0", 1);
    publish("1.0.0", 1);
    // Nineteen replies of 500 and then the real file make 20 requests, one failure short of the
    // limit.
    addFault(kVersions + "version_ctrl=500:19");
    runChain();
    EXPECT_EQ(events, Strings{std::string(EVENT_ALREADY_NEW_VERSION)});
    EXPECT_EQ(server->countOf(kVersions + "version_ctrl"), 20);

    events.clear();
    server->clearServed();
    // Twenty failures reach the limit in the first step, so EVENT_REDOWNLOAD is raised and no 21st
    // request follows. The 19 failures of the run before do not count, because runChain calls init
    // again.
    addFault(kVersions + "version_ctrl=404:20");
    runChain();
    EXPECT_EQ(events, Strings{std::string(EVENT_REDOWNLOAD)});
    EXPECT_EQ(server->countOf(kVersions + "version_ctrl"), 20);
    stepFor(0.1);
    EXPECT_EQ(server->countOf(kVersions + "version_ctrl"), 20);

    // The retry dialog starts again from init, with a fresh count.
    events.clear();
    runChain();
    EXPECT_EQ(events, Strings{std::string(EVENT_ALREADY_NEW_VERSION)});
}

TEST_F(UpdateTest, TheFailureCountIsSharedByAllStepsAndALaterStepsTwentiethGoesOn) {
    writePackage("1.0.0", 1);
    publish("1.0.0", 1);
    // Ten failures and one success make 11 requests for the version file. The theme list fails
    // without end, and its tenth failure brings the shared count to 20. In this later step the
    // chain ends with EVENT_ERROR_UPDATING_FINISH instead of asking for a retry.
    addFault(kVersions + "version_ctrl=500:10");
    addFault("/slots/themes/1.themes=500");
    runChain();
    EXPECT_EQ(events, Strings{std::string(EVENT_ERROR_UPDATING_FINISH)});
    EXPECT_EQ(server->countOf(kVersions + "version_ctrl"), 11);
    EXPECT_EQ(server->countOf("/slots/themes/1.themes"), 10);
    EXPECT_EQ(update::current().failures(), 20);
}

TEST_F(UpdateTest, FailuresWithAnErrorCodeRaiseAnEventForEachAttemptAndAreRetried) {
    writePackage("1.0.0", 1);
    publish("1.0.0", 1);
    // A dropped connection gives an error code, unlike a 500 reply, so each attempt raises an
    // event. The fixture's wait takes that event as an end just when step() is 0, so these three
    // do not cut it short.
    addFault(kVersions + "version_ctrl=drop:3");
    runChain();
    EXPECT_EQ(count(EVENT_ERROR_UPDATING_FINISH), 3);
    EXPECT_EQ(events.back(), EVENT_ALREADY_NEW_VERSION);
}

// A readable reply would lead on to patch 2. Since the closing event is the same as for an
// up-to-date client, the list of requested paths is what shows that the chain stopped at the bad
// reply, with no retry and no theme list.
TEST_F(UpdateTest, RepliesThatCannotBeReadEndTheChainAtOnce) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        Strings asked;
    };
    const std::vector<Case> cases = {
        {"not JSON", [&] { addFault(kVersions + "version_ctrl=not-json:1"); }, {kVersions + "version_ctrl"}},
        {"patch number as text",
         [&] { publishRaw("slots/versions/version_ctrl", R"({"android":{"version":"1.0.0","patch":"2"}})"); },
         {kVersions + "version_ctrl"}},
        {"no block for this platform",
         [&] { publishRaw("slots/versions/version_ctrl", R"({"ios":{"version":"1.0.0","patch":2}})"); },
         {kVersions + "version_ctrl"}},
        {"information file patch below zero",
         [&] { publishRaw("slots/patches/2.info", R"({"md5":"x","patch":-3})"); },
         {kVersions + "version_ctrl", "/slots/patches/2.info"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writePackage("1.0.0", 1);
        publish("1.0.0", 2);
        // Must come after publish, which writes the same version file and would undo the case's
        // own.
        c.arrange();
        events.clear();
        server->clearServed();
        runChain();
        EXPECT_EQ(events, Strings{std::string(EVENT_ALREADY_NEW_VERSION)});
        EXPECT_EQ(servedPaths(), c.asked);
        EXPECT_EQ(storedPatch(), 1);
    }
}

TEST_F(UpdateTest, TheVersionFileReplacesOnlyTheAddressesItGivesAsWebAddresses) {
    writePackage("1.0.0", 1);
    publish("1.0.0", 1);
    const std::string themes = server->baseUrl() + "/slots/themes/";
    publishRaw("slots/versions/version_ctrl", nlohmann::json{{"android", {{"version", "1.0.0"}, {"patch", 1}}},
                                                             {"download",
                                                              {{"versions_url", ""},
                                                               {"patches_url", "file:///etc/"},
                                                               {"themes_url", themes},
                                                               {"photo_url", "https://photos.example/p/"}}}}
                                                  .dump());
    // Nothing useful is served at this address, so the run can end well just because the new
    // themes address is taken over before the theme list is requested. The empty and file:
    // addresses must leave the config as it was.
    global().config.set("CONFIG_THEME_VERSION_URL", "http://127.0.0.1:1/nowhere/");
    const std::string versions = global().config.getString("CONFIG_VERSION_URL");
    const std::string patches = global().config.getString("CONFIG_PATCHES_URL");
    runChain();
    EXPECT_EQ(events, Strings{std::string(EVENT_ALREADY_NEW_VERSION)});
    EXPECT_EQ(global().config.getString("CONFIG_VERSION_URL"), versions);
    EXPECT_EQ(global().config.getString("CONFIG_PATCHES_URL"), patches);
    EXPECT_EQ(global().config.getString("CONFIG_THEME_VERSION_URL"), themes);
    EXPECT_EQ(global().config.getString("CONFIG_PHOTO_URL"), "https://photos.example/p/");
}

TEST_F(UpdateTest, TheTestSwitchAndThePlatformChooseWhatIsAsked) {
    writePackage("1.0.0", 1);
    // The higher store version makes the chain pause and then ask for the per-platform file, so
    // one run shows both the _test suffix and the ios folder in the requested paths.
    publish("2.0.0", 1, "1.0.0", 1);
    global().SERVER_TEST = true;
    engine::Device::instance().setPlatformName("ios");
    runChain();
    ASSERT_EQ(events, Strings{std::string(EVENT_NEW_PACKAGE)});
    continuation();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(servedPaths(),
              (Strings{kVersions + "version_ctrl_test", kVersions + "ios/1.0.0", "/slots/themes/1.themes"}));
    EXPECT_TRUE(fs::exists(writableFile("deploy/versions/ios/1.0.0")));
}

// Answers every request at once with what the test sets.
class AnsweringLayer : public HttpLayer {
public:
    // The reply is put off to the scheduler with no delay, so the callback does not run inside
    // send, before the caller has its id. The number in the key keeps the scheduled replies apart.
    RequestId send(engine::HttpRequest request) override {
        engine::HttpResponse response = answer;
        response.id = ++last;
        engine::Director::instance().scheduler().scheduleOnce(
            [done = std::move(request.onComplete), response](float) { done(response); }, nullptr, 0,
            "answer" + std::to_string(last));
        return last;
    }
    std::size_t activeCount() const override { return 0; }
    engine::HttpResponse answer;
    // Serves as the id of the newest request and, since it rises by one per send, as the number of
    // requests made.
    RequestId last = 0;
};

TEST_F(UpdateTest, AFailureWithoutAnErrorCodeStopsTheChainWithItsOwnEvent) {
    writePackage("1.0.0", 1);
    auto layer = std::make_unique<AnsweringLayer>();
    // The reference is taken before the move, because the test still reads the layer's counter
    // after ownership has passed on.
    AnsweringLayer& answering = *layer;
    download_http::useLayer(std::move(layer));
    runChain();
    EXPECT_EQ(events, Strings{std::string(EVENT_DOWNLOAD_REMOTE_VERSION_FAILD)});
    stepFor(0.05);
    // The answer is left as default-built, with neither success nor an error code. A single
    // request shows that this kind of failure is not retried, unlike a 500 reply.
    EXPECT_EQ(answering.last, 1u);
}

}  // namespace
