// Every layout under the resource root names only node types, frames and files that exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/platform/plist.h"
#include "engine/ui/layout_loader.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Layouts are taken from the first root alone, while frames and files they name may come from
// either root.
const fs::path kRoots[] = {LUMATIDE_TEST_ASSET_DIR, LUMATIDE_TEST_GENERATED_ASSET_DIR};

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Collects the frame names of the sheets under both roots into one set. A .plist that does not
// parse, or has no "frames" object, adds nothing, so a layout naming its frames then fails.
std::set<std::string> knownFrames() {
    std::set<std::string> frames;
    for (auto& root : kRoots) {
        // The recursive iterator throws on a folder that does not exist, so such a root is passed
        // over.
        if (!fs::exists(root)) continue;
        for (auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.path().extension() != ".plist") continue;
            auto sheet = engine::parsePlist(readFile(entry.path()));
            if (!sheet || !sheet->contains("frames") || !(*sheet)["frames"].is_object()) continue;
            for (auto& [name, frame] : (*sheet)["frames"].items()) frames.insert(name);
        }
    }
    return frames;
}

bool fileExists(const std::string& name) {
    for (auto& root : kRoots)
        if (fs::exists(root / name)) return true;
    return fs::exists(name);  // system fonts are named by absolute path
}

TEST(LayoutCheck, EveryLayoutInTheResourceRootPasses) {
    auto frames = knownFrames();
    std::set<std::string> types;
    for (auto& t : engine::ui::LayoutLoader::instance().typeNames()) types.insert(t);
    int layouts = 0;
    for (auto& entry : fs::recursive_directory_iterator(LUMATIDE_TEST_ASSET_DIR)) {
        if (!entry.is_regular_file()) continue;
        // With exceptions turned off, a file that is not JSON gives a discarded value, so pictures
        // and sounds in the tree are simply skipped.
        auto doc = json::parse(readFile(entry.path()), nullptr, false);
        // The object test must come before value(), which throws on any other JSON type.
        if (doc.is_discarded() || !doc.is_object() || doc.value("format", "") != "lumatide-layout") continue;
        ++layouts;
        auto problems = engine::ui::checkLayout(
            doc, types, [&](const std::string& f) { return frames.count(f) != 0; }, fileExists);
        for (auto& p : problems)
            ADD_FAILURE() << fs::relative(entry.path(), LUMATIDE_TEST_ASSET_DIR).string() << " " << p.path << ": "
                          << p.message;
    }
    // Without this count, a root holding no layouts would pass.
    EXPECT_GT(layouts, 0) << "no layout found under the resource root";
    RecordProperty("layouts", layouts);
}

}  // namespace
