#pragma once
// Builds zip archives for the unpack tests, hostile ones included: any raw entry name, Unix modes
// (links, devices) and large compressible entries.
#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>

namespace testing_support {

class ZipWriter {
public:
    explicit ZipWriter(const std::string& path) {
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
    // `bytes` zero bytes, which deflate to almost nothing.
    ZipWriter& zeros(const std::string& name, std::uint64_t bytes) { return file(name, std::string(bytes, '\0')); }

    void close() {
        if (zip_close(archive_) != 0) throw std::runtime_error(std::string("cannot write the archive: ") + zip_strerror(archive_));
        archive_ = nullptr;
    }

private:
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

    zip_t* archive_ = nullptr;
    std::deque<std::string> keep_;
};

}  // namespace testing_support
