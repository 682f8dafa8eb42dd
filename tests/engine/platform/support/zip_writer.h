#pragma once
// Builds zip archives for the unpack tests, hostile ones included: any raw entry name, Unix modes
// (links, devices), large compressible entries and headers that lie about an entry's size.
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

class ZipWriter {
public:
    explicit ZipWriter(const std::string& path) : path_(path) {
        int error = 0;
        archive_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (!archive_) throw std::runtime_error("cannot create " + path);
    }
    ~ZipWriter() {
        if (archive_) zip_discard(archive_);
    }
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // A file entry under exactly this name (no checks: tests want names that escape).
    ZipWriter& file(const std::string& name, const std::string& content, mode_t mode = S_IFREG | 0644) {
        const zip_int64_t index = addBytes(name, content);
        zip_file_set_external_attributes(archive_, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(mode) << 16);
        return *this;
    }
    // A file entry kept uncompressed, so its bytes can be found (and damaged) in the archive.
    ZipWriter& stored(const std::string& name, const std::string& content) {
        const zip_int64_t index = addBytes(name, content);
        zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        return *this;
    }
    ZipWriter& link(const std::string& name, const std::string& target) { return file(name, target, S_IFLNK | 0777); }
    ZipWriter& folder(const std::string& name) {
        const zip_int64_t index = zip_dir_add(archive_, name.c_str(), ZIP_FL_ENC_RAW);
        if (index < 0) throw std::runtime_error("cannot add the folder " + name);
        return *this;
    }
    // `bytes` zero bytes, which deflate to almost nothing; made while the archive is written, so even
    // a bomb of hundreds of megabytes costs no memory.
    ZipWriter& zeros(const std::string& name, std::uint64_t bytes) {
        zeroSources_.push_back({bytes, 0});
        zip_source_t* source = zip_source_function(archive_, &ZipWriter::zeroSource, &zeroSources_.back());
        if (!source) throw std::runtime_error("cannot make a source");
        if (zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            throw std::runtime_error("cannot add " + name + ": " + zip_strerror(archive_));
        }
        return *this;
    }
    // Zero bytes whose local and central headers claim only `claimed` bytes once the archive is written.
    ZipWriter& lyingZeros(const std::string& name, std::uint64_t bytes, std::uint32_t claimed) {
        zeros(name, bytes);
        lies_.push_back({name, claimed});
        return *this;
    }

    void close() {
        if (zip_close(archive_) != 0)
            throw std::runtime_error(std::string("cannot write the archive: ") + zip_strerror(archive_));
        archive_ = nullptr;
        if (!lies_.empty()) applyLies();
    }

private:
    struct ZeroSource {
        std::uint64_t size;
        std::uint64_t done;
    };
    struct Lie {
        std::string name;
        std::uint32_t claimed;
    };

    static zip_int64_t zeroSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
        auto* zeros = static_cast<ZeroSource*>(state);
        switch (command) {
            case ZIP_SOURCE_OPEN: zeros->done = 0; return 0;
            case ZIP_SOURCE_READ: {
                const zip_uint64_t n = std::min<zip_uint64_t>(length, zeros->size - zeros->done);
                std::memset(data, 0, n);
                zeros->done += n;
                return static_cast<zip_int64_t>(n);
            }
            case ZIP_SOURCE_STAT: {
                auto* st = static_cast<zip_stat_t*>(data);
                zip_stat_init(st);
                st->size = zeros->size;
                st->valid |= ZIP_STAT_SIZE;
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_ERROR: {
                auto* codes = static_cast<int*>(data);
                codes[0] = codes[1] = 0;
                return 2 * sizeof(int);
            }
            case ZIP_SOURCE_CLOSE:
            case ZIP_SOURCE_FREE: return 0;
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                      ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
            default: return -1;
        }
    }

    static std::uint16_t read16(const std::string& b, size_t at) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1])
                                                                                  << 8);
    }
    static void write32(std::string& b, size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
    }
    // Rewrites the uncompressed size in the local header (offset 22, name at 30) and the central
    // directory entry (offset 24, name at 46) of every lying entry.
    void applyLies() {
        std::ifstream in(path_, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        for (const Lie& lie : lies_) {
            int patched = 0;
            const struct {
                const char* signature;
                size_t nameLength, name, size;
            } headers[] = {{"PK\x03\x04", 26, 30, 22}, {"PK\x01\x02", 28, 46, 24}};
            for (const auto& h : headers)
                for (size_t at = bytes.find(h.signature, 0, 4); at != std::string::npos;
                     at = bytes.find(h.signature, at + 1, 4)) {
                    if (at + h.name > bytes.size()) break;
                    if (bytes.compare(at + h.name, read16(bytes, at + h.nameLength), lie.name) != 0) continue;
                    write32(bytes, at + h.size, lie.claimed);
                    ++patched;
                }
            if (patched != 2) throw std::runtime_error("cannot find the headers of " + lie.name);
        }
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
    }

    zip_int64_t addBytes(const std::string& name, const std::string& content) {
        keep_.push_back(content);  // libzip reads the bytes only when the archive is written
        const std::string& held = keep_.back();
        zip_source_t* source = zip_source_buffer(archive_, held.data(), held.size(), 0);
        if (!source) throw std::runtime_error("cannot make a source");
        const zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            throw std::runtime_error("cannot add " + name + ": " + zip_strerror(archive_));
        }
        return index;
    }

    std::string path_;
    zip_t* archive_ = nullptr;
    std::deque<std::string> keep_;
    std::deque<ZeroSource> zeroSources_;
    std::vector<Lie> lies_;
};

}  // namespace testing_support
