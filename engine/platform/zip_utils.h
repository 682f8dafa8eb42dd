#pragma once
// Unpacking zip archives into a folder, safely: an archive from the network is treated as hostile.
//
// An archive is refused whole (nothing of it reaches the folder) when any entry would leave the
// folder (an absolute name, a ".." or "." part, an empty part, a backslash or a colon), is a link or
// another special file, is encrypted, or when the archive holds more entries or more bytes than the
// limits allow, or an entry larger or far better compressed than any real package holds (a compression
// bomb). The sizes are checked from the entry headers before anything is written and again while each
// entry is inflated, since a header can lie. Every entry is first unpacked into a temporary folder beside the target
// and checked against its recorded CRC-32 and size; only when the whole archive has been unpacked and checked are its
// files moved into the target one by one, each replacing a file of the same path. Files of the target that the archive
// does not hold stay. Files are written without execute permission: an archive brings data and resources, never
// programs.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

struct UnzipLimits {
    std::uint64_t maxTotalBytes = 512ull << 20;  // uncompressed bytes of all entries together
    std::uint64_t maxEntries = 20000;
    std::uint64_t maxEntryBytes = 64ull << 20;  // uncompressed bytes of one entry
    // Uncompressed bytes per compressed byte of one entry; entries of up to ratioFreeBytes may
    // compress better (small files do, and the other caps bound them).
    std::uint64_t maxRatio = 100;
    std::uint64_t ratioFreeBytes = 1ull << 20;
};

struct UnzipResult {
    bool ok = false;
    std::string error;  // why the archive was refused; empty when it was unpacked
    std::size_t filesWritten = 0;
    explicit operator bool() const { return ok; }
};

class TolvanZipUtils {
public:
    static std::unique_ptr<TolvanZipUtils> create(UnzipLimits limits = {});
    explicit TolvanZipUtils(UnzipLimits limits = {}) : limits_(limits) {}

    // Unpacks the archive at `archivePath` below `folderPath` (created when missing), as described
    // above. A refusal is logged and changes nothing in the folder.
    [[nodiscard]] UnzipResult uncompressDir(const std::string& archivePath, const std::string& folderPath) const;

    // Whether an entry name stays below the folder it is unpacked into (a trailing "/" marks a folder).
    static bool isSafeEntryName(std::string_view name);

    const UnzipLimits& limits() const { return limits_; }

private:
    UnzipLimits limits_;
};

}  // namespace engine
