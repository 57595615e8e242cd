/*
 * Tests the catalogue cars' pictures by measuring their pixels instead of comparing them with
 * stored images. The suite draws all pictures once into a shared sprite library, and small helpers
 * reduce a bitmap to one number, such as the share of opaque pixels, which the tests hold against
 * wide limits. The tests outside the fixture load their own catalogue and library, so they can
 * change them freely. A small PNG writer runs only when an environment variable names a directory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/graphics/Bitmap.h"
#include "game/content/Content.h"
#include "game/content/cars/CarPictures.h"
#include "game/content/cars/CarShapeLibrary.h"
#include "game/foundation/GameConstants.h"

using engine::Bitmap;
using engine::Color;

namespace {

// Reads the file anew on each call, so a test may add cars to its copy without touching the
// suite's.
GameConstants Catalogue() {
    return GameConstants::LoadFromFile(std::string(RUSTWING_ASSET_DIR) + "/catalogue.json");
}

// Loaded on the first call and kept for the whole run, so every test shares one library and should
// leave it unchanged.
CarShapes::Library& Shapes() {
    static CarShapes::Library shapes = CarShapes::Library::LoadFromFile(
        std::string(RUSTWING_ASSET_DIR) + "/" + CarShapes::Library::kFileName);
    return shapes;
}

// Pixels lie row by row, four bytes each with alpha last: in a picture 4 wide, x = 1, y = 2 reads
// byte (2 * 4 + 1) * 4 + 3 = 39. The caller keeps x and y inside the picture.
uint8_t AlphaAt(const Bitmap& b, int x, int y) {
    return b.rgba[(static_cast<size_t>(y) * b.width + x) * 4 + 3];
}

// Only full alpha counts, so half-covered pixels along an edge are left out.
float OpaqueShare(const Bitmap& b) {
    int opaque = 0;
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) opaque += AlphaAt(b, x, y) == 255;
    }
    return static_cast<float>(opaque) / (b.width * b.height);
}

// Share of pixels that are plainly different: coverage or colour apart by more than a fifth.
float DifferentShare(const Bitmap& a, const Bitmap& b) {
    int different = 0;
    // Reads b at a's offsets, so both pictures must have the same size.
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        int apart = 0;
        for (size_t c = 0; c < 4; ++c)
            apart = std::max(apart, std::abs(a.rgba[i + c] - b.rgba[i + c]));
        // A fifth of 255 is 51, and the widest gap of the four channels decides: a gap of 51 is
        // still alike, 52 is different.
        different += apart > 51;
    }
    return static_cast<float>(different) / (a.width * a.height);
}

// Share of opaque pixels that are the paint in some light: the same hue, brighter than shadow.
float PaintShare(const Bitmap& b, Color paint) {
    const std::array<float, 3> p = {paint.r, paint.g, paint.b};
    const float pLength = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    int opaque = 0, painted = 0;
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            if (AlphaAt(b, x, y) != 255) continue;
            ++opaque;
            const Color c = b.At(x, y);
            const float length = std::sqrt(c.r * c.r + c.g * c.g + c.b * c.b);
            // Near-black pixels have no dependable hue, and pure black would divide by zero below.
            // They still count as opaque, so a dark picture gets a lower share.
            if (length < 0.15f) continue;
            const float cosine = (c.r * p[0] + c.g * p[1] + c.b * p[2]) / (length * pLength);
            // The cosine compares the direction of two colours and ignores brightness: paint (0.8,
            // 0.2, 0.1) and its half-lit (0.4, 0.1, 0.05) give 1. The limit allows an angle of
            // nearly 6 degrees.
            painted += cosine > 0.995f;
        }
    }
    return opaque ? static_cast<float>(painted) / opaque : 0.0f;
}

// The largest gap between colour channels of any opaque pixel: 0 for pure greys.
float MostSaturated(const Bitmap& b) {
    float most = 0.0f;
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            if (AlphaAt(b, x, y) != 255) continue;
            const Color c = b.At(x, y);
            most = std::max(most, std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}));
        }
    }
    return most;
}

// --- A PNG writer, so the pictures can be looked at: stored (uncompressed) deflate blocks. ---
uint32_t Crc(const uint8_t* data, size_t size, uint32_t crc = 0xFFFFFFFFu) {
    // Works bit by bit from the lowest bit; the subtraction from zero makes a mask of all ones
    // when that bit is set and zero otherwise. The final inversion is left to Chunk.
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

// PNG stores its numbers high byte first: 258 becomes 0, 0, 1, 2.
void PutBig(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// The length counts the data alone, but the checksum covers the four type letters as well, so both
// are joined in body first.
void Chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    PutBig(png, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    PutBig(png, Crc(body.data(), body.size()) ^ 0xFFFFFFFFu);
}

void SavePng(const Bitmap& b, const std::string& path) {
    std::vector<uint8_t> raw;
    for (int y = 0; y < b.height; ++y) {
        raw.push_back(0);  // no filter
        const auto row = b.rgba.begin() + static_cast<std::ptrdiff_t>(y) * b.width * 4;
        raw.insert(raw.end(), row, row + b.width * 4);
    }
    // The image data is a zlib stream: two header bytes, the deflate blocks, then an Adler-32
    // checksum of the uncompressed bytes.
    std::vector<uint8_t> z = {0x78, 0x01};
    uint32_t s1 = 1, s2 = 0;
    for (uint8_t byte : raw) {
        // Taking the remainder at each byte keeps both sums below 65521, so they cannot overflow
        // and each fits its 16-bit half of the checksum.
        s1 = (s1 + byte) % 65521u;
        s2 = (s2 + s1) % 65521u;
    }
    // A stored block has a 16-bit length, so it holds at most 65535 bytes: 70000 bytes make one
    // block of 65535 and one of 4465. Only the block that reaches the end carries the final flag.
    for (size_t at = 0; at < raw.size(); at += 65535) {
        const uint16_t n = static_cast<uint16_t>(std::min<size_t>(65535, raw.size() - at));
        z.push_back(at + n == raw.size() ? 1 : 0);
        // The length and its complement go low byte first, unlike the numbers written by PutBig.
        z.insert(z.end(), {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                           static_cast<uint8_t>(~n), static_cast<uint8_t>(~n >> 8)});
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    PutBig(z, (s2 << 16) | s1);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBig(header, static_cast<uint32_t>(b.width));
    PutBig(header, static_cast<uint32_t>(b.height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

// The catalogue's pictures, drawn once for the whole suite.
class CarPicturesTest : public ::testing::Test {
  protected:
    // Runs once before the first test of the suite, so the tests must only read what it makes.
    static void SetUpTestSuite() {
        catalogue_ = new GameConstants(Catalogue());
        library_ = new engine::SpriteLibrary();
        CarPictures::DrawAll(*library_, *catalogue_, Shapes());
        // RUSTWING_CAR_PICTURES=/some/dir saves them as PNG to look at.
        if (const char* dir = std::getenv("RUSTWING_CAR_PICTURES")) {
            for (const vehicle& car : catalogue_->vehicles) {
                if (const Bitmap* b = library_->Find(car.image)) {
                    SavePng(*b, std::string(dir) + "/" + car.image + ".png");
                }
            }
            SavePng(CarPictures::Draw(Shapes(), 0), std::string(dir) + "/standin.png");
        }
    }
    static void TearDownTestSuite() {
        delete library_;
        delete catalogue_;
    }
    // Takes a catalogue position counted from zero. A missing picture is reported as a failure and
    // an empty bitmap returned, so the caller does not follow a null pointer.
    static const Bitmap& Picture(size_t position) {
        const Bitmap* b = library_->Find(catalogue_->vehicles.at(position).image);
        EXPECT_NE(b, nullptr);
        static const Bitmap empty;
        return b ? *b : empty;
    }

    static GameConstants* catalogue_;
    static engine::SpriteLibrary* library_;
};

GameConstants* CarPicturesTest::catalogue_ = nullptr;
engine::SpriteLibrary* CarPicturesTest::library_ = nullptr;

}  // namespace

TEST_F(CarPicturesTest, EveryCatalogueCarHasAPictureOfAFramedCar) {
    ASSERT_FALSE(catalogue_->vehicles.empty());
    for (size_t i = 0; i < catalogue_->vehicles.size(); ++i) {
        const vehicle& car = catalogue_->vehicles[i];
        SCOPED_TRACE(car.image);
        const Bitmap& b = Picture(i);
        ASSERT_EQ(b.width, CarPictures::kWidth);
        ASSERT_EQ(b.height, CarPictures::kHeight);
        // The pixel helpers trust width and height when they index the bytes, so the sizes are
        // asserted before any pixel is read.
        ASSERT_EQ(b.rgba.size(), static_cast<size_t>(b.width) * b.height * 4);
        // The car fills a good part of the frame, but not all of it.
        const float opaque = OpaqueShare(b);
        EXPECT_GT(opaque, 0.2f);
        EXPECT_LT(opaque, 0.8f);
        for (const auto& [x, y] :
             {std::pair{0, 0}, {b.width - 1, 0}, {0, b.height - 1}, {b.width - 1, b.height - 1}}) {
            EXPECT_EQ(AlphaAt(b, x, y), 0) << "corner " << x << "," << y;
        }
    }
}

TEST_F(CarPicturesTest, EachCarShowsItsOwnPaint) {
    for (size_t i = 0; i < catalogue_->vehicles.size(); ++i) {
        SCOPED_TRACE(catalogue_->vehicles[i].image);
        // Models are numbered from one, catalogue positions from zero.
        const CarShapes::CarShape* shape = Shapes().Find(static_cast<int>(i) + 1);
        ASSERT_NE(shape, nullptr);
        const Color paint = shape->paint;
        EXPECT_GT(PaintShare(Picture(i), paint), 0.25f);
    }
}

TEST_F(CarPicturesTest, EveryTwoModelsLookClearlyDifferent) {
    const size_t count = catalogue_->vehicles.size();
    for (size_t i = 0; i < count; ++i) {
        // Starting at i + 1 compares each pair once and no car with itself: six cars would make 15
        // pairs.
        for (size_t j = i + 1; j < count; ++j) {
            SCOPED_TRACE(catalogue_->vehicles[i].image + " vs " + catalogue_->vehicles[j].image);
            EXPECT_GT(DifferentShare(Picture(i), Picture(j)), 0.1f);
        }
    }
}

TEST(CarPicturesOfUnknownCars, ACarWithoutAModelGetsAPlainGreyStandIn) {
    // One number below the first model, one just past the last and one far beyond.
    for (const int number : {0, Shapes().count() + 1, 99}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(Shapes().Find(number), nullptr);
        const Bitmap b = CarPictures::Draw(Shapes(), number);
        ASSERT_EQ(b.width, CarPictures::kWidth);
        ASSERT_EQ(b.height, CarPictures::kHeight);
        EXPECT_GT(OpaqueShare(b), 0.1f);
        EXPECT_LT(MostSaturated(b), 0.1f);
        EXPECT_EQ(AlphaAt(b, 0, 0), 0);
    }
}

TEST(CarPicturesOfUnknownCars, ACatalogueLongerThanTheModelsStillGetsEveryPicture) {
    GameConstants catalogue = Catalogue();
    vehicle extra;
    extra.template_ = "car7prefab";
    extra.image = "car7";
    catalogue.vehicles.push_back(extra);
    engine::SpriteLibrary library;
    CarPictures::DrawAll(library, catalogue, Shapes());
    const Bitmap* seventh = library.Find("car7");
    ASSERT_NE(seventh, nullptr);
    EXPECT_EQ(seventh->width, CarPictures::kWidth);
    EXPECT_LT(MostSaturated(*seventh), 0.1f);
    // A real model in the same library keeps its colours, so the grey belongs to the added car
    // alone.
    EXPECT_GT(MostSaturated(*library.Find("car6")), 0.3f);
}

TEST(CarPicturesInstall, APictureAlreadyInTheLibraryIsKept) {
    GameConstants catalogue = Catalogue();
    engine::SpriteLibrary library;
    // The odd size serves as a mark: a redrawn picture would be kWidth wide.
    library.Add("car3", Bitmap(4, 4));
    CarPictures::DrawAll(library, catalogue, Shapes());
    EXPECT_EQ(library.Find("car3")->width, 4);
    EXPECT_EQ(library.Find("car4")->width, CarPictures::kWidth);
}

TEST(CarPicturesInstall, TheGameContentDrawsThemAtStart) {
    GameConstants catalogue = Catalogue();
    engine::SpriteLibrary library;
    // Declared after the library and the catalogue, so it is destroyed before the objects it is
    // given pointers to.
    engine::Engine engine{1};
    engine.Provide<engine::SpriteLibrary>(&library);
    engine.Provide<GameConstants>(&catalogue);
    engine.Provide<CarShapes::Library>(&Shapes());
    // Draws from the three services, so they are provided first.
    RegisterGameContent(engine);
    for (const vehicle& car : catalogue.vehicles) {
        const Bitmap* b = library.Find(car.image);
        ASSERT_NE(b, nullptr) << car.image;
        EXPECT_EQ(b->width, CarPictures::kWidth);
    }
}
