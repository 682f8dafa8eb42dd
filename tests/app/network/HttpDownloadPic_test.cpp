/*
 * Downloads themes, patches and pictures from a loopback server and checks what is reported and
 * what ends up on disk. A request only starts the work; progress and the one final report arrive
 * through the callback while the test steps the frame loop. Done means the file is in place, and
 * for packages also unpacked with the archive removed. Failure is reported once, and an earlier
 * file survives it. The server's faults slow down, cut off or damage replies to reach the error
 * paths.
 */
#include "app/network/HttpDownloadPic.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <vector>

#include "app/network/DownloadHttp.h"
#include "app/network/support/download_fixture.h"
#include "engine/base/md5.h"
#include "engine/network/support/loopback_server.h"
#include "engine/platform/support/zip_writer.h"

namespace {

namespace fs = std::filesystem;
using testing_support::DownloadsTest;

// What one downloader reported, in order.
struct Reports {
    std::vector<DownloadEvent> events;
    std::vector<std::string> params;
    // Runs inside the callback, after the event is stored, so a test can look at the disk at the
    // very moment of a report.
    std::function<void(const DownloadEvent&)> onEach;

    DownloadPic::CallbackRecord record(std::string tag = "mine") {
        DownloadPic::CallbackRecord r;
        r.params = tag;
        // The callback holds a pointer to this object, so a Reports must stay where it is and
        // outlive its downloads. Parameters of a type other than string are passed over without
        // being collected.
        r.callback = [this](const DownloadEvent& e, const std::any& p) {
            events.push_back(e);
            if (const auto* s = std::any_cast<std::string>(&p)) params.push_back(*s);
            if (onEach) onEach(e);
        };
        return r;
    }
    // Looks at the latest event only, which is enough to stop stepping; finals() counts over the
    // whole list and so reveals a second ending.
    bool ended() const { return !events.empty() && (events.back().isDone() || events.back().isFailed()); }
    int finals() const {
        int n = 0;
        for (const auto& e : events) n += e.isDone() || e.isFailed();
        return n;
    }
};

class HttpDownloadPicTest : public DownloadsTest {
protected:
    std::shared_ptr<DownloadPic> downloader() {
        auto d = DownloadPic::create();
        EXPECT_TRUE(std::dynamic_pointer_cast<HttpDownloadPic>(d)) << "the client's own downloader";
        return d;
    }
    // A theme package of a few files on the stand-in, the first one large enough to arrive in pieces.
    void publishTheme(int id, const std::string& version) {
        std::string big(200000, '\0');
        // Varied bytes keep the archive large; a run of equal bytes would compress to almost
        // nothing and arrive in one piece.
        for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 2654435761u) >> 13);
        download_server::writeTheme(
            serverRoot, id, version,
            folderWith("theme", {{"res/big.bin", big},
                                 {"res/data/game_theme_line.json", "{\"lines\":[]}"},
                                 {"res/ui/csdResources/game_theme/game_theme.plist", "<plist/>"}}),
            nullptr);
    }
    std::string publishPatch(int n, const std::map<std::string, std::string>& files) {
        return download_server::writePatch(serverRoot, n, folderWith("patch" + std::to_string(n), files), nullptr)->md5;
    }
};

TEST_F(HttpDownloadPicTest, AThemePackageReportsProgressBelowAHundredThenAHundredOnceUnpacked) {
    publishTheme(1003, "1.0.2");
    addFault("/slots/themes/1003-1.0.2.thm=slow");
    Reports reports;
    bool unpackedAtHundred = false;
    // The disk is checked from within the final report. A check after the loop would also pass if
    // the hundred came before the unpacking or before the archive was removed.
    reports.onEach = [&](const DownloadEvent& e) {
        if (!e.isDone()) return;
        unpackedAtHundred = fs::exists(writableFile("deploy/themes/1003/res/data/game_theme_line.json")) &&
                            !fs::exists(writableFile("deploy/themes/1003.thm"));
    };

    // The downloader is a temporary whose last reference here ends with this statement, so the
    // running request itself has to keep it alive until the final report.
    downloader()->requestTheme("1.0.2", 1003, reports.record());
    ASSERT_TRUE(stepUntil([&] { return reports.ended(); }));

    // At least two progress reports and the final one; the slow reply makes sure there is
    // something in between.
    ASSERT_GE(reports.events.size(), 3u);
    // Leaves out the last event. Progress may repeat a value but not fall, and 100 is reserved for
    // the end.
    for (size_t i = 0; i + 1 < reports.events.size(); ++i) {
        ASSERT_TRUE(reports.events[i].arg);
        EXPECT_LT(*reports.events[i].arg, 100);
        if (i > 0) {
            EXPECT_GE(*reports.events[i].arg, *reports.events[i - 1].arg);
        }
    }
    EXPECT_TRUE(reports.events.back().isDone());
    EXPECT_EQ(reports.finals(), 1);
    EXPECT_TRUE(unpackedAtHundred);
    EXPECT_EQ(slurp(writableFile("deploy/themes/1003/res/ui/csdResources/game_theme/game_theme.plist")), "<plist/>");
    for (const auto& p : reports.params) EXPECT_EQ(p, "mine");
    EXPECT_EQ(server->countOf("/slots/themes/1003-1.0.2.thm"), 1);
}

TEST_F(HttpDownloadPicTest, AReplyWithoutAnAnnouncedSizeReportsProgressZero) {
    publishTheme(1004, "2.0");
    // A chunked reply has no content length, so there is no total to work out a percentage from,
    // and progress stays at 0 until the final report.
    addFault("/slots/themes/1004-2.0.thm=chunked");
    Reports reports;
    downloader()->requestTheme("2.0", 1004, reports.record());
    ASSERT_TRUE(stepUntil([&] { return reports.ended(); }));
    ASSERT_TRUE(reports.events.back().isDone());
    ASSERT_GE(reports.events.size(), 2u);
    for (size_t i = 0; i + 1 < reports.events.size(); ++i) EXPECT_EQ(*reports.events[i].arg, 0);
}

TEST_F(HttpDownloadPicTest, APatchArchiveIsUnpackedOnlyWhenItsDigestMatches) {
    const std::string md5 = publishPatch(2, {{"res/a.txt", "patched a"}, {"src/app/b.json", "{}"}});
    fs::create_directories(writableFile("deploy/patches/res"));
    // Patches are laid over one shared folder, so this file shows that unpacking adds to the
    // folder instead of replacing it. The temporary stream closes at the end of the statement,
    // which puts the text on disk before the download starts.
    std::ofstream(writableFile("deploy/patches/res/old.txt")) << "an earlier patch";

    // A digest in capitals still matches.
    std::string upper = md5;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    Reports good;
    downloader()->requestPatches(true, "2.pch", good.record(), upper);
    ASSERT_TRUE(stepUntil([&] { return good.ended(); }));
    EXPECT_TRUE(good.events.back().isDone());
    EXPECT_EQ(slurp(writableFile("deploy/patches/res/a.txt")), "patched a");
    EXPECT_TRUE(fs::exists(writableFile("deploy/patches/src/app/b.json")));
    EXPECT_EQ(slurp(writableFile("deploy/patches/res/old.txt")), "an earlier patch");
    EXPECT_FALSE(fs::exists(writableFile("deploy/patches/2.pch")));

    // Another digest: the archive goes, nothing of it is unpacked.
    publishPatch(3, {{"res/a.txt", "patch three"}});
    Reports bad;
    // A well-formed digest of 32 hex digits that belongs to something else, so the refusal comes
    // from the comparison and not from the format.
    downloader()->requestPatches(true, "3.pch", bad.record(), "0123456789abcdef0123456789abcdef");
    ASSERT_TRUE(stepUntil([&] { return bad.ended(); }));
    EXPECT_TRUE(bad.events.back().isFailed());
    EXPECT_EQ(bad.events.back().code, 0);
    // The text of patch 2 is still there, which proves that patch 3 was checked before any of its
    // files was written.
    EXPECT_EQ(slurp(writableFile("deploy/patches/res/a.txt")), "patched a");
    EXPECT_FALSE(fs::exists(writableFile("deploy/patches/3.pch")));
    EXPECT_TRUE(logged("digest"));
}

TEST_F(HttpDownloadPicTest, PlainFilesAreSavedAndNeverUnpacked) {
    publishPatch(2, {{"res/a.txt", "x"}});
    Reports info;
    // The first argument decides about unpacking: with false the same archive is stored under its
    // own name, byte for byte.
    downloader()->requestPatches(false, "2.pch", info.record(), "");
    ASSERT_TRUE(stepUntil([&] { return info.ended(); }));
    EXPECT_TRUE(info.events.back().isDone());
    EXPECT_EQ(slurp(writableFile("deploy/patches/2.pch")), slurp(serverRoot / "slots/patches/2.pch"));
    EXPECT_FALSE(fs::exists(writableFile("deploy/patches/res/a.txt")));

    // A picture whose address ends like a package is still only a picture.
    publishTheme(1005, "1.0");
    Reports pic;
    // The kind of request decides, not the address: a theme package fetched as a picture is saved
    // whole under the given name.
    downloader()->requestPic(server->baseUrl() + "/slots/themes/1005-1.0.thm", "abc.png", pic.record());
    ASSERT_TRUE(stepUntil([&] { return pic.ended(); }));
    EXPECT_TRUE(pic.events.back().isDone());
    EXPECT_EQ(slurp(writableFile("userPhoto/abc.png")), slurp(serverRoot / "slots/themes/1005-1.0.thm"));
    EXPECT_FALSE(fs::exists(writableFile("userPhoto/res")));
}

TEST_F(HttpDownloadPicTest, FailuresReportCodeZeroOnceAndKeepTheEarlierFile) {
    fs::create_directories(writableFile("userPhoto"));
    std::ofstream(writableFile("userPhoto/user.png")) << "the earlier photo";
    // Differs from the photo already on disk, so even a partly written download would show in the
    // comparison below.
    download_server::writeFile(serverRoot / "slots/photo_cache/user.png", std::string(100000, 'p'), nullptr);

    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    // The order matters for the last case only: it stops the server, and any case after it would
    // fail for that reason alone.
    const std::vector<Case> cases = {
        {"404", [&] { addFault("/slots/photo_cache/user.png=404:1"); }},
        {"500", [&] { addFault("/slots/photo_cache/user.png=500:1"); }},
        {"cut off after some progress", [&] { addFault("/slots/photo_cache/user.png=truncate:1"); }},
        {"no body", [&] { addFault("/slots/photo_cache/user.png=drop:1"); }},
        {"no server", [&] { server->stop(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        Reports reports;
        downloader()->requestPic(server->baseUrl() + "/slots/photo_cache/user.png", "user.png", reports.record());
        ASSERT_TRUE(stepUntil([&] { return reports.ended(); }));
        EXPECT_TRUE(reports.events.back().isFailed());
        EXPECT_EQ(reports.finals(), 1);
        // Keeps the loop running after the end, so that a late second report would still be
        // counted.
        stepFor(0.05);
        EXPECT_EQ(reports.finals(), 1);
        EXPECT_EQ(slurp(writableFile("userPhoto/user.png")), "the earlier photo");
    }
}

TEST_F(HttpDownloadPicTest, AHostileOrDamagedPackageFailsAndLeavesNothingOutsideItsFolder) {
    struct Case {
        const char* what;
        std::function<void(testing_support::ZipWriter&)> add;
    };
    const std::vector<Case> cases = {
        {"escaping path", [](auto& z) { z.file("../../escaped.txt", "x"); }},
        {"absolute path", [](auto& z) { z.file("/tmp/lumatide-download-escape.txt", "x"); }},
        {"link", [](auto& z) { z.link("res/link", "/etc"); }},
    };
    int id = 2000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own id, from 2001 to 2003, so what one leaves behind cannot affect the
        // checks of another.
        ++id;
        const fs::path archive = serverRoot / "slots/themes" / (std::to_string(id) + "-1.0.thm");
        fs::create_directories(archive.parent_path());
        {
            testing_support::ZipWriter z(archive.string());
            // A harmless entry comes before the bad one. Its absence afterwards shows that the
            // whole package is refused, not just the offending entry.
            z.file("res/data/game_theme_line.json", "{}");
            c.add(z);
            // The archive must be complete on disk before the server is asked for it.
            z.close();
        }
        Reports reports;
        downloader()->requestTheme("1.0", id, reports.record());
        ASSERT_TRUE(stepUntil([&] { return reports.ended(); }));
        EXPECT_TRUE(reports.events.back().isFailed());
        EXPECT_FALSE(
            fs::exists(writableFile("deploy/themes/" + std::to_string(id) + "/res/data/game_theme_line.json")));
        EXPECT_FALSE(fs::exists(writableFile("deploy/themes/" + std::to_string(id) + ".thm")));
        EXPECT_FALSE(fs::exists(writableFile("escaped.txt")));
        // Two steps up from deploy/themes/2001 lead to deploy, and from deploy/themes to the
        // writable root, so the escaped file is looked for in both places.
        EXPECT_FALSE(fs::exists(writableFile("deploy/escaped.txt")));
        EXPECT_FALSE(fs::exists("/tmp/lumatide-download-escape.txt"));
    }

    // One byte changed on the way: the package's own checksums catch it.
    publishTheme(3001, "1.0");
    // The structure of the archive was sound when it was published, so this covers damage in
    // transit rather than a badly built package.
    addFault("/slots/themes/3001-1.0.thm=corrupt:1");
    Reports corrupt;
    downloader()->requestTheme("1.0", 3001, corrupt.record());
    ASSERT_TRUE(stepUntil([&] { return corrupt.ended(); }));
    EXPECT_TRUE(corrupt.events.back().isFailed());
    EXPECT_FALSE(fs::exists(writableFile("deploy/themes/3001/res/data/game_theme_line.json")));
}

TEST_F(HttpDownloadPicTest, ServerValuesThatCannotNameAFileAreRefusedBeforeSending) {
    struct Case {
        const char* what;
        std::function<void(DownloadPic&, DownloadPic::CallbackRecord)> request;
    };
    const std::vector<Case> cases = {
        {"version with a parent part", [](auto& d, auto r) { d.requestTheme("../../x", 1003, r); }},
        {"version with a slash", [](auto& d, auto r) { d.requestTheme("1.0/evil", 1003, r); }},
        {"empty version", [](auto& d, auto r) { d.requestTheme("", 1003, r); }},
        {"theme id zero", [](auto& d, auto r) { d.requestTheme("1.0", 0, r); }},
        {"patch path", [](auto& d, auto r) { d.requestPatches(true, "../2.pch", r, ""); }},
        {"picture name", [](auto& d, auto r) { d.requestPic("http://127.0.0.1/x.png", "../../UserDefault.json", r); }},
        {"picture over file", [](auto& d, auto r) { d.requestPic("file:///etc/passwd", "x.png", r); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reports reports;
        // Even a request refused at once has to keep its downloader alive, because the temporary
        // is gone before the failure is reported.
        c.request(*downloader(), reports.record());
        EXPECT_TRUE(reports.events.empty()) << "reports come from the frame loop, not from the call";
        ASSERT_TRUE(stepUntil([&] { return reports.ended(); }));
        EXPECT_TRUE(reports.events.back().isFailed());
    }
    // The values are checked before a request is built, so the server has seen none of these
    // cases.
    EXPECT_TRUE(server->served().empty());
}

TEST_F(HttpDownloadPicTest, PicturesFollowWebRedirectsOnly) {
    auto routes = std::make_unique<httplib::Server>();
    // The route below captures this string by reference, so it has to be declared before the
    // server that answers with it and outlive it.
    const std::string photo = server->baseUrl() + "/slots/photo_cache/p.png";
    download_server::writeFile(serverRoot / "slots/photo_cache/p.png", "photo", nullptr);
    routes->Get("/to-photo", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(photo); });
    routes->Get("/relative", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/to-photo"); });
    routes->Get("/to-file",
                [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/passwd"); });
    routes->Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    network_test::LoopbackServer social(std::move(routes));
    const std::string base = "http://127.0.0.1:" + std::to_string(social.port());

    Reports followed;
    // Two redirects in a row: a relative one to /to-photo on the same server, then an absolute one
    // to the other server, where the photo is.
    downloader()->requestPic(base + "/relative", "followed.png", followed.record());
    ASSERT_TRUE(stepUntil([&] { return followed.ended(); }));
    EXPECT_TRUE(followed.events.back().isDone());
    EXPECT_EQ(slurp(writableFile("userPhoto/followed.png")), "photo");

    // One target leaves the web for a local file, the other has no end. Both must come back as a
    // failure and leave no file behind.
    for (const char* path : {"/to-file", "/loop"}) {
        SCOPED_TRACE(path);
        Reports refused;
        downloader()->requestPic(base + path, "refused.png", refused.record());
        ASSERT_TRUE(stepUntil([&] { return refused.ended(); }));
        EXPECT_TRUE(refused.events.back().isFailed());
        EXPECT_FALSE(fs::exists(writableFile("userPhoto/refused.png")));
    }
    download_http::useLayer(nullptr);  // its kept-alive connection goes before the server
}

TEST_F(HttpDownloadPicTest, EachDownloaderHearsOnlyItsOwnRequest) {
    download_server::writeFile(serverRoot / "slots/photo_cache/a.png", std::string(50000, 'a'), nullptr);
    download_server::writeFile(serverRoot / "slots/photo_cache/b.png", std::string(50000, 'b'), nullptr);
    // One request succeeds and the other fails while both are under way, so a report that reached
    // the wrong downloader would show in its result or its tag.
    addFault("/slots/photo_cache/b.png=404");
    Reports a, b;
    auto first = downloader();
    auto second = downloader();
    first->requestPic(server->baseUrl() + "/slots/photo_cache/a.png", "a.png", a.record("a"));
    second->requestPic(server->baseUrl() + "/slots/photo_cache/b.png", "b.png", b.record("b"));
    ASSERT_TRUE(stepUntil([&] { return a.ended() && b.ended(); }));
    EXPECT_TRUE(a.events.back().isDone());
    EXPECT_TRUE(b.events.back().isFailed());
    for (const auto& p : a.params) EXPECT_EQ(p, "a");
    for (const auto& p : b.params) EXPECT_EQ(p, "b");
}

TEST_F(HttpDownloadPicTest, ARunThatEndsMidDownloadReleasesTheDownloaderWithoutAReport) {
    publishTheme(1003, "1.0.2");
    addFault("/slots/themes/1003-1.0.2.thm=slow");
    Reports reports;
    std::weak_ptr<DownloadPic> watched;
    {
        auto down = downloader();
        watched = down;
        auto record = reports.record();
        // This closes a ring: the downloader holds the record and the record holds the downloader.
        // Reference counting alone cannot free them, so whoever ends the request has to let go of
        // the record.
        record.params = down;  // callers hold the downloader in their parameters
        down->requestTheme("1.0.2", 1003, record);
    }
    // Waits for the first progress report, so the run ends in the middle of the transfer; the slow
    // reply leaves time for that.
    ASSERT_TRUE(stepUntil([&] { return !reports.events.empty(); }));
    EXPECT_FALSE(watched.expired());

    Global::beginRun();  // what a soft restart does to the registry
    download_http::layer();
    // Checked only after the layer has been asked for again in the new run. An expired pointer
    // shows that the ring was broken although the download had not finished.
    EXPECT_TRUE(watched.expired());
    const size_t before = reports.events.size();
    stepFor(0.1);
    EXPECT_EQ(reports.events.size(), before);
    EXPECT_FALSE(reports.ended());
}

// Records what is sent and lets the test answer.
class RecordingLayer : public HttpLayer {
public:
    RequestId send(engine::HttpRequest request) override {
        sent.push_back(std::move(request));
        // Ids start at 1, as the request is stored before the size is taken.
        return sent.size();
    }
    // Counts everything sent so far, answered or not, because this layer completes nothing by
    // itself.
    std::size_t activeCount() const override { return sent.size(); }
    std::vector<engine::HttpRequest> sent;
};

TEST_F(HttpDownloadPicTest, TheTokenInspectionNeedsItsSettingsAndKeepsSecretsOutOfTheLog) {
    auto layer = std::make_unique<RecordingLayer>();
    // Taken before the layer is handed over; it is valid as long as this layer stays in use.
    RecordingLayer& recorded = *layer;
    download_http::useLayer(std::move(layer));
    auto down = std::make_shared<HttpDownloadPic>();

    // No settings yet: nothing is sent, and the log names the missing setting instead.
    down->getFBIdByToken("user-token");
    EXPECT_TRUE(recorded.sent.empty());
    EXPECT_TRUE(logged("CONFIG_FB_APP_SECRET"));

    global().config.set("CONFIG_FB_APP_ID", "4242");
    global().config.set("CONFIG_FB_APP_SECRET", "0123456789abcdef0123456789abcdef");
    global().config.set("CONFIG_FB_GRAPH_URL", "http://graph.example");
    down->getFBIdByToken("user-token");
    EXPECT_TRUE(recorded.sent.empty()) << "never over plain http";

    global().config.set("CONFIG_FB_GRAPH_URL", "https://graph.example");
    // The token holds characters with a meaning in a query string. Unescaped, the "&" would end
    // the parameter after "to", so it must become %26 and "=" must become %3D. The bar between app
    // id and secret becomes %7C.
    down->getFBIdByToken("to&ken=1");
    ASSERT_EQ(recorded.sent.size(), 1u);
    EXPECT_EQ(recorded.sent[0].url,
              "https://graph.example/debug_token?input_token=to%26ken%3D1"
              "&access_token=4242%7C0123456789abcdef0123456789abcdef");
    engine::HttpResponse answer;
    answer.status = 200;
    answer.body = R"({"data":{"user_id":"10001","app_id":"4242"}})";
    // The test completes the request itself, which makes the client handle an answer that holds a
    // user id. That id must stay out of the log as well.
    recorded.sent[0].onComplete(answer);
    for (const auto& line : logLines) {
        EXPECT_EQ(line.find("10001"), std::string::npos) << line;
        // Only the first half of the secret is searched for, so a shortened copy in the log is
        // found too.
        EXPECT_EQ(line.find("0123456789abcdef"), std::string::npos) << line;
        EXPECT_EQ(line.find("to&ken"), std::string::npos) << line;
    }
}

}  // namespace
