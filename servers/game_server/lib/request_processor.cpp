/*
 * Takes one request from its raw lines to a reply and a record of everything that deviated from
 * the protocol. The steps of processRequest build on each other through that record: checkHeaders
 * sets the serial, decodeRequest the message, and checkName the name by which effects and handlers
 * are looked up. A deviation becomes a fault text and by itself seldom stops the request. Serials,
 * effects, sessions and stored answers live in the ServerState passed in, so one request can
 * change how a later one is answered.
 */
#include "game_server/lib/request_processor.h"

#include <algorithm>

#include "game_server/lib/body_codec.h"
#include "game_server/lib/framing.h"
#include "game_server/lib/message_catalogue.h"

namespace game_server {
namespace {

// Checks the packet against the request rules: one JSON record, deflated exactly when the body is
// longer than 64 bytes. Returns the decoded message, noting every deviation as a fault.
std::optional<nlohmann::json> decodeRequest(RecordedRequest& record) {
  auto& faults = record.faults;
  const PacketParse parse = parsePacket(record.body);
  if (!parse.packet) {
    faults.push_back("undecodable request packet: " + parse.error);
    return std::nullopt;
  }
  const Packet& packet = *parse.packet;
  // Flag and record sizes are noted before the checks, so the record shows what arrived even when
  // the body is not decoded.
  record.packFlag = packet.packFlag;
  for (const auto& stored : packet.records) {
    record.records.push_back({stored.stored.size(), stored.zipFlag, stored.body.size()});
  }
  if (packet.packFlag != kPackJson) {
    faults.push_back("request pack flag " + std::to_string(packet.packFlag) + " where requests are JSON (106)");
  }
  // Extra records are only reported; the message is taken from the first.
  if (packet.records.size() != 1) {
    faults.push_back("a request holds " + std::to_string(packet.records.size()) + " records");
  }
  const Record& first = packet.records.front();
  const std::size_t length = first.body.size();
  if (first.zipFlag != kZipFlag && first.zipFlag != kPlainFlag) {
    faults.push_back("zip flag " + std::to_string(first.zipFlag) + " written; a writer puts 0 or 122");
  }
  // The length is that of the inflated body. At the limit of 64 bytes plain is right, and at 65 it
  // must be deflated. An unknown zip flag on a long body earns two faults, this one and the one
  // above.
  if (length > kCompressAbove && first.zipFlag != kZipFlag) {
    faults.push_back("a body of " + std::to_string(length) + " bytes went plain");
  } else if (length <= kCompressAbove && first.zipFlag == kZipFlag) {
    faults.push_back("a body of " + std::to_string(length) + " bytes was deflated");
  }
  // A flag other than JSON that is still spoken goes on to be decoded, so such a request can be
  // answered in spite of its fault.
  if (!isSpokenPackFlag(packet.packFlag)) {
    return std::nullopt;
  }
  BodyDecode decoded = decodeBody(packet.packFlag, first.body);
  if (!decoded.message) {
    faults.push_back("undecodable request body: " + decoded.error);
  }
  return std::move(decoded.message);
}

void checkName(const nlohmann::json& message, RecordedRequest& record) {
  const auto id = messageIdOf(message);
  const auto ownName = message.value("msgname", nlohmann::json());
  if (!id) {
    record.faults.push_back("the request carries no msgid");
  } else if (const auto mapped = messageNameForId(*id)) {
    if (!ownName.is_string() || ownName.get_ref<const std::string&>() != *mapped) {
      record.faults.push_back("msgid " + std::to_string(*id) + " names " + std::string(*mapped) + " but msgname says " +
                              (ownName.is_string() ? ownName.get<std::string>() : "nothing"));
    }
  }
  if (const auto name = deliveredName(message)) {
    record.msgname = *name;
  } else {
    // msgname stays empty here, which processRequest takes as not answerable.
    record.faults.push_back("the request has neither a known msgid nor a msgname");
  }
}

void checkHeaders(const IncomingRequest& request, RecordedRequest& record) {
  const auto serial = record.header("serial");
  // The next condition both parses and stores the serial. If parsing fails, record.serial stays
  // empty, and the request is neither checked for repeats nor has its answer stored.
  if (!serial) {
    record.faults.push_back("no serial header");
  } else if (!(record.serial = parseSerial(*serial))) {
    record.faults.push_back("serial header \"" + *serial + "\" is not a serial (2 .. 2147483647)");
  }
  if (!record.header("c_version")) {
    record.faults.push_back("no c_version header");
  }
  if (const auto session = record.header("session-id"); session && session->empty()) {
    record.faults.push_back("an empty session-id header; it goes only with a session");
  }
  // The order of the protocol's headers, where the raw lines show it.
  static const std::vector<std::string> kOrder = {"serial", "c_version", "session-id", "sign", "t"};
  std::vector<std::string> seen;
  for (const auto& line : request.headerLines) {
    std::string name = line.substr(0, line.find(':'));
    // The parameter is unsigned char because tolower is undefined for negative values, which a
    // plain char above 127 may have.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (std::find(kOrder.begin(), kOrder.end(), name) != kOrder.end()) {
      seen.push_back(name);
    }
  }
  // The expected order is kOrder cut down to the names seen, so a missing header is no fault here.
  // Seen serial, sign, c_version gives expected serial, c_version, sign: out of order. A repeated
  // header also fails, as expected holds each name once. Without raw lines both lists are empty
  // and pass.
  std::vector<std::string> expected;
  std::copy_if(kOrder.begin(), kOrder.end(), std::back_inserter(expected),
               [&](const std::string& name) { return std::find(seen.begin(), seen.end(), name) != seen.end(); });
  if (seen != expected) {
    record.faults.push_back("protocol headers out of order");
  }
}

// The headers as the raw lines give them; the lines are the truth of what was on the wire (an
// HTTP library's map drops a header with an empty value).
std::vector<std::pair<std::string, std::string>> headersFromLines(const std::vector<std::string>& lines) {
  std::vector<std::pair<std::string, std::string>> headers;
  for (const auto& line : lines) {
    // Only the first colon splits, so "host: a:80" keeps "a:80" as its value.
    const auto colon = line.find(':');
    if (colon == std::string::npos) {
      continue;
    }
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    // Trims blanks on both sides: in "t: 12 " first is 3 and last is 4, which gives "12". If
    // nothing but blanks follows the colon, first is npos and the header is kept with an empty
    // value.
    const auto first = line.find_first_not_of(" \t", colon + 1);
    const auto last = line.find_last_not_of(" \t");
    headers.emplace_back(std::move(name), first == std::string::npos || last < first
                                              ? std::string()
                                              : line.substr(first, last - first + 1));
  }
  return headers;
}

}  // namespace

Outcome processRequest(ServerState& state, const IncomingRequest& request, const std::vector<Endpoint>& served,
                       long long now) {
  Outcome outcome;
  RecordedRequest& record = outcome.record;
  record.path = request.path;
  record.requestLine = request.requestLine;
  record.headerLines = request.headerLines;
  // The parsed headers are used only when there are no raw lines.
  record.headers = request.headerLines.empty() ? request.headers : headersFromLines(request.headerLines);
  record.body = request.body;

  const auto endpoint = endpointForPath(request.path);
  // Returns before any shared state is touched: the serial is not noted and no effect is used up.
  if (!endpoint || std::find(served.begin(), served.end(), *endpoint) == served.end()) {
    record.faults.push_back("path " + request.path + " is not served on this port");
    outcome.reply.status = 404;
    record.response.status = 404;
    return outcome;
  }

  checkHeaders(request, record);
  // Noted before decoding, so a request whose body cannot be decoded still counts when its serial
  // comes again.
  if (record.serial) {
    const auto seen = state.serials.note(*record.serial, request.body);
    record.repeatedSerial = seen.repeatedSerial;
    record.repeatedBody = seen.repeatedBody;
  }
  record.message = decodeRequest(record);
  if (record.message) {
    checkName(*record.message, record);
  }

  const auto sessionId = record.header("session-id");
  // An empty session-id counts as none in the signature check, the session lookup and the reply
  // cache.
  const std::optional<std::string> namedSession = sessionId && !sessionId->empty() ? sessionId : std::nullopt;
  const SignatureCheck check = state.accounts.checkSignature(namedSession, record.header("sign"), record.header("t"));
  record.sign = check.match;
  // A mismatch is reported but does not refuse the request, which goes on to its handler.
  // Recorder::add overwrites the index 0 when it files the mismatch.
  if (check.match == SignMatch::Mismatch) {
    outcome.mismatch = SignatureMismatch{0,
                                         request.path,
                                         record.serial,
                                         record.msgname,
                                         namedSession,
                                         record.header("sign"),
                                         record.header("t"),
                                         check.reason};
  }

  Effects effects = state.misbehaviours.take(request.path, record.msgname);
  // The fault plan is asked only when the misbehaviours gave nothing, so the two do not mix on one
  // request.
  if (effects.kinds.empty()) {
    if (auto drawn = state.faults.draw(request.path, record.msgname)) {
      effects = std::move(drawn->effects);
      record.response.fault = drawn->kind;
    }
  }
  std::vector<nlohmann::json> answer;
  bool answerable = record.message && !record.msgname.empty();
  // An error status or a scripted reply stands in for the answer: the request then changes nothing.
  const bool answerReplaced = effects.status || effects.replace;
  if (answerable && !answerReplaced) {
    const HandlerTable::Entry* entry = state.handlers.find(record.msgname);
    if (!entry) {
      // answerable stays true, so a reply still goes out; with a serial and nothing else to send,
      // it holds just the acknowledgement message.
      record.faults.push_back("no handler for " + record.msgname);
    } else {
      // The wrong endpoint is only noted, and the handler runs all the same.
      if (entry->endpoint != *endpoint) {
        record.faults.push_back(record.msgname + " arrived at " + request.path + "; it belongs at " +
                                std::string(endpointPath(entry->endpoint)));
      }
      // A repost of the session's last request gets its answer again: the handler acts once. Only
      // requests in a session: serials start again at every client start, so the sign-in request
      // of each start repeats the serial and body of the one before.
      const bool storable = namedSession && record.serial;
      const auto* stored = storable ? state.replies.find(*namedSession, *record.serial, request.body) : nullptr;
      if (stored) {
        // A copy, because the answer is moved into buildReply below and the cache must keep its
        // own for further reposts.
        answer = *stored;
        record.replayed = true;
      } else {
        const Session* session = namedSession ? state.accounts.findSession(*namedSession) : nullptr;
        // Without a session-id the session pointer is null, and machines and cards are null when
        // the state has none, so a handler has to test them before use.
        HandlerContext context{*endpoint,
                               *record.message,
                               session,
                               now,
                               state.accounts,
                               effects,
                               record.serial,
                               state.machines ? &*state.machines : nullptr,
                               &state.clock,
                               state.cards ? &*state.cards : nullptr};
        try {
          answer = entry->handler(context);
          if (storable) {
            // The handler's own answer is stored, before buildReply applies any effect. If the
            // reply to this request is garbled, a repost starts from the intact messages. A
            // handler that throws stores nothing, so a repost runs it again.
            state.replies.store(*namedSession, *record.serial, request.body, answer);
          }
        } catch (const std::exception& error) {
          record.faults.push_back("the handler of " + record.msgname + " failed: " + error.what());
          // Leads to the 400 below, as this branch is entered only when no replacement is set.
          answerable = false;
        }
      }
    }
  }

  // Here the handler has had its chance to act and its answer may be stored before the status
  // hides it. With effects.status, by contrast, the handler is skipped.
  if (answerable && effects.statusAfterActing) {
    Effects afterActing = effects;
    afterActing.status = effects.statusAfterActing;
    outcome.reply = buildReply(std::move(answer), record.serial, afterActing);
  } else if (answerable || answerReplaced) {
    outcome.reply = buildReply(std::move(answer), record.serial, effects);
  } else {
    outcome.reply.status = 400;  // nothing a handler could answer
  }
  if (!outcome.reply.error.empty()) {
    record.faults.push_back("reply not sent: " + outcome.reply.error);
  }
  // Neither flag changes anything here: the reply is built in full, and the caller gets the flags
  // beside it.
  outcome.hold = effects.hold;
  outcome.drop = effects.drop;
  auto& response = record.response;
  response.status = outcome.reply.status;
  response.kinds = effects.kinds;
  response.messages = outcome.reply.messages;
  response.headers = outcome.reply.headers;
  // This is the length after garbling, while messages lists what went in before: a 40-byte packet
  // cut by Truncated is recorded as 39.
  response.bodyLength = outcome.reply.body.size();
  response.held = effects.hold;
  return outcome;
}

}  // namespace game_server
