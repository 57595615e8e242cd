#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

#include "engine/render/Texture.h"
#include "engine/ui/Text.h"

typedef struct _TTF_Font TTF_Font;

namespace engine {

// Renders UI strings with DejaVu Sans (regular and bold) through SDL2_ttf into textures and keeps
// each one while it is drawn: white glyphs whose alpha is the coverage, tinted when drawn.
// Strings not drawn for kKeepFrames frames are dropped, so a changing timer does not pile up
// textures. Needs the window's context to be current.
class TextCache {
  public:
    static constexpr const char* kDefaultFontDirectory = "/usr/share/fonts/truetype/dejavu";
    static constexpr int64_t kKeepFrames = 120;
    static constexpr int kMaxPixelSize = 512;

    explicit TextCache(std::string fontDirectory = kDefaultFontDirectory);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // The texture of text at pixelSize, its lines aligned as asked and wrapped at maxWidth pixels
    // when the text is wider than that (newlines always break). nullptr when there is nothing to
    // draw: empty text, no font, or a result too large for a texture.
    const Texture* Get(const std::string& text, int pixelSize, bool bold, int maxWidth,
                       Text::Align alignment);
    // As Get, shrunk to fit a box of maxWidth × maxHeight pixels: drawn at the largest size from
    // pixelSize down to minPixelSize whose lines, broken between words only, are no wider than
    // maxWidth and stand no higher together than maxHeight. When even minPixelSize does not fit,
    // it is drawn at minPixelSize wrapped at maxWidth.
    const Texture* GetFitted(const std::string& text, int pixelSize, int minPixelSize, bool bold,
                             int maxWidth, int maxHeight, Text::Align alignment);
    // The pixel size GetFitted chooses; 0 when there is no font.
    int FittedPixelSize(const std::string& text, int pixelSize, int minPixelSize, bool bold,
                        int maxWidth, int maxHeight);
    // Ends a frame: drops strings and fonts not used for kKeepFrames frames.
    void EndFrame();

    size_t cachedCount() const { return entries_.size(); }
    // False once a font file could not be opened (logged once).
    bool fontsAvailable() const { return !fontFailed_; }

  private:
    struct Entry {
        Texture texture;  // empty when the string could not be rendered
        int64_t lastUsed = 0;
    };
    struct Font {
        TTF_Font* font = nullptr;
        int64_t lastUsed = 0;
    };

    // How a fitted text is drawn: its size and its lines, joined by newlines.
    struct Fit {
        int pixelSize = 0;
        std::string lines;
        bool fits = false;
    };

    TTF_Font* FontFor(int pixelSize, bool bold);
    Texture Render(const std::string& text, TTF_Font* font, int maxWidth, Text::Align alignment);
    Fit FitText(const std::string& text, int pixelSize, int minPixelSize, bool bold, int maxWidth,
                int maxHeight);
    void BuildKey(const std::string& text, int pixelSize, bool bold, int maxWidth,
                  Text::Align alignment);

    std::string fontDirectory_;
    bool ttfReady_ = false;
    bool fontFailed_ = false;
    int64_t frame_ = 0;
    std::string key_;  // reused for lookups
    std::unordered_map<std::string, Entry> entries_;
    std::map<int, Font> fonts_;                         // by pixel size × 2 + bold
    TTF_Font* measuringFonts_[2] = {nullptr, nullptr};  // regular, bold; resized to measure
};

}  // namespace engine
