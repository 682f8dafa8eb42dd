/*
 * Keeps requests, signature mismatches and protocol faults in three lists behind one mutex and
 * renders them as JSON. add stamps the request's index on the mismatch and faults that came with
 * it, so entries of the three lists can be joined by that number. updateResponse replaces the
 * response of a filed request, and waitForRequests sleeps on the condition variable that add,
 * updateResponse and clear signal. The list readers return copies made under the lock, so a caller
 * can walk them while more requests arrive.
 */
#include "game_server/lib/recorder.h"

#include <algorithm>

#include "game_server/lib/text_forms.h"

namespace game_server {
namespace {

// Gives an array of two-element arrays, not an object, so that order and repeated names survive:
// two "a" headers stay ["a","1"] and ["a","2"].
nlohmann::json pairsJson(const std::vector<std::pair<std::string, std::string>>& pairs) {
  auto list = nlohmann::json::array();
  for (const auto& [name, value] : pairs) {
    list.push_back({name, value});
  }
  return list;
}


}  // namespace

// The comparison is exact, so the argument must be in lower case already. The first of several
// equal names wins; a header with an empty value gives an empty string, an absent one nullopt.
std::optional<std::string> RecordedRequest::header(std::string_view lowerName) const {
  for (const auto& [name, value] : headers) {
    if (name == lowerName) {
      return value;
    }
  }
  return std::nullopt;
}

nlohmann::json toJson(const RecordedRequest& request) {
  auto records = nlohmann::json::array();
  for (const auto& record : request.records) {
    records.push_back(
        {{"storedLength", record.storedLength}, {"zipFlag", record.zipFlag}, {"bodyLength", record.bodyLength}});
  }
  const auto& response = request.response;
  // The body is written as hex because it holds raw bytes, while a JSON string has to be valid
  // UTF-8.
  return {
      {"index", request.index},
      {"path", request.path},
      {"requestLine", request.requestLine},
      {"headerLines", request.headerLines},
      {"headers", pairsJson(request.headers)},
      {"bodyHex", hexText(request.body)},
      {"serial", optionalJson(request.serial)},
      {"repeatedSerial", request.repeatedSerial},
      {"repeatedBody", request.repeatedBody},
      {"replayed", request.replayed},
      {"packFlag", optionalJson(request.packFlag)},
      {"records", std::move(records)},
      {"message", request.message ? *request.message : nlohmann::json(nullptr)},
      {"msgname", request.msgname},
      {"sign", std::string(signMatchName(request.sign))},
      {"faults", request.faults},
      {"response",
       {{"status", response.status},
        {"kinds", response.kinds},
        {"messages", response.messages},
        {"headers", pairsJson(response.headers)},
        {"bodyLength", response.bodyLength},
        {"held", response.held},
        {"released", response.released},
        {"dropped", response.dropped},
        {"fault", response.fault}}},
  };
}

nlohmann::json toJson(const SignatureMismatch& mismatch) {
  return {{"requestIndex", mismatch.requestIndex},
          {"path", mismatch.path},
          {"serial", optionalJson(mismatch.serial)},
          {"msgname", mismatch.msgname},
          {"sessionId", optionalJson(mismatch.sessionId)},
          {"sign", optionalJson(mismatch.sign)},
          {"t", optionalJson(mismatch.time)},
          {"reason", mismatch.reason}};
}

nlohmann::json toJson(const ProtocolFault& fault) {
  return {{"requestIndex", fault.requestIndex}, {"text", fault.text}};
}

std::size_t Recorder::add(RecordedRequest request, std::optional<SignatureMismatch> mismatch) {
  std::lock_guard lock(mutex_);
  // clear does not reset the counter, so an index is not handed out twice in the recorder's life.
  const std::size_t index = nextIndex_++;
  request.index = index;
  for (const auto& text : request.faults) {
    faults_.push_back({index, text});
  }
  if (mismatch) {
    mismatch->requestIndex = index;
    mismatches_.push_back(std::move(*mismatch));
  }
  requests_.push_back(std::move(request));
  changed_.notify_all();
  return index;
}

void Recorder::updateResponse(std::size_t index, const RecordedResponse& response) {
  std::lock_guard lock(mutex_);
  // Searches by index because positions shift: after three requests and a clear, the next one has
  // index 3 at position 0. An index that was cleared in the meantime matches nothing and is
  // ignored.
  const auto it = std::find_if(requests_.begin(), requests_.end(),
                               [&](const RecordedRequest& request) { return request.index == index; });
  if (it != requests_.end()) {
    it->response = response;
  }
  changed_.notify_all();
}

void Recorder::clear() {
  std::lock_guard lock(mutex_);
  requests_.clear();
  mismatches_.clear();
  faults_.clear();
  changed_.notify_all();
}

std::vector<RecordedRequest> Recorder::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<SignatureMismatch> Recorder::signatureMismatches() const {
  std::lock_guard lock(mutex_);
  return mismatches_;
}

std::vector<ProtocolFault> Recorder::protocolFaults() const {
  std::lock_guard lock(mutex_);
  return faults_;
}

std::size_t Recorder::requestCount() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

nlohmann::json Recorder::toJson() const {
  // One lock over all three loops keeps the lists consistent with each other.
  std::lock_guard lock(mutex_);
  auto requests = nlohmann::json::array();
  for (const auto& request : requests_) {
    // The qualifier is needed: inside the class, the member toJson hides the free functions.
    requests.push_back(game_server::toJson(request));
  }
  auto mismatches = nlohmann::json::array();
  for (const auto& mismatch : mismatches_) {
    mismatches.push_back(game_server::toJson(mismatch));
  }
  auto faults = nlohmann::json::array();
  for (const auto& fault : faults_) {
    faults.push_back(game_server::toJson(fault));
  }
  return {{"requests", std::move(requests)},
          {"signatureMismatches", std::move(mismatches)},
          {"protocolFaults", std::move(faults)}};
}

bool Recorder::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // Counts what is on file now, so a clear lowers the number again. On time-out the condition is
  // tested once more and its result returned.
  return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

}  // namespace game_server
