#pragma once
// What the server saw: every request with its raw header lines and decoded body, every signature
// mismatch and every protocol fault, readable by tests while the server runs.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "game_server/lib/signature.h"

namespace game_server {

struct RecordedRecord {
  std::size_t storedLength = 0;
  int zipFlag = 0;
  std::size_t bodyLength = 0;  // after any inflate
};

struct RecordedResponse {
  int status = 0;
  std::vector<std::string> kinds;  // misbehaviours applied
  std::vector<nlohmann::json> messages;
  std::vector<std::pair<std::string, std::string>> headers;
  std::size_t bodyLength = 0;
  bool held = false;      // kept without an answer
  bool released = false;  // answered late, after being held
  bool dropped = false;   // never answered: the server stopped first, or the fault plan dropped it
  std::string fault;      // the fault plan's kind drawn for it; empty: none
};

struct RecordedRequest {
  std::size_t index = 0;
  std::string path;
  std::string requestLine;                                   // as received, e.g. "POST /game HTTP/1.1"
  std::vector<std::string> headerLines;                      // as received, in order, without the line ends
  std::vector<std::pair<std::string, std::string>> headers;  // as parsed, names in lower case
  std::string body;                                          // raw bytes
  std::optional<long long> serial;
  bool repeatedSerial = false;  // a serial seen before
  bool repeatedBody = false;    // ... with the same body as the last time
  bool replayed = false;        // answered with the stored answer of the same request; no handler ran
  std::optional<int> packFlag;
  std::vector<RecordedRecord> records;
  std::optional<nlohmann::json> message;  // the decoded request
  std::string msgname;                    // the name it was handled under
  SignMatch sign = SignMatch::Mismatch;
  std::vector<std::string> faults;
  RecordedResponse response;

  std::optional<std::string> header(std::string_view lowerName) const;
};

struct SignatureMismatch {
  std::size_t requestIndex = 0;
  std::string path;
  std::optional<long long> serial;
  std::string msgname;
  std::optional<std::string> sessionId;
  std::optional<std::string> sign;
  std::optional<std::string> time;
  std::string reason;
};

struct ProtocolFault {
  std::size_t requestIndex = 0;
  std::string text;
};

nlohmann::json toJson(const RecordedRequest& request);
nlohmann::json toJson(const SignatureMismatch& mismatch);
nlohmann::json toJson(const ProtocolFault& fault);

class Recorder {
 public:
  // Files the request under the next index, with its mismatch and faults; returns the index.
  std::size_t add(RecordedRequest request, std::optional<SignatureMismatch> mismatch);
  void updateResponse(std::size_t index, const RecordedResponse& response);
  void clear();

  std::vector<RecordedRequest> requests() const;
  std::vector<SignatureMismatch> signatureMismatches() const;
  std::vector<ProtocolFault> protocolFaults() const;
  std::size_t requestCount() const;
  nlohmann::json toJson() const;

  // Waits until at least `count` requests are on file; false on time-out.
  bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::size_t nextIndex_ = 0;
  std::vector<RecordedRequest> requests_;
  std::vector<SignatureMismatch> mismatches_;
  std::vector<ProtocolFault> faults_;
};

}  // namespace game_server
