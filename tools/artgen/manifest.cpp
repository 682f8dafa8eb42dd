/*
 * Turns the JSON manifest into checked structs and lists the output files those structs stand for.
 * parseManifest passes one Reader and one register of output paths to a reading function for each
 * kind of entry, so a path claimed by two kinds is caught. A bad entry doesn't stop the run: the
 * problem is noted with its place, a fallback is used or the entry is passed over, and at the end
 * a single noted error empties the whole result. Package templates are expanded into ordinary
 * sheets and skeletons and sent through the same functions.
 */
#include "manifest.h"

#include <cmath>
#include <map>
#include <set>

namespace artgen {
namespace {

using nlohmann::json;

// Upper limit in pixels for both sides of a size, and for a skeleton's offset in either direction.
// It also keeps the casts to int in readLook within range.
constexpr int kMaxSide = 4096;

// Collects errors with the place in the manifest where each was found.
class Reader {
public:
    // The vector belongs to the caller and is held by reference, so it must outlive the Reader.
    explicit Reader(std::vector<std::string>& errors) : errors_(errors) {}

    void error(const std::string& where, const std::string& what) { errors_.push_back(where + ": " + what); }
    // Looks at the whole vector, so messages that were in it before this Reader was made count as
    // failures too.
    bool failed() const { return !errors_.empty(); }

    // An object whose keys are all in `allowed`; a stray key is usually a misspelt one.
    bool object(const json& j, const std::string& where, std::initializer_list<const char*> allowed) {
        if (!j.is_object()) {
            error(where, "must be an object");
            return false;
        }
        // A stray key is reported but the result stays true, so the caller goes on to read the
        // known keys and can find more errors in the same run.
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool known = false;
            for (const char* k : allowed) known = known || it.key() == k;
            if (!known) error(where, "unknown key \"" + it.key() + "\"");
        }
        return true;
    }

    // Empty covers two cases: an absent key, reported when it is required, and a value of the
    // wrong type, reported either way. An empty string counts as present, so callers that can't
    // use one test for it themselves.
    std::optional<std::string> string(const json& j, const char* key, const std::string& where, bool required) {
        // This test comes first because operator[] on a const json must not be asked for a missing
        // key.
        if (!j.contains(key)) {
            if (required) error(where, std::string("missing \"") + key + "\"");
            return std::nullopt;
        }
        if (!j[key].is_string()) {
            error(where, std::string("\"") + key + "\" must be a string");
            return std::nullopt;
        }
        return j[key].get<std::string>();
    }

    // The range includes both ends. An absent key gives an empty result without an error, so a
    // caller that needs the key checks for it separately, as readAnimation does for "duration".
    std::optional<double> number(const json& j, const char* key, const std::string& where, double lo, double hi) {
        if (!j.contains(key)) return std::nullopt;
        const json& v = j[key];
        // The type test must stay first, since get<double> throws on a string or an object. A NaN
        // would slip through the two comparisons, so isfinite is asked as well.
        if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < lo || v.get<double>() > hi) {
            error(where, std::string("\"") + key + "\" must be a number from " + trim(lo) + " to " + trim(hi));
            return std::nullopt;
        }
        return v.get<double>();
    }

    std::optional<std::pair<double, double>> pair(const json& j, const char* key, const std::string& where, double lo,
                                                  double hi) {
        if (!j.contains(key)) return std::nullopt;
        const json& v = j[key];
        bool ok = v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number();
        if (ok) {
            // Reached when the value is known to be a list of two numbers. One number out of range
            // settles the result: with lo at 1, [0, 20] fails on its first number.
            for (const auto& n : v) ok = ok && std::isfinite(n.get<double>()) && n >= lo && n <= hi;
        }
        if (!ok) {
            error(where,
                  std::string("\"") + key + "\" must be [a, b] with numbers from " + trim(lo) + " to " + trim(hi));
            return std::nullopt;
        }
        return std::make_pair(v[0].get<double>(), v[1].get<double>());
    }

    // An absent key is no error here. A malformed colour is reported, and in both cases the caller
    // falls back on a colour of its own.
    std::optional<Rgba> color(const json& j, const char* key, const std::string& where) {
        auto text = string(j, key, where, false);
        if (!text) return std::nullopt;
        auto c = parseColor(*text);
        if (!c)
            error(where, "\"" + std::string(key) + "\" must be \"#rrggbb\" or \"#rrggbbaa\", not \"" + *text + "\"");
        return c;
    }

    // A path inside the output folder: relative, with no "." or ".." parts and no backslash.
    bool safePath(const std::string& path, const std::string& where) {
        // A leading slash would make the path absolute, and a colon could name a drive on Windows.
        bool ok = !path.empty() && path.front() != '/' && path.find('\\') == std::string::npos &&
                  path.find(':') == std::string::npos;
        size_t start = 0;
        // The test is <= so that the empty part after a final slash is seen: for "a/" the second
        // round starts at 2, equal to the size, takes an empty part and fails. "a//b" fails in its
        // second round for the same reason.
        while (ok && start <= path.size()) {
            size_t end = path.find('/', start);
            if (end == std::string::npos) end = path.size();
            std::string part = path.substr(start, end - start);
            ok = !part.empty() && part != "." && part != "..";
            start = end + 1;
        }
        // Refuses control characters. Bytes are read as unsigned, so the high bytes of UTF-8 names
        // pass.
        for (unsigned char ch : path) ok = ok && ch >= 0x20;
        if (!ok) error(where, "\"" + path + "\" is not a safe relative path");
        return ok;
    }

    // The path must be longer than the extension, so ".png" alone is refused. Case counts: "a.PNG"
    // doesn't match ".png".
    bool hasExtension(const std::string& path, std::initializer_list<const char*> exts, const std::string& where) {
        for (const char* e : exts) {
            std::string ext = e;
            if (path.size() > ext.size() && path.compare(path.size() - ext.size(), ext.size(), ext) == 0) return true;
        }
        std::string list;
        for (const char* e : exts) list += (list.empty() ? "" : ", ") + std::string(e);
        error(where, "\"" + path + "\" must end with " + list);
        return false;
    }

    // Two hex digits at a time go into v, whose fourth entry starts at 255 so that a colour
    // without alpha is opaque. "#ff8000" fills 255, 128 and 0 from i = 1, 3 and 5; "#ff800080"
    // goes on to i = 7 and sets alpha to 128.
    static std::optional<Rgba> parseColor(const std::string& s) {
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return std::nullopt;
        uint8_t v[4] = {0, 0, 0, 255};
        for (size_t i = 1; i < s.size(); i += 2) {
            int byte = 0;
            for (size_t k = i; k < i + 2; ++k) {
                char ch = s[k];
                int d = ch >= '0' && ch <= '9'   ? ch - '0'
                        : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                        : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                 : -1;
                if (d < 0) return std::nullopt;
                byte = byte * 16 + d;
            }
            v[(i - 1) / 2] = static_cast<uint8_t>(byte);
        }
        return Rgba{v[0], v[1], v[2], v[3]};
    }

private:
    // Writes a range limit for a message without needless zeros: "4096.000000" becomes 4096 and
    // "0.010000" becomes 0.01. The loop ends once the point is gone, which keeps the last zero of
    // a number such as 20.
    static std::string trim(double v) {
        std::string s = std::to_string(v);
        while (s.find('.') != std::string::npos && (s.back() == '0' || s.back() == '.')) s.pop_back();
        return s;
    }

    std::vector<std::string>& errors_;
};

uint32_t hashOf(const std::string& s) {
    uint32_t h = 2166136261u;  // FNV-1a: a stable colour and pitch for every name
    // The product wraps at 32 bits, which unsigned arithmetic defines. Bytes are taken as unsigned
    // so that non-ASCII names hash alike whether char is signed or not.
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

// A saturated colour picked from the name, so unlisted colours still tell frames apart.
Rgba colorFromName(const std::string& name) {
    // HSV to RGB with fixed saturation and value: c goes to the strongest channel, x to the middle
    // one, and m is the base added to all three. Hue 90 falls in sector 1 with x at half of c,
    // which gives about (146, 217, 76).
    float hue = static_cast<float>(hashOf(name) % 360);
    float s = 0.65f, v = 0.85f;
    float c = v * s, x = c * (1 - std::fabs(std::fmod(hue / 60.0f, 2.0f) - 1)), m = v - c;
    float r = 0, g = 0, b = 0;
    int sector = static_cast<int>(hue / 60.0f);
    switch (sector) {
        case 0:
            r = c;
            g = x;
            break;
        case 1:
            r = x;
            g = c;
            break;
        case 2:
            g = c;
            b = x;
            break;
        case 3:
            g = x;
            b = c;
            break;
        case 4:
            r = x;
            b = c;
            break;
        // Sector 5, hues 300 to 359; the modulo above keeps the hue below 360.
        default:
            r = c;
            b = x;
            break;
    }
    // f runs from 0 to c, so f + m stays between about 0.30 and 0.85 and fits eight bits without
    // clamping.
    auto to8 = [m](float f) { return static_cast<uint8_t>(std::lround((f + m) * 255)); };
    return {to8(r), to8(g), to8(b), 255};
}

// "ui/common/btn_ok.png" -> "btn_ok"
std::string stem(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = base.find_last_of('.');
    // A leading dot is part of the name, so ".hidden" is kept whole. Just the last extension goes:
    // "a.b.png" gives "a.b".
    return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

// Keeps the folders, unlike stem. A dot before the last slash belongs to a folder, so "ui.v2/btn"
// comes back unchanged.
std::string withoutExtension(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
}

// Names are case-sensitive. readLook repeats them in its error text, so a new shape has to be
// added in both places.
std::optional<Shape> shapeFromName(const std::string& s) {
    static const std::map<std::string, Shape> shapes = {{"rect", Shape::Rect},
                                                        {"roundrect", Shape::RoundRect},
                                                        {"ellipse", Shape::Ellipse},
                                                        {"diamond", Shape::Diamond},
                                                        {"star", Shape::Star}};
    auto it = shapes.find(s);
    return it == shapes.end() ? std::nullopt : std::optional<Shape>(it->second);
}

// The error text in readAnimation lists these names by hand and has to be kept in step with the
// map.
std::optional<Motion> motionFromName(const std::string& s) {
    static const std::map<std::string, Motion> motions = {{"still", Motion::Still},
                                                          {"pulse", Motion::Pulse},
                                                          {"spin", Motion::Spin},
                                                          {"bounce", Motion::Bounce},
                                                          {"fade", Motion::Fade}};
    auto it = motions.find(s);
    return it == motions.end() ? std::nullopt : std::optional<Motion>(it->second);
}

// The look keys shared by frames, pictures and skeletons.
Look readLook(Reader& r, const json& j, const std::string& where, const std::string& name, Shape defaultShape,
              std::optional<std::pair<double, double>> defaultSize) {
    Look look;
    auto size = r.pair(j, "size", where, 1, kMaxSide);
    // Tells an absent size from a malformed one. pair has already reported the malformed one, so
    // the default or the second message is for an absent key. Callers that pass no default make
    // the size mandatory.
    if (!size && !j.contains("size")) {
        if (defaultSize)
            size = defaultSize;
        else
            r.error(where, "missing \"size\"");
    }
    if (size) {
        look.width = static_cast<int>(size->first);
        look.height = static_cast<int>(size->second);
        // The casts cut the fraction, so comparing back finds it: 10.5 becomes 10 and is reported.
        if (look.width != size->first || look.height != size->second) r.error(where, "\"size\" must be whole pixels");
    }
    // The fallback depends on the name alone, so an entry keeps its colour from run to run until
    // it is renamed.
    look.color = r.color(j, "color", where).value_or(colorFromName(name));
    if (auto s = r.string(j, "shape", where, false)) {
        if (auto shape = shapeFromName(*s))
            look.shape = *shape;
        else
            r.error(where, "unknown shape \"" + *s + "\" (rect, roundrect, ellipse, diamond, star)");
    } else {
        look.shape = defaultShape;
    }
    look.symbol = r.string(j, "symbol", where, false).value_or("");
    // An explicit empty label stays empty, while an absent one becomes the stem of the name.
    look.label = r.string(j, "label", where, false).value_or(stem(name));
    return look;
}

// Remembers every name of one kind and reports the second use of one.
class UniqueNames {
public:
    // `kind` is the wording for the message. The Reader is held by reference and must outlive this
    // object.
    UniqueNames(Reader& r, std::string kind) : r_(r), kind_(std::move(kind)) {}
    void add(const std::string& name, const std::string& where) {
        // emplace leaves an existing entry alone, so `it` points at the first use, and a third use
        // is reported against that same place.
        auto [it, fresh] = first_.emplace(name, where);
        if (!fresh) r_.error(where, "duplicate " + kind_ + " \"" + name + "\" (first at " + it->second + ")");
    }

private:
    Reader& r_;
    std::string kind_;
    std::map<std::string, std::string> first_;
};

// Builds the place for messages: at("", "sheets", 0) gives "sheets[0]", and with that as `where`,
// at(where, "frames", 2) gives "sheets[0].frames[2]".
std::string at(const std::string& where, const char* list, size_t i) {
    return where + (where.empty() ? "" : ".") + list + "[" + std::to_string(i) + "]";
}

// Returns a pointer into `j`, which must stay alive while the list is read. Null means there is
// nothing to read: an optional key is absent, or the error is already noted. An empty list is
// refused where the list is required.
const json* list(Reader& r, const json& j, const char* key, const std::string& where, bool required) {
    if (!j.contains(key)) {
        if (required) r.error(where, std::string("missing \"") + key + "\"");
        return nullptr;
    }
    if (!j[key].is_array() || (required && j[key].empty())) {
        r.error(where, std::string("\"") + key + "\" must be " + (required ? "a non-empty list" : "a list"));
        return nullptr;
    }
    return &j[key];
}

// Runs once for the top level and again for the folders of each package. `files` is shared by all
// those calls, while the register of frame names starts afresh in each.
void readSheets(Reader& r, const json& root, Manifest& m, UniqueNames& files) {
    UniqueNames frameNames(r, "frame name");
    const json* sheets = list(r, root, "sheets", "", false);
    if (!sheets) return;
    for (size_t i = 0; i < sheets->size(); ++i) {
        const json& js = (*sheets)[i];
        std::string where = at("", "sheets", i);
        if (!r.object(js, where, {"plist", "texture", "frames"})) continue;
        Sheet sheet;
        if (auto p = r.string(js, "plist", where, true)) {
            // A path enters the register after passing both checks, so a bad one isn't reported a
            // second time as a duplicate.
            if (r.safePath(*p, where) && r.hasExtension(*p, {".plist"}, where)) files.add(*p, where);
            // Stored even after a failed check, because the default texture path is derived from
            // it.
            sheet.plist = *p;
            where += " (" + *p + ")";
        }
        // By default the texture takes the plist's path with another ending: "ui/common.plist"
        // gives "ui/common.png".
        sheet.texture = r.string(js, "texture", where, false).value_or(withoutExtension(sheet.plist) + ".png");
        if (js.contains("texture") && r.safePath(sheet.texture, where) &&
            r.hasExtension(sheet.texture, {".png"}, where)) {
            // a texture in another folder than its sheet would not be found by the sheet's name
            auto dir = [](const std::string& s) { return s.substr(0, s.find_last_of('/') + 1); };
            // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so two files at
            // the top level compare as equal empty folders.
            if (dir(sheet.texture) != dir(sheet.plist)) r.error(where, "\"texture\" must sit beside the plist");
        }
        // Without a plist the default texture is a bare ".png". Registering it would report
        // several such sheets as duplicates of each other.
        if (!sheet.plist.empty()) files.add(sheet.texture, where);
        if (const json* frames = list(r, js, "frames", where, true)) {
            for (size_t k = 0; k < frames->size(); ++k) {
                const json& jf = (*frames)[k];
                std::string fwhere = at(where, "frames", k);
                if (!r.object(jf, fwhere, {"name", "size", "color", "shape", "symbol", "label"})) continue;
                Frame frame;
                if (auto n = r.string(jf, "name", fwhere, true)) {
                    frame.name = *n;
                    fwhere += " (" + *n + ")";
                    if (n->empty())
                        r.error(fwhere, "empty frame name");
                    else
                        frameNames.add(*n, fwhere);
                }
                frame.look = readLook(r, jf, fwhere, frame.name, Shape::RoundRect, std::nullopt);
                sheet.frames.push_back(std::move(frame));
            }
        }
        m.sheets.push_back(std::move(sheet));
    }
}

void readPictures(Reader& r, const json& root, Manifest& m, UniqueNames& files) {
    const json* pictures = list(r, root, "pictures", "", false);
    if (!pictures) return;
    for (size_t i = 0; i < pictures->size(); ++i) {
        const json& jp = (*pictures)[i];
        std::string where = at("", "pictures", i);
        if (!r.object(jp, where, {"path", "size", "color", "shape", "symbol", "label"})) continue;
        Picture pic;
        if (auto p = r.string(jp, "path", where, true)) {
            pic.path = *p;
            where += " (" + *p + ")";
            if (r.safePath(*p, where) && r.hasExtension(*p, {".png", ".jpg"}, where)) files.add(*p, where);
        }
        pic.look = readLook(r, jp, where, pic.path, Shape::Rect, std::nullopt);
        m.pictures.push_back(std::move(pic));
    }
}

// An entry that isn't an object comes back with the struct's defaults and an empty name. The
// caller still stores it, but the noted error discards the manifest.
SkeletonAnimationSpec readAnimation(Reader& r, const json& ja, const std::string& whereIn) {
    SkeletonAnimationSpec anim;
    std::string where = whereIn;
    if (!r.object(ja, where, {"name", "duration", "frames", "motion", "events"})) return anim;
    if (auto n = r.string(ja, "name", where, true)) {
        anim.name = *n;
        where += " (" + *n + ")";
        if (n->empty()) r.error(where, "empty animation name");
    }
    if (!ja.contains("duration")) r.error(where, "missing \"duration\"");
    // Read before the events because it is the upper bound of their times. The fallback of 1 keeps
    // that bound usable when the key is missing or wrong.
    anim.duration = r.number(ja, "duration", where, 0.01, 60).value_or(1);
    // An absent key leaves the struct's default of 4. A fraction such as 2.5 is cut to 2 and then
    // reported.
    if (auto f = r.number(ja, "frames", where, 1, 30)) {
        anim.frames = static_cast<int>(*f);
        if (anim.frames != *f) r.error(where, "\"frames\" must be a whole number");
    }
    if (auto s = r.string(ja, "motion", where, false)) {
        if (auto motion = motionFromName(*s))
            anim.motion = *motion;
        else
            r.error(where, "unknown motion \"" + *s + "\" (still, pulse, spin, bounce, fade)");
    }
    if (const json* events = list(r, ja, "events", where, false)) {
        for (size_t k = 0; k < events->size(); ++k) {
            const json& je = (*events)[k];
            std::string ewhere = at(where, "events", k);
            if (!r.object(je, ewhere, {"time", "name", "int", "float", "string"})) continue;
            SkeletonEvent ev;
            ev.name = r.string(je, "name", ewhere, true).value_or("");
            if (!je.contains("time")) r.error(ewhere, "missing \"time\"");
            // An event may lie exactly on the end of the animation: with a duration of 1.5, a time
            // of 1.5 passes and 1.6 is reported.
            ev.time = r.number(je, "time", ewhere, 0, anim.duration).value_or(0);
            // The limits are those of a 32-bit int, so the cast stays in range. An absent key
            // leaves 0.
            if (auto v = r.number(je, "int", ewhere, -2147483648.0, 2147483647.0)) ev.intValue = static_cast<int>(*v);
            ev.floatValue = r.number(je, "float", ewhere, -1e9, 1e9).value_or(0);
            ev.stringValue = r.string(je, "string", ewhere, false).value_or("");
            anim.events.push_back(std::move(ev));
        }
    }
    return anim;
}

void readSkeletons(Reader& r, const json& root, Manifest& m, UniqueNames& files) {
    const json* skeletons = list(r, root, "skeletons", "", false);
    if (!skeletons) return;
    for (size_t i = 0; i < skeletons->size(); ++i) {
        const json& jk = (*skeletons)[i];
        std::string where = at("", "skeletons", i);
        if (!r.object(jk, where,
                      {"name", "size", "color", "shape", "symbol", "label", "offset", "skins", "animations"}))
            continue;
        Skeleton sk;
        if (auto n = r.string(jk, "name", where, true)) {
            sk.name = *n;
            where += " (" + *n + ")";
            if (r.safePath(*n, where)) {
                // The endings are added to the name, so "spine/a.json" would turn into
                // "spine/a.json.json". A dot in the last part of the name is taken for the start
                // of an extension.
                if (withoutExtension(*n) != *n) r.error(where, "\"name\" is the file stem, without an extension");
                // All three files are claimed, so a picture "spine/a.png" clashes with a skeleton
                // "spine/a".
                for (const char* ext : {".json", ".atlas", ".png"}) files.add(*n + ext, where);
            }
        }
        sk.look = readLook(r, jk, where, sk.name, Shape::Star, std::make_pair(200.0, 200.0));
        if (auto off = r.pair(jk, "offset", where, -kMaxSide, kMaxSide)) {
            sk.offsetX = off->first;
            sk.offsetY = off->second;
        }
        UniqueNames skinNames(r, "skin");
        // The default skin goes in first and takes the skeleton's own colour. Its name is
        // registered as well, so a manifest that lists "default" itself gets a duplicate error.
        sk.skins.push_back({"default", sk.look.color});
        skinNames.add("default", where + " (built in)");
        if (const json* skins = list(r, jk, "skins", where, false)) {
            for (size_t k = 0; k < skins->size(); ++k) {
                const json& js = (*skins)[k];
                std::string swhere = at(where, "skins", k);
                SkinSpec skin;
                // A skin is either a plain string, which is its name, or an object with a name and
                // an optional colour.
                if (js.is_string()) {
                    skin.name = js.get<std::string>();
                } else if (r.object(js, swhere, {"name", "color"})) {
                    skin.name = r.string(js, "name", swhere, true).value_or("");
                } else {
                    continue;
                }
                if (skin.name.empty()) {
                    r.error(swhere, "empty skin name");
                    continue;
                }
                skinNames.add(skin.name, swhere);
                std::optional<Rgba> color = js.is_object() ? r.color(js, "color", swhere) : std::nullopt;
                // The skeleton's name is part of the key, so a skin "gold" in two skeletons gets a
                // colour worked out separately for each.
                skin.color = color.value_or(colorFromName(sk.name + "/" + skin.name));
                sk.skins.push_back(std::move(skin));
            }
        }
        UniqueNames animNames(r, "animation");
        if (const json* anims = list(r, jk, "animations", where, true)) {
            for (size_t k = 0; k < anims->size(); ++k) {
                std::string awhere = at(where, "animations", k);
                auto anim = readAnimation(r, (*anims)[k], awhere);
                // Nameless animations stay out of the duplicate check, as readAnimation has
                // already reported them.
                if (!anim.name.empty()) animNames.add(anim.name, awhere + " (" + anim.name + ")");
                sk.animations.push_back(std::move(anim));
            }
        }
        m.skeletons.push_back(std::move(sk));
    }
}

void readSounds(Reader& r, const json& root, Manifest& m, UniqueNames& files) {
    const json* sounds = list(r, root, "sounds", "", false);
    if (!sounds) return;
    for (size_t i = 0; i < sounds->size(); ++i) {
        const json& js = (*sounds)[i];
        std::string where = at("", "sounds", i);
        if (!r.object(js, where, {"path", "duration", "frequency"})) continue;
        Sound sound;
        if (auto p = r.string(js, "path", where, true)) {
            sound.path = *p;
            where += " (" + *p + ")";
            if (r.safePath(*p, where) && r.hasExtension(*p, {".wav", ".ogg", ".mp3"}, where)) files.add(*p, where);
        }
        // Without a given pitch, the path's hash modulo 880 is added to 440, so derived pitches
        // run from 440 to 1319.
        sound.duration = r.number(js, "duration", where, 0.02, 10).value_or(0.2);
        // a pitch from the name when none is given, so sounds can be told apart by ear
        sound.frequency =
            static_cast<float>(r.number(js, "frequency", where, 20, 20000).value_or(440.0 + hashOf(sound.path) % 880));
        m.sounds.push_back(std::move(sound));
    }
}

// Every "{id}" in the texts of `value` replaced by `id`.
json withId(const json& value, const std::string& id) {
    if (value.is_string()) {
        std::string text = value.get<std::string>();
        // The search resumes after the inserted id, so each round moves forward. With id 12,
        // "m{id}/bg_{id}.png" becomes "m12/bg_12.png".
        for (size_t at = text.find("{id}"); at != std::string::npos; at = text.find("{id}", at + id.size()))
            text.replace(at, 4, id);
        return text;
    }
    if (value.is_array() || value.is_object()) {
        json copy = value;
        // Recurses into list items and object values; the keys of objects keep their text.
        for (auto& item : copy.items()) item.value() = withId(item.value(), id);
        return copy;
    }
    return value;
}

// `path` under `folder` (itself when the folder is empty).
std::string under(const std::string& folder, const std::string& path) {
    return folder.empty() ? path : folder + "/" + path;
}

// A package template: the sheets and skeletons of each id's package, drawn into each of its folders
// with the hand-written files of "copy" beside them. Frame names are checked within one package
// folder, since only one machine's sheets are loaded at a time.
void readPackages(Reader& r, const json& root, Manifest& m, UniqueNames& files, const CopyLister& listCopies) {
    const json* packages = list(r, root, "packages", "", false);
    if (!packages) return;
    for (size_t i = 0; i < packages->size(); ++i) {
        const json& jp = (*packages)[i];
        std::string where = at("", "packages", i);
        if (!r.object(jp, where, {"ids", "folders", "extra_folders", "copy", "sheets", "skeletons"})) continue;
        const json* ids = list(r, jp, "ids", where, true);
        const json* folders = list(r, jp, "folders", where, true);
        // list has reported whichever is missing, and without both there is nothing to combine.
        if (!ids || !folders) continue;
        for (const json& jid : *ids) {
            if (!jid.is_number_integer()) {
                r.error(where, "\"ids\" holds whole numbers");
                continue;
            }
            // The text form serves twice: it replaces {id}, and it is the key looked up in
            // "extra_folders", since JSON keys are strings.
            const std::string id = std::to_string(jid.get<long long>());
            std::vector<json> targets(folders->begin(), folders->end());
            if (auto extra = jp.find("extra_folders"); extra != jp.end() && extra->is_object() && extra->contains(id))
                for (const json& f : (*extra)[id]) targets.push_back(f);
            for (const json& jf : targets) {
                // A folder that isn't a string becomes empty, and safePath refuses an empty path,
                // so the wrong type needs no check of its own.
                const std::string folder = jf.is_string() ? withId(jf, id).get<std::string>() : std::string();
                const std::string fwhere = where + " (" + id + " in " + folder + ")";
                if (!r.safePath(folder, fwhere)) continue;
                // A small root with the two keys the readers look up. The {id} marks are filled in
                // first, in frame names and labels too. Entries of the wrong type pass through as
                // they are, so that the readers report them.
                json sub = {{"sheets", withId(jp.value("sheets", json::array()), id)},
                            {"skeletons", withId(jp.value("skeletons", json::array()), id)}};
                // The folder goes in front before reading, so the path checks, the default texture
                // and the register all see the full path: folder "m/12" and plist "main.plist"
                // give "m/12/main.plist" and "m/12/main.png".
                for (auto& sheet : sub["sheets"])
                    for (const char* key : {"plist", "texture"})
                        if (sheet.is_object() && sheet.contains(key) && sheet[key].is_string())
                            sheet[key] = under(folder, sheet[key].get<std::string>());
                for (auto& skeleton : sub["skeletons"])
                    if (skeleton.is_object() && skeleton.contains("name") && skeleton["name"].is_string())
                        skeleton["name"] = under(folder, skeleton["name"].get<std::string>());
                readSheets(r, sub, m, files);
                readSkeletons(r, sub, m, files);
                // An empty std::function tests false, so a caller that passes no lister gets no
                // copies and no error.
                if (auto copy = jp.find("copy"); copy != jp.end() && listCopies) {
                    // The source path is checked before the lister is given it. The continue skips
                    // just the copying, as this folder's sheets and skeletons are already read.
                    if (!copy->is_string() || !r.safePath(withId(*copy, id).get<std::string>(), fwhere)) continue;
                    const std::string from = withId(*copy, id).get<std::string>();
                    for (const std::string& file : listCopies(from)) {
                        // Copies claim their target as well, so a hand-written file with the path
                        // of a generated one is reported as a duplicate.
                        files.add(under(folder, file), fwhere);
                        m.copies.push_back({under(from, file), under(folder, file)});
                    }
                }
            }
        }
    }
}

}  // namespace

std::optional<Manifest> parseManifest(const json& root, std::vector<std::string>& errors,
                                      const CopyLister& listCopies) {
    Reader r(errors);
    // "comment" is accepted but not read. A root that isn't an object ends the run here, as no
    // section could be read from it.
    if (!r.object(root, "manifest", {"comment", "sheets", "pictures", "skeletons", "sounds", "packages"}))
        return std::nullopt;
    Manifest m;
    UniqueNames files(r, "output file");
    readSheets(r, root, m, files);
    readPictures(r, root, m, files);
    readSkeletons(r, root, m, files);
    readSounds(r, root, m, files);
    readPackages(r, root, m, files, listCopies);
    // Tested after all the sections, so one run reports the problems of every section and a partly
    // valid Manifest is not returned.
    if (r.failed()) return std::nullopt;
    return m;
}

// Has to name the same files the readers register: two for a sheet, three for a skeleton, one for
// a picture, sound or copy. Package sheets and skeletons need no case of their own, as they are
// stored among the others.
std::vector<std::string> outputFiles(const Manifest& m) {
    std::vector<std::string> files;
    for (const auto& s : m.sheets) {
        files.push_back(s.plist);
        files.push_back(s.texture);
    }
    for (const auto& p : m.pictures) files.push_back(p.path);
    for (const auto& k : m.skeletons)
        for (const char* ext : {".json", ".atlas", ".png"}) files.push_back(k.name + ext);
    for (const auto& s : m.sounds) files.push_back(s.path);
    for (const auto& c : m.copies) files.push_back(c.to);
    return files;
}

}  // namespace artgen
