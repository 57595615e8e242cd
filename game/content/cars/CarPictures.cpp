#include "game/content/cars/CarPictures.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Mesh.h"
#include "engine/core/MeshBuilders.h"
#include "engine/graphics/Material.h"
#include "game/content/cars/CarAssets.h"
#include "game/content/cars/CarBody.h"
#include "game/content/cars/CarShapeLibrary.h"
#include "game/content/cars/CarShapes.h"
#include "game/content/cars/CarSkins.h"
#include "game/content/cars/CarWheels.h"
#include "game/foundation/GameConstants.h"

using engine::Bitmap;
using engine::Color;
using engine::Material;
using engine::Matrix4;
using engine::Mesh;
using engine::Vector2;
using engine::Vector3;

namespace {

// What a new car wears: the first wheel style, and paint as glossy as the templates'.
constexpr int kStockWheel = 0;
constexpr float kPaintSmoothness = 0.6f;

// Drawn at twice the size in each direction and averaged down, for smooth edges.
constexpr int kSupersample = 2;
// Free space around the car and its shadow, in picture pixels.
constexpr float kMargin = 8.0f;

// The view: from the front left and a little above, far enough for a gentle perspective.
constexpr float kViewAzimuth = 48.0f;  // degrees from straight ahead towards the car's left
constexpr float kViewElevation = 16.0f;
constexpr float kViewDistance = 11.0f;  // metres

// A sun high on the viewer's left: the roof brightest, the near side in half light and the
// nose darker, so every plane of the body reads on its own.
const Vector3 kToSun = glm::normalize(Vector3(-0.55f, 1.0f, 0.25f));
constexpr float kAmbient = 0.36f;
constexpr float kSkyFill = 0.1f;  // a little more light on faces turned up
constexpr float kDiffuse = 0.68f;

// What glass shows of the cabin behind it: it is dark in there.
const Vector3 kCabinInside{0.03f, 0.035f, 0.04f};

// The shadow on the ground: soft, a little off towards where the sun throws it.
const Vector3 kShadowColour{0.02f, 0.02f, 0.03f};
constexpr float kShadowStrength = 0.6f;
constexpr float kContactStrength = 0.5f;

Vector3 Rgb(Color c) {
    return {c.r, c.g, c.b};
}

float SmoothStep(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// One mesh of a car where it sits in car space, with a material for each sub-mesh.
struct Part {
    std::shared_ptr<const Mesh> mesh;
    Matrix4 where{1.0f};
    std::vector<std::shared_ptr<const Material>> materials;
};

// Everything a picture is drawn from.
struct Scene {
    std::vector<Part> parts;
    std::vector<std::pair<std::string, Bitmap>> textures;  // by the materials' mainTexture
    float length = 4.0f;                                   // for the shadow
    float width = 1.8f;

    void Add(std::shared_ptr<const Mesh> mesh, const Vector3& at,
             std::vector<std::shared_ptr<const Material>> materials) {
        if (!mesh) return;
        parts.push_back({std::move(mesh), glm::translate(Matrix4(1.0f), at), std::move(materials)});
    }

    const Bitmap* Texture(const std::string& name) const {
        if (name.empty()) return nullptr;
        for (const auto& [textureName, bitmap] : textures) {
            if (textureName == name) return &bitmap;
        }
        return nullptr;
    }
};

// The car as its template puts it together, from the same builders and shared materials, on
// the parts every new car starts with: stock wheels, no bumpers, every panel on, the first
// (solid) skin. Only these few meshes are built, not the template's every variant, so the
// pictures stay quick to draw at start.
Scene ModelScene(const CarShapes::CarShape& shape, int carNumber) {
    const CarAssets::SharedMaterials& shared = CarAssets::Materials();
    Scene scene;
    scene.length = shape.length;
    scene.width = shape.width;

    // The paint as the templates make it: a white material that takes the skin's colours.
    const std::string skinName = CarSkins::Name(carNumber, 0);
    scene.textures.emplace_back(skinName, CarSkins::Draw(shape, CarSkins::kSchemes[0]));
    auto paint = engine::MakeMaterial("skin", Color{});
    paint->mainTexture = skinName;
    paint->smoothness = kPaintSmoothness;
    auto panelPaint = std::make_shared<Material>(*paint);
    panelPaint->doubleSided = true;

    // The body's meshes are all in car space, panels included.
    const CarBody::BodyMeshes body = CarBody::Build(shape);
    const Vector3 origin(0.0f);
    scene.Add(body.body, origin, {paint, shared.cavity});
    scene.Add(body.details, origin, {shared.trim, shared.headLight, shared.tailLight});
    for (const auto& pane : {body.windshield, body.rearWindow, body.leftWindow, body.rightWindow}) {
        scene.Add(pane, origin, {shared.glass});
    }
    for (const auto& panel : {body.hood, body.trunk, body.leftDoor, body.rightDoor}) {
        scene.Add(panel, origin, {panelPaint});
    }
    const float wheelX = CarShapes::WheelX(shape);
    for (const bool front : {true, false}) {
        const float radius = front ? shape.frontWheelRadius : shape.rearWheelRadius;
        const float z = front ? shape.frontAxleZ : shape.rearAxleZ;
        const auto wheel = CarWheels::Build(kStockWheel, radius, shape.tyreWidth);
        for (const float side : {-1.0f, 1.0f}) {
            scene.Add(wheel, {side * wheelX, radius, z}, {shared.wheel});
        }
    }
    return scene;
}

// A plain grey car for a catalogue entry that has no model: a body, a cabin and four wheels.
Scene StandInScene() {
    namespace Builders = engine::MeshBuilders;
    Scene scene;
    scene.length = 4.2f;
    scene.width = 1.8f;
    auto body = engine::MakeMaterial("standInBody", Color::FromHex(0x8C9198));
    auto cabin = engine::MakeMaterial("standInCabin", Color::FromHex(0x4A4F57));
    auto tyre = engine::MakeMaterial("standInTyre", Color::FromHex(0x1C1C1E));
    auto hub = engine::MakeMaterial("standInHub", Color::FromHex(0xA9ADB3));
    scene.Add(Builders::Box({1.7f, 0.55f, 4.2f}), {0.0f, 0.6f, 0.0f}, {body});
    scene.Add(Builders::Box({1.5f, 0.45f, 2.0f}), {0.0f, 1.1f, -0.3f}, {cabin});
    const std::shared_ptr<const Mesh> wheel = Builders::Wheel(0.38f, 0.28f, 16);
    for (const float z : {1.3f, -1.3f}) {
        for (const float x : {-0.8f, 0.8f}) scene.Add(wheel, {x, 0.38f, z}, {tyre, hub});
    }
    return scene;
}

// The camera: a point on the unit image plane and its nearness (1 / depth) for each point.
struct View {
    Vector3 eye{0.0f}, right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};

    explicit View(const Vector3& target) {
        const float azimuth = glm::radians(kViewAzimuth);
        const float elevation = glm::radians(kViewElevation);
        const Vector3 toEye(-std::sin(azimuth) * std::cos(elevation), std::sin(elevation),
                            std::cos(azimuth) * std::cos(elevation));
        eye = target + toEye * kViewDistance;
        forward = -toEye;
        // Car space is left-handed (x right, y up, z forward), like the game's camera.
        right = glm::normalize(glm::cross(Vector3(0, 1, 0), forward));
        up = glm::cross(forward, right);
    }

    Vector3 Project(const Vector3& p) const {
        const Vector3 v = p - eye;
        const float depth = std::max(glm::dot(v, forward), 0.01f);
        return {glm::dot(v, right) / depth, glm::dot(v, up) / depth, 1.0f / depth};
    }

    // Where the ray through a point of the image plane meets the ground, if it does.
    bool Ground(Vector2 plane, Vector3& hit) const {
        const Vector3 ray = forward + right * plane.x + up * plane.y;
        if (ray.y >= -1e-4f) return false;
        hit = eye + ray * (-eye.y / ray.y);
        return true;
    }
};

// The soft shadow on the ground: a wide pale ellipse and a darker one right under the car.
struct Shadow {
    Vector2 centre{0.0f};
    Vector2 wide{1.0f}, tight{1.0f};  // semi-axes along x and z

    explicit Shadow(const Scene& scene) {
        centre = {0.1f, -0.05f};
        wide = {scene.width * 0.5f + 0.55f, scene.length * 0.5f + 0.55f};
        tight = {scene.width * 0.5f + 0.05f, scene.length * 0.5f};
    }

    float AlphaAt(const Vector3& ground) const {
        const Vector2 d(ground.x - centre.x, ground.z - centre.y);
        const float r = glm::length(d / wide);
        const float core = glm::length(d / tight);
        const float a = kShadowStrength * (1.0f - SmoothStep(0.35f, 1.0f, r));
        const float b = kContactStrength * (1.0f - SmoothStep(0.5f, 1.0f, core));
        return 1.0f - (1.0f - a) * (1.0f - b);
    }

    std::vector<Vector3> Outline() const {
        std::vector<Vector3> points;
        constexpr int kSteps = 32;
        for (int i = 0; i < kSteps; ++i) {
            const float a = 2.0f * std::numbers::pi_v<float> * i / kSteps;
            points.emplace_back(centre.x + wide.x * std::cos(a), 0.0f,
                                centre.y + wide.y * std::sin(a));
        }
        return points;
    }
};

// Image-plane coordinates to picture pixels, fitted so the car and its shadow fill the frame.
struct Fit {
    Vector2 min{0.0f}, max{0.0f};
    float scale = 1.0f;
    Vector2 offset{0.0f};

    explicit Fit(const std::vector<Vector2>& points) {
        if (points.empty()) return;
        min = max = points.front();
        for (const Vector2& p : points) {
            min = glm::min(min, p);
            max = glm::max(max, p);
        }
        const Vector2 size = glm::max(max - min, Vector2(1e-4f));
        const Vector2 room(CarPictures::kWidth - 2.0f * kMargin,
                           CarPictures::kHeight - 2.0f * kMargin);
        scale = std::min(room.x / size.x, room.y / size.y);
        offset = Vector2(kMargin) + (room - size * scale) * 0.5f;
    }
    // In picture pixels, y down.
    Vector2 ToPixel(Vector2 plane) const {
        return {offset.x + (plane.x - min.x) * scale, offset.y + (max.y - plane.y) * scale};
    }
    Vector2 ToPlane(Vector2 pixel) const {
        return {min.x + (pixel.x - offset.x) / scale, max.y - (pixel.y - offset.y) / scale};
    }
};

// A colour and depth buffer with a z-buffered triangle fill; colours blend across the
// triangle from its corners.
class Canvas {
  public:
    struct Corner {
        Vector2 at;      // pixels
        float nearness;  // 1 / depth: larger is nearer, and it interpolates linearly on screen
        Vector3 colour;
    };

    Canvas(int width, int height)
        : width_(width),
          height_(height),
          colour_(static_cast<size_t>(width) * height, Vector3(0.0f)),
          nearness_(static_cast<size_t>(width) * height, 0.0f) {}

    // Empty again, for the next picture (cheaper than a fresh canvas's new pages).
    void Clear() {
        std::fill(colour_.begin(), colour_.end(), Vector3(0.0f));
        std::fill(nearness_.begin(), nearness_.end(), 0.0f);
    }

    void Triangle(const Corner& a, const Corner& b, const Corner& c) {
        const float area = Edge(a.at, b.at, c.at);
        if (std::abs(area) < 1e-6f) return;
        const float inverse = 1.0f / area;
        // Each corner's weight is a plane over the screen: 1 at the corner, 0 on the far edge.
        const Weight weights[3] = {Weight::Of(b.at, c.at, inverse), Weight::Of(c.at, a.at, inverse),
                                   Weight::Of(a.at, b.at, inverse)};
        const int x0 =
            std::max(0, static_cast<int>(std::floor(std::min({a.at.x, b.at.x, c.at.x}))));
        const int x1 =
            std::min(width_ - 1, static_cast<int>(std::ceil(std::max({a.at.x, b.at.x, c.at.x}))));
        const int y0 =
            std::max(0, static_cast<int>(std::floor(std::min({a.at.y, b.at.y, c.at.y}))));
        const int y1 =
            std::min(height_ - 1, static_cast<int>(std::ceil(std::max({a.at.y, b.at.y, c.at.y}))));
        for (int y = y0; y <= y1; ++y) {
            const float py = y + 0.5f;
            // Only the span of the row inside all three edges is visited, so long slivers cost
            // no more than their own pixels.
            int from = x0, to = x1;
            for (const Weight& w : weights) w.Clip(py, from, to);
            if (from > to) continue;
            // The weights step by dx from pixel to pixel along the row.
            float wa = weights[0].At(from + 0.5f, py);
            float wb = weights[1].At(from + 0.5f, py);
            float wc = weights[2].At(from + 0.5f, py);
            const size_t row = static_cast<size_t>(y) * width_;
            for (int x = from; x <= to;
                 ++x, wa += weights[0].dx, wb += weights[1].dx, wc += weights[2].dx) {
                if (wa < -kEdgeSlack || wb < -kEdgeSlack || wc < -kEdgeSlack) continue;
                const float nearness = wa * a.nearness + wb * b.nearness + wc * c.nearness;
                const size_t i = row + static_cast<size_t>(x);
                if (nearness <= nearness_[i]) continue;
                nearness_[i] = nearness;
                colour_[i] = a.colour * wa + b.colour * wb + c.colour * wc;
            }
        }
    }

    bool Covered(int x, int y) const { return nearness_[Index(x, y)] > 0.0f; }
    const Vector3& ColourAt(int x, int y) const { return colour_[Index(x, y)]; }

  private:
    // A hair of overlap, so no sample slips between two triangles that share an edge and shows
    // what lies behind them.
    static constexpr float kEdgeSlack = 1e-4f;

    // w(x, y) = dx * x + dy * y + k.
    struct Weight {
        float dx, dy, k;

        static Weight Of(Vector2 from, Vector2 to, float inverseArea) {
            return {-(to.y - from.y) * inverseArea, (to.x - from.x) * inverseArea,
                    ((to.y - from.y) * from.x - (to.x - from.x) * from.y) * inverseArea};
        }
        float At(float x, float y) const { return dx * x + dy * y + k; }
        // Narrows [from, to] to the pixels of row y whose centres have w >= -kEdgeSlack.
        void Clip(float y, int& from, int& to) const {
            const float rest = dy * y + k + kEdgeSlack;
            if (dx == 0.0f) {
                if (rest < 0.0f) to = from - 1;
                return;
            }
            const float edge = -rest / dx - 0.5f;  // the pixel index where w crosses the limit
            if (dx > 0.0f) {
                from = std::max(from, static_cast<int>(std::ceil(edge)) - 1);
            } else {
                to = std::min(to, static_cast<int>(std::floor(edge)) + 1);
            }
        }
    };

    static float Edge(Vector2 a, Vector2 b, Vector2 p) {
        return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    }
    size_t Index(int x, int y) const { return static_cast<size_t>(y) * width_ + x; }

    int width_, height_;
    std::vector<Vector3> colour_;
    std::vector<float> nearness_;
};

Color Sample(const Bitmap& bitmap, Vector2 uv) {
    if (bitmap.width <= 0 || bitmap.height <= 0) return Color{};
    const int x = std::clamp(static_cast<int>(uv.x * bitmap.width), 0, bitmap.width - 1);
    const int y = std::clamp(static_cast<int>(uv.y * bitmap.height), 0, bitmap.height - 1);
    return bitmap.At(x, y);
}

// The surface colour the game's renderer would give (material × vertex colour × texture), lit
// by the fixed sun, with a highlight by smoothness. Glass shows the dark cabin behind it.
Vector3 Shade(const Material& material, Color vertex, Color texel, const Vector3& normal,
              const Vector3& toEye) {
    Vector3 albedo = Rgb(material.color) * Rgb(vertex) * Rgb(texel);
    if (material.transparent) {
        const float alpha = std::clamp(material.color.a * vertex.a * texel.a, 0.0f, 1.0f);
        albedo = albedo * alpha + kCabinInside * (1.0f - alpha);
    }
    if (material.unlit) return albedo;
    const float diffuse = std::max(0.0f, glm::dot(normal, kToSun));
    const float light = kAmbient + kSkyFill * normal.y + kDiffuse * diffuse;
    const Vector3 halfway = glm::normalize(kToSun + toEye);
    const float gloss = material.smoothness * material.smoothness;
    const float highlight =
        0.45f * gloss * std::pow(std::max(0.0f, glm::dot(normal, halfway)), 8.0f + 56.0f * gloss);
    return albedo * light + Vector3(highlight) + Rgb(material.emission);
}

void DrawPart(Canvas& canvas, const Scene& scene, const Part& part, const View& view,
              const Fit& fit) {
    const Mesh& mesh = *part.mesh;
    if (part.materials.empty()) return;
    const std::vector<Vector3>& vertices = mesh.vertices();
    std::vector<Vector3> world(vertices.size());
    std::vector<Canvas::Corner> corners(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        world[i] = Vector3(part.where * glm::vec4(vertices[i], 1.0f));
        const Vector3 projected = view.Project(world[i]);
        corners[i].at = fit.ToPixel({projected.x, projected.y}) * static_cast<float>(kSupersample);
        corners[i].nearness = projected.z;
    }
    const glm::mat3 turn = glm::transpose(glm::inverse(glm::mat3(part.where)));
    const std::vector<uint32_t>& indices = mesh.triangles();
    for (int sub = 0; sub < std::max(mesh.subMeshCount(), 1); ++sub) {
        // A sub-mesh past the materials is drawn with the last one, as the renderer does.
        const Material& material =
            *part.materials[std::min(static_cast<size_t>(sub), part.materials.size() - 1)];
        const Bitmap* texture = mesh.hasUVs() ? scene.Texture(material.mainTexture) : nullptr;
        const uint32_t start = mesh.subMeshCount() > 0 ? mesh.subMeshes()[sub].indexStart : 0;
        const uint32_t count = mesh.subMeshCount() > 0 ? mesh.subMeshes()[sub].indexCount
                                                       : static_cast<uint32_t>(indices.size());
        const size_t end = std::min<size_t>(start + count, indices.size());
        for (size_t t = start; t + 3 <= end; t += 3) {
            const uint32_t k[3] = {indices[t], indices[t + 1], indices[t + 2]};
            const Vector3 face = glm::cross(world[k[1]] - world[k[0]], world[k[2]] - world[k[0]]);
            const bool facing = glm::dot(face, view.eye - world[k[0]]) > 0.0f;
            if (!facing && !material.doubleSided) continue;
            const Vector3 faceNormal = glm::length(face) > 0.0f ? glm::normalize(face) : face;
            Canvas::Corner shaded[3];
            for (int j = 0; j < 3; ++j) {
                Vector3 normal =
                    mesh.hasNormals() ? glm::normalize(turn * mesh.normals()[k[j]]) : faceNormal;
                // A panel seen from behind is lit as its inner face.
                if (!facing) normal = -normal;
                const Color vertex = mesh.hasColors() ? mesh.colors()[k[j]] : Color{};
                const Color texel = texture ? Sample(*texture, mesh.uvs()[k[j]]) : Color{};
                const Vector3 toEye = glm::normalize(view.eye - world[k[j]]);
                shaded[j] = corners[k[j]];
                shaded[j].colour = Shade(material, vertex, texel, normal, toEye);
            }
            canvas.Triangle(shaded[0], shaded[1], shaded[2]);
        }
    }
}

Vector3 CentreOf(const Scene& scene) {
    engine::Bounds all;
    bool first = true;
    for (const Part& part : scene.parts) {
        const engine::Bounds placed = part.mesh->bounds().Transformed(part.where);
        if (first) {
            all = placed;
            first = false;
        } else {
            all.Encapsulate(placed);
        }
    }
    return all.center;
}

Canvas MakeCanvas() {
    return Canvas(CarPictures::kWidth * kSupersample, CarPictures::kHeight * kSupersample);
}

// Averages the samples of each pixel and lays the car over its shadow.
Bitmap Compose(const Canvas& canvas, const View& view, const Fit& fit, const Shadow& shadow) {
    Bitmap picture(CarPictures::kWidth, CarPictures::kHeight);
    constexpr float kSamples = kSupersample * kSupersample;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            Vector3 car(0.0f);
            float coverage = 0.0f;
            for (int sy = 0; sy < kSupersample; ++sy) {
                for (int sx = 0; sx < kSupersample; ++sx) {
                    const int cx = x * kSupersample + sx, cy = y * kSupersample + sy;
                    if (!canvas.Covered(cx, cy)) continue;
                    car += glm::clamp(canvas.ColourAt(cx, cy), Vector3(0.0f), Vector3(1.0f));
                    coverage += 1.0f;
                }
            }
            car /= kSamples;
            coverage /= kSamples;
            float shade = 0.0f;
            Vector3 ground;
            if (coverage < 1.0f && view.Ground(fit.ToPlane({x + 0.5f, y + 0.5f}), ground)) {
                shade = shadow.AlphaAt(ground);
            }
            const float alpha = coverage + (1.0f - coverage) * shade;
            if (alpha <= 0.0f) continue;
            const Vector3 colour = (car + kShadowColour * ((1.0f - coverage) * shade)) / alpha;
            picture.Set(x, y, {colour.x, colour.y, colour.z, alpha});
        }
    }
    return picture;
}

Bitmap Render(const Scene& scene, Canvas& canvas) {
    const View view(CentreOf(scene));
    const Shadow shadow(scene);

    // Fitted to everything that shows: every vertex and the shadow's rim.
    std::vector<Vector2> outline;
    for (const Part& part : scene.parts) {
        for (const Vector3& v : part.mesh->vertices()) {
            const Vector3 p = view.Project(Vector3(part.where * glm::vec4(v, 1.0f)));
            outline.emplace_back(p.x, p.y);
        }
    }
    for (const Vector3& g : shadow.Outline()) {
        const Vector3 p = view.Project(g);
        outline.emplace_back(p.x, p.y);
    }
    const Fit fit(outline);

    canvas.Clear();
    for (const Part& part : scene.parts) DrawPart(canvas, scene, part, view, fit);
    return Compose(canvas, view, fit, shadow);
}

Bitmap DrawOn(Canvas& canvas, const CarShapes::Library& shapes, int carNumber) {
    const CarShapes::CarShape* shape = shapes.Find(carNumber);
    return Render(shape ? ModelScene(*shape, carNumber) : StandInScene(), canvas);
}

}  // namespace

namespace CarPictures {

Bitmap Draw(const CarShapes::Library& shapes, int carNumber) {
    Canvas canvas = MakeCanvas();
    return DrawOn(canvas, shapes, carNumber);
}

void DrawAll(engine::SpriteLibrary& library, const GameConstants& catalogue,
             const CarShapes::Library& shapes) {
    // Painted when first shown, each on a canvas of its own that goes once it is done: a run
    // shows few of them. The pictures may be painted long after this call, so they share a
    // copy of the shapes rather than the caller's.
    auto kept = std::make_shared<const CarShapes::Library>(shapes);
    for (size_t i = 0; i < catalogue.vehicles.size(); ++i) {
        const vehicle& car = catalogue.vehicles[i];
        if (car.image.empty() || library.Has(car.image)) continue;
        const int carNumber = static_cast<int>(i) + 1;
        library.Paint(car.image, [kept, carNumber] { return Draw(*kept, carNumber); });
    }
}

}  // namespace CarPictures
