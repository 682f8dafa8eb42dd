#pragma once
// Writes the files of manifest entries into the output folder.
#include <filesystem>

#include "manifest.h"
#include "painter.h"

namespace artgen {

class Generator {
public:
    Generator(Painter& painter, std::filesystem::path outDir) : painter_(painter), out_(std::move(outDir)) {}

    // Each throws std::runtime_error naming the file it could not write.
    void writeSheet(const Sheet& sheet);           // the plist and its texture
    void writePicture(const Picture& picture);     // a .png or .jpg
    void writeSkeleton(const Skeleton& skeleton);  // .json, .atlas and .png
    void writeSound(const Sound& sound);           // a tone, in the format its extension names

private:
    std::filesystem::path prepare(const std::string& relative);  // full path, with its folder made
    void savePicture(SDL_Surface* s, const std::string& relative);
    void saveText(const std::string& text, const std::string& relative);

    Painter& painter_;
    std::filesystem::path out_;
};

// The keyed poses of a skeleton animation's motion, as written to the skeleton file.
nlohmann::ordered_json motionKeys(Motion motion, double duration, double height);

}  // namespace artgen
