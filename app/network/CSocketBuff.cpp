/*
 * Cuts the TCP byte stream into packets, taking each one out of the read buffer before unpacking
 * it.
 */
#include "app/network/CSocketBuff.h"

#include "app/proto/tolvan_pb.h"
#include "engine/base/log.h"

std::optional<std::string> CSocketBuff::getPacket() {
    // At least one byte must follow the head, so decoding always has its two bytes.
    if (readBuf.size() <= PACKET_HEAD_LENGTH) return std::nullopt;
    const auto head = tolvan_pb::decode_uint16(readBuf);
    const std::size_t length = head->first;
    // For 00 04 00 and a 3-byte payload, 6 bytes must be present; until then nothing is removed.
    if (PACKET_HEAD_LENGTH + length > readBuf.size()) return std::nullopt;

    std::string packet = readBuf.substr(PACKET_HEAD_LENGTH, length);
    readBuf.erase(0, PACKET_HEAD_LENGTH + length);
    // A length of 0 leaves no zip flag to read.
    if (packet.empty()) return packet;
    const auto zipFlag = static_cast<unsigned char>(packet[0]);
    std::string_view payload = std::string_view(packet).substr(1);
    if (zipFlag == kZipFlagDeflated) return unzipPacket(payload);
    return std::string(payload);
}

std::optional<std::string> CSocketBuff::unzipPacket(std::string_view Packet) {
    auto inflated = tolvan_pb::uncompress(Packet);
    if (!inflated) engine::logWarning("unzipPacket err !!!!");
    return inflated;
}

void CSocketBuff::onClean() {
    jsonBuf.clear();
    readBuf.clear();
    writeBuf.clear();
}
