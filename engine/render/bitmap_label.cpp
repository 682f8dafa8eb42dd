/*
 * Reads text-format bitmap font descriptions and lays out labels with them. BitmapFont::load
 * returns a cached font or has parse build one from the lines of the description, with page
 * textures from TextureCache. BitmapLabel::relayout turns the text into positioned quads whenever
 * text or alignment changes, and draw only replays those quads with the current transform and
 * tint. When the font could not be loaded, the label keeps a system-font Label and shows its
 * texture instead.
 */
#include "engine/render/bitmap_label.h"

#include <sstream>

#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"

namespace engine {
namespace {
constexpr float kFallbackSize = 32;

// "key=value key2="quoted value"" pairs of one description line.
std::unordered_map<std::string, std::string> fieldsOf(const std::string& line) {
    // The first word of the line is skipped as its tag: page id=0 file="my font.png" gives id "0"
    // and file "my font.png". A line without a space gives an empty map.
    std::unordered_map<std::string, std::string> out;
    size_t i = line.find(' ');
    while (i != std::string::npos && i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        size_t eq = line.find('=', i);
        if (eq == std::string::npos) break;
        std::string key = line.substr(i, eq - i);
        size_t v = eq + 1;
        std::string value;
        if (v < line.size() && line[v] == '"') {
            size_t close = line.find('"', v + 1);
            // When the closing quote is missing, the value runs to the end of the line and parsing
            // stops there.
            value = line.substr(v + 1, close == std::string::npos ? std::string::npos : close - v - 1);
            i = close == std::string::npos ? line.size() : close + 1;
        } else {
            size_t end = line.find(' ', v);
            value = line.substr(v, end == std::string::npos ? std::string::npos : end - v);
            // For the last value end is npos, which ends the outer loop.
            i = end;
        }
        out[key] = value;
    }
    return out;
}

float numberField(const std::unordered_map<std::string, std::string>& f, const char* key) {
    auto it = f.find(key);
    if (it == f.end()) return 0;
    // stof throws on text that is no number or is out of range; such a field counts as 0, the same
    // as a missing one.
    try {
        return std::stof(it->second);
    } catch (...) {
        return 0;
    }
}

std::unordered_map<std::string, std::shared_ptr<BitmapFont>>& fontCache() {
    using Cache = std::unordered_map<std::string, std::shared_ptr<BitmapFont>>;
    // The purge hook is registered inside the initialiser, so it is added once, on first use.
    // Purging empties the map only; a font someone still holds stays alive through its shared_ptr.
    static Cache& cache = []() -> Cache& {
        static Cache c;
        Director::instance().addPurgeHook([] { c.clear(); });
        return c;
    }();
    return cache;
}
}  // namespace

std::shared_ptr<BitmapFont> BitmapFont::load(const std::string& fntFile) {
    auto& cache = fontCache();
    if (auto it = cache.find(fntFile); it != cache.end()) return it->second;
    auto& files = FileUtils::instance();
    if (!files.isFileExist(fntFile)) {
        logMissingOnce("bitmap font", fntFile);
        return nullptr;
    }
    auto font = parse(files.getStringFromFile(fntFile), fntFile);
    // A failed parse is not cached, so the next load of that name reads the file again.
    if (font) cache[fntFile] = font;
    return font;
}

void BitmapFont::purgeCache() { fontCache().clear(); }

std::shared_ptr<BitmapFont> BitmapFont::parse(const std::string& text, const std::string& fntFile) {
    auto font = std::make_shared<BitmapFont>();
    size_t slash = fntFile.rfind('/');
    // Page images are named relative to the description: "fonts/ui.fnt" with file "ui_0.png" loads
    // "fonts/ui_0.png".
    std::string folder = slash == std::string::npos ? std::string() : fntFile.substr(0, slash + 1);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // getline leaves the carriage return of Windows line ends, which would otherwise stick to
        // the last value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string tag = line.substr(0, line.find(' '));
        auto f = fieldsOf(line);
        if (tag == "common") {
            font->lineHeight_ = numberField(f, "lineHeight");
        } else if (tag == "page") {
            // Clamped at 0 because converting a negative float to size_t is undefined.
            auto id = static_cast<size_t>(std::max(0.0f, numberField(f, "id")));
            if (id > 64) continue;  // a malformed description must not allocate without bound
            // Pages may come in any order; an id that is skipped leaves an empty texture pointer,
            // which draw passes over.
            if (font->pages_.size() <= id) font->pages_.resize(id + 1);
            font->pages_[id] = TextureCache::instance().addImage(folder + f["file"]);
        } else if (tag == "char") {
            Glyph g;
            g.rect = {numberField(f, "x"), numberField(f, "y"), numberField(f, "width"), numberField(f, "height")};
            g.xOffset = numberField(f, "xoffset");
            g.yOffset = numberField(f, "yoffset");
            g.xAdvance = numberField(f, "xadvance");
            g.page = static_cast<int>(numberField(f, "page"));
            font->glyphs_[static_cast<char32_t>(numberField(f, "id"))] = g;
        } else if (tag == "kerning") {
            // The pair is ordered, so "AV" and "VA" have separate amounts.
            font->kerning_[{static_cast<char32_t>(numberField(f, "first")),
                            static_cast<char32_t>(numberField(f, "second"))}] = numberField(f, "amount");
        }
    }
    // Returning null here makes a label fall back to the system font instead of showing nothing.
    if (font->glyphs_.empty()) {
        logWarning("bitmap font \"" + fntFile + "\" has no characters");
        return nullptr;
    }
    return font;
}

const BitmapFont::Glyph* BitmapFont::glyph(char32_t c) const {
    auto it = glyphs_.find(c);
    return it == glyphs_.end() ? nullptr : &it->second;
}

float BitmapFont::kerning(char32_t first, char32_t second) const {
    auto it = kerning_.find({first, second});
    return it == kerning_.end() ? 0 : it->second;
}

const TexturePtr& BitmapFont::page(int i) const {
    // The function returns a reference, so an index out of range needs a lasting empty pointer to
    // refer to.
    static const TexturePtr none;
    return i >= 0 && static_cast<size_t>(i) < pages_.size() ? pages_[i] : none;
}

// ---------------------------------------------------------------- label

BitmapLabel::BitmapLabel() { setAnchorPoint({0.5f, 0.5f}); }

BitmapLabelPtr BitmapLabel::create(const std::string& text, const std::string& fntFile, TextHAlignment alignment) {
    auto label = Node::create<BitmapLabel>();
    label->text_ = text;
    label->fntFile_ = fntFile;
    label->alignment_ = alignment;
    // This may be null; relayout handles that case, so create still returns a usable label.
    label->font_ = BitmapFont::load(fntFile);
    label->relayout();
    return label;
}

void BitmapLabel::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    relayout();
}

void BitmapLabel::setAlignment(TextHAlignment alignment) {
    if (alignment == alignment_) return;
    alignment_ = alignment;
    relayout();
}

void BitmapLabel::relayout() {
    quads_.clear();
    if (!font_) {
        // Made once and kept, so later changes only update its text and alignment.
        if (!fallback_) fallback_ = Label::createWithSystemFont(text_, "", kFallbackSize);
        fallback_->setString(text_);
        fallback_->setAlignment(alignment_);
        setContentSize(fallback_->getContentSize());
        return;
    }
    // Lines of glyphs measured first, then placed top-down with the alignment.
    struct Line {
        std::vector<Quad> quads;
        float width = 0;
    };
    std::vector<Line> lines(1);
    // 0 stands for no character before this one, so kerning is not applied at the start of a line.
    char32_t previous = 0;
    for (char32_t c : decodeUtf8(text_)) {
        if (c == U'\n') {
            lines.emplace_back();
            previous = 0;
            continue;
        }
        const BitmapFont::Glyph* g = font_->glyph(c);
        // A character the font lacks is shown as '?', or left out when that is missing too.
        // Kerning below still looks up the original character.
        if (!g) g = font_->glyph(U'?');
        if (!g) continue;
        Line& line = lines.back();
        // line.width doubles as the pen position. If the first glyph advances 10, the kerning is
        // -1 and the second glyph has an offset of 1, the second is drawn at 10 - 1 + 1 = 10, and
        // its own advance is added to 9.
        line.width += previous ? font_->kerning(previous, c) : 0;
        line.quads.push_back(
            {g->page, g->rect, {line.width + g->xOffset, g->yOffset, g->rect.size.width, g->rect.size.height}});
        line.width += g->xAdvance;
        previous = c;
    }
    float width = 0;
    for (auto& l : lines) width = std::max(width, l.width);
    float lineHeight = font_->lineHeight();
    float height = lineHeight * static_cast<float>(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        // In a label 100 wide, a line of 60 is shifted by 0, 20 or 40 for left, centre and right.
        float shift = alignment_ == TextHAlignment::Left     ? 0
                      : alignment_ == TextHAlignment::Center ? (width - lines[i].width) / 2
                                                             : width - lines[i].width;
        // With two lines of height 20 the line tops are 40 and 20. A glyph 12 high with an offset
        // of 3 in the first line gets its lower edge at 40 - 3 - 12 = 25.
        float lineTop = height - static_cast<float>(i) * lineHeight;
        for (Quad q : lines[i].quads) {
            // Offsets run down from the line's top; node space runs up.
            q.dest.origin = {q.dest.origin.x + shift, lineTop - q.dest.origin.y - q.dest.size.height};
            quads_.push_back(q);
        }
    }
    // lines holds one entry even for empty text, so the height is forced to 0 in that case. A
    // newline at the end of the text does add a line.
    setContentSize({width, text_.empty() ? 0 : height});
}

void BitmapLabel::draw(Renderer& renderer, const DrawState& state) {
    Color4B tint = tintOf(state);
    if (tint.a == 0) return;
    if (fallback_ && !font_) {
        // Only the fallback's texture is used, drawn with this label's own transform and tint.
        if (TexturePtr t = fallback_->texture()) {
            Size s = t->size();
            renderer.drawTexture(*t, {{0, 0, s.width, s.height}, false}, {0, 0, s.width, s.height}, state.transform,
                                 tint);
        }
        return;
    }
    for (const Quad& q : quads_) {
        const TexturePtr& page = font_->page(q.page);
        // Glyphs without an area, such as a space, only move the pen, and a page that did not load
        // is skipped.
        if (page && q.dest.size.width > 0 && q.dest.size.height > 0)
            renderer.drawTexture(*page, {q.source, false}, q.dest, state.transform, tint);
    }
}

}  // namespace engine
