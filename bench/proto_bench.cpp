// A spin reply (about 2 KiB of JSON) through the packet framing, next to the bare zlib and JSON
// calls on the same bytes: the framing itself should add little (goal: within 1.3 times).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>

#include <nlohmann/json.hpp>

#include "app/proto/msg_dispatcher.h"
#include "app/proto/tolvan_pb.h"
#include "engine/base/log.h"

namespace {

using nlohmann::json;

// Five reels of three rows, the winning lines with their cells and wins, free-spin and card state.
json spinReply() {
    json reels = json::array();
    for (int reel = 0; reel < 5; ++reel)
        reels.push_back({(reel * 7 + 1) % 12, (reel * 5 + 3) % 12, (reel * 3 + 8) % 12});
    json lines = json::array();
    for (int line = 1; line <= 20; ++line)
        lines.push_back({{"lineid", line},
                         {"symbol", line % 9},
                         {"count", 3 + line % 3},
                         {"cells", {0, line % 3, (line + 1) % 3, line % 2, 2}},
                         {"win", "0x00000000000" + std::to_string(10000 + line * 137)}});
    return {{"msgid", 35},
            {"msgname", "user_theme_spin_success_s2c"},
            {"themeid", 1003},
            {"bet", "0x00000000000009C4"},
            {"gold", "0x0000000001C9C380"},
            {"exp", "0x0000000000004E20"},
            {"lv", 27},
            {"reels", reels},
            {"lines", lines},
            {"totalwin", "0x000000000001D4C0"},
            {"freespin", {{"left", 6}, {"total", 10}, {"win", "0x0000000000002710"}}},
            {"bonus", {{"type", 0}, {"picks", json::array()}}},
            {"cards", {{{"cardid", 40213}, {"star", 3}, {"isnew", true}}}},
            {"levelup", {{"lv", 27}, {"reward", "0x00000000000186A0"}, {"unlock", {1004, 1005}}}}};
}

const json& reply() {
    static const json r = spinReply();
    return r;
}
const std::string& replyText() {
    static const std::string t = reply().dump();
    return t;
}
const std::string& replyPacket() {
    static const std::string p = *tolvan_pb::encode(reply(), tolvan_pb::kPackFlagJson);
    return p;
}

void BM_EncodeFramed(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(tolvan_pb::encode(reply(), tolvan_pb::kPackFlagJson));
    state.counters["json_bytes"] = static_cast<double>(replyText().size());
    state.counters["packet_bytes"] = static_cast<double>(replyPacket().size());
}
BENCHMARK(BM_EncodeFramed);

// The same dump and one-shot deflate, nothing else.
void BM_EncodePlainCalls(benchmark::State& state) {
    for (auto _ : state) {
        std::string text = reply().dump();
        uLongf size = compressBound(static_cast<uLong>(text.size()));
        std::string out(size, '\0');
        compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                  static_cast<uLong>(text.size()), Z_DEFAULT_COMPRESSION);
        out.resize(size);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_EncodePlainCalls);

void BM_DecodeFramed(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(tolvan_pb::decode(replyPacket()));
}
BENCHMARK(BM_DecodeFramed);

// The same inflate, told the exact size up front, and parse.
void BM_DecodePlainCalls(benchmark::State& state) {
    const std::string_view body = std::string_view(replyPacket()).substr(4);
    for (auto _ : state) {
        std::string text(replyText().size(), '\0');
        uLongf size = text.size();
        ::uncompress(reinterpret_cast<Bytef*>(text.data()), &size, reinterpret_cast<const Bytef*>(body.data()),
                     static_cast<uLong>(body.size()));
        benchmark::DoNotOptimize(json::parse(text));
    }
}
BENCHMARK(BM_DecodePlainCalls);

// Decode plus the delivery to a handler, as the network tick runs it (log lines discarded).
void BM_ProcessFramed(benchmark::State& state) {
    auto previousSink = engine::setLogSink([](engine::LogLevel, std::string_view) {});
    tolvan_pb::MsgDispatcher dispatcher;
    int delivered = 0;
    dispatcher.register_msg_processor("user_theme_spin_success_s2c", [&](const json&) { ++delivered; });
    for (auto _ : state) dispatcher.process(replyPacket());
    benchmark::DoNotOptimize(delivered);
    engine::setLogSink(previousSink);
}
BENCHMARK(BM_ProcessFramed);

}  // namespace
