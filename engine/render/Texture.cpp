/*
 * Manages a GL texture name and its size: pixels go in through Upload, ownership moves by
 * assignment, and Release returns the object to the empty state. Both Upload and move assignment
 * release the old image first, so at most one texture is owned at a time. An id of 0 marks the
 * empty state throughout.
 */
#include "engine/render/Texture.h"

#include "engine/graphics/MipLevel.h"

namespace engine {

// The source is left with id 0, so its destructor has nothing to delete; the self check keeps a
// self-move from releasing the image it should keep.
Texture& Texture::operator=(Texture&& other) noexcept {
    if (this != &other) {
        Release();
        id_ = other.id_;
        width_ = other.width_;
        height_ = other.height_;
        other.id_ = 0;
        other.width_ = other.height_ = 0;
    }
    return *this;
}

int Texture::MaxSize() {
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    // A query that yields nothing leaves size at 0, and 2048 then serves as the limit.
    return size > 0 ? size : 2048;
}

bool Texture::Upload(int width, int height, const uint8_t* rgba, Filter filter, int rowPixels) {
    // Released before the checks, so a rejected upload also leaves the object empty instead of
    // showing the old picture.
    Release();
    const int maxSize = MaxSize();
    if (width <= 0 || height <= 0 || width > maxSize || height > maxSize || !rgba) return false;

    glGenTextures(1, &id_);
    glBindTexture(GL_TEXTURE_2D, id_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowPixels);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // Row length is context state: left set, it would misread the tightly packed smaller levels
    // below and later uploads.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (filter == Filter::Mipmapped) {
        // The smaller levels are made here rather than by glGenerateMipmap (see NextMipLevel).
        Bitmap level;
        // width and height stay those of the base level, so the condition merely skips a 1 × 1
        // image; the break ends the chain.
        for (GLint index = 1; width > 1 || height > 1; ++index) {
            level = index == 1 ? NextMipLevel(rgba, width, height, rowPixels)
                               : NextMipLevel(level.rgba.data(), level.width, level.height);
            glTexImage2D(GL_TEXTURE_2D, index, GL_RGBA8, level.width, level.height, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, level.rgba.data());
            if (level.width == 1 && level.height == 1) break;
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    width_ = width;
    height_ = height;
    return true;
}

void Texture::Release() {
    // Without a current context no GL call is made, and the name is simply forgotten.
    if (id_ && HasCurrentGlContext()) glDeleteTextures(1, &id_);
    id_ = 0;
    width_ = height_ = 0;
}

}  // namespace engine
