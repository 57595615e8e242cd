#include "engine/render/RenderSystem.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include "engine/core/Log.h"
#include "engine/graphics/Camera.h"
#include "engine/ui/Canvas.h"

namespace engine {

Color FrameCapture::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    const size_t i =
        (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f, rgba[i + 3] / 255.0f};
}

RenderSystem::RenderSystem(Engine& engine, Window& window) : engine_(engine), window_(window) {
    FollowWindowSize();
    engine_.Provide<CanvasScreen>(&screen_);
    ui_ = UiRenderer::Create(window.api(), error_);
    if (!ui_) {
        Log::Error("render: " + error_);
        return;
    }
    std::string worldError;
    world_ = WorldRenderer::Create(window.api(), worldError);
    if (!world_) {
        error_ = worldError;
        Log::Error("render: " + worldError);
    }
}

RenderSystem::~RenderSystem() {
    if (engine_.Get<CanvasScreen>() == &screen_) engine_.Provide<CanvasScreen>(nullptr);
}

void RenderSystem::FollowWindowSize() {
    const Vector2 size = window_.size();
    screen_.SetWindowSize(static_cast<int>(size.x), static_cast<int>(size.y));
}

void RenderSystem::DrawFrame() {
    const Vector2 drawable = window_.drawableSize();
    const int width = static_cast<int>(drawable.x), height = static_cast<int>(drawable.y);
    if (width <= 0 || height <= 0) return;
    FollowWindowSize();

    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DITHER);
    glViewport(0, 0, width, height);
    const Camera* camera = world_ ? Camera::main(engine_) : nullptr;
    // The world fills every pixel of the window itself. A software rasteriser pays for each
    // cleared pixel, so there the clear under it is left out; a tiled GPU wants it.
    if (!camera || !world_->softwareRasteriser()) {
        glClearColor(kSkyBottom.r, kSkyBottom.g, kSkyBottom.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        if (passProbe) passProbe("window clear");
    }

    glScissor(0, 0, width, height);
    glEnable(GL_SCISSOR_TEST);
    if (camera) {
        world_->Draw(engine_, *camera, {0, 0, width, height}, &ui_->sprites(), ui_->text());
    }
    if (ui_) {
        // Window points and framebuffer pixels have the same shape; only the density differs.
        const Vector2 canvasSize = screen_.fit().size;
        ui_->Prepare(engine_, canvasSize, static_cast<float>(width) / canvasSize.x);
    }
    // A boot screen's opaque backdrop hides the sky entirely: it is neither drawn nor, on a
    // first start, compiled.
    if (!camera && !(ui_ && ui_->coversCanvas())) DrawSky();
    if (ui_) {
        ui_->Draw();
        if (passProbe) passProbe("ui");
    }
    glDisable(GL_SCISSOR_TEST);
}

void RenderSystem::DrawSky() {
    if (!sky_ && !skyFailed_) {
        std::string error;
        sky_ = SkyGradient::Create(window_.api(), error);
        if (!sky_) {
            // The window's clear colour stands in for the gradient.
            skyFailed_ = true;
            Log::Error("render: " + error);
        }
    }
    if (sky_) sky_->Draw(kSkyBottom, kSkyTop);
}

void RenderSystem::OnRender() {
    if (!drawEveryFrame) return;
    if (!window_.minimized()) DrawFrame();
    window_.Present();
}

bool RenderSystem::CaptureFrame(FrameCapture& capture, std::string& error) {
    const Vector2 drawable = window_.drawableSize();
    const int width = static_cast<int>(drawable.x), height = static_cast<int>(drawable.y);
    if (width <= 0 || height <= 0) {
        error = "the window has no pixels to read";
        return false;
    }
    // The presented frame's back buffer is undefined after the swap; drawing the same state
    // again gives the same picture.
    DrawFrame();
    capture.width = width;
    capture.height = height;
    capture.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // Earlier faults are not this read's; only its own error counts below.
    while (glGetError() != GL_NO_ERROR) continue;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, capture.rgba.data());
    if (const GLenum status = glGetError(); status != GL_NO_ERROR) {
        error = "reading the frame failed (GL error " + std::to_string(status) + ")";
        return false;
    }
    // GL's rows run bottom up; pictures run top down.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> row(rowBytes);
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = capture.rgba.data() + static_cast<size_t>(top) * rowBytes;
        uint8_t* b = capture.rgba.data() + static_cast<size_t>(bottom) * rowBytes;
        std::memcpy(row.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.data(), rowBytes);
    }
    // The window shows every pixel opaque, whatever alpha blending left behind.
    for (size_t i = 3; i < capture.rgba.size(); i += 4) capture.rgba[i] = 255;
    return true;
}

bool RenderSystem::SaveScreenshot(const std::string& pngFile, std::string& error) {
    FrameCapture capture;
    if (!CaptureFrame(capture, error)) return false;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(capture.rgba.data(), capture.width, capture.height, 32,
                                           capture.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        error = std::string("screenshot: ") + SDL_GetError();
        return false;
    }
    const bool saved = IMG_SavePNG(surface, pngFile.c_str()) == 0;
    SDL_FreeSurface(surface);
    if (!saved) {
        error = "screenshot " + pngFile + ": " + IMG_GetError();
        return false;
    }
    return true;
}

}  // namespace engine
