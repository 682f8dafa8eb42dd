#pragma once
// Draws placeholder pictures: a shape in a colour with its symbol and label, readable at a glance.
#include <string>

#include <SDL.h>
#include <SDL_ttf.h>

#include "manifest.h"

namespace artgen {

// Owns an ARGB8888 surface.
struct SurfacePtr {
    SDL_Surface* s = nullptr;
    SurfacePtr() = default;
    explicit SurfacePtr(SDL_Surface* surface) : s(surface) {}
    SurfacePtr(SurfacePtr&& o) noexcept : s(o.s) { o.s = nullptr; }
    SurfacePtr& operator=(SurfacePtr&& o) noexcept {
        std::swap(s, o.s);
        return *this;
    }
    SurfacePtr(const SurfacePtr&) = delete;
    SurfacePtr& operator=(const SurfacePtr&) = delete;
    ~SurfacePtr() {
        if (s) SDL_FreeSurface(s);
    }
    explicit operator bool() const { return s != nullptr; }
};

SurfacePtr newSurface(int w, int h);

// Extra marks of a skeleton frame: a second text line and how far through its animation it is.
struct Extras {
    std::string caption;
    float progress = -1;  // 0..1 draws a bar along the bottom; below 0 draws none
};

class Painter {
public:
    // Opens the text font (letters, digits, common signs) and the colour-emoji font.
    // Throws std::runtime_error when either cannot be opened.
    Painter(const std::string& textFontPath, const std::string& emojiFontPath);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    SurfacePtr paint(const Look& look, const Extras& extras = {});

private:
    // Text in runs of the font that has each character, `pixelHeight` tall, white on a dark outline.
    SurfacePtr renderText(const std::string& utf8, int pixelHeight);
    // Draws text centred in the box, shrunk to fit.
    void drawText(SDL_Surface* target, const std::string& utf8, SDL_Rect box);

    TTF_Font* text_ = nullptr;
    TTF_Font* emoji_ = nullptr;
};

}  // namespace artgen
