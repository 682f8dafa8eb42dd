/*
 * Turns property-list XML into JSON values and back. Reading goes from parsePlist into readValue,
 * which picks a reader by element name; readDict and readArray call it again for their child
 * elements. A nullopt stands for one unusable value: a container drops it and carries on, while at
 * the root it fails the whole parse. Writing is a single recursive walk, appendValue, which
 * appends to one string and indents by one tab per level. Nothing is kept between calls.
 */
#include "engine/platform/plist.h"

#include <charconv>
#include <cstdint>
#include <system_error>

#include <pugixml.hpp>

#include "engine/base/log.h"

namespace engine {
namespace {

// Deeper nesting than this is no value map of ours; refusing it keeps the recursion bounded.
constexpr int kMaxDepth = 256;

using nlohmann::json;

// The result is a view into the caller's characters, so it must not outlive them. For " 42\n"
// first is 1 and last is 2, which gives the two characters "42"; text of nothing but spaces gives
// an empty view.
std::string_view trimmed(std::string_view s) {
    const char* space = " \t\r\n";
    size_t first = s.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    size_t last = s.find_last_not_of(space);
    return s.substr(first, last - first + 1);
}

// All character data of an element (text and CDATA pieces joined).
std::string textOf(const pugi::xml_node& node) {
    // Text around a CDATA section arrives as separate sibling nodes, so one value may be in
    // pieces: a<![CDATA[&]]>b is joined to "a&b". Child elements inside the node add nothing.
    std::string text;
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
    }
    return text;
}

// Signed is tried first, so 42 is held as a signed number and only values above the int64_t
// maximum, such as 9223372036854775808, end up unsigned. The p == end test demands that the whole
// text is used: "12px" stops at the 'p' and is refused. from_chars takes no leading '+', so "+5"
// is refused too.
std::optional<json> readInteger(std::string_view text) {
    text = trimmed(text);
    const char* end = text.data() + text.size();
    int64_t signedValue = 0;
    auto [p, ec] = std::from_chars(text.data(), end, signedValue);
    if (ec == std::errc() && p == end && !text.empty()) return json(signedValue);
    uint64_t unsignedValue = 0;
    auto [q, ec2] = std::from_chars(text.data(), end, unsignedValue);
    if (ec2 == std::errc() && q == end && !text.empty()) return json(unsignedValue);
    return std::nullopt;
}

// Same whole-text rule as readInteger. from_chars ignores the locale, so the decimal separator is
// a point on every device, and it also accepts the "inf" and "nan" that realText can write.
std::optional<json> readReal(std::string_view text) {
    text = trimmed(text);
    const char* end = text.data() + text.size();
    double value = 0;
    auto [p, ec] = std::from_chars(text.data(), end, value);
    if (ec == std::errc() && p == end && !text.empty()) return json(value);
    return std::nullopt;
}

// Declared early because readDict and readArray call readValue, which calls them.
std::optional<json> readValue(const pugi::xml_node& node, int depth);

std::optional<json> readDict(const pugi::xml_node& node, int depth) {
    json dict = json::object();
    // The key still waiting for its value. An optional rather than an empty string, because
    // <key></key> is a usable key of its own.
    std::optional<std::string> key;
    for (pugi::xml_node child : node.children()) {
        // Text nodes can turn up here too: the parse options keep the blank inside <dict> </dict>.
        if (child.type() != pugi::node_element) continue;
        std::string_view name = child.name();
        if (name == "key") {
            // Two keys in a row: with <key>a</key><key>b</key><integer>1</integer>, "a" is logged
            // and dropped and 1 goes to "b".
            if (key) logWarning("plist: key \"" + *key + "\" has no value; skipped");
            key = textOf(child);
            continue;
        }
        if (!key) {
            logWarning("plist: a <" + std::string(name) + "> in a dict has no key; skipped");
            continue;
        }
        // When a key occurs twice, the later value replaces the earlier one.
        if (auto value = readValue(child, depth + 1)) dict[*key] = std::move(*value);
        // The key is used up even when its value was unreadable; otherwise the next element would
        // be stored under the wrong name.
        key.reset();
    }
    if (key) logWarning("plist: key \"" + *key + "\" has no value; skipped");
    return dict;
}

std::optional<json> readArray(const pugi::xml_node& node, int depth) {
    json array = json::array();
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element) continue;
        // An unreadable element leaves no gap, so the ones after it move up: 1, a bad value and 3
        // become [1, 3].
        if (auto value = readValue(child, depth + 1)) array.push_back(std::move(*value));
    }
    return array;
}

std::optional<json> readValue(const pugi::xml_node& node, int depth) {
    // The root is depth 0, so depth 256 is still read and 257 is refused. Only the too-deep value
    // is lost; the containers around it stay.
    if (depth > kMaxDepth) {
        logWarning("plist: nesting deeper than " + std::to_string(kMaxDepth) + " levels; skipped");
        return std::nullopt;
    }
    std::string_view name = node.name();
    if (name == "dict") return readDict(node, depth);
    if (name == "array") return readArray(node, depth);
    // Not trimmed, unlike numbers, data and dates: spaces in a string belong to its value.
    if (name == "string") return json(textOf(node));
    if (name == "true") return json(true);
    if (name == "false") return json(false);
    // The outer std::string copies the characters while the temporary from textOf is still alive;
    // keeping the trimmed view itself would leave it dangling.
    if (name == "data" || name == "date") return json(std::string(trimmed(textOf(node))));
    std::optional<json> number;
    if (name == "integer")
        number = readInteger(textOf(node));
    else if (name == "real")
        number = readReal(textOf(node));
    else {
        logWarning("plist: unknown element <" + std::string(name) + ">; skipped");
        return std::nullopt;
    }
    if (!number) logWarning("plist: bad <" + std::string(name) + "> \"" + textOf(node) + "\"; skipped");
    return number;
}

// ---- writing ----

void appendEscaped(std::string& out, std::string_view text) {
    // Works byte by byte. The unsigned cast below matters where char is signed: the bytes of a
    // multi-byte UTF-8 character would be negative there and be taken for control characters.
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '\t':
            case '\n': out += c; break;
            default:
                // A raw carriage return would be read back as a line feed; other control
                // characters have no literal form. Both go as character references.
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "&#" + std::to_string(static_cast<int>(c)) + ';';
                } else {
                    out += c;
                }
        }
    }
}

void appendIndent(std::string& out, int depth) { out.append(static_cast<size_t>(depth), '\t'); }

std::string realText(double value) {
    char buffer[64];
    // Without a precision, to_chars gives the shortest text that reads back as the same double:
    // 0.1 gives "0.1", and 3.0 gives "3", which the step below turns into "3.0". The 'n' in that
    // search keeps "inf" and "nan" from getting a ".0".
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    // Keep it recognisable as a real for readers that look for a point or an exponent.
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

// Writes one value on its own line(s); returns false when the value has no plist form.
bool appendValue(std::string& out, const json& value, int depth) {
    switch (value.type()) {
        case json::value_t::object: {
            appendIndent(out, depth);
            out += "<dict>\n";
            // json's default object is a sorted map, so members come out in key order and equal
            // values give equal text.
            for (const auto& [key, member] : value.items()) {
                // Tested before the key is written: appendValue would add nothing for such a
                // member, and the file would hold a key without a value.
                if (member.is_null() || member.is_binary()) {
                    logWarning("plist: \"" + key + "\" has no property-list form; left out");
                    continue;
                }
                appendIndent(out, depth + 1);
                out += "<key>";
                appendEscaped(out, key);
                out += "</key>\n";
                appendValue(out, member, depth + 1);
            }
            appendIndent(out, depth);
            out += "</dict>\n";
            return true;
        }
        case json::value_t::array:
            appendIndent(out, depth);
            out += "<array>\n";
            // A skipped element shifts the later ones: [1, null, 3] is read back as [1, 3].
            for (const json& element : value) {
                if (!appendValue(out, element, depth + 1))
                    logWarning("plist: an array element has no property-list form; left out");
            }
            appendIndent(out, depth);
            out += "</array>\n";
            return true;
        case json::value_t::string:
            appendIndent(out, depth);
            out += "<string>";
            appendEscaped(out, value.get_ref<const std::string&>());
            out += "</string>\n";
            return true;
        case json::value_t::boolean:
            appendIndent(out, depth);
            out += value.get<bool>() ? "<true/>\n" : "<false/>\n";
            return true;
        case json::value_t::number_integer:
            appendIndent(out, depth);
            out += "<integer>" + std::to_string(value.get<int64_t>()) + "</integer>\n";
            return true;
        // Kept apart from the signed case: 18446744073709551615 taken as int64_t would come out as
        // -1.
        case json::value_t::number_unsigned:
            appendIndent(out, depth);
            out += "<integer>" + std::to_string(value.get<uint64_t>()) + "</integer>\n";
            return true;
        case json::value_t::number_float:
            appendIndent(out, depth);
            out += "<real>" + realText(value.get<double>()) + "</real>\n";
            return true;
        case json::value_t::null:
        case json::value_t::binary:
        case json::value_t::discarded: return false;
    }
    return false;
}

}  // namespace

std::optional<nlohmann::json> parsePlist(std::string_view xml) {
    pugi::xml_document doc;
    // A whitespace-only <string> keeps its spaces.
    pugi::xml_parse_result result =
        doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!result) {
        logWarning(std::string("plist: not well-formed XML (") + result.description() + " at byte " +
                   std::to_string(result.offset) + ")");
        return std::nullopt;
    }
    pugi::xml_node plist = doc.child("plist");
    if (!plist) {
        logWarning("plist: no <plist> root element");
        return std::nullopt;
    }
    // The type test passes over plain text, such as the blank that the parse options keep in
    // <plist> </plist>. Only the first element counts as the root.
    pugi::xml_node root = plist.find_child([](const pugi::xml_node& n) { return n.type() == pugi::node_element; });
    if (!root) {
        logWarning("plist: the <plist> element is empty");
        return std::nullopt;
    }
    return readValue(root, 0);
}

std::string writePlist(const nlohmann::json& value) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    // appendValue returns false before it has added anything, so the fallback dict follows
    // directly on the header.
    if (!appendValue(out, value, 0)) {
        logWarning("plist: the root value has no property-list form; writing an empty dict");
        out += "<dict>\n</dict>\n";
    }
    out += "</plist>\n";
    return out;
}

}  // namespace engine
