#include "app/proto/body_codecs.h"

#include <exception>
#include <utility>

#include "app/proto/tolvan_id_name_map.h"

namespace tolvan_pb {
namespace {

using nlohmann::json;

// Builds the record like the library's own reader does, but stops a body nested deeper than
// `maxDepth`: the MessagePack reader recurses per level and would otherwise run off the stack.
class DepthLimitedDomBuilder {
public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    DepthLimitedDomBuilder(json& root, std::size_t maxDepth) : dom_(root, false), maxDepth_(maxDepth) {}

    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(number_float_t v, const string_t& s) { return dom_.number_float(v, s); }
    bool string(string_t& v) { return dom_.string(v); }
    bool binary(binary_t& v) { return dom_.binary(v); }
    bool start_object(std::size_t n) { return enter() && dom_.start_object(n); }
    bool key(string_t& v) { return dom_.key(v); }
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t n) { return enter() && dom_.start_array(n); }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& ex) {
        return dom_.parse_error(position, token, ex);
    }

private:
    bool enter() { return ++depth_ <= maxDepth_; }

    nlohmann::detail::json_sax_dom_parser<json> dom_;
    std::size_t maxDepth_;
    std::size_t depth_ = 0;
};

}  // namespace

std::optional<std::string> tolvan_j_pb::encode(const json& msg) const {
    try {
        return msg.dump();
    } catch (const json::exception&) {
        return std::nullopt;  // a text field that is not UTF-8
    }
}

std::optional<json> tolvan_j_pb::decode(std::string_view bin) const {
    json msg = json::parse(bin, nullptr, false);
    if (!msg.is_object()) return std::nullopt;  // garbled, or not one object
    applyIdMapName(msg);
    return msg;
}

std::optional<std::string> tolvan_m_pb::encode(const json& msg) const {
    std::string out;
    json::to_msgpack(msg, out);
    return out;
}

std::optional<json> tolvan_m_pb::decode(std::string_view bin) const {
    json msg;
    try {
        DepthLimitedDomBuilder builder(msg, kMaxDepth);
        if (!json::sax_parse(bin.begin(), bin.end(), &builder, json::input_format_t::msgpack)) return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!msg.is_object()) return std::nullopt;
    // MessagePack strings are raw bytes; a record holding text that is not UTF-8 would throw
    // later wherever it is written out, so such a reply counts as undecodable, as in JSON.
    try {
        (void)msg.dump();
    } catch (const json::type_error&) {
        return std::nullopt;
    }
    applyIdMapName(msg);
    return msg;
}

void CodecTable::registerCodec(std::uint8_t flag, std::unique_ptr<BodyCodec> codec) {
    if (!codec) {
        codecs_.erase(flag);
        return;
    }
    codec->init();
    codecs_[flag] = std::move(codec);
}

const BodyCodec* CodecTable::find(int flag) const {
    auto it = codecs_.find(flag);
    return it == codecs_.end() ? nullptr : it->second.get();
}

CodecTable makeStandardCodecTable() {
    CodecTable table;
    table.registerCodec(kPackFlagJson, std::make_unique<tolvan_j_pb>());
    table.registerCodec(kPackFlagMsgpack, std::make_unique<tolvan_m_pb>());
    return table;
}

CodecTable& codecTable() {
    static CodecTable table = makeStandardCodecTable();
    return table;
}

}  // namespace tolvan_pb
