#pragma once
// The byte buffers of the two transports. The HTTP transport keeps its reply bodies here between their
// arrival and the tick's dispatch; the TCP transport keeps the bytes read from its socket here and cuts
// them into packets: a two-byte big-endian length N, then N bytes of a zip flag (1 = the payload is a
// zlib stream) and the payload.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class CSocketBuff {
public:
    static constexpr std::size_t PACKET_HEAD_LENGTH = 2;
    static constexpr unsigned char kZipFlagDeflated = 1;

    // Appends a reply body.
    void addJsonBuf(std::string_view data) { jsonBuf.append(data); }
    // The whole buffer; the buffer is empty afterwards.
    std::string getJsonBuf() {
        std::string all;
        all.swap(jsonBuf);
        return all;
    }

    // ---- the TCP read buffer ----
    // Appends bytes read from the socket.
    void addReadBuf(std::string_view SocketData) { readBuf.append(SocketData); }
    const std::string& getReadBuf() const { return readBuf; }
    // The payload of the next whole packet, which leaves the buffer; absent while the packet is still
    // incomplete, and absent (logged, the packet consumed) when a deflated payload does not inflate.
    std::optional<std::string> getPacket();
    // The inflated payload, or absent (logged).
    static std::optional<std::string> unzipPacket(std::string_view Packet);
    // Empties all three buffers.
    void onClean();

    // A send buffer that nothing fills.
    void addWriteBuf(std::string_view SocketData) { writeBuf.append(SocketData); }
    const std::string& getWriteBuf() const { return writeBuf; }

private:
    std::string jsonBuf;
    std::string readBuf;
    std::string writeBuf;
};
