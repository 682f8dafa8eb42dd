#pragma once
// The whole client, in-process, played as a person would against both stand-in programs on free
// loopback ports: the stand-in game server (the store's public key, a fixed seed, scripted outcomes
// through its control channel) and the stand-in download server serving every machine's package. The
// test only touches named nodes of the current scene at their centre, types and presses Back; it
// reads state to check what the player sees, and the stand-in's ledger for the coins.
//
// Time runs on the test clock by the transport harness rule: a frame's time passes only when no
// request is in flight, or after the awaited completion has arrived (ten real seconds at most).
#if defined(LUMATIDE_GAME_SERVER_PROGRAM) && defined(LUMATIDE_DOWNLOAD_SERVER_PROGRAM) && \
    defined(LUMATIDE_DOWNLOAD_PACK_PROGRAM)

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/network/support/game_server_process.h"
#include "engine/core/node.h"
#include "support/app_fixture.h"
#include "support/child_program.h"
#include "support/screenshot.h"

class GameWnd;

namespace playthrough {

// A stand-in program started with its flags; it writes a port file once listening.
class PlaythroughTest : public testing_support::AppTest {
protected:
    using json = nlohmann::json;

    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Starts the client program's run in-process (GameStart::launch) against both stand-ins, with
    // the update check, the store stand-in and the desktop social identity; `overrides` go on top.
    void launch(const std::vector<std::string>& overrides = {});
    // Ends the run as a closing client program does and launches again on the same writable folder,
    // as a new process would.
    void relaunch(const std::vector<std::string>& overrides = {});

    // ---- what the player does ----
    // The first visible node of the current scene or the alert over it named `name` (and, when
    // given, tagged `tag`), frontmost last in drawing order; null when none.
    engine::NodePtr find(const std::string& name, int tag = engine::Node::kInvalidTag) const;
    // Touches the centre of the named node (began, ended); false, with a test failure, when no such
    // node is on screen.
    bool touch(const std::string& name, int tag = engine::Node::kInvalidTag);
    void touchNode(const engine::NodePtr& node);
    void touchAt(float x, float y);
    // Touches outside every window and waits (up to `limit` frames) until window `wnd` has closed.
    bool closeByTouchOutside(std::string_view wnd, int limit);
    void pressBack();

    // ---- time ----
    // Waits (ten real seconds at most) until no game request is in flight unanswered; false after.
    bool awaitAnswer();
    // One frame of `ms` milliseconds of the test clock, after the awaited answer.
    void frame(int ms = 33);
    // Frames until `done` holds; false after `limit` frames.
    bool until(const std::function<bool()>& done, int limit = 900, int ms = 33);
    void frames(int count, int ms = 33);
    // Frames of `ms` with a few real milliseconds between them, for transfers that run on real time
    // (the download server's), until `done` holds; false after `seconds` real seconds.
    bool untilReal(const std::function<bool()>& done, int ms = 100, int seconds = 20);
    // Nothing of the game's transport in flight or queued, and no waiting cover over the screen.
    bool networkQuiet() const;
    // Frames until networkQuiet(); false after `limit` frames.
    bool settle(int limit = 600);

    // ---- the machine ----
    GameWnd* machine() const;
    // The machine is idle again: the spin has been paid and every popup has gone.
    bool machineQuiet() const;
    // Touches Spin once the machine is quiet and plays frames until it is quiet again.
    void spinOnce();
    // The machine's next spin lands `result` (the control channel's `machine` results entry).
    void queueResult(int themeid, const json& result);
    // The tile of machine `id` still offers its package for download.
    bool tileShowsDownload(int id) const;
    // The text of the named visible text node, "?" when none.
    std::string textOf(const std::string& name) const;

    // ---- checks ----
    std::uint64_t clientGold() const;
    json ledger(std::size_t from = 0) const;
    std::uint64_t ledgerBalance() const;
    std::vector<std::int64_t> credits(const std::string& cause) const;
    void expectBalanceIsTheLedgers(const std::string& where);
    std::vector<std::string> requestNames() const;
    bool inScene(const std::string& name) const;
    // The station's picture, build/screenshots/playthrough/NN-name.png.
    void screenshot(const std::string& name);

    // The game stand-in keeps its state in the suite's folder; a restart takes the same ports and state.
    static void startGameServer(const std::vector<std::string>& ports);
    static void restartGameServer();
    static inline std::unique_ptr<network_test::GameServerProcess> gameServer;
    static inline std::unique_ptr<testing_support::ChildProgram> downloadServer;
    static inline std::string slots;  // the download server's /slots address
    static inline std::filesystem::path folder;
    testing_support::SceneShooter shooter;

    // Ends the run as relaunch does and starts again as `platform` would, the phone's runtime-permission
    // request answered with `permissionAnswer` on the next frame, as the phone side does (the desktop's
    // bridge has no phone side, so the request could not be made and the start would go on as refused).
    void relaunchAs(const std::string& platform, const std::string& permissionAnswer,
                    const std::vector<std::string>& overrides = {});
    // The run's end, as a closing client program does.
    void endRun();
};

}  // namespace playthrough

#endif
