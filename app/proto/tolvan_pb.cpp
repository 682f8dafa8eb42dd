/*
 * Builds request packets and takes reply packets apart. encode runs the record through the codec
 * of the pack flag, deflates a long body, checks the stored size against the 16-bit length and
 * then writes flag, header and body. decode walks the records by byte offset, inflates the marked
 * ones within one shared allowance and gives each body to the same codec; a failure at a later
 * record drops the messages already read. Both directions use zlib states kept per thread and
 * reset before every use.
 */
#include "app/proto/tolvan_pb.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/base/log.h"

namespace tolvan_pb {
namespace {

using nlohmann::json;

// The name a failure line may show: the message name only, never any field (a record can hold
// the session id, the secret key, signatures or tokens).
std::string nameForLog(const json& msg) {
    if (msg.is_object()) {
        auto it = msg.find("msgname");
        if (it != msg.end() && it->is_string()) return it->get<std::string>();
    }
    return "(no name)";
}

// `length` must be the encoded size of `body` as stored, after any deflating, because the reader
// uses it to find the next record.
void appendRecord(Packet& out, std::string_view body, std::uint8_t zipFlag, const std::string& length) {
    out += length;
    out += static_cast<char>(zipFlag);
    out += body;
}

// One zlib state per direction, made once and reset for every packet: a state holds hundreds of
// kilobytes of tables, too much to allocate per packet.
template <int (*End)(z_streamp), int (*Reset)(z_streamp)>
class ZStream {
public:
    // The start call comes in as a callable because inflateInit and deflateInit are macros and
    // cannot be template arguments like End and Reset.
    template <class Init>
    explicit ZStream(Init init) {
        ok_ = init(&zs_) == Z_OK;
    }
    ~ZStream() {
        // End runs only after a successful start; otherwise there is no state to free.
        if (ok_) End(&zs_);
    }
    // zlib's state is tied to the address of its z_stream, and two copies would both free it in
    // their destructors.
    ZStream(const ZStream&) = delete;
    ZStream& operator=(const ZStream&) = delete;
    // The state, reset; null when zlib could not start.
    z_stream* fresh() { return ok_ && Reset(&zs_) == Z_OK ? &zs_ : nullptr; }

private:
    z_stream zs_{};
    bool ok_ = false;
};

z_stream* freshInflate() {
    // Each thread has its own state, so calls on different threads do not disturb each other. The
    // returned pointer serves one stream at a time: the next call on the same thread resets it.
    thread_local ZStream<inflateEnd, inflateReset> stream([](z_streamp z) { return inflateInit(z); });
    return stream.fresh();
}

z_stream* freshDeflate() {
    thread_local ZStream<deflateEnd, deflateReset> stream(
        [](z_streamp z) { return deflateInit(z, Z_DEFAULT_COMPRESSION); });
    return stream.fresh();
}

}  // namespace

// 300 is 0x012C and becomes the bytes 0x01 0x2C.
std::optional<std::string> encode_uint16(std::size_t number) {
    if (number > 0xFFFF) return std::nullopt;
    std::string out(2, '\0');
    out[0] = static_cast<char>((number >> 8) & 0xFF);
    out[1] = static_cast<char>(number & 0xFF);
    return out;
}

std::optional<std::pair<std::uint16_t, std::string_view>> decode_uint16(std::string_view bin) {
    if (bin.size() < 2) return std::nullopt;
    // char may be signed, so a byte such as 0xC8 could read as -56; the cast makes it 200. The
    // bytes 0x01 0x2C give 1 * 256 + 44 = 300.
    const auto high = static_cast<unsigned char>(bin[0]);
    const auto low = static_cast<unsigned char>(bin[1]);
    return std::pair{static_cast<std::uint16_t>(high * 256 + low), bin.substr(2)};
}

std::optional<std::string> compress(std::string_view data) {
    // zlib counts its input in a uInt, so a larger size would be cut down by the cast below.
    if (data.size() > UINT_MAX) return std::nullopt;
    z_stream* zs = freshDeflate();
    if (!zs) {
        engine::logError("deflate: zlib could not start");
        return std::nullopt;
    }
    uLong bound = deflateBound(zs, static_cast<uLong>(data.size()));
    if (bound > UINT_MAX) return std::nullopt;
    std::string out(bound, '\0');
    zs->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs->avail_in = static_cast<uInt>(data.size());
    zs->next_out = reinterpret_cast<Bytef*>(out.data());
    zs->avail_out = static_cast<uInt>(out.size());
    // The bound leaves room for the whole stream, so one call finishes it.
    if (deflate(zs, Z_FINISH) != Z_STREAM_END) return std::nullopt;
    // total_out starts at zero after the reset, so it is the length of this stream alone; the
    // unused rest of the bound is cut off.
    out.resize(zs->total_out);
    return out;
}

std::optional<std::string> uncompress(std::string_view data, std::size_t limit) {
    if (data.size() > UINT_MAX) return std::nullopt;
    z_stream* state = freshInflate();
    if (!state) {
        engine::logError("inflate: zlib could not start");
        return std::nullopt;
    }
    z_stream& zs = *state;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());

    // One byte of room beyond the limit tells "exactly the limit" from "more than the limit".
    const std::size_t room = limit < SIZE_MAX ? limit + 1 : limit;
    // The first guess is eight times the input, at least 1024 bytes and at most `room`. An input
    // of 100 bytes starts at 1024 and one of 1000 bytes at 8000; the loop doubles the buffer when
    // it fills up.
    std::string out(std::min(room, std::max<std::size_t>(data.size() * 8, 1024)), '\0');
    std::size_t produced = 0;
    for (;;) {
        const std::size_t free = std::min<std::size_t>(out.size() - produced, UINT_MAX);
        // Set again on each round, since the resize at the end of the loop may move the buffer.
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        zs.avail_out = static_cast<uInt>(free);
        const int rc = inflate(&zs, Z_NO_FLUSH);
        produced += free - zs.avail_out;
        // Tested before the end of the stream, so a stream that ends at limit + 1 bytes is refused
        // as well.
        if (produced > limit) {
            engine::logError("inflate: stream exceeds the limit of " + std::to_string(limit) + " bytes");
            return std::nullopt;
        }
        if (rc == Z_STREAM_END) break;
        // A full output buffer is the one reason to go on. If inflate stops with output room left
        // and no end of stream, it has run out of input, and more room would not help.
        if ((rc != Z_OK && rc != Z_BUF_ERROR) || zs.avail_out != 0) {
            // Corrupt data, or the input ran out before the stream's end.
            engine::logError("inflate: not a complete zlib stream (zlib " + std::to_string(rc) + ")");
            return std::nullopt;
        }
        // Growth stops at `room`. A buffer filled to limit + 1 bytes has already been refused
        // above, so a retry gets new space.
        out.resize(std::min(room, out.size() * 2));
    }
    out.resize(produced);
    return out;
}

std::optional<Packet> encode(const json& msg, int packflag, const CodecTable& codecs) {
    const BodyCodec* codec = codecs.find(packflag);
    if (!codec) {
        engine::logError("Error PackFlag " + std::to_string(packflag));
        return std::nullopt;
    }
    std::optional<std::string> body = codec->encode(msg);
    if (!body) {
        engine::logError("encode: " + nameForLog(msg) + " does not encode with pack flag " + std::to_string(packflag));
        return std::nullopt;
    }

    std::optional<std::string> compressed;
    if (body->size() > kCompressThreshold) {
        compressed = compress(*body);
        if (!compressed) {
            engine::logError("encode: deflate failed for " + nameForLog(msg));
            return std::nullopt;
        }
    }
    // The length limit applies to the stored bytes, so a body of 100000 bytes still goes out if it
    // deflates to 65535 or fewer.
    const std::string& stored = compressed ? *compressed : *body;
    std::optional<std::string> length = encode_uint16(stored.size());
    if (!length) {
        // A wrapped length would frame a corrupt packet; refuse the message instead.
        engine::logError("encode: " + nameForLog(msg) + " refused, its body of " + std::to_string(stored.size()) +
                         " bytes does not fit a 16-bit length");
        return std::nullopt;
    }

    Packet out;
    // One pack-flag byte plus three header bytes. A plain JSON body of 10 bytes makes a packet of
    // 14: 106, 0, 10, 0, then the body.
    out.reserve(1 + 3 + stored.size());
    out += static_cast<char>(packflag);
    appendRecord(out, stored, compressed ? kZipFlagDeflated : kZipFlagPlain, *length);
    return out;
}

std::optional<std::vector<json>> decode(std::string_view bin, const CodecTable& codecs) {
    if (bin.empty()) {
        engine::logError("Error PackFlag: empty reply");
        return std::nullopt;
    }
    const int packflag = static_cast<unsigned char>(bin[0]);
    const BodyCodec* codec = codecs.find(packflag);
    if (!codec) {
        engine::logError("Error PackFlag " + std::to_string(packflag));
        return std::nullopt;
    }

    std::vector<json> msgs;
    std::size_t inflatedSoFar = 0;
    std::size_t offset = 1;
    // Each round moves on by at least the three header bytes, so a record with an empty body
    // cannot stall the loop.
    while (offset < bin.size()) {
        const std::string recordAt =
            "reply record " + std::to_string(msgs.size() + 1) + " at byte " + std::to_string(offset);
        const std::string_view rest = bin.substr(offset);
        if (rest.size() < 3) {
            engine::logError(recordAt + ": header cut short (" + std::to_string(rest.size()) + " bytes left)");
            return std::nullopt;
        }
        const std::uint16_t length = decode_uint16(rest)->first;
        const auto zipFlag = static_cast<unsigned char>(rest[2]);
        // The subtraction cannot wrap, because at least three bytes are known to be left.
        if (rest.size() - 3 < length) {
            engine::logError(recordAt + ": body of " + std::to_string(length) + " bytes cut short at " +
                             std::to_string(rest.size() - 3));
            return std::nullopt;
        }
        std::string_view body = rest.substr(3, length);

        std::optional<std::string> inflated;
        if (zipFlag == kZipFlagDeflated) {
            // Each record gets what the earlier ones left over: after 3 MiB inflated, the next may
            // yield 1 MiB. uncompress never returns more than its limit, so the difference cannot
            // go below zero. Plain bodies do not count.
            inflated = uncompress(body, kMaxInflatedReply - inflatedSoFar);
            if (!inflated) {
                engine::logError(recordAt + ": body does not inflate");
                return std::nullopt;
            }
            inflatedSoFar += inflated->size();
            // `body` now views `inflated`, which lives until the end of this round; the codec must
            // read it before then.
            body = *inflated;
        }

        std::optional<json> msg = codec->decode(body);
        if (!msg) {
            engine::logError(recordAt + ": body does not parse with pack flag " + std::to_string(packflag));
            return std::nullopt;
        }
        msgs.push_back(std::move(*msg));
        offset += 3 + length;
    }
    return msgs;
}

}  // namespace tolvan_pb
