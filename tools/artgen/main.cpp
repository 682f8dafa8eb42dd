// Placeholder-art generator: draws every sprite sheet, picture, skeleton and sound the manifest
// lists into the generated asset folder, which the client searches after its shipped assets.
//
//   artgen --manifest assets/art-manifest.json --out build/assets-generated --stamp
//   build/assets-generated/.artgen-files
//
// A malformed or duplicate entry fails the run (and so the build) with every problem listed.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include "generator.h"
#include "manifest.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Both fonts are read from fixed system paths and handed to the painter in generate(); no option
// changes them.
constexpr const char* kTextFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kEmojiFont = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

// All three are required. The stamp file holds the list of outputs from the last successful run
// and is read back by the next one.
struct Options {
    std::string manifest, out, stamp;
};

// Reads key and value pairs, so the order is free and a repeated option keeps its last value.
bool readOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string key = argv[i];
        if (key == "--manifest")
            o.manifest = argv[i + 1];
        else if (key == "--out")
            o.out = argv[i + 1];
        else if (key == "--stamp")
            o.stamp = argv[i + 1];
        else
            return false;
    }
    // The program name plus whole pairs makes argc odd: three pairs give 7. An even count means a
    // last key without a value, which the loop never looks at.
    return !o.manifest.empty() && !o.out.empty() && !o.stamp.empty() && argc % 2 == 1;
}

// Parses the manifest, also reporting a key given twice in one object (the parser would
// silently keep the last one, and a merge easily leaves such twins behind).
std::optional<json> parseText(const std::string& text, std::vector<std::string>& errors) {
    struct Level {
        std::set<std::string> keys;
        std::string lastKey;
        std::string entryName;  // the "name", "path" or "plist" of the object, for the message
    };
    // A stack with one level per open object, so the same key in two different objects is no
    // duplicate, and leaving a nested object brings back its parent's keys.
    std::vector<Level> levels;
    auto callback = [&](int, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start: levels.emplace_back(); break;
            case json::parse_event_t::object_end:
                if (!levels.empty()) levels.pop_back();
                break;
            case json::parse_event_t::key: {
                // A key is only reported inside an object, after object_start has pushed a level,
                // so the stack is not empty here.
                Level& l = levels.back();
                l.lastKey = parsed.get<std::string>();
                // insert() reports false when the key is already in the set. The message can name
                // the entry only if its name, path or plist came before the repeated key.
                if (!l.keys.insert(l.lastKey).second)
                    errors.push_back("duplicate key \"" + l.lastKey + "\" in one object" +
                                     (l.entryName.empty() ? "" : " (near \"" + l.entryName + "\")"));
                break;
            }
            case json::parse_event_t::value:
                if (!levels.empty() && parsed.is_string()) {
                    Level& l = levels.back();
                    if (l.lastKey == "name" || l.lastKey == "path" || l.lastKey == "plist")
                        l.entryName = parsed.get<std::string>();
                }
                break;
            default: break;
        }
        // Returning true keeps every parsed element; the callback only watches and drops nothing.
        return true;
    };
    try {
        json root = json::parse(text, callback);
        // A repeated key does not make the parser throw, so the list has to be checked after a
        // parse that succeeded. The caller must therefore pass it in empty.
        if (!errors.empty()) return std::nullopt;
        return root;
    } catch (const json::parse_error& e) {
        // Duplicates found before the syntax error stay in the list and are reported along with
        // it.
        errors.push_back(std::string("not valid JSON: ") + e.what());
        return std::nullopt;
    }
}

// A file that cannot be opened gives an empty list, so on a first run, with no stamp yet, nothing
// counts as stale.
std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream f(path);
    for (std::string line; std::getline(f, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// Removes what an earlier run made and this manifest no longer lists, so a dropped entry does
// not linger and hide a missing name.
void removeStale(const fs::path& out, const std::vector<std::string>& before, const std::vector<std::string>& now) {
    std::set<std::string> keep(now.begin(), now.end());
    for (const auto& old : before) {
        // Skips names that could lead out of the output folder: joining an absolute path would
        // replace `out` altogether, and an empty name would mean the folder itself.
        if (keep.count(old) || old.find("..") != std::string::npos || old.empty() || old[0] == '/') continue;
        // The error is ignored on purpose: a stale file that is already gone must not fail the
        // run. Folders left empty stay in place.
        std::error_code ec;
        fs::remove(out / old, ec);
    }
}

int generate(const artgen::Manifest& manifest, const Options& o) {
    artgen::Painter painter(kTextFont, kEmojiFont);
    artgen::Generator gen(painter, o.out);
    for (const auto& s : manifest.sheets) gen.writeSheet(s);
    for (const auto& p : manifest.pictures) gen.writePicture(p);
    for (const auto& k : manifest.skeletons) gen.writeSkeleton(k);
    for (const auto& s : manifest.sounds) gen.writeSound(s);
    // Copy sources are relative to the manifest's folder, not the working directory: with
    // assets/art-manifest.json they are looked up under assets.
    const fs::path from = fs::path(o.manifest).parent_path();
    for (const auto& c : manifest.copies) {
        fs::create_directories((fs::path(o.out) / c.to).parent_path());
        fs::copy_file(from / c.from, fs::path(o.out) / c.to, fs::copy_options::overwrite_existing);
    }

    auto files = artgen::outputFiles(manifest);
    // The old stamp must be read here, before the next line truncates it. Since the stamp is
    // written last, a run that fails while drawing or copying leaves the previous list as it was.
    removeStale(o.out, readLines(o.stamp), files);
    std::ofstream stamp(o.stamp, std::ios::trunc);
    for (const auto& f : files) stamp << f << "\n";
    if (!stamp.flush()) throw std::runtime_error("cannot write " + o.stamp);
    std::printf("artgen: %zu sheets, %zu pictures, %zu skeletons, %zu sounds in %s\n", manifest.sheets.size(),
                manifest.pictures.size(), manifest.skeletons.size(), manifest.sounds.size(), o.out.c_str());
    return 0;
}

}  // namespace

// Exits with 0 on success, 2 for wrong arguments and 1 for every other failure. The manifest is
// fully checked before anything is drawn, so a bad one leaves earlier output untouched.
int main(int argc, char** argv) {
    Options o;
    if (!readOptions(argc, argv, o)) {
        std::fprintf(stderr, "usage: artgen --manifest FILE --out DIR --stamp FILE\n");
        return 2;
    }
    std::ifstream in(o.manifest, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "artgen: cannot read %s\n", o.manifest.c_str());
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();

    std::vector<std::string> errors;
    std::optional<artgen::Manifest> manifest;
    const fs::path manifestDir = fs::path(o.manifest).parent_path();
    // Lists the files below a folder by their path inside it: for icons, the file icons/ui/a.png
    // is returned as ui/a.png. A folder that cannot be opened gives an empty list instead of an
    // exception.
    auto listCopies = [&manifestDir](const std::string& folder) {
        std::vector<std::string> found;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(manifestDir / folder, ec); !ec && it != fs::end(it);
             it.increment(ec))
            if (it->is_regular_file()) found.push_back(fs::relative(it->path(), manifestDir / folder).generic_string());
        // Directory iteration has no fixed order, so sorting makes the result the same from run to
        // run.
        std::sort(found.begin(), found.end());
        return found;
    };
    // Both steps add to the same error list, and the manifest stays empty if either one yields
    // nothing.
    if (auto root = parseText(text.str(), errors)) manifest = artgen::parseManifest(*root, errors, listCopies);
    if (!manifest) {
        for (const auto& e : errors) std::fprintf(stderr, "%s: error: %s\n", o.manifest.c_str(), e.c_str());
        std::fprintf(stderr, "artgen: %zu problem(s) in the manifest; no placeholder art was generated\n",
                     errors.size());
        return 1;
    }

    if (TTF_Init() != 0) {
        std::fprintf(stderr, "artgen: cannot start the font library: %s\n", TTF_GetError());
        return 1;
    }
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    // Stays 1 if generate() throws, so the handler only needs to print the message.
    int rc = 1;
    try {
        rc = generate(*manifest, o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "artgen: error: %s\n", e.what());
    }
    // The painter and generator are locals of generate(), so they are destroyed before the
    // libraries shut down here, even when an exception ended the run.
    IMG_Quit();
    TTF_Quit();
    SDL_Quit();
    return rc;
}
