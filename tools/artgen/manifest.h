#pragma once
// The placeholder-art manifest: what the generator draws, read from assets/art-manifest.json.
// The format is described in docs/art-manifest.md.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace artgen {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

enum class Shape { Rect, RoundRect, Ellipse, Diamond, Star };

// How a placeholder looks: a shape in a colour, a symbol and a label.
struct Look {
    int width = 0, height = 0;
    Rgba color;
    Shape shape = Shape::RoundRect;
    std::string symbol;  // drawn large (emoji and other signs)
    std::string label;   // drawn small; empty draws none
};

struct Frame {
    std::string name;
    Look look;
};

struct Sheet {
    std::string plist;    // "ui/common/common.plist"
    std::string texture;  // the picture beside it: "ui/common/common.png"
    std::vector<Frame> frames;
};

struct Picture {
    std::string path;  // .png or .jpg
    Look look;
};

enum class Motion { Still, Pulse, Spin, Bounce, Fade };

struct SkeletonEvent {
    double time = 0;
    std::string name;
    int intValue = 0;
    double floatValue = 0;
    std::string stringValue;
};

struct SkeletonAnimationSpec {
    std::string name;
    double duration = 1;
    int frames = 4;
    Motion motion = Motion::Pulse;
    std::vector<SkeletonEvent> events;
};

struct SkinSpec {
    std::string name;
    Rgba color;
};

struct Skeleton {
    std::string name;  // "spine/main_up": writes .json, .atlas and .png of that stem
    Look look;
    double offsetX = 0, offsetY = 0;
    std::vector<SkinSpec> skins;  // the first is always "default"
    std::vector<SkeletonAnimationSpec> animations;
};

struct Sound {
    std::string path;  // .wav, .ogg or .mp3
    double duration = 0.2f;
    double frequency = 880;
};

// A hand-written file of a package, copied beside its generated art.
struct Copy {
    std::string from;  // relative to the manifest's folder
    std::string to;    // relative to the output folder
};

struct Manifest {
    std::vector<Sheet> sheets;
    std::vector<Copy> copies;
    std::vector<Picture> pictures;
    std::vector<Skeleton> skeletons;
    std::vector<Sound> sounds;
};

// Reads and checks a manifest. Every problem found (malformed entry, duplicate name or file,
// unsafe path) is appended to `errors`; the result is empty when there is any.
// The files below a folder of the manifest's own folder (relative to it, in a fixed order), for the
// hand-written files of the packages.
using CopyLister = std::function<std::vector<std::string>(const std::string& folder)>;
std::optional<Manifest> parseManifest(const nlohmann::json& root, std::vector<std::string>& errors,
                                      const CopyLister& listCopies = {});

// Every file the manifest makes, relative to the output folder.
std::vector<std::string> outputFiles(const Manifest& manifest);

}  // namespace artgen
