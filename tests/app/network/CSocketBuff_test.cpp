/*
 * Feeds raw bytes into a socket buffer and checks which packets come out. addReadBuf appends to
 * the stream and getPacket takes one packet off its front, or gives no value when it has none to
 * hand out. A packet is a big-endian two-byte length, a flag byte and the payload, and the length
 * counts the flag but not itself.
 */
#include "app/network/CSocketBuff.h"

#include <gtest/gtest.h>

#include "app/proto/tolvan_pb.h"
#include "support/engine_fixture.h"

namespace {

class CSocketBuffTest : public testing_support::EngineTest {};

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

TEST_F(CSocketBuffTest, APacketIsHandedOutOnlyOnceItIsWhole) {
    CSocketBuff buff;
    // Length 5 is the flag plus four payload bytes, so the packet is complete at 2 + 5 = 7 bytes.
    buff.addReadBuf(bytes({0, 5}));
    EXPECT_FALSE(buff.getPacket()) << "two bytes are not even a header with a flag";
    buff.addReadBuf(bytes({0, 'a', 'b', 'c'}));
    EXPECT_FALSE(buff.getPacket()) << "length 5 with 6 bytes buffered";
    buff.addReadBuf("d");
    EXPECT_EQ(buff.getPacket(), "abcd");
    EXPECT_TRUE(buff.getReadBuf().empty());
    EXPECT_FALSE(buff.getPacket());
}

TEST_F(CSocketBuffTest, PacketsComeOutInOrderAndOnlyFlagOneIsInflated) {
    const std::string deflated = *tolvan_pb::compress("inflated payload");
    CSocketBuff buff;
    std::string stream = bytes({0, 3, 0, 'h', 'i'});
    // The high length byte is fixed at 0, so the deflated text must stay below 255 bytes.
    stream += bytes({0, static_cast<int>(deflated.size() + 1), 1}) + deflated;
    stream += bytes({0, 3, 122, 'z', 'z'});  // the HTTP zip flag means nothing here
    stream += bytes({0, 0});                 // an empty packet
    stream += bytes({0, 2, 0});              // the start of the next one
    buff.addReadBuf(stream);
    EXPECT_EQ(buff.getPacket(), "hi");
    EXPECT_EQ(buff.getPacket(), "inflated payload");
    EXPECT_EQ(buff.getPacket(), "zz");
    EXPECT_EQ(buff.getPacket(), "");
    EXPECT_FALSE(buff.getPacket());
    EXPECT_EQ(buff.getReadBuf(), bytes({0, 2, 0}));
}

TEST_F(CSocketBuffTest, AFlaggedPayloadThatDoesNotInflateIsDroppedAndTheNextStillComes) {
    CSocketBuff buff;
    buff.addReadBuf(bytes({0, 4, 1, 'b', 'a', 'd'}) + bytes({0, 3, 0, 'o', 'k'}));
    // No value means a dropped packet here, not missing bytes.
    EXPECT_FALSE(buff.getPacket());
    EXPECT_TRUE(logged("unzipPacket err !!!!"));
    EXPECT_EQ(buff.getPacket(), "ok");
}

TEST_F(CSocketBuffTest, OnCleanEmptiesEveryBuffer) {
    CSocketBuff buff;
    buff.addJsonBuf("reply");
    buff.addReadBuf("read");
    buff.addWriteBuf("write");
    buff.onClean();
    EXPECT_EQ(buff.getJsonBuf(), "");
    EXPECT_EQ(buff.getReadBuf(), "");
    EXPECT_EQ(buff.getWriteBuf(), "");
}

}  // namespace
