/*
 * Turns font names into files and files into open SDL_ttf fonts. A caller first passes a name
 * through resolve(), then asks font() for that file at a size and outline; the open fonts stay in
 * one cache owned by the singleton until clear() or destruction. The fallback list is only
 * supplied here, and trying its files is up to the caller.
 */
#include "engine/render/font_library.h"

#include <SDL_ttf.h>

#include <cctype>
#include <unordered_set>

#include "engine/base/log.h"
#include "engine/platform/file_utils.h"

namespace engine {
namespace {
// Debian's font packages (tools/setup.sh installs them).
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kNoto = "/usr/share/fonts/truetype/noto/";
constexpr const char* kLiberation = "/usr/share/fonts/truetype/liberation2/";

std::string inFolder(const char* folder, const char* file) {
    std::string path = folder;
    path += file;
    return path;
}
constexpr const char* kChinese = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

std::string lower(std::string s) {
    // The cast to unsigned char matters because tolower is undefined for negative values, which
    // bytes of UTF-8 text can be.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

const std::vector<std::pair<std::string, std::string>>& FontLibrary::table() {
    static const std::vector<std::pair<std::string, std::string>> t = {
        // system font names
        {"Arial", inFolder(kLiberation, "LiberationSans-Regular.ttf")},
        {"Arial Bold", inFolder(kLiberation, "LiberationSans-Bold.ttf")},
        {"Arial-BoldMT", inFolder(kLiberation, "LiberationSans-Bold.ttf")},
        {"Helvetica", inFolder(kLiberation, "LiberationSans-Regular.ttf")},
        {"Helvetica-Bold", inFolder(kLiberation, "LiberationSans-Bold.ttf")},
        {"Times New Roman", inFolder(kLiberation, "LiberationSerif-Regular.ttf")},
        {"Courier New", inFolder(kLiberation, "LiberationMono-Regular.ttf")},
        {"Marker Felt", inFolder(kNoto, "NotoSans-Bold.ttf")},
        {"Thonburi", inFolder(kNoto, "NotoSans-Regular.ttf")},
        {"sans-serif", inFolder(kDejaVu, "DejaVuSans.ttf")},
        // the client's own font files (display faces for titles and numbers)
        {"font/fzhp.ttf", inFolder(kDejaVu, "DejaVuSans-Bold.ttf")},
        {"font/fzdh.ttf", inFolder(kNoto, "NotoSans-Bold.ttf")},
        {"font/arial.ttf", inFolder(kLiberation, "LiberationSans-Regular.ttf")},
        {"font/Marker Felt.ttf", inFolder(kNoto, "NotoSans-Bold.ttf")},
    };
    return t;
}

// `fallbacks_` copies `emoji_`, so `emoji_` must stay declared before it in the class: members are
// initialised in declaration order.
FontLibrary::FontLibrary()
    : default_(inFolder(kDejaVu, "DejaVuSans.ttf")),
      emoji_(inFolder(kNoto, "NotoColorEmoji.ttf")),
      fallbacks_({kChinese, inFolder(kDejaVu, "DejaVuSans.ttf"),
                  inFolder(kNoto, "NotoSansSymbols2-Regular.ttf"), emoji_}) {}

FontLibrary::~FontLibrary() { clear(); }

FontLibrary& FontLibrary::instance() {
    static FontLibrary library;
    return library;
}

// The table is matched without regard to case and wins over a real file of the same name: "ARIAL"
// gives LiberationSans-Regular.ttf without a search. An empty name goes straight to the default
// font.
std::string FontLibrary::resolve(const std::string& name) const {
    std::string key = lower(name);
    for (const auto& [client, file] : table())
        if (lower(client) == key) return file;
    if (!name.empty()) {
        std::string full = FileUtils::instance().fullPathForFilename(name);
        if (!full.empty()) return full;
    }
    return default_;
}

TTF_Font* FontLibrary::font(const std::string& file, int pixelSize, int outline) {
    pixelSize = std::max(1, pixelSize);
    // The outline is part of the key because it is set on the open font itself; sharing one font
    // between outlined and plain text would change both. Sizes below 1 have already been raised to
    // 1, so they share an entry.
    std::string key = file + '\n' + std::to_string(pixelSize) + '/' + std::to_string(outline);
    if (auto it = open_.find(key); it != open_.end()) return it->second;
    // This failure is not cached, so the next call tries to start the library again.
    if (!TTF_WasInit() && TTF_Init() != 0) {
        logError(std::string("fonts: cannot start the font renderer: ") + TTF_GetError());
        return nullptr;
    }
    TTF_Font* f = TTF_OpenFont(file.c_str(), pixelSize);
    if (!f) {
        static std::unordered_set<std::string> reported;
        if (reported.insert(file).second) logWarning("fonts: cannot open " + file + ": " + TTF_GetError());
    } else if (outline > 0) {
        TTF_SetFontOutline(f, outline);
    }
    open_[key] = f;  // a failure is remembered too, so it is not retried every frame
    return f;
}

// Pointers returned by font() are dangling after this. Remembered failures are dropped too, so
// those files are tried again, though the warning for a file is still logged only once per run.
void FontLibrary::clear() {
    for (auto& [key, f] : open_)
        if (f) TTF_CloseFont(f);
    open_.clear();
}

}  // namespace engine
