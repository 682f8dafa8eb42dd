#pragma once
// The reply buffer of the HTTP transport: reply bodies wait here between their arrival and the
// tick's dispatch.
#include <string>
#include <string_view>

class CSocketBuff {
public:
    // Appends a reply body.
    void addJsonBuf(std::string_view data) { jsonBuf.append(data); }
    // The whole buffer; the buffer is empty afterwards.
    std::string getJsonBuf() {
        std::string all;
        all.swap(jsonBuf);
        return all;
    }

private:
    std::string jsonBuf;
};
