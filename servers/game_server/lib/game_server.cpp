/*
 * Runs the game server's listeners and carries each request from socket to answer. A listener is a
 * relay on the outside port, which captures the raw request, in front of an HTTP server on a
 * loopback port. A request is processed against the shared state, recorded and saved to the state
 * file, then answered, held or dropped; control commands change the same state. `stateMutex`
 * guards that state and `heldMutex` the waiting requests. `start` opens ports only once tables,
 * rules and saved state are in place, and `stop` undoes it in an order that frees the waiting
 * threads.
 */
#include "game_server/lib/game_server.h"

#include <httplib.h>

#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "common/listener_setup.h"
#include "game_server/lib/handlers/handlers.h"
#include "game_server/lib/misbehaviour.h"
#include "game_server/lib/raw_capture_proxy.h"
#include "game_server/lib/request_processor.h"
#include "game_server/lib/state_file.h"

namespace game_server {
namespace {

constexpr std::size_t kMaxRequestBody = 4 * 1024 * 1024;
// Per listener. A held request blocks its worker until it is released, so this bounds how many can
// wait while others are still served.
constexpr int kBackendThreads = 32;

// The `unsigned char` parameter is needed: `tolower` is undefined for negative values.
std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

nlohmann::json failure(std::string text) { return {{"ok", false}, {"error", std::move(text)}}; }

// Invalid UTF-8 is replaced in the output, where the default handling would throw; texts taken
// from requests can hold any bytes.
std::string dumpJson(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

struct GameServer::Impl {
  // One outside port with its relay, its inner server and the thread that runs it. The thread uses
  // `*backend`, so it must be joined before the listener is destroyed.
  struct Listener {
    std::string name;
    bool tls = false;
    bool control = false;
    std::vector<Endpoint> endpoints;
    // The port asked for; `port` is the one the relay reports, and stays 0 until it has started.
    std::uint16_t wantedPort = 0;
    std::uint16_t port = 0;
    std::unique_ptr<httplib::Server> backend;
    std::thread backendThread;
    std::unique_ptr<RawCaptureProxy> proxy;
  };

  // The body reads `options`, since `given` has been moved from.
  explicit Impl(ServerOptions given) : options(std::move(given)) {
    registerAllHandlers(state.handlers, options.store);
    state.accounts.setFirstChestSeconds(options.firstChestSeconds);
    std::string problem;
    if (auto book = friendBookFromJson(options.friends, &problem)) state.accounts.setDefaultFriends(std::move(*book));
  }

  ServerOptions options;
  CertificateFiles certificates;
  // Held by pointer because route handlers and backend threads keep references to a listener,
  // which must not move as the vector grows.
  std::vector<std::unique_ptr<Listener>> listeners;

  // A request keeps this from processing through the state file write, but lets go before it is
  // held, so a waiting request does not stop others.
  std::mutex stateMutex;
  ServerState state;
  Recorder recorder;

  // A request kept without an answer, by its record index.
  struct HeldRequest {
    std::string msgname;
    std::optional<long long> serial;
    std::string fault;  // the fault plan's kind, when the plan held it
    bool drop = false;  // never answered: `release` passes it by
    bool released = false;
  };
  // Mutable so that the const `heldJson` can lock it.
  mutable std::mutex heldMutex;
  std::condition_variable heldChanged;
  std::map<std::size_t, HeldRequest> heldRequests;
  // Guarded by `heldMutex`. Once set it stays set, so a later `hold` returns at once.
  bool stopping = false;

  bool start(std::string* error);
  void stop();
  bool startListener(Listener& listener, const TlsContext& tls, std::string* error);
  void serveEndpoint(Listener& listener, const httplib::Request& request, httplib::Response& response);
  void serveControl(const httplib::Request& request, httplib::Response& response);
  nlohmann::json control(const nlohmann::json& command);
  // What GET /__records shows: the recorder's lists and the coin ledger.
  nlohmann::json recordsJson();
  nlohmann::json ledgerAnswer(const nlohmann::json& command);
  // Blocks until released, stopped or past the hold cap; true when the request is to be answered.
  bool hold(std::size_t index, HeldRequest request);
  // Releases the held request of that record index, or every one (the dropped ones aside).
  std::size_t release(std::optional<std::size_t> index);
  nlohmann::json heldJson() const;
  // Rewrites the state file, when there is one; the caller holds stateMutex.
  void saveState();
  // The saved state, or the fixture at a first start.
  bool restoreState(std::string* error);
  nlohmann::json controlCommand(const nlohmann::json& command);
  Listener* listenerServing(Endpoint endpoint) const;
};

// Problems in the machine or card tables are only printed, while a bad start-up rule, saved state,
// certificate or port ends the start with an error.
bool GameServer::Impl::start(std::string* error) {
  if (options.dataDir) {
    std::vector<std::string> problems;
    MachineTables tables =
        MachineTables::load(*options.dataDir, options.themesDir.value_or(*options.dataDir), &problems);
    for (const auto& problem : problems) {
      std::cerr << "lumatide-game-server: machine tables: " << problem << std::endl;
    }
    // One seed serves both the machines and the cards. A randomly chosen one is printed even
    // without `verbose`, so that the run can be repeated.
    const std::uint64_t seed = options.seed ? *options.seed : std::random_device()();
    if (options.verbose || !options.seed) {
      std::cout << "lumatide-game-server: " << tables.themes().size() << " machines, reels seeded with " << seed
                << std::endl;
    }
    std::lock_guard lock(stateMutex);
    state.machines.emplace(std::move(tables), seed);
    std::vector<std::string> cardProblems;
    state.cards.emplace(CardBook::load(*options.dataDir, seed, &cardProblems));
    for (const auto& problem : cardProblems) std::cerr << "lumatide-game-server: card tables: " << problem << std::endl;
  }
  for (const auto& given : options.misbehaviours) {
    std::string problem;
    auto rule = parseRule(given, &problem);
    if (!rule) {
      *error = "start-up misbehaviour: " + problem;
      return false;
    }
    rule->standing = true;
    state.misbehaviours.add(std::move(*rule));
  }
  // Comes after the tables are loaded, because a fixture's "machine" command is refused without
  // them, and before any port opens, so no request meets a half-restored state.
  if (!restoreState(error)) {
    return false;
  }
  auto files = ensureCertificates(options.certDir, error);
  if (!files) {
    return false;
  }
  certificates = *files;
  TlsContext tls = makeServerTlsContext(certificates, error);
  if (!tls) {
    return false;
  }

  // Auth and bind share one TLS listener when no bind port is given or it equals the auth port.
  const bool bindShared = !options.bindPort || *options.bindPort == options.authPort;
  // A game port of 0 skips the check, so leaving several ports at 0 is not taken for a clash.
  if (options.gamePort != 0 &&
      (options.gamePort == options.authPort || (!bindShared && options.gamePort == *options.bindPort))) {
    *error = "the plain game port cannot also be a TLS port";
    return false;
  }
  auto add = [&](std::string name, bool secure, std::uint16_t port, std::vector<Endpoint> endpoints) {
    auto listener = std::make_unique<Listener>();
    listener->name = std::move(name);
    listener->tls = secure;
    // Only the plain listener gets the control and record routes.
    listener->control = !secure;
    listener->wantedPort = port;
    listener->endpoints = std::move(endpoints);
    listeners.push_back(std::move(listener));
  };
  add("game", false, options.gamePort, {Endpoint::Game});
  if (bindShared) {
    add("auth+bind", true, options.authPort, {Endpoint::Auth, Endpoint::Bind});
  } else {
    add("auth", true, options.authPort, {Endpoint::Auth});
    add("bind", true, *options.bindPort, {Endpoint::Bind});
  }
  for (auto& listener : listeners) {
    // Earlier listeners may be running already, so a failure stops them all before returning.
    if (!startListener(*listener, tls, error)) {
      stop();
      return false;
    }
  }
  return true;
}

bool GameServer::Impl::restoreState(std::string* error) {
  // A JSON null stands for no saved state and leads to the fixture, while an empty optional from
  // the reader means a failure. Without a state file the null set here stays.
  std::optional<nlohmann::json> saved = nlohmann::json(nullptr);
  if (options.stateFile && !(saved = readStateFile(*options.stateFile, error))) {
    return false;
  }
  if (!saved->is_null()) {
    std::lock_guard lock(stateMutex);
    if (!stateFromJson(*saved, state, error)) {
      *error = options.stateFile->string() + ": " + *error;
      return false;
    }
    state.faults.clearRestart();  // this start is the restart asked for
    return true;
  }
  for (const auto& command : options.fixture) {
    // Calls `controlCommand` rather than `control`, so the state is written once after the last
    // command instead of after each. `stateMutex` must be free here, as the commands lock it
    // themselves.
    const nlohmann::json answer = controlCommand(command);
    if (!answer.value("ok", false)) {
      *error = "fixture command " + command.dump() + ": " + answer.value("error", std::string("refused"));
      return false;
    }
  }
  std::lock_guard lock(stateMutex);
  saveState();
  return true;
}

// A failed write is reported on stderr and the server carries on with its state in memory.
void GameServer::Impl::saveState() {
  std::string problem;
  if (options.stateFile && !writeStateFile(*options.stateFile, state, &problem)) {
    std::cerr << "lumatide-game-server: state not saved: " << problem << std::endl;
  }
}

// Sets up the inner server and its routes, binds it, runs it on its own thread, and only then
// starts the relay that sends it traffic. On failure it leaves the cleaning up to the caller's
// `stop`.
bool GameServer::Impl::startListener(Listener& listener, const TlsContext& tls, std::string* error) {
  listener.backend = std::make_unique<httplib::Server>();
  httplib::Server& backend = *listener.backend;
  backend.new_task_queue = [] { return new httplib::ThreadPool(kBackendThreads); };
  backend.set_payload_max_length(kMaxRequestBody);
  backend.set_keep_alive_max_count(1000);
  stand_in::setUpListener(backend);
  // Each listener routes all three paths. Which of them it really serves is passed to
  // `processRequest`, so a request sent to the wrong port is still processed and recorded.
  for (const Endpoint endpoint : {Endpoint::Game, Endpoint::Auth, Endpoint::Bind}) {
    backend.Post(std::string(endpointPath(endpoint)),
                 [this, &listener](const httplib::Request& request, httplib::Response& response) {
                   serveEndpoint(listener, request, response);
                 });
  }
  if (listener.control) {
    backend.Post("/__control", [this](const httplib::Request& request, httplib::Response& response) {
      serveControl(request, response);
    });
    backend.Get("/__records", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content(dumpJson(recordsJson()), "application/json");
    });
  }
  // Bound to loopback on a port the system picks, so clients come in through the relay. Binding
  // before the thread starts makes the port number known here.
  const int backendPort = backend.bind_to_any_port("127.0.0.1");
  if (backendPort <= 0) {
    *error = listener.name + ": cannot open the inner HTTP server";
    return false;
  }
  listener.backendThread = std::thread([&backend] { backend.listen_after_bind(); });
  // Polls until the accept loop runs, for at most five seconds, before the relay begins passing
  // connections on.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!backend.is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  RawCaptureProxy::Options proxyOptions;
  proxyOptions.port = listener.wantedPort;
  proxyOptions.upstreamPort = static_cast<std::uint16_t>(backendPort);
  // TLS ends at the relay; the inner server speaks plain HTTP on every listener.
  proxyOptions.tls = listener.tls ? tls : nullptr;
  proxyOptions.name = "lumatide-game-server " + listener.name;
  proxyOptions.keepHistory = false;  // the request records hold the raw lines
  listener.proxy = std::make_unique<RawCaptureProxy>(proxyOptions);
  if (!listener.proxy->start(error)) {
    return false;
  }
  listener.port = listener.proxy->port();
  return true;
}

void GameServer::Impl::stop() {
  // Relays first, so a held request's late answer reaches nobody.
  for (auto& listener : listeners) {
    if (listener->proxy) {
      listener->proxy->stop();
    }
  }
  {
    // Set under the mutex so that a thread about to wait in `hold` cannot miss the wake-up between
    // its check and its sleep.
    std::lock_guard lock(heldMutex);
    stopping = true;
  }
  heldChanged.notify_all();
  // The held requests are woken first because their workers sit inside this server's pool;
  // otherwise joining would wait for them until the hold cap ran out.
  for (auto& listener : listeners) {
    if (listener->backend) {
      listener->backend->stop();
    }
    if (listener->backendThread.joinable()) {
      listener->backendThread.join();
    }
  }
  // Emptying the list makes a second call harmless, such as the destructor's after an explicit
  // stop. The null checks above cover a listener whose start failed part way.
  listeners.clear();
}

bool GameServer::Impl::hold(std::size_t index, HeldRequest request) {
  std::unique_lock lock(heldMutex);
  // Read before the request is moved into the map.
  const bool drop = request.drop;
  heldRequests[index] = std::move(request);
  heldChanged.notify_all();
  // The wait gives up `heldMutex`, so `release` can get in, and the predicate filters out wake-ups
  // meant for other requests.
  heldChanged.wait_for(lock, options.holdCap, [&] { return stopping || heldRequests[index].released; });
  heldRequests.erase(index);
  // Running into the cap counts as a release: the request is answered late unless it was marked as
  // dropped. A dropped one waits just as long and then gets nothing.
  return !stopping && !drop;
}

std::size_t GameServer::Impl::release(std::optional<std::size_t> index) {
  std::lock_guard lock(heldMutex);
  std::size_t released = 0;
  for (auto& [heldIndex, request] : heldRequests) {
    // A request already released but not yet taken out by its thread is passed over, so it is not
    // counted twice.
    if ((index && heldIndex != *index) || request.drop || request.released) continue;
    request.released = true;
    ++released;
  }
  // All waiters share one condition variable, so each must wake to look at its own flag.
  heldChanged.notify_all();
  return released;
}

nlohmann::json GameServer::Impl::heldJson() const {
  std::lock_guard lock(heldMutex);
  auto list = nlohmann::json::array();
  // A released request can still show up here until its thread wakes and erases it.
  for (const auto& [index, request] : heldRequests) {
    list.push_back({{"index", index},
                    {"msgname", request.msgname},
                    {"serial", request.serial ? nlohmann::json(*request.serial) : nlohmann::json(nullptr)},
                    {"fault", request.fault},
                    {"dropped", request.drop},
                    {"released", request.released}});
  }
  return list;
}

// Gives null before the start and after a stop, which the port getters turn into 0.
GameServer::Impl::Listener* GameServer::Impl::listenerServing(Endpoint endpoint) const {
  for (const auto& listener : listeners) {
    if (std::find(listener->endpoints.begin(), listener->endpoints.end(), endpoint) != listener->endpoints.end()) {
      return listener.get();
    }
  }
  return nullptr;
}

// Rebuilds the request as it came over the wire, processes, records and saves it under one lock,
// and then answers or holds it with the lock released.
void GameServer::Impl::serveEndpoint(Listener& listener, const httplib::Request& request, httplib::Response& response) {
  IncomingRequest incoming;
  incoming.path = request.path;
  incoming.body = request.body;
  for (const auto& [name, value] : request.headers) {
    // The library adds these itself; they were never on the wire.
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") {
      continue;
    }
    // HTTP header names ignore case, so lower-casing lets later code compare them directly.
    // Repeated headers stay separate entries.
    incoming.headers.emplace_back(lowerCase(name), value);
  }
  // The inner server sees the relay's connection, so its remote port, with target and body, finds
  // the matching capture. Without a match the request line is put together from the parsed parts
  // and the raw header lines stay empty.
  if (auto captured = listener.proxy->take(static_cast<std::uint16_t>(request.remote_port), request.target, request.body)) {
    incoming.requestLine = captured->requestLine;
    incoming.headerLines = captured->headerLines;
  } else {
    incoming.requestLine = request.method + " " + request.target + " " + request.version;
  }

  Outcome outcome;
  std::string msgname;
  std::optional<long long> serial;
  bool mismatch = false;
  std::size_t faults = 0;
  RecordedResponse recorded;
  std::size_t index = 0;
  {
    std::lock_guard lock(stateMutex);
    // The clock's offset is added to the real time, so a test can move the game's time without
    // touching the system's.
    outcome = processRequest(state, incoming, listener.endpoints,
                             static_cast<long long>(std::time(nullptr)) + state.clock.offset);
    // These are copied out first because the record is moved into the recorder below, while
    // logging and holding still need them.
    msgname = outcome.record.msgname;
    serial = outcome.record.serial;
    mismatch = outcome.mismatch.has_value();
    faults = outcome.record.faults.size();
    recorded = outcome.record.response;
    index = recorder.add(std::move(outcome.record), std::move(outcome.mismatch));
    // Has to follow the recorder's `add`, which gives out the index.
    if (recorded.fault == "restart") state.faults.noteRestart(index);
    saveState();  // before the answer leaves, so a restart never loses what the client was told
  }
  if (options.verbose) {
    // Never the session id, the key or the sign.
    std::cout << "lumatide-game-server: " << incoming.path << " serial " << (serial ? std::to_string(*serial) : "-")
              << " " << (msgname.empty() ? "?" : msgname) << " -> " << outcome.reply.status
              << (outcome.hold ? " (held)" : "") << (recorded.fault.empty() ? "" : " {fault " + recorded.fault + "}")
              << (mismatch ? " [sign mismatch]" : "")
              << (faults ? " [" + std::to_string(faults) + " protocol faults]" : "") << std::endl;
  }
  if (outcome.hold) {
    // The request has already acted and its state is saved by now; only the answer waits. This
    // blocks just the worker serving the request.
    const bool answer = hold(index, {msgname, serial, recorded.fault, outcome.drop});
    recorded.released = answer;
    // A request still waiting when the server stops is also recorded as dropped.
    recorded.dropped = !answer;
    // The record was stored before the wait, so its outcome has to be written back.
    recorder.updateResponse(index, recorded);
    if (!answer) {
      // Never an answer: a body that never comes makes the library close the connection, where
      // returning bare would send an empty 200.
      response.set_content_provider(1, "application/octet-stream",
                                    [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
      return;
    }
  }
  response.status = outcome.reply.status;
  for (const auto& [name, value] : outcome.reply.headers) {
    // The content type is given by `set_content` below, so the reply's own is left out.
    if (name != "Content-Type") {
      response.set_header(name, value);
    }
  }
  response.set_content(outcome.reply.body, "application/octet-stream");
}

void GameServer::Impl::serveControl(const httplib::Request& request, httplib::Response& response) {
  const auto command = nlohmann::json::parse(request.body, nullptr, false);
  const nlohmann::json answer = command.is_discarded() ? failure("the control body is not JSON") : control(command);
  // An answer whose "ok" is not true becomes a 400, so a caller can tell a refusal from the status
  // alone.
  response.status = answer.value("ok", false) ? 200 : 400;
  response.set_content(dumpJson(answer), "application/json");
}

namespace {
// The name of a well-formed control command: an object with a "command" text.
std::optional<std::string> commandName(const nlohmann::json& command) {
  // `contains` must come before the lookup, since `[]` on a const object with a missing key is
  // undefined.
  if (!command.is_object() || !command.contains("command") || !command["command"].is_string()) return std::nullopt;
  return command["command"].get<std::string>();
}

// A control command that only reads: answering it leaves the state file as it is, so a test's polls
// do not rewrite a long run's state each time.
bool onlyReads(const nlohmann::json& command) {
  const auto name = commandName(command);
  if (!name) return false;
  // Must match the test in `controlCommand`: if that let another key change the plan, the change
  // would not be saved.
  if (*name == "faults") return !command.contains("rates") && !command.contains("seed");
  return *name == "held" || *name == "records" || *name == "ledger" || *name == "status";
}
}  // namespace

// The command locks and unlocks `stateMutex` itself, so it is taken again here for the write; the
// mutex is not recursive and cannot be held across both.
nlohmann::json GameServer::Impl::control(const nlohmann::json& command) {
  nlohmann::json answer = controlCommand(command);
  if (onlyReads(command)) return answer;
  std::lock_guard lock(stateMutex);
  saveState();
  return answer;
}

// Runs one command and answers an object with "ok", plus an "error" text on refusal. Each branch
// takes the locks it needs, so the caller must hold neither mutex.
nlohmann::json GameServer::Impl::controlCommand(const nlohmann::json& command) {
  const auto named = commandName(command);
  if (!named) {
    return failure("a control request is an object with a \"command\" text");
  }
  const std::string& name = *named;
  if (name == "misbehave") {
    std::string problem;
    auto rule = parseRule(command, &problem);
    if (!rule) {
      return failure(problem);
    }
    std::lock_guard lock(stateMutex);
    state.misbehaviours.add(std::move(*rule));
    return {{"ok", true}, {"misbehaviours", state.misbehaviours.describe()}};
  }
  if (name == "clear") {
    std::lock_guard lock(stateMutex);
    state.misbehaviours.clear();
    return {{"ok", true}};
  }
  if (name == "release") {
    const auto index = command.value("index", nlohmann::json());
    // No index releases every held request that is not marked as dropped. A negative or fractional
    // one is refused.
    if (!index.is_null() && !index.is_number_unsigned()) {
      return failure("release takes \"index\", a request's record index");
    }
    return {{"ok", true},
            {"released", release(index.is_null() ? std::nullopt : std::optional<std::size_t>(index.get<std::size_t>()))}};
  }
  if (name == "held") {
    return {{"ok", true}, {"held", heldJson()}};
  }
  if (name == "faults") {
    std::lock_guard lock(stateMutex);
    // Without rates or a seed the command only describes the plan; "path" or "msgname" alone
    // change nothing.
    if (command.contains("rates") || command.contains("seed")) {
      if (auto problem = state.faults.configure(command)) return failure("faults: " + *problem);
    }
    return {{"ok", true}, {"faults", state.faults.describe()}};
  }
  // Forgets the serials, the stored replies and the records, but leaves accounts, machines, rules
  // and the fault plan as they are.
  if (name == "reset") {
    {
      std::lock_guard lock(stateMutex);
      state.serials.clear();
      state.replies.clear();
    }
    recorder.clear();
    return {{"ok", true}};
  }
  if (name == "records") {
    nlohmann::json records = recordsJson();
    records["ok"] = true;
    return records;
  }
  if (name == "ledger") {
    return ledgerAnswer(command);
  }
  if (name == "machine") {
    std::lock_guard lock(stateMutex);
    if (!state.machines) {
      return failure("machine: the server was started without machine tables (--data-dir)");
    }
    return state.machines->control(state.accounts, state.cards ? &*state.cards : nullptr, command);
  }
  if (name == "identity") {
    const auto token = command.value("token", nlohmann::json());
    const auto userid = command.value("userid", nlohmann::json());
    if (!token.is_string() || !userid.is_string()) {
      return failure("identity needs \"token\" and \"userid\" texts");
    }
    std::lock_guard lock(stateMutex);
    state.accounts.addIdentity(token.get<std::string>(), userid.get<std::string>());
    return {{"ok", true}};
  }
  if (name == "friends") {
    std::lock_guard lock(stateMutex);
    return friendsControl(command, state.accounts);
  }
  if (name == "gifts") {
    std::lock_guard lock(stateMutex);
    return giftsControl(command, state.accounts);
  }
  if (name == "role" || name == "lottery") {
    std::lock_guard lock(stateMutex);
    return lobbyControl(command, state.accounts, static_cast<long long>(std::time(nullptr)) + state.clock.offset,
                        state.clock);
  }
  if (name == "clock") {
    std::lock_guard lock(stateMutex);
    return clockControl(command, state.clock);
  }
  if (name == "status") {
    nlohmann::json ports = nlohmann::json::object();
    for (const auto& listener : listeners) {
      ports[listener->name] = listener->port;
    }
    std::lock_guard lock(stateMutex);
    std::size_t heldNow = 0;
    {
      // Nested inside `stateMutex`. No method here takes the two the other way round, and doing so
      // could deadlock.
      std::lock_guard heldLock(heldMutex);
      heldNow = heldRequests.size();
    }
    return {{"ok", true},
            {"ports", std::move(ports)},
            {"authority", certificates.authority.string()},
            {"misbehaviours", state.misbehaviours.describe()},
            {"kinds", misbehaviourKinds()},
            {"handlers", state.handlers.names()},
            {"held", heldNow},
            {"requests", recorder.requestCount()},
            {"restart", state.faults.describe()["restart"]}};
  }
  return failure("unknown command \"" + name + "\"");
}

nlohmann::json GameServer::Impl::recordsJson() {
  // Taken before the lock, so the ledger added below can be newer than the records; a request
  // processed in between may show in the ledger alone.
  nlohmann::json records = recorder.toJson();
  std::lock_guard lock(stateMutex);
  records["ledger"] = toJson(state.accounts.ledger().entries());
  return records;
}

nlohmann::json GameServer::Impl::ledgerAnswer(const nlohmann::json& command) {
  // Missing keys become null, which below means "not given", so a command with neither player nor
  // device gets the whole ledger.
  const auto player = command.value("player", nlohmann::json());
  const auto device = command.value("deviceid", nlohmann::json());
  const auto from = command.value("from", nlohmann::json(0));
  if (!from.is_number_unsigned() && !(from.is_number_integer() && from.get<long long>() >= 0)) {
    return failure("ledger's \"from\" is a count of entries to skip");
  }
  // The entries from `from` on, and how many there are in all: a long run's checks read only the new ones.
  const auto answer = [skip = from.get<std::size_t>()](std::vector<LedgerEntry> entries) {
    // Counted before the cut, so the caller can pass it as the next "from". With 5 entries and a
    // "from" of 3 the answer has count 5 and two entries; a "from" of 9 gives an empty list.
    const std::size_t count = entries.size();
    entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(std::min(skip, count)));
    return nlohmann::json{{"ok", true}, {"count", count}, {"entries", toJson(entries)}};
  };
  std::lock_guard lock(stateMutex);
  Accounts& accounts = state.accounts;
  if (player.is_null() && device.is_null()) {
    return answer(accounts.ledger().entries());
  }
  // The types are checked first because `get_ref` throws on a mismatch.
  if (!(player.is_null() || player.is_number_integer()) || !(device.is_null() || device.is_string())) {
    return failure("ledger takes \"player\" (an archive id) or \"deviceid\" (a text)");
  }
  // An archive id wins when both are given. The device branch is reached only with a text, as both
  // being null was answered above.
  const Archive* archive = player.is_number_integer()
                               ? accounts.findArchive(player.get<int>())
                               : accounts.findDeviceArchive(device.get_ref<const std::string&>());
  if (!archive) {
    return failure("ledger: no such player");
  }
  nlohmann::json book = answer(accounts.ledger().entriesOf(archive->id));
  book["player"] = archive->id;
  // Read under the same lock as the entries, so balance and ledger belong to the same moment.
  book["balance"] = archive->role.gold();
  return book;
}

GameServer::GameServer(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// The threads use `impl_`, so they are stopped before it goes away.
GameServer::~GameServer() { stop(); }

bool GameServer::start(std::string* error) {
  // The implementation writes its error without checking the pointer, so it gets a local text and
  // the caller may pass null.
  std::string problem;
  const bool started = impl_->start(&problem);
  if (!started && error) {
    *error = problem;
  }
  return started;
}

void GameServer::stop() { impl_->stop(); }

std::uint16_t GameServer::gamePort() const {
  const auto* listener = impl_->listenerServing(Endpoint::Game);
  return listener ? listener->port : 0;
}

std::uint16_t GameServer::authPort() const {
  const auto* listener = impl_->listenerServing(Endpoint::Auth);
  return listener ? listener->port : 0;
}

// The same number as `authPort` when the two share a listener.
std::uint16_t GameServer::bindPort() const {
  const auto* listener = impl_->listenerServing(Endpoint::Bind);
  return listener ? listener->port : 0;
}

const CertificateFiles& GameServer::certificates() const { return impl_->certificates; }

nlohmann::json GameServer::control(const nlohmann::json& command) { return impl_->control(command); }

const Recorder& GameServer::recorder() const { return impl_->recorder; }

// Returns a copy made under the lock, so the caller's list does not change while requests go on.
std::vector<LedgerEntry> GameServer::ledger() const {
  std::lock_guard lock(impl_->stateMutex);
  return impl_->state.accounts.ledger().entries();
}

std::size_t GameServer::releaseHeld() { return impl_->release(std::nullopt); }

// Counts the dropped requests too, which `releaseHeld` passes over.
std::size_t GameServer::heldCount() const {
  std::lock_guard lock(impl_->heldMutex);
  return impl_->heldRequests.size();
}

}  // namespace game_server
