/*
 * Runs the client inside the test process against a game server and a download server started as
 * child processes. Suite setup fills one folder per process, starts both servers and keeps their
 * handles in static members shared by the suite's tests; launch then points a fresh configuration
 * at their ports. Player actions look up visible nodes by name and send touches through the
 * director's event dispatcher. Waiting goes through frame, which lets an outstanding game reply
 * arrive before it advances the test clock and runs the main loop once. Checks compare the
 * client's state with what the game server reports. A run has to be ended before the next launch.
 */
#include "playthrough_fixture.h"

#if defined(LUMATIDE_GAME_SERVER_PROGRAM) && defined(LUMATIDE_DOWNLOAD_SERVER_PROGRAM) && \
    defined(LUMATIDE_DOWNLOAD_PACK_PROGRAM)

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/GameStart.h"
#include "app/Global.h"
#include "app/bridge/native_env.h"
#include "app/define/game_define.h"
#include "app/define/userdata_define.h"
#include "app/network/NetworkManager.h"
#include "app/utils/int64.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/manager/SceneManager.h"
#include "app/world/module/game/GameManager.h"
#include "app/world/module/game/GameWnd.h"
#include "engine/core/director.h"
#include "engine/core/scene.h"
#include "engine/platform/device.h"
#include "engine/ui/alert_overlay.h"
#include "engine/ui/text.h"
#include "support/store_keys.h"

namespace playthrough {
namespace {

using Clock = std::chrono::steady_clock;

// The command goes through the shell, so callers quote the paths inside `arguments` themselves.
// Only standard output is dropped; what the program writes to standard error still shows beside
// the failure.
void pack(const std::string& arguments) {
    const std::string command = std::string("'") + LUMATIDE_DOWNLOAD_PACK_PROGRAM + "' " + arguments + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Depth-first in drawing order, so the last match is the frontmost.
void collect(const engine::NodePtr& node, const std::string& name, int tag, engine::NodePtr& found) {
    // A hidden node hides its whole subtree, so a visible child under it is not found. The null
    // test also covers a missing scene or overlay, which is why find passes both unchecked.
    if (!node || !node->isVisible()) return;
    // There is no early return on a match: a later one has to overwrite it. kInvalidTag accepts a
    // node with any tag.
    if (node->getName() == name && (tag == engine::Node::kInvalidTag || node->getTag() == tag)) found = node;
    for (const auto& child : node->getChildren()) collect(child, name, tag, found);
}

}  // namespace

void PlaythroughTest::SetUpTestSuite() {
    // One folder per test process: test runners start processes side by side.
    folder = std::filesystem::path(LUMATIDE_TEST_BINARY_DIR) / "test-playthrough" / std::to_string(::getpid());
    // Process ids come round again, so an earlier run may have left a folder of this name; its
    // game-state.json would otherwise be the new server's starting state.
    std::filesystem::remove_all(folder);
    const std::filesystem::path root = folder / "download-root";
    std::filesystem::create_directories(root);
    // The download server's folder as tools/run.sh makes it: versions agreeing with the client's own
    // package, and every machine's placeholder package announced in the theme list.
    pack("sample --root '" + root.string() + "'");
    // Each directory here becomes one package whose id is the directory's name; plain files are
    // skipped.
    const auto themes = std::filesystem::path(LUMATIDE_TEST_GENERATED_ASSET_DIR) / "themes";
    for (const auto& entry : std::filesystem::directory_iterator(themes))
        if (entry.is_directory())
            pack("theme --root '" + root.string() + "' --id " + entry.path().filename().string() +
                 " --version 1.0.0 --from '" + entry.path().string() + "/' --list 1");
    // Port 0 lets the system pick a free port, so test processes running side by side do not
    // collide. The numbers chosen are read back from the process object.
    startGameServer({"--game-port", "0", "--auth-port", "0"});
    // The port file counts as complete only when its text ends in a newline, so a half-written
    // port number is not taken for the whole one.
    downloadServer = std::make_unique<testing_support::ChildProgram>(
        LUMATIDE_DOWNLOAD_SERVER_PROGRAM,
        std::vector<std::string>{"--root", root.string(), "--port", "0", "--port-file",
                                 (folder / "download-port").string(), "--quiet"},
        folder / "download-port", [](const std::string& text) { return text.back() == '\n'; });
    slots = "http://127.0.0.1:" + downloadServer->portText() + "/slots/";
}

void PlaythroughTest::startGameServer(const std::vector<std::string>& ports) {
    // A held reply the client has given up on frees its server thread soon (the soak's silent replies).
    std::vector<std::string> flags = {"--store-public-key", testing_support::storeTestKeys().publicKey, "--state",
                                      (folder / "game-state.json").string(), "--hold-cap-seconds", "5"};
    // Only the port flags differ between a first start and a restart; the state file and the key
    // stay the same.
    flags.insert(flags.end(), ports.begin(), ports.end());
    gameServer = std::make_unique<network_test::GameServerProcess>(LUMATIDE_GAME_SERVER_PROGRAM, folder / "game", 34,
                                                                   flags);
}

void PlaythroughTest::restartGameServer() {
    // The ports are read first because the object that knows them is destroyed on the next step.
    const std::vector<std::string> ports = {"--game-port", std::to_string(gameServer->gamePort()), "--auth-port",
                                            std::to_string(gameServer->authPort())};
    // The old process has to go before the new one is built. The assignment in startGameServer
    // would otherwise construct the new server while the old one still held the same ports and
    // state file.
    gameServer.reset();
    startGameServer(ports);
}

void PlaythroughTest::TearDownTestSuite() {
    gameServer.reset();
    downloadServer.reset();
    // With an error code, a folder that cannot be removed does not throw out of the teardown.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

void PlaythroughTest::SetUp() {
    AppTest::SetUp();
    // A server that failed to start in the suite's setup is reported here, with its own account of
    // the problem, before a test tries to launch against it.
    ASSERT_TRUE(gameServer->started()) << gameServer->problem();
    ASSERT_FALSE(downloadServer->portText().empty()) << downloadServer->problem();
    userdata_util::save_bool(setting_key::FIRST_BONUS, false);
    // The id is the same for each test of this process, and ledger() asks for the coins under it.
    // A test should therefore not assume that the ledger starts empty.
    engine::Device::instance().setDeviceId("playthrough-" + std::to_string(::getpid()));
    // No environment identity: the desktop's own from the configuration (quill48263, user 10001).
    native_env::setLookup([](const std::string&) -> std::optional<std::string> { return std::nullopt; });
    auto& files = engine::FileUtils::instance();
    files.setDefaultResourceRootPath(LUMATIDE_TEST_ASSET_DIR);
    files.setSearchPaths({"", LUMATIDE_TEST_GENERATED_ASSET_DIR});
    std::filesystem::create_directories(std::filesystem::path(LUMATIDE_TEST_BINARY_DIR) / "screenshots/playthrough");
}

// Takes the same steps as endRun, clears the environment lookup that SetUp installed, and leaves
// the base class for last, since SetUp began with it.
void PlaythroughTest::TearDown() {
    shooter.reset();
    Global::endRun();
    director().reset();
    native_env::setLookup({});
    GameStart::resetForTest();
    AppTest::TearDown();
}

void PlaythroughTest::launch(const std::vector<std::string>& overrides) {
    // Alerts drawn over the scene, as the client program has them.
    engine::Device::instance().setAlertPresenter(engine::ui::alertOverlayPresenter());
    AppConfig config = testConfig("linux");
    const auto& keys = testing_support::storeTestKeys();
    // The ports are read at every launch because the servers chose them at run time. `slots`
    // already ends in a slash, so the folder names are simply appended.
    const std::vector<std::string> values = {
        "config_common.CONFIG_VERSION_URL=" + slots + "versions/",
        "config_common.CONFIG_VERSION_TEST_URL=" + slots + "versions/",
        "config_common.CONFIG_PATCHES_URL=" + slots + "patches/",
        "config_common.CONFIG_THEME_VERSION_URL=" + slots + "themes/",
        "config_common.CONFIG_PHOTO_URL=" + slots + "photo_cache/",
        "deployment.game_port=" + std::to_string(gameServer->gamePort()),
        "deployment.auth_port=" + std::to_string(gameServer->authPort()),
        "deployment.bind_port=" + std::to_string(gameServer->bindPort()),
        "deployment.game_ca_file=\"" + gameServer->authority() + "\"",
        "deployment.desktop_store=true",
        "deployment.desktop_store_key_file=\"" + keys.keyFile + "\"",
        "deployment.store_public_key=\"" + keys.publicKey + "\"",
    };
    for (const std::string& value : values) config.applyOverride(value);
    // Applied after the fixture's own values, so a test can replace one of them by naming the same
    // key.
    for (const std::string& value : overrides) config.applyOverride(value);
    GameStart::launch(config);
}

void PlaythroughTest::relaunch(const std::vector<std::string>& overrides) {
    endRun();
    launch(overrides);
}

// Both searches write to the same result, so a match in the overlay replaces one found in the
// scene.
engine::NodePtr PlaythroughTest::find(const std::string& name, int tag) const {
    engine::NodePtr found;
    collect(engine::Director::instance().getRunningScene(), name, tag, found);
    collect(engine::Director::instance().overlay(), name, tag, found);  // drawn above the scene
    return found;
}

// The failure is not fatal, so the test goes on unless the caller asserts on the result. No frame
// is played here; the caller has to run some to see later effects.
bool PlaythroughTest::touch(const std::string& name, int tag) {
    engine::NodePtr node = find(name, tag);
    if (!node) {
        ADD_FAILURE() << "no visible node named " << name << (tag == engine::Node::kInvalidTag ? "" : " tagged ")
                      << (tag == engine::Node::kInvalidTag ? "" : std::to_string(tag));
        return false;
    }
    touchNode(node);
    return true;
}

void PlaythroughTest::touchNode(const engine::NodePtr& node) {
    // The touch is sent to a point on the screen and not to the node itself, so it takes the same
    // route through the dispatcher as a player's touch.
    const engine::Rect box = node->getWorldBoundingBox();
    touchAt(box.midX(), box.midY());
}

void PlaythroughTest::touchAt(float x, float y) {
    auto& events = director().eventDispatcher();
    events.touchBegan(0, {x, y});
    events.touchEnded(0, {x, y});
}

// The point (5, 5) has to lie outside the window for this to work. A current run is needed as
// well, since the condition reads the popup manager.
bool PlaythroughTest::closeByTouchOutside(std::string_view wnd, int limit) {
    touchAt(5, 5);
    return until([&] { return !global().popwndMgr->isTrueOpen(wnd); }, limit);
}

void PlaythroughTest::pressBack() {
    auto& events = director().eventDispatcher();
    events.keyPressed(engine::KeyCode::Back);
    events.keyReleased(engine::KeyCode::Back);
}

// Holds the test clock still while a game request is on its way. It returns true at once when
// there is no run, no client or no request, when a reply is waiting to be handled, or when no
// transfer is active; queued requests do not count.
bool PlaythroughTest::awaitAnswer() {
    const auto cap = Clock::now() + std::chrono::seconds(10);
    // Checked on each pass because the main loop below may end the run.
    while (Global::hasCurrent()) {
        auto network = std::dynamic_pointer_cast<NetworkManager>(global().networkMgr);
        HttpClient* client = network ? network->httpClient() : nullptr;
        // A completion that brought no body (a status 500) ends the transfer all the same.
        if (!client || !client->currentRequest() || client->replyWaiting() || client->layer().activeCount() == 0)
            return true;
        if (Clock::now() > cap) return false;
        // A step of zero lets the client work on the transfer without any game time passing.
        director().mainLoop(0.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A missing answer is recorded as a failure, but the frame is still played. The clock moves before
// the loop runs, so code that reads the clock and code that takes the step agree: 33 ms becomes a
// step of 0.033 s.
void PlaythroughTest::frame(int ms) {
    if (!awaitAnswer()) ADD_FAILURE() << "the game server did not answer within ten seconds";
    clock.advanceMillis(ms);
    director().mainLoop(static_cast<float>(ms) / 1000.0f);
}

// The condition is tested before each frame, so one that already holds costs no frame, and once
// more after the last. The defaults allow 900 frames of 33 ms, about 29.7 s of test time. A fatal
// failure stops the frames early.
bool PlaythroughTest::until(const std::function<bool()>& done, int limit, int ms) {
    for (int i = 0; i < limit && !HasFatalFailure(); ++i) {
        if (done()) return true;
        frame(ms);
    }
    return done();
}

// The limit is in real seconds, while each pass adds `ms` to the test clock and sleeps about 5
// real ms. With the default of 100 ms, game time can therefore run well ahead of real time.
bool PlaythroughTest::untilReal(const std::function<bool()>& done, int ms, int seconds) {
    const auto cap = Clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (Clock::now() > cap || HasFatalFailure()) return false;
        frame(ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void PlaythroughTest::frames(int count, int ms) {
    for (int i = 0; i < count && !HasFatalFailure(); ++i) frame(ms);
}

// Stricter than awaitAnswer: a queued request or a shown spinner also counts as busy. Without a
// run or a client there is nothing to wait for, so the answer is true.
bool PlaythroughTest::networkQuiet() const {
    if (!Global::hasCurrent()) return true;
    auto network = std::dynamic_pointer_cast<NetworkManager>(global().networkMgr);
    HttpClient* client = network ? network->httpClient() : nullptr;
    return !client || (!client->currentRequest() && client->queue().empty() && !client->spinnerShown());
}

bool PlaythroughTest::settle(int limit) { return until([&] { return networkQuiet(); }, limit); }

// Null when there is no run, no game manager or no machine window. The pointer owns nothing, so
// fetch it again after playing frames, as the waits in spinOnce do.
GameWnd* PlaythroughTest::machine() const {
    auto* manager = Global::hasCurrent() ? dynamic_cast<GameManager*>(global().gameMgr.get()) : nullptr;
    return manager ? dynamic_cast<GameWnd*>(manager->gameWnd().get()) : nullptr;
}

// PAYOUT counts as idle too, so the state alone is not enough: the event list, the current event
// and the pending remote result have to be clear as well.
bool PlaythroughTest::machineQuiet() const {
    GameWnd* wnd = machine();
    return wnd && (wnd->gameState == GameState::READY || wnd->gameState == GameState::PAYOUT) &&
           wnd->events.empty() && !wnd->eventState && !wnd->getResultFromRemote;
}

// The assertions return only from this function; a caller that must stop has to check
// HasFatalFailure itself.
void PlaythroughTest::spinOnce() {
    ASSERT_TRUE(until([&] { return machineQuiet() && find("Button_Spin"); }, 3000)) << "the machine stays busy";
    const std::uint64_t before = clientGold();
    ASSERT_TRUE(touch("Button_Spin"));
    // One short frame, so that the gold is compared before the spin has played out. The comparison
    // is strict, so a spin that costs nothing fails here.
    frame(10);
    EXPECT_LT(clientGold(), before) << "the bet comes off at once";
    // Waits for the machine to leave SPINNING first, then for payout and events to finish, so a
    // stuck spin and a stuck ending fail at different lines.
    ASSERT_TRUE(until([&] { return machine() && machine()->gameState != GameState::SPINNING; }, 3000));
    ASSERT_TRUE(until([&] { return machineQuiet(); }, 6000)) << "the spin never ends";
}

void PlaythroughTest::queueResult(int themeid, const json& result) {
    // The server takes a list of results, so the single one is wrapped in an array. A reply
    // without "ok" counts as a refusal.
    ASSERT_TRUE(gameServer->control({{"command", "machine"}, {"themeid", themeid}, {"results", json::array({result})}})
                    .value("ok", false));
}

bool PlaythroughTest::tileShowsDownload(int id) const {
    engine::NodePtr tile = find("Button_theme", id);
    // Climbs from the button to the nearest ancestor with the same tag but another name, which is
    // the tile holding the download image. Without such an ancestor it stops at the root.
    while (tile && tile->getParent() && !(tile->getTag() == id && tile->getName() != "Button_theme"))
        tile = tile->getParent()->self();
    // False also when the tile or its image is not found, so false alone does not prove that the
    // package is installed.
    auto down = tile ? tile->findChildRecursive("Image_down") : nullptr;
    return down && down->isVisible();
}

std::string PlaythroughTest::textOf(const std::string& name) const {
    auto text = std::dynamic_pointer_cast<engine::ui::Text>(find(name));
    return text ? text->getString() : "?";
}

// Gives 0 without a run, which looks the same as an empty purse.
std::uint64_t PlaythroughTest::clientGold() const {
    return Global::hasCurrent() ? static_cast<std::uint64_t>(int64::i64_toInt(global().role.gold)) : 0;
}

nlohmann::json PlaythroughTest::ledger(std::size_t from) const {
    return gameServer->control(
        {{"command", "ledger"}, {"deviceid", engine::Device::instance().getDeviceId()}, {"from", from}});
}

std::uint64_t PlaythroughTest::ledgerBalance() const { return ledger().value("balance", std::uint64_t{0}); }

// Amounts keep the ledger's order and the cause has to match exactly. An entry without an amount
// adds a 0.
std::vector<std::int64_t> PlaythroughTest::credits(const std::string& cause) const {
    std::vector<std::int64_t> amounts;
    const json book = ledger();
    for (const auto& entry : book.value("entries", json::array()))
        if (entry.value("cause", "") == cause) amounts.push_back(entry.value("amount", std::int64_t{0}));
    return amounts;
}

void PlaythroughTest::expectBalanceIsTheLedgers(const std::string& where) {
    EXPECT_EQ(clientGold(), ledgerBalance()) << where;
}

std::vector<std::string> PlaythroughTest::requestNames() const {
    std::vector<std::string> names;
    // A request without a name leaves an empty string, so positions still match the server's list.
    for (const auto& r : gameServer->requests()) names.push_back(r.value("msgname", ""));
    return names;
}

bool PlaythroughTest::inScene(const std::string& name) const {
    auto scene = engine::Director::instance().getRunningScene();
    return scene && scene->getName() == name;
}

void PlaythroughTest::screenshot(const std::string& name) { shooter.shoot("playthrough/" + name); }

// Both servers and the writable folder are left alone, so the next launch meets the state this run
// left behind.
void PlaythroughTest::endRun() {
    shooter.reset();
    Global::endRun();
    director().reset();
    GameStart::resetForTest();
}

void PlaythroughTest::relaunchAs(const std::string& platform, const std::string& permissionAnswer,
                                 const std::vector<std::string>& overrides) {
    endRun();
    GameStart::setPermissionRequest([permissionAnswer](GameStart::PermissionAnswer answer) {
        // The answer is put off to the frame's end so that the asking code has returned before it
        // arrives. It is moved into the callback because it has to outlive this call.
        engine::Director::instance().callAtFrameEnd(
            [answer = std::move(answer), permissionAnswer] { answer(permissionAnswer); });
        return true;
    });
    std::vector<std::string> values = {"deployment.platform=\"" + platform + "\""};
    // The caller's values come after the platform, so they can override even that.
    values.insert(values.end(), overrides.begin(), overrides.end());
    launch(values);
}

}  // namespace playthrough

#endif
