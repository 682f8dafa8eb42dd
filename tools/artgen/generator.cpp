/*
 * Turns manifest entries into files under one output folder: sprite sheets with a plist, single
 * pictures, skeletons with atlas and data, and short tones. Sheets and skeletons take the same
 * path: collect the frame sizes, let pack() place them on one texture, paint each frame and copy
 * it to its place, then save the texture before the text that describes it. Pictures go straight
 * from the painter to disk, and sounds are computed sample by sample. Every output path passes
 * through prepare(), which makes the folder first, and failures are thrown as std::runtime_error
 * for the caller to report.
 */
#include "generator.h"

#include <cmath>
#include <fstream>
#include <stdexcept>

#include <SDL_image.h>
#include <sndfile.h>

#include "packer.h"

namespace artgen {
namespace {

using nlohmann::ordered_json;

// Works byte by byte, so multi-byte UTF-8 characters pass through unchanged. A name like a&b<c
// becomes a&amp;b&lt;c, which keeps the hand-built plist well formed.
std::string xmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string baseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The size test must come first: without it the unsigned subtraction would wrap when `s` is
// shorter than `tail`. The match is case-sensitive.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Shared by sheets and skeleton atlases, so both are packed with the same spacing.
constexpr int kPadding = 2;

}  // namespace

// A folder that already exists is no error here. The error_code form is used so that a failure can
// be rethrown with the folder's name in the message.
std::filesystem::path Generator::prepare(const std::string& relative) {
    std::filesystem::path full = out_ / relative;
    std::error_code ec;
    std::filesystem::create_directories(full.parent_path(), ec);
    if (ec) throw std::runtime_error("cannot make the folder " + full.parent_path().string() + ": " + ec.message());
    return full;
}

// Only a ".jpg" ending selects JPEG, at quality 90; every other name is written as PNG.
void Generator::savePicture(SDL_Surface* s, const std::string& relative) {
    std::string full = prepare(relative).string();
    int rc = endsWith(relative, ".jpg") ? IMG_SaveJPG(s, full.c_str(), 90) : IMG_SavePNG(s, full.c_str());
    if (rc != 0) throw std::runtime_error("cannot write " + full + ": " + IMG_GetError());
}

void Generator::saveText(const std::string& text, const std::string& relative) {
    std::filesystem::path full = prepare(relative);
    std::ofstream f(full, std::ios::binary | std::ios::trunc);
    f << text;
    // The flush comes before the test so that buffered write errors show up too. A file that
    // failed to open is also caught here, because its stream is already in a failed state.
    if (!f.flush()) throw std::runtime_error("cannot write " + full.string());
}

void Generator::writeSheet(const Sheet& sheet) {
    std::vector<std::pair<int, int>> sizes;
    // Sizes are added in frame order, because positions[i] is later read as the place of
    // frames[i].
    for (const auto& f : sheet.frames) sizes.emplace_back(f.look.width, f.look.height);
    auto packed = pack(sizes, kPadding);
    if (!packed) throw std::runtime_error(sheet.plist + ": the frames do not fit one texture; split the sheet");

    SurfacePtr texture = newSurface(packed->width, packed->height);
    std::string frames;
    for (size_t i = 0; i < sheet.frames.size(); ++i) {
        const Frame& f = sheet.frames[i];
        SurfacePtr picture = painter_.paint(f.look);
        auto [x, y] = packed->positions[i];
        // With blending off, the blit copies colour and alpha as they are; blending would mix
        // half-transparent pixels with the texture underneath.
        SDL_SetSurfaceBlendMode(picture.s, SDL_BLENDMODE_NONE);
        SDL_Rect at{x, y, f.look.width, f.look.height};
        SDL_BlitSurface(picture.s, nullptr, texture.s, &at);
        std::string w = std::to_string(f.look.width), h = std::to_string(f.look.height);
        frames += "\t\t<key>" + xmlEscape(f.name) + "</key>\n\t\t<dict>\n";
        // A 64 by 32 frame placed at 10,20 gives {{10,20},{64,32}}. Frames are copied whole and
        // upright, which is why the offset is zero, rotated is false, and the source rectangle and
        // source size repeat the full frame size.
        frames += "\t\t\t<key>frame</key>\n\t\t\t<string>{{" + std::to_string(x) + "," + std::to_string(y) + "},{" + w +
                  "," + h + "}}</string>\n";
        frames += "\t\t\t<key>offset</key>\n\t\t\t<string>{0,0}</string>\n";
        frames += "\t\t\t<key>rotated</key>\n\t\t\t<false/>\n";
        frames += "\t\t\t<key>sourceColorRect</key>\n\t\t\t<string>{{0,0},{" + w + "," + h + "}}</string>\n";
        frames += "\t\t\t<key>sourceSize</key>\n\t\t\t<string>{" + w + "," + h + "}</string>\n";
        frames += "\t\t</dict>\n";
    }
    savePicture(texture.s, sheet.texture);

    std::string plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    plist += "\t<key>frames</key>\n\t<dict>\n" + frames + "\t</dict>\n";
    plist += "\t<key>metadata</key>\n\t<dict>\n";
    plist += "\t\t<key>format</key>\n\t\t<integer>2</integer>\n";
    plist += "\t\t<key>size</key>\n\t\t<string>{" + std::to_string(packed->width) + "," +
             std::to_string(packed->height) + "}</string>\n";
    // Only the file name is stored: a texture at ui/buttons.png is written here as buttons.png.
    plist += "\t\t<key>textureFileName</key>\n\t\t<string>" + xmlEscape(baseName(sheet.texture)) + "</string>\n";
    plist += "\t</dict>\n</dict>\n</plist>\n";
    saveText(plist, sheet.plist);
}

void Generator::writePicture(const Picture& picture) {
    SurfacePtr s = painter_.paint(picture.look);
    savePicture(s.s, picture.path);
}

// Each moving motion starts and ends in the same visible pose, so a repeat shows no jump; Spin
// ends at 360 degrees, which looks like 0. With duration 1 and height 100, Bounce has y = 0 at
// time 0, y = 20 at 0.5 and y = 0 again at 1. Still needs just one key and ignores the duration.
ordered_json motionKeys(Motion motion, double duration, double height) {
    // rounded to thousandths, so the file reads as it was meant
    auto r = [](double v) { return std::round(v * 1000) / 1000; };
    auto key = [r](double t, double x, double y, double rotation, double scale, double alpha) {
        return ordered_json{{"time", r(t)},      {"x", r(x)},        {"y", r(y)}, {"rotation", r(rotation)},
                            {"scale", r(scale)}, {"alpha", r(alpha)}};
    };
    const double half = duration / 2.0;
    switch (motion) {
        case Motion::Still: return ordered_json::array({key(0, 0, 0, 0, 1, 1)});
        case Motion::Pulse:
            return ordered_json::array(
                {key(0, 0, 0, 0, 1, 1), key(half, 0, 0, 0, 1.15, 1), key(duration, 0, 0, 0, 1, 1)});
        case Motion::Spin: return ordered_json::array({key(0, 0, 0, 0, 1, 1), key(duration, 0, 0, 360, 1, 1)});
        case Motion::Bounce:
            return ordered_json::array(
                {key(0, 0, 0, 0, 1, 1), key(half, 0, height * 0.2, 0, 1, 1), key(duration, 0, 0, 0, 1, 1)});
        case Motion::Fade:
            return ordered_json::array(
                {key(0, 0, 0, 0, 1, 1), key(half, 0, 0, 0, 1, 0.35), key(duration, 0, 0, 0, 1, 1)});
    }
    // Reached only for a value that matches no case above; the animation then gets no keys.
    return ordered_json::array();
}

void Generator::writeSkeleton(const Skeleton& sk) {
    // One region per skin, animation and frame, all of the skeleton's size.
    struct Region {
        std::string name;
        // Both pointers refer to elements of the skeleton passed in, which must stay alive and
        // unchanged while the regions are in use.
        const SkinSpec* skin;
        const SkeletonAnimationSpec* anim;
        int frame;
    };
    // Skins are the outer loop, then animations, then frames counted from 0, giving names such as
    // default/idle/0. An animation with no frames adds no region, so the division by its frame
    // count further down is never reached for it.
    std::vector<Region> regions;
    for (const auto& skin : sk.skins)
        for (const auto& anim : sk.animations)
            for (int i = 0; i < anim.frames; ++i)
                regions.push_back({skin.name + "/" + anim.name + "/" + std::to_string(i), &skin, &anim, i});
    // Every region has the skeleton's own size, so the list is one pair repeated.
    std::vector<std::pair<int, int>> sizes(regions.size(), {sk.look.width, sk.look.height});
    auto packed = pack(sizes, kPadding);
    if (!packed) throw std::runtime_error(sk.name + ": the frames do not fit one texture; use fewer or smaller frames");

    SurfacePtr texture = newSurface(packed->width, packed->height);
    ordered_json atlasRegions = ordered_json::object();
    const std::string skeletonLabel = baseName(sk.name);
    for (size_t i = 0; i < regions.size(); ++i) {
        const Region& r = regions[i];
        // Works on a copy, since colour changes with the skin and label with the animation while
        // the rest of the look is shared.
        Look look = sk.look;
        look.color = r.skin->color;
        look.label = r.anim->name;
        Extras extras;
        // The default skin shows the skeleton's name alone; other skins add their own name so that
        // they can be told apart in the picture.
        extras.caption = r.skin->name == "default" ? skeletonLabel : skeletonLabel + " · " + r.skin->name;
        // Counts from one: with four frames the values are 0.25, 0.5, 0.75 and 1, so the last
        // frame shows full progress. The cast keeps this from being an integer division.
        extras.progress = static_cast<float>(r.frame + 1) / r.anim->frames;
        SurfacePtr picture = painter_.paint(look, extras);
        auto [x, y] = packed->positions[i];
        SDL_SetSurfaceBlendMode(picture.s, SDL_BLENDMODE_NONE);
        SDL_Rect at{x, y, look.width, look.height};
        SDL_BlitSurface(picture.s, nullptr, texture.s, &at);
        // Stored as an array of x, y, width and height in texture pixels, under the same name that
        // identifies the region.
        atlasRegions[r.name] = {x, y, look.width, look.height};
    }
    savePicture(texture.s, sk.name + ".png");

    ordered_json atlas;
    atlas["format"] = "lumatide-atlas";
    atlas["version"] = 1;
    atlas["texture"] = baseName(sk.name) + ".png";
    atlas["size"] = {packed->width, packed->height};
    atlas["regions"] = atlasRegions;
    saveText(atlas.dump(1) + "\n", sk.name + ".atlas");

    ordered_json data;
    data["format"] = "lumatide-skeleton";
    data["version"] = 1;
    data["size"] = {sk.look.width, sk.look.height};
    data["offset"] = {sk.offsetX, sk.offsetY};
    data["skins"] = ordered_json::array();
    for (const auto& skin : sk.skins) data["skins"].push_back(skin.name);
    ordered_json anims = ordered_json::object();
    for (const auto& a : sk.animations) {
        ordered_json ja;
        ja["duration"] = a.duration;
        ja["frames"] = a.frames;
        ja["keys"] = motionKeys(a.motion, a.duration, sk.look.height);
        ja["events"] = ordered_json::array();
        // The JSON library turns a braced list into an object when each element is a pair starting
        // with a string, so each event becomes one object with five fields.
        for (const auto& e : a.events)
            ja["events"].push_back({{"time", e.time},
                                    {"name", e.name},
                                    {"int", e.intValue},
                                    {"float", e.floatValue},
                                    {"string", e.stringValue}});
        anims[a.name] = ja;
    }
    data["animations"] = anims;
    saveText(data.dump(1) + "\n", sk.name + ".json");
}

void Generator::writeSound(const Sound& sound) {
    constexpr int kRate = 44100;
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    // Anything other than .wav or .ogg is written as MP3.
    info.format = endsWith(sound.path, ".wav")   ? SF_FORMAT_WAV | SF_FORMAT_PCM_16
                  : endsWith(sound.path, ".ogg") ? SF_FORMAT_OGG | SF_FORMAT_VORBIS
                                                 : SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    // Checked before the file is opened, so a sound library built without this format gives a
    // clear error and leaves no empty file behind.
    if (!sf_format_check(&info))
        throw std::runtime_error(sound.path + ": this machine's sound library cannot write it");

    // A short tone with a quick attack and a decay, so it neither clicks nor drones.
    const int count = static_cast<int>(sound.duration * kRate);
    std::vector<float> samples(static_cast<size_t>(count));
    // 44100 / 200 is 220 samples, about 5 milliseconds. The same length serves the fade at the
    // end.
    const int attack = std::max(1, kRate / 200);
    for (int i = 0; i < count; ++i) {
        float t = static_cast<float>(i) / kRate;
        // The first factor climbs from 0 to 1 over the attack; the second decays relative to the
        // sound's own duration, reaching e^-4, about 0.018, at the end whatever the length.
        float envelope = std::min(1.0f, static_cast<float>(i) / attack) * std::exp(-4.0f * t / sound.duration);
        // Stays at 1 until the last 220 samples, then falls to 1/220 on the final one, so the tone
        // does not stop abruptly.
        float fade = std::min(1.0f, static_cast<float>(count - i) / attack);
        // The factor 0.5 keeps peaks within half of full scale.
        samples[static_cast<size_t>(i)] =
            0.5f * envelope * fade * std::sin(2.0f * static_cast<float>(M_PI) * sound.frequency * t);
    }
    std::string full = prepare(sound.path).string();
    SNDFILE* f = sf_open(full.c_str(), SFM_WRITE, &info);
    // A failed open returns no handle, so the library's message is asked for with a null one.
    if (!f) throw std::runtime_error("cannot write " + full + ": " + sf_strerror(nullptr));
    // Counts frames, not single values; with one channel the two are equal, so `count` fits both
    // the buffer and the check below.
    sf_count_t written = sf_writef_float(f, samples.data(), count);
    // The close result matters as well, since closing can still write out remaining data.
    int closed = sf_close(f);
    if (written != count || closed != 0) throw std::runtime_error("cannot write " + full);
}

}  // namespace artgen
