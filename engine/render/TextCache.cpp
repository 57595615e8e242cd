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
    return TTF_WRAPPED_ALIGN_LEFT;
}

void AppendNumber(std::string& out, int value) {
    char digits[16];
    const auto result = std::to_chars(std::begin(digits), std::end(digits), value);
    out.append(digits, result.ptr);
}

}  // namespace

TextCache::TextCache(std::string fontDirectory) : fontDirectory_(std::move(fontDirectory)) {
    ttfReady_ = TTF_Init() == 0;
    if (!ttfReady_) Log::Error(std::string("text: SDL_ttf does not start: ") + TTF_GetError());
    key_.reserve(256);
}

TextCache::~TextCache() {
    entries_.clear();
    for (auto& [key, font] : fonts_) TTF_CloseFont(font.font);
    fonts_.clear();
    if (ttfReady_) TTF_Quit();
}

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
    pixelSize = std::min(pixelSize, kMaxPixelSize);
    BuildKey(text, pixelSize, bold, maxWidth, alignment);
    auto it = entries_.find(key_);
    if (it == entries_.end()) {
        TTF_Font* font = FontFor(pixelSize, bold);
        if (!font) return nullptr;
        Entry entry;
        entry.texture = Render(text, font, maxWidth, alignment);
        it = entries_.emplace(key_, std::move(entry)).first;
    }
    it->second.lastUsed = frame_;
    return it->second.texture ? &it->second.texture : nullptr;
}

TTF_Font* TextCache::FontFor(int pixelSize, bool bold) {
    const int key = pixelSize * 2 + (bold ? 1 : 0);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) {
        it->second.lastUsed = frame_;
        return it->second.font;
    }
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
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!rgba) return texture;
    SDL_LockSurface(rgba);
    texture.Upload(rgba->w, rgba->h, static_cast<const uint8_t*>(rgba->pixels),
                   Texture::Filter::Linear, rgba->pitch / 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return texture;
}

void TextCache::EndFrame() {
    ++frame_;
    if (frame_ % kSweepInterval != 0) return;
    std::erase_if(entries_,
                  [&](const auto& entry) { return frame_ - entry.second.lastUsed > kKeepFrames; });
    for (auto it = fonts_.begin(); it != fonts_.end();) {
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            TTF_CloseFont(it->second.font);
            it = fonts_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
