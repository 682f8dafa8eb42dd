/*
 * Unpacks a zip archive into a folder in three passes, so that a bad archive is found out before
 * the target's files change. uncompressDir first turns the entry headers into a list of EntryPlan
 * records, refusing on a bad name, type, size or ratio. It then inflates the planned files into a
 * StagingFolder beside the target, with unpackEntry measuring the real bytes against the plan.
 * Last, it renames the staged files into the target. Helpers report trouble as a text, where an
 * empty string means success, and refused turns that text into a log line and a failed result. The
 * archive handle and the staging folder clean up after themselves on an early return.
 */
#include "engine/platform/zip_utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/base/log.h"
#include "engine/platform/transfer_files.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// This is the mode asked for at creation; the process umask can still clear further bits.
constexpr mode_t kFileMode = 0644;  // never executable
// One chunk is held in memory at a time, whatever the entry's size, and its length fits zlib's
// uInt.
constexpr std::size_t kChunkBytes = 64 * 1024;

// An entry name as it can appear in a log line: control characters shown as '?'.
std::string printable(std::string_view name) {
    // The name comes from the archive, so it is cut to 200 bytes to keep one entry from flooding
    // the log.
    std::string shown(name.substr(0, 200));
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return "\"" + shown + "\"";
}

// The archive is only read, so it is closed with zip_discard, which drops the handle without
// trying to write anything back.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// An open entry belongs to its archive and has to be closed first. Entry is a local of
// unpackEntry, so it is gone before uncompressDir lets go of the archive.
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

// Removes the temporary folder on every road out.
struct StagingFolder {
    // Empty until mkdtemp has succeeded, so a failed creation leaves the destructor nothing to
    // remove.
    fs::path path;
    ~StagingFolder() {
        if (path.empty()) return;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// What the archive says of one entry, once it has passed the checks.
struct EntryPlan {
    // Position in the archive. unpackEntry opens by index, not by name, so it reads the very entry
    // whose header was checked.
    zip_uint64_t index = 0;
    std::string name;  // without a trailing '/'
    bool folder = false;
    zip_uint64_t size = 0;
    zip_uint64_t compressedSize = 0;
    zip_uint32_t crc = 0;
};

// Why `bytes` of uncompressed content of one entry are more than the limits allow, or empty.
std::string bombProblem(const UnzipLimits& limits, const EntryPlan& plan, std::uint64_t bytes) {
    if (bytes > limits.maxEntryBytes)
        return "the entry " + printable(plan.name) + " holds more than " + std::to_string(limits.maxEntryBytes) +
               " bytes";
    // A recorded compressed size of 0 counts as 1, which avoids dividing by zero and still refuses
    // large content claimed to come from nothing.
    const std::uint64_t compressed = plan.compressedSize == 0 ? 1 : plan.compressedSize;
    if (bytes > limits.ratioFreeBytes && bytes / compressed > limits.maxRatio)
        return "the entry " + printable(plan.name) + " inflates more than " + std::to_string(limits.maxRatio) +
               " times its compressed size";
    return {};
}

// Why an entry cannot be unpacked, or empty.
std::string entryProblem(zip_t* archive, zip_uint64_t index, const zip_stat_t& st) {
    // libzip fills in only the fields whose bit is set in st.valid, so each field is tested there
    // before it is read.
    if (!(st.valid & ZIP_STAT_NAME) || !st.name) return "an entry has no name";
    const std::string_view name(st.name);
    if (!TolvanZipUtils::isSafeEntryName(name)) return "the entry " + printable(name) + " would leave its folder";
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        return "the entry " + printable(name) + " is encrypted";
    // The later passes compare against these three values; without them neither the caps nor the
    // final check would have anything to go by.
    if (!(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE) || !(st.valid & ZIP_STAT_CRC))
        return "the entry " + printable(name) + " records no size or checksum";
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, ZIP_FL_UNCHANGED, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX) {
        // For Unix entries the upper 16 bits of the attributes are the file mode. For example
        // 0xA1FF0000 gives 0xA1FF, octal 120777, whose type bits say symbolic link.
        const mode_t mode = static_cast<mode_t>(attributes >> 16);
        const mode_t type = mode & S_IFMT;
        if (type == S_IFLNK) return "the entry " + printable(name) + " is a link";
        // A type of 0 means the mode carries permissions only, which is accepted; devices, pipes
        // and sockets are refused.
        if (type != 0 && type != S_IFREG && type != S_IFDIR)
            return "the entry " + printable(name) + " is not a plain file";
    }
    return {};
}

// Writes one entry into `to` (a file that must not exist yet) and checks its size and CRC-32; the
// file is removed unless everything matches. `budget` is what the total-size cap still allows.
std::string unpackEntry(zip_t* archive, const UnzipLimits& limits, const EntryPlan& plan, const fs::path& to,
                        std::uint64_t& budget) {
    // The entry is opened before the output file, so one that cannot be read leaves nothing on
    // disk.
    Entry entry(zip_fopen_index(archive, plan.index, 0));
    if (!entry) return "the entry " + printable(plan.name) + " cannot be read: " + zip_strerror(archive);
    // O_EXCL makes the open fail when the name exists, even as a link, so nothing is overwritten
    // or followed. That failure returns before the cleanup below, which therefore removes only a
    // file created here.
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
    if (fd < 0) return "cannot write " + to.string() + ": " + std::strerror(errno);

    std::string problem;
    std::vector<char> buffer(kChunkBytes);
    std::uint64_t written = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    for (;;) {
        const zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (got < 0) {
            problem = "the entry " + printable(plan.name) + " is damaged: " + zip_file_strerror(entry.get());
            break;
        }
        if (got == 0) break;
        const auto bytes = static_cast<std::uint64_t>(got);
        // The counts are tested before the write, so the chunk that crosses a limit never reaches
        // the disk.
        written += bytes;
        // A stream that gives more than it declared, or more than the cap, is not unpacked further.
        if (written > plan.size || bytes > budget) {
            problem = "the entry " + printable(plan.name) + " is larger than it declares or than the limit";
            break;
        }
        if (problem = bombProblem(limits, plan, written); !problem.empty()) break;
        // The caller passes the same budget for one file after another, so this enforces the total
        // on bytes really inflated, not on the declared sizes.
        budget -= bytes;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(bytes));
        // write may take only part of the buffer, so the loop goes on from where it stopped, and a
        // call interrupted by a signal is repeated.
        for (std::uint64_t done = 0; done < bytes;) {
            const ssize_t out = ::write(fd, buffer.data() + done, bytes - done);
            if (out < 0 && errno == EINTR) continue;
            if (out <= 0) {
                problem = "cannot write " + to.string() + ": " + std::strerror(errno);
                break;
            }
            done += static_cast<std::uint64_t>(out);
        }
        // The break above leaves only the write loop; this one ends the reading too.
        if (!problem.empty()) break;
    }
    // close can report a write error that write itself did not. An earlier problem is kept, since
    // it is the cause.
    if (::close(fd) != 0 && problem.empty()) problem = "cannot write " + to.string() + ": " + std::strerror(errno);
    // A stream that is too long was stopped inside the loop, so only a short one can differ here.
    if (problem.empty() && written != plan.size)
        problem = "the entry " + printable(plan.name) + " is shorter than it declares";
    if (problem.empty() && static_cast<zip_uint32_t>(crc) != plan.crc)
        problem = "the entry " + printable(plan.name) + " fails its checksum";
    if (!problem.empty()) {
        std::error_code ignored;
        fs::remove(to, ignored);
    }
    return problem;
}

// A temporary folder beside `target`, so its files can be renamed into the target.
std::string makeStagingFolder(const fs::path& target, StagingFolder& staging) {
    // mkdtemp replaces the end of the pattern in place, so it needs a writable string, which
    // afterwards holds the real folder name.
    std::string pattern = unpackFolderPattern(target.string());
    if (!::mkdtemp(pattern.data()))
        return "cannot make a folder beside " + target.string() + ": " + std::strerror(errno);
    staging.path = pattern;
    return {};
}

// Makes the folders of `relative` below `root`; refuses to pass through a link that is already there.
std::string makeFolders(const fs::path& root, const fs::path& relative) {
    fs::path at = root;
    for (const auto& part : relative) {
        at /= part;
        std::error_code ec;
        // symlink_status looks at the link itself. A plain status call would follow it and report
        // a linked folder as an ordinary one, and files would then land outside root.
        const fs::file_status status = fs::symlink_status(at, ec);
        if (fs::is_symlink(status)) return at.string() + " is a link";
        if (fs::is_directory(status)) continue;
        if (fs::exists(status)) return at.string() + " is a file, not a folder";
        // create_directory returns false without an error when the folder has appeared in the
        // meantime, so only a set error code counts as failure.
        if (!fs::create_directory(at, ec) && ec) return "cannot make " + at.string() + ": " + ec.message();
    }
    return {};
}

// The log line carries only the archive's file name, not its full path. filesWritten stays 0 in
// the result, so a failure during the final move gives its count in the text.
UnzipResult refused(const std::string& archivePath, std::string why) {
    logError("unzip: " + fs::path(archivePath).filename().string() + " refused: " + why);
    UnzipResult result;
    result.error = std::move(why);
    return result;
}

}  // namespace

std::unique_ptr<TolvanZipUtils> TolvanZipUtils::create(UnzipLimits limits) {
    return std::make_unique<TolvanZipUtils>(limits);
}

// Checks the name part by part between slashes. "img/a.png" and "img/" pass; "../a", "img//a" and
// "img/./a" do not. Backslash and colon are refused because some systems read them as a separator
// or a drive mark.
bool TolvanZipUtils::isSafeEntryName(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    if (name.find('\\') != std::string_view::npos || name.find(':') != std::string_view::npos) return false;
    // Only one slash is taken off, so "img//" still ends in an empty part and is refused.
    if (name.back() == '/') name.remove_suffix(1);  // a folder entry
    if (name.empty()) return false;
    size_t start = 0;
    for (;;) {
        const size_t end = name.find('/', start);
        const std::string_view part = name.substr(start, end == std::string_view::npos ? name.npos : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

UnzipResult TolvanZipUtils::uncompressDir(const std::string& archivePath, const std::string& folderPath) const {
    int openError = 0;
    // ZIP_CHECKCONS asks libzip for extra consistency checks on the archive and fails the open
    // when they do not hold.
    Archive archive(zip_open(archivePath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &openError));
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        std::string why = std::string("not a readable archive: ") + zip_error_strerror(&error);
        zip_error_fini(&error);
        return refused(archivePath, why);
    }

    // Every entry is checked before anything is written.
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0) return refused(archivePath, "its entries cannot be listed");
    // Tested before the reserve below, so the archive's count cannot demand an unbounded
    // allocation.
    if (static_cast<std::uint64_t>(count) > limits_.maxEntries)
        return refused(archivePath, "it holds " + std::to_string(count) + " entries, more than the limit");
    std::vector<EntryPlan> plans;
    plans.reserve(static_cast<size_t>(count));
    std::uint64_t declared = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // ZIP_FL_ENC_RAW gives the name's bytes as stored, without character set conversion; the
        // string that is checked is the one used for the path.
        if (zip_stat_index(archive.get(), i, ZIP_FL_ENC_RAW, &st) != 0)
            return refused(archivePath, "an entry cannot be read: " + std::string(zip_strerror(archive.get())));
        std::string problem = entryProblem(archive.get(), i, st);
        if (!problem.empty()) return refused(archivePath, problem);
        EntryPlan plan;
        plan.index = i;
        plan.name = st.name;
        // back() needs a non-empty name, which entryProblem has just ensured.
        plan.folder = plan.name.back() == '/';
        if (plan.folder) plan.name.pop_back();
        plan.size = st.size;
        plan.compressedSize = st.comp_size;
        plan.crc = st.crc;
        if (plan.folder && plan.size != 0)
            return refused(archivePath, "the folder entry " + printable(plan.name) + " has content");
        if (problem = bombProblem(limits_, plan, plan.size); !problem.empty()) return refused(archivePath, problem);
        declared += plan.size;
        // The single size is compared as well as the sum, because adding a huge value could wrap
        // the sum round to a small one.
        if (plan.size > limits_.maxTotalBytes || declared > limits_.maxTotalBytes)
            return refused(archivePath, "its content is larger than the limit");
        plans.push_back(std::move(plan));
    }

    // Unpack and check everything in a temporary folder beside the target.
    const fs::path target = fs::path(folderPath).lexically_normal();
    // A path such as "res/" has an empty last part, so its parent "res" is taken; both spellings
    // give the same target.
    const fs::path targetFolder = target.filename().empty() ? target.parent_path() : target;
    std::error_code ec;
    fs::create_directories(targetFolder, ec);
    // The result of create_directories is not looked at; what matters is that a folder is there
    // now.
    if (!fs::is_directory(targetFolder)) return refused(archivePath, "cannot make the folder " + targetFolder.string());
    StagingFolder staging;
    if (std::string problem = makeStagingFolder(targetFolder, staging); !problem.empty())
        return refused(archivePath, problem);

    std::uint64_t budget = limits_.maxTotalBytes;
    // These point into plans, which must not grow or be moved from here on.
    std::vector<const EntryPlan*> files;
    for (const EntryPlan& plan : plans) {
        const fs::path relative(plan.name);
        const fs::path folders = plan.folder ? relative : relative.parent_path();
        // Folder entries are made in the staging area too, so an archive holding both a file "a"
        // and a file "a/b" fails here, before the target is touched.
        if (std::string problem = makeFolders(staging.path, folders); !problem.empty())
            return refused(archivePath, "the entry " + printable(plan.name) + " does not fit: " + problem);
        if (plan.folder) continue;
        const fs::path staged = staging.path / relative;
        // A second entry with the same path would replace the first unnoticed. This also catches a
        // file whose name is already a staged folder.
        if (fs::exists(fs::symlink_status(staged, ec)))
            return refused(archivePath, "the entry " + printable(plan.name) + " is in the archive twice");
        // The final staged name appears only after unpackEntry has accepted the content.
        const fs::path part = staged.string() + ".part";
        if (std::string problem = unpackEntry(archive.get(), limits_, plan, part, budget); !problem.empty())
            return refused(archivePath, problem);
        fs::rename(part, staged, ec);
        if (ec) return refused(archivePath, "cannot keep " + staged.string() + ": " + ec.message());
        files.push_back(&plan);
    }

    // Everything is there and checked: move it into the target, file by file.
    UnzipResult result;
    // Folder entries are made separately because an empty folder has no file whose move would
    // create it.
    for (const EntryPlan& plan : plans)
        if (plan.folder)
            if (std::string problem = makeFolders(targetFolder, fs::path(plan.name)); !problem.empty())
                return refused(archivePath, problem);
    for (const EntryPlan* plan : files) {
        const fs::path relative(plan->name);
        // The checks are repeated on the target, since it may already hold links or files that the
        // fresh staging folder did not.
        if (std::string problem = makeFolders(targetFolder, relative.parent_path()); !problem.empty())
            return refused(archivePath, problem + " (" + std::to_string(result.filesWritten) + " files already moved)");
        const fs::path destination = targetFolder / relative;
        if (fs::is_directory(fs::symlink_status(destination, ec)))
            return refused(archivePath, destination.string() + " is a folder (" + std::to_string(result.filesWritten) +
                                            " files already moved)");
        // rename replaces an existing file in one step, and replaces a link itself instead of the
        // file it points to.
        fs::rename(staging.path / relative, destination, ec);
        if (ec)
            return refused(archivePath, "cannot move into " + destination.string() + ": " + ec.message() + " (" +
                                            std::to_string(result.filesWritten) + " files already moved)");
        ++result.filesWritten;
    }
    result.ok = true;
    return result;
}

}  // namespace engine
