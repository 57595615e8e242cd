/*
 * Renders strings to textures with SDL_ttf and keeps them for reuse under a key made of the text
 * and its layout settings. Get and GetFitted look the key up and, on a miss, find a font, render
 * and store the result; GetFitted first searches for the largest size whose lines fit the box.
 * Lookups stamp entries with the current frame number. EndFrame advances that number, and its
 * periodic sweep drops the textures and fonts left unused too long, so it belongs once at the end
 * of each frame.
 */
#include "engine/render/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <utility>

#include "engine/core/Log.h"

namespace engine {

namespace {

constexpr int64_t kSweepInterval = 30;  // frames between looks for unused strings

int WrappedAlign(Text::Align alignment) {
    switch (alignment) {
        case Text::Align::Left:
            return TTF_WRAPPED_ALIGN_LEFT;
        case Text::Align::Center:
            return TTF_WRAPPED_ALIGN_CENTER;
        case Text::Align::Right:
            return TTF_WRAPPED_ALIGN_RIGHT;
    }
    // Reached only by a value outside the enumerators.
    return TTF_WRAPPED_ALIGN_LEFT;
}

// Writes into a local buffer, so no temporary string is made; a 32-bit int takes at most 11
// characters.
void AppendNumber(std::string& out, int value) {
    char digits[16];
    const auto result = std::to_chars(std::begin(digits), std::end(digits), value);
    out.append(digits, result.ptr);
}

int WidthOf(TTF_Font* font, const std::string& line) {
    int width = 0, height = 0;
    // A line that cannot be measured counts as width 0, and so as fitting.
    if (line.empty() || TTF_SizeUTF8(font, line.c_str(), &width, &height) != 0) return 0;
    return width;
}

// Breaks text into lines no wider than maxWidth between words, newlines always breaking, and
// writes them joined by newlines. False when one word alone is wider than that.
bool BreakLines(TTF_Font* font, const std::string& text, int maxWidth, std::string& out,
                int& lineCount) {
    // On a false return out and lineCount hold only the lines finished so far. With room for "aa
    // bb" but not "aa bb cc", the result is "aa bb", a newline and "cc", with a count of 2.
    out.clear();
    lineCount = 0;
    std::string line, candidate;
    size_t start = 0;
    while (true) {
        // Without a further newline find gives npos, which min turns into the end of the text.
        const size_t end = std::min(text.find('\n', start), text.size());
        line.clear();
        size_t word = start;
        while (word < end) {
            size_t wordEnd = text.find(' ', word);
            // A space beyond the newline belongs to a later paragraph.
            if (wordEnd == std::string::npos || wordEnd > end) wordEnd = end;
            // Empty words come from leading, trailing or repeated spaces; skipping them collapses
            // each run to one space.
            if (wordEnd > word) {
                candidate = line;
                if (!candidate.empty()) candidate.push_back(' ');
                candidate.append(text, word, wordEnd - word);
                if (WidthOf(font, candidate) <= maxWidth) {
                    line.swap(candidate);
                } else {
                    // With an empty line the candidate was the word alone, so no break can help.
                    if (line.empty()) return false;
                    out.append(line).push_back('\n');
                    ++lineCount;
                    // The word that did not fit opens the next line and must fit there by itself.
                    line.assign(text, word, wordEnd - word);
                    if (WidthOf(font, line) > maxWidth) return false;
                }
            }
            word = wordEnd + 1;
        }
        out.append(line);
        // Blank lines count too: "a", two newlines and "b" make three lines, and a newline at the
        // end adds an empty last one.
        ++lineCount;
        if (end >= text.size()) return true;
        out.push_back('\n');
        start = end + 1;
    }
}

}  // namespace

TextCache::TextCache(std::string fontDirectory) : fontDirectory_(std::move(fontDirectory)) {
    ttfReady_ = TTF_Init() == 0;
    if (!ttfReady_) Log::Error(std::string("text: SDL_ttf does not start: ") + TTF_GetError());
    key_.reserve(256);
}

TextCache::~TextCache() {
    // Fonts have to be closed before TTF_Quit shuts the library down.
    entries_.clear();
    for (auto& [key, font] : fonts_) TTF_CloseFont(font.font);
    fonts_.clear();
    for (TTF_Font*& font : measuringFonts_) {
        if (font) TTF_CloseFont(font);
        font = nullptr;
    }
    if (ttfReady_) TTF_Quit();
}

// Fills the reused key_ buffer, so a lookup allocates nothing once the buffer is large enough.
// "Go" at size 24, bold, width 200 becomes "Go", a null, "24b200" and one digit for the alignment.
// That last digit needs no separator because it is a single character.
void TextCache::BuildKey(const std::string& text, int pixelSize, bool bold, int maxWidth,
                         Text::Align alignment) {
    key_.clear();
    key_.append(text);
    key_.push_back('\0');  // never part of a C string, so the text cannot run into the numbers
    AppendNumber(key_, pixelSize);
    key_.push_back(bold ? 'b' : 'r');
    AppendNumber(key_, maxWidth);
    key_.push_back(static_cast<char>('0' + static_cast<int>(alignment)));
}

const Texture* TextCache::Get(const std::string& text, int pixelSize, bool bold, int maxWidth,
                              Text::Align alignment) {
    if (text.empty() || !ttfReady_ || pixelSize <= 0) return nullptr;
    // Capped before the key is built, so all sizes above the limit share one entry.
    pixelSize = std::min(pixelSize, kMaxPixelSize);
    BuildKey(text, pixelSize, bold, maxWidth, alignment);
    auto it = entries_.find(key_);
    if (it == entries_.end()) {
        TTF_Font* font = FontFor(pixelSize, bold);
        if (!font) return nullptr;
        Entry entry;
        entry.texture = Render(text, font, maxWidth, alignment);
        // Stored even when rendering failed: the empty texture keeps the same string from being
        // rendered again every frame, until a sweep drops it.
        it = entries_.emplace(key_, std::move(entry)).first;
    }
    it->second.lastUsed = frame_;
    // Points into the cache entry, so it must not be kept past the EndFrame that may drop it.
    return it->second.texture ? &it->second.texture : nullptr;
}

const Texture* TextCache::GetFitted(const std::string& text, int pixelSize, int minPixelSize,
                                    bool bold, int maxWidth, int maxHeight, Text::Align alignment) {
    if (text.empty() || !ttfReady_ || pixelSize <= 0) return nullptr;
    pixelSize = std::min(pixelSize, kMaxPixelSize);
    // The minimum may not exceed the size asked for, as the search below needs an ordered range.
    minPixelSize = std::clamp(minPixelSize, 1, pixelSize);
    BuildKey(text, pixelSize, bold, maxWidth, alignment);
    // The suffix, such as "f12x40", keeps these keys apart from those of Get, which end in the
    // alignment digit.
    key_.push_back('f');
    AppendNumber(key_, minPixelSize);
    key_.push_back('x');
    AppendNumber(key_, maxHeight);
    auto it = entries_.find(key_);
    if (it == entries_.end()) {
        // The fit is measured once, when the string is first drawn in this box.
        const std::string key = key_;
        const Fit fit = FitText(text, pixelSize, minPixelSize, bold, maxWidth, maxHeight);
        // A size of 0 means that no measuring font could be opened.
        TTF_Font* font = fit.pixelSize > 0 ? FontFor(fit.pixelSize, bold) : nullptr;
        if (!font) return nullptr;
        Entry entry;
        // Fitted lines are already broken, so they render with no wrap width. When even the
        // smallest size does not fit, the original text is wrapped at that size and may overflow
        // the box.
        entry.texture = fit.fits ? Render(fit.lines, font, 0, alignment)
                                 : Render(text, font, maxWidth, alignment);
        it = entries_.emplace(key, std::move(entry)).first;
    }
    it->second.lastUsed = frame_;
    return it->second.texture ? &it->second.texture : nullptr;
}

// Gives the size GetFitted would choose, or 0 without text or font. The result is not cached, so
// every call measures again.
int TextCache::FittedPixelSize(const std::string& text, int pixelSize, int minPixelSize, bool bold,
                               int maxWidth, int maxHeight) {
    if (text.empty() || !ttfReady_ || pixelSize <= 0) return 0;
    pixelSize = std::min(pixelSize, kMaxPixelSize);
    minPixelSize = std::clamp(minPixelSize, 1, pixelSize);
    return FitText(text, pixelSize, minPixelSize, bold, maxWidth, maxHeight).pixelSize;
}

TextCache::Fit TextCache::FitText(const std::string& text, int pixelSize, int minPixelSize,
                                  bool bold, int maxWidth, int maxHeight) {
    // One font per weight serves every size tried, so fitting opens no font file per size.
    TTF_Font*& font = measuringFonts_[bold ? 1 : 0];
    if (!font) {
        // Goes through FontFor first, so that a missing font file is logged once and not tried
        // again.
        if (!FontFor(pixelSize, bold)) return {};
        const std::string path =
            fontDirectory_ + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
        // A handle of its own, because fitting changes its size, while the fonts in fonts_ must
        // keep the size they are filed under.
        font = TTF_OpenFont(path.c_str(), pixelSize);
        if (!font) return {};
    }
    Fit fit;
    std::string lines;
    // Each try overwrites lines and leaves the font at the size tried.
    auto fitsAt = [&](int size) {
        if (TTF_SetFontSize(font, size) != 0) return false;
        int lineCount = 0;
        if (!BreakLines(font, text, maxWidth, lines, lineCount)) return false;
        // Line spacing between lines plus one full height: three lines with a skip of 20 and a
        // height of 24 take 64 pixels.
        const int height = (lineCount - 1) * TTF_FontLineSkip(font) + TTF_FontHeight(font);
        return height <= maxHeight;
    };
    // Most labels fit at their own size: one measure.
    if (fitsAt(pixelSize)) return {pixelSize, lines, true};
    fit.pixelSize = minPixelSize;
    // Binary search for the largest size that fits, taking it that smaller text fits wherever
    // larger text does. From 10 to 19 it tries 14; if that fits, 17; if that does not, 15, then 16
    // if 15 fits.
    int low = minPixelSize, high = pixelSize - 1;
    while (low <= high) {
        const int size = (low + high) / 2;
        if (fitsAt(size)) {
            // Copies lines, since the next try overwrites them.
            fit = {size, lines, true};
            low = size + 1;
        } else {
            high = size - 1;
        }
    }
    return fit;
}

TTF_Font* TextCache::FontFor(int pixelSize, bool bold) {
    // Size and weight in one number: 24 regular is 48, 24 bold is 49.
    const int key = pixelSize * 2 + (bold ? 1 : 0);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) {
        it->second.lastUsed = frame_;
        return it->second.font;
    }
    // One failure stops further opening in either weight, but fonts already open are still handed
    // out above.
    if (fontFailed_) return nullptr;
    const std::string path = fontDirectory_ + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
    TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
    if (!font) {
        // Logged once: every later string would fail the same way.
        fontFailed_ = true;
        Log::Error("text: cannot open font " + path + ": " + TTF_GetError());
        return nullptr;
    }
    fonts_[key] = Font{font, frame_};
    return font;
}

Texture TextCache::Render(const std::string& text, TTF_Font* font, int maxWidth,
                          Text::Align alignment) {
    // Wrap only what does not fit on one line; a wrap length of 0 breaks at newlines alone.
    int width = 0, height = 0;
    int wrapLength = 0;
    // Text that cannot be measured is left unwrapped.
    if (maxWidth > 0 && TTF_SizeUTF8(font, text.c_str(), &width, &height) == 0 &&
        width > maxWidth) {
        wrapLength = maxWidth;
    }
    TTF_SetFontWrappedAlign(font, WrappedAlign(alignment));
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* rendered =
        TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white, static_cast<Uint32>(wrapLength));
    Texture texture;
    if (!rendered) return texture;
    // RGBA32 means the bytes R, G, B, A in memory order on any platform, whatever format the
    // renderer returned.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!rgba) return texture;
    SDL_LockSurface(rgba);
    // Surface rows may be padded, so the row length is passed in pixels: the pitch in bytes over
    // 4.
    texture.Upload(rgba->w, rgba->h, static_cast<const uint8_t*>(rgba->pixels),
                   Texture::Filter::Linear, rgba->pitch / 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return texture;
}

void TextCache::EndFrame() {
    ++frame_;
    if (frame_ % kSweepInterval != 0) return;
    // Checked only at sweeps, so an entry can outlive kKeepFrames by up to 29 frames.
    std::erase_if(entries_,
                  [&](const auto& entry) { return frame_ - entry.second.lastUsed > kKeepFrames; });
    for (auto it = fonts_.begin(); it != fonts_.end();) {
        // Fonts are stamped when FontFor hands them out, not when a cached texture is drawn, so a
        // font can close while its textures live on. The measuring fonts are not swept and stay
        // open until the destructor.
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            TTF_CloseFont(it->second.font);
            it = fonts_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
