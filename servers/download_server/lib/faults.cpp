/*
 * Turns the text of a fault rule into a Fault, and later picks the rule that spoils a given
 * request. parseFault splits and checks the text, using the name table that kindName reads the
 * other way round. FaultBook::take walks the stored rules in the order they were added, tests each
 * with pathMatches and counts limited ones down, so a lookup changes the book.
 */
#include "download_server/lib/faults.h"

#include <charconv>
#include <utility>

namespace download_server {
namespace {

constexpr std::pair<std::string_view, FaultKind> kKinds[] = {
    {"slow", FaultKind::Slow},        {"truncate", FaultKind::Truncate},  {"drop", FaultKind::Drop},
    {"chunked", FaultKind::Chunked},  {"wrong-md5", FaultKind::WrongMd5}, {"corrupt", FaultKind::Corrupt},
    {"not-json", FaultKind::NotJson},
};

// The number must fill the whole text: "12x", an empty text and an overflowing value give nullopt.
// A minus sign passes, so callers check the range.
std::optional<int> wholeNumber(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<Fault> parseFault(std::string_view text, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<Fault> {
        if (error) *error = "fault \"" + std::string(text) + "\": " + why;
        return std::nullopt;
    };
    // Splitting at the last '=' lets the path hold one: "/slots/a=b=404:2" gives path
    // "/slots/a=b", status 404 and times 2.
    const size_t equals = text.rfind('=');
    if (equals == std::string_view::npos || equals == 0) return fail("expected PATH=KIND[:TIMES]");
    Fault fault;
    fault.path = std::string(text.substr(0, equals));
    if (fault.path.front() != '/') return fail("the path must begin with /");
    std::string_view kind = text.substr(equals + 1);
    if (const size_t colon = kind.find(':'); colon != std::string_view::npos) {
        const auto times = wholeNumber(kind.substr(colon + 1));
        if (!times || *times < 1) return fail("TIMES must be a whole number from 1");
        fault.times = *times;
        kind = kind.substr(0, colon);
    }
    if (const auto status = wholeNumber(kind)) {
        if (*status < 100 || *status > 599) return fail("a status runs from 100 to 599");
        fault.kind = FaultKind::Status;
        fault.status = *status;
        return fault;
    }
    for (const auto& [name, value] : kKinds)
        if (kind == name) {
            fault.kind = value;
            return fault;
        }
    return fail("unknown kind \"" + std::string(kind) + "\"");
}

std::string kindName(const Fault& fault) {
    if (fault.kind == FaultKind::Status) return std::to_string(fault.status);
    for (const auto& [name, value] : kKinds)
        if (value == fault.kind) return std::string(name);
    return "?";
}

bool pathMatches(std::string_view pattern, std::string_view path) {
    if (!pattern.empty() && pattern.back() == '*') {
        // A lone "*" leaves an empty prefix, which matches every path.
        pattern.remove_suffix(1);
        return path.substr(0, pattern.size()) == pattern;
    }
    return path == pattern;
}

std::optional<Fault> FaultBook::take(std::string_view path) {
    for (Fault& fault : faults_) {
        // A used-up rule is passed over, so a later rule for the same path gets its turn.
        if (fault.times == 0 || !pathMatches(fault.path, path)) continue;
        // A negative count is never lowered and so never runs out.
        if (fault.times > 0) --fault.times;
        return fault;
    }
    return std::nullopt;
}

}  // namespace download_server
