#pragma once
// The one table that maps the font names the client uses to packaged font files, the fallback
// fonts tried for characters a font lacks, and the cache of open fonts.
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace engine {

class FontLibrary {
public:
    static FontLibrary& instance();
    ~FontLibrary();

    // The file behind a font name: the table's entry, else a font file found through the search
    // paths, else the default font.
    std::string resolve(const std::string& name) const;
    // An open font of a file at a pixel size, with an outline of `outline` pixels (0 for none).
    // Null when the file cannot be opened (logged once per file).
    TTF_Font* font(const std::string& file, int pixelSize, int outline = 0);
    // Files tried in order for a character the chosen font lacks: Chinese text, symbols, emoji.
    const std::vector<std::string>& fallbackFiles() const { return fallbacks_; }
    // The colour-emoji font (a bitmap font; its glyphs are scaled to the line).
    const std::string& emojiFile() const { return emoji_; }
    const std::string& defaultFile() const { return default_; }
    // Closes every open font.
    void clear();

    // The table itself (client name -> file), for tests and tools.
    static const std::vector<std::pair<std::string, std::string>>& table();

private:
    FontLibrary();

    std::string default_;
    std::string emoji_;
    std::vector<std::string> fallbacks_;
    std::unordered_map<std::string, TTF_Font*> open_;
};

}  // namespace engine
