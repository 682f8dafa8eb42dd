/*
 * Reads the command lines of the server and the packing tool into option structs, and carries out
 * a parsed packing command. Both parsers hand their arguments to walkFlags, which pairs flags with
 * values and calls back a lambda that stores each one. Checks that depend on several flags, such
 * as a required --root, run only after the walk, so flags may come in any order. runPackCommand
 * then maps the command name to the writers declared in packages.h and collects the paths to
 * report.
 */
#include "download_server/lib/options.h"

#include <charconv>

#include "download_server/lib/packages.h"

namespace download_server {
namespace {

// Gives nullopt unless the whole text is a number from 0 that fits an int, so "80x", "-1" and an
// empty text are refused. Callers add their own upper or lower limits.
std::optional<int> wholeNumber(const std::string& text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

// Accepts digit groups joined by single dots, such as "1.0.0" or "12"; "1..0", ".1" and "1." are
// refused. The version becomes part of a file name below the root, so the rule also keeps out
// slashes.
bool isVersionText(const std::string& text) {
    if (text.empty() || text.front() == '.' || text.back() == '.') return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Looking back at i - 1 stays in range because a leading dot was refused above, so a dot
        // is met only from index 1 on.
        if (c == '.' ? text[i - 1] == '.' : (c < '0' || c > '9')) return false;
    }
    return true;
}

// Walks "--flag value" pairs; `take` handles one flag and says whether it knew it.
template <class Take>
bool walkFlags(const std::vector<std::string>& args, size_t from, std::string* error, Take take) {
    for (size_t i = from; i < args.size(); ++i) {
        const std::string& flag = args[i];
        // These flags stand alone: the callback gets an empty value and the next argument is read
        // as a flag again.
        if (flag == "--help" || flag == "-h" || flag == "--quiet") {
            if (!take(flag, std::string())) return false;
            continue;
        }
        if (i + 1 >= args.size()) {
            if (error) *error = flag + " needs a value";
            return false;
        }
        // The pre-increment consumes the value, so the loop's own step lands on the next flag. The
        // value is not inspected, so one beginning with "--" is taken as it stands.
        if (!take(flag, args[++i])) {
            // The callback returns false both for a bad value and for a flag it does not know. An
            // error text already set marks the first case and is kept; this relies on the string
            // being empty when the walk begins.
            if (error && error->empty()) *error = "unknown flag " + flag;
            return false;
        }
    }
    return true;
}

}  // namespace

std::string serverUsage() {
    return "usage: lumatide-download-server --root DIR [--host 127.0.0.1] [--port 18080] [--port-file FILE] [--quiet]\n"
           "                                [--fault PATH=KIND[:TIMES]]... [--slow-chunk BYTES] [--slow-pause MS]\n"
           "Serves GET /slots/... from DIR/slots/... . KIND is a status (404, 500, ...) or slow, truncate, drop,\n"
           "chunked, wrong-md5, corrupt, not-json; a PATH ending in * matches every path beginning with the rest;\n"
           "TIMES limits the rule to that many requests. Every answer is printed unless --quiet.\n";
}

std::optional<LaunchOptions> parseServerOptions(const std::vector<std::string>& arguments, std::string* error) {
    std::string scratch;
    // The lambda below assigns through `error` without testing it, so a null pointer is replaced
    // by a local string here.
    if (!error) error = &scratch;
    LaunchOptions options;
    // Launch defaults differ from those of ServerOptions, which has port 0 and no printing.
    // Passing --port 0 still asks for any free port.
    options.server.port = 18080;
    options.server.printRequests = true;
    const bool ok = walkFlags(arguments, 0, error, [&](const std::string& flag, const std::string& value) {
        if (flag == "--help" || flag == "-h") {
            options.help = true;
        } else if (flag == "--quiet") {
            options.server.printRequests = false;
        } else if (flag == "--root") {
            options.server.root = value;
        } else if (flag == "--host") {
            options.server.host = value;
        } else if (flag == "--port") {
            const auto port = wholeNumber(value);
            // The comma operator sets the message and then yields false, so the callback fails
            // with its own text in place.
            if (!port || *port > 65535) return *error = "--port takes 0 to 65535", false;
            options.server.port = *port;
        } else if (flag == "--port-file") {
            options.portFile = value;
        } else if (flag == "--fault") {
            // parseFault writes the message itself. Rules are appended in command-line order, and
            // that order decides which of two matching rules is tried first.
            auto fault = parseFault(value, error);
            if (!fault) return false;
            options.server.faults.push_back(*fault);
        } else if (flag == "--slow-chunk") {
            const auto bytes = wholeNumber(value);
            if (!bytes || *bytes == 0) return *error = "--slow-chunk takes a number of bytes from 1", false;
            options.server.slowChunkBytes = static_cast<std::size_t>(*bytes);
        } else if (flag == "--slow-pause") {
            const auto ms = wholeNumber(value);
            if (!ms) return *error = "--slow-pause takes milliseconds", false;
            options.server.slowPauseMs = *ms;
        } else {
            return false;
        }
        return true;
    });
    if (!ok) return std::nullopt;
    // A request for help is valid without a root; the caller has to look at `help` before using
    // the other options.
    if (!options.help && options.server.root.empty()) {
        if (error) *error = "--root is needed";
        return std::nullopt;
    }
    return options;
}

std::string packUsage() {
    return "usage: lumatide-download-pack patch    --root DIR --number N --from FOLDER\n"
           "       lumatide-download-pack theme    --root DIR --id ID --version V --from FOLDER [--list N]\n"
           "       lumatide-download-pack versions --root DIR --version V --patch N\n"
           "       lumatide-download-pack sample   --root DIR [--version 1.0.0] [--patch 1]\n"
           "Writes below DIR what the download server serves: a patch archive with its information file and\n"
           "digest; a theme package (entered in the theme list N when given); the version files; or a root\n"
           "for local play that agrees with the client's own package.\n";
}

// Expects the command word first and its flags after it. Flags are not tied to a command, so one
// that the chosen command has no use for is accepted and ignored.
std::optional<PackCommand> parsePackCommand(const std::vector<std::string>& arguments, std::string* error) {
    std::string scratch;
    if (!error) error = &scratch;
    PackCommand pack;
    if (arguments.empty() || arguments[0] == "--help" || arguments[0] == "-h") {
        pack.help = true;
        return pack;
    }
    pack.command = arguments[0];
    if (pack.command != "patch" && pack.command != "theme" && pack.command != "versions" && pack.command != "sample") {
        if (error) *error = "unknown command " + pack.command;
        return std::nullopt;
    }
    // The numbers have valid-looking defaults, so these record whether the flag was really given.
    // That is how "patch --number 0" is told apart from a patch without --number.
    bool numberGiven = false, idGiven = false;
    const bool ok = walkFlags(arguments, 1, error, [&](const std::string& flag, const std::string& value) {
        // Leaves the target untouched when the value is refused, and names the flag in the
        // message, which lets several flags share it.
        auto number = [&](int& into) {
            const auto n = wholeNumber(value);
            if (!n) return *error = flag + " takes a whole number", false;
            into = *n;
            return true;
        };
        if (flag == "--help" || flag == "-h")
            pack.help = true;
        else if (flag == "--root")
            pack.root = value;
        else if (flag == "--from")
            pack.from = value;
        else if (flag == "--number" || flag == "--list")
            return numberGiven = true, number(pack.number);
        else if (flag == "--id")
            return idGiven = true, number(pack.id);
        else if (flag == "--patch")
            return number(pack.patch);
        else if (flag == "--version") {
            if (!isVersionText(value)) return *error = "--version takes digits joined by dots", false;
            pack.version = value;
        } else
            return false;
        return true;
    });
    if (!ok) return std::nullopt;
    // Help wins over the missing-flag checks below, so "theme --help" succeeds without --root or
    // --from.
    if (pack.help) return pack;
    // Passes the condition through and sets the message only when it fails, so each check below
    // can return at once and the first missing flag is the one reported.
    auto need = [&](bool given, const char* what) {
        if (!given && error) *error = pack.command + " needs " + what;
        return given;
    };
    if (!need(!pack.root.empty(), "--root")) return std::nullopt;
    if ((pack.command == "patch" || pack.command == "theme") && !need(!pack.from.empty(), "--from"))
        return std::nullopt;
    if (pack.command == "patch" && !need(numberGiven, "--number")) return std::nullopt;
    // An id of 0 is refused even when given, unlike a patch number, for which 0 passes.
    if (pack.command == "theme" && !need(idGiven && pack.id > 0, "--id (from 1)")) return std::nullopt;
    return pack;
}

// Expects a command that parsePackCommand accepted: the name is not checked again, and whatever is
// not patch, theme or versions is handled as sample. Nothing is rolled back on failure, so files
// written by earlier steps stay.
bool runPackCommand(const PackCommand& pack, std::vector<std::string>& report, std::string* error) {
    if (pack.command == "patch") {
        const auto files = writePatch(pack.root, pack.number, pack.from, error);
        if (!files) return false;
        report.push_back(files->archive.string() + " md5 " + files->md5);
        report.push_back(files->info.string());
        return true;
    }
    if (pack.command == "theme") {
        const auto archive = writeTheme(pack.root, pack.id, pack.version, pack.from, error);
        if (!archive) return false;
        report.push_back(archive->string());
        // Here `number` is the theme list, and 0 means the package is entered in none. The package
        // is written first, so the list never gains an entry whose archive failed to be built.
        if (pack.number > 0) {
            if (!addToThemeList(pack.root, pack.number, {pack.id, pack.version}, error)) return false;
            report.push_back((pack.root / "slots/themes" / (std::to_string(pack.number) + ".themes")).string());
        }
        return true;
    }
    if (pack.command == "versions") {
        // The && style chain of negated calls stops at the first failure, leaving its message in
        // `error`. The control document and both platform files get the same version and patch, so
        // they agree.
        if (!writeVersionControl(pack.root, versionControl(pack.version, pack.patch), error) ||
            !writePlatformVersion(pack.root, "android", pack.version, pack.patch, error) ||
            !writePlatformVersion(pack.root, "ios", pack.version, pack.patch, error))
            return false;
        report.push_back((pack.root / "slots/versions").string());
        return true;
    }
    // The client's own package lists its built-in machine at 1.0.0.
    if (!writeSample(pack.root, pack.version, pack.patch, {{1001, "1.0.0"}}, error)) return false;
    report.push_back((pack.root / "slots").string());
    return true;
}

}  // namespace download_server
