#pragma once

#include <map>
#include <string>
#include <tuple>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/graphics/RenderSettings.h"
#include "game/content/tracks/GeometryBatch.h"
#include "game/content/tracks/TrackWorld.h"

namespace engine {
class Engine;
class Transform;
}  // namespace engine

// How a piece of scenery is drawn: each finish is one shared material over vertex colours.
enum class Finish {
    Ground,  // matte, casts no shadow (floors, roads, land)
    Solid,   // matte, casts shadows (walls, buildings, rocks)
    Shiny,   // glossy, casts shadows (painted metal, containers)
    Glow,    // lights itself (lamp heads, neon, tunnel lights)
    Water,   // glossy, casts no shadow
};

// Holds the track's look on the engine's RenderSettings while the world exists and puts back
// what it found when the world goes.
class TrackAtmosphere : public engine::Component {
  public:
    engine::RenderSettings settings;

    void OnEnable() override;
    void OnDisable() override;

  private:
    engine::RenderSettings saved_;
    engine::RenderSettings* applied_ = nullptr;
};

// What a track builder works with: the root, the scenery batches, the collision surfaces and
// the markers of the TrackWorld it fills. Build() turns the batches into objects.
class TrackKit {
  public:
    TrackKit(engine::Engine& engine, TrackWorld& world, const char* trackName);

    engine::Engine& engine() const { return engine_; }
    engine::Transform* root() const { return root_; }
    TrackWorld& world() const { return world_; }

    // The batch that draws scenery standing at `where` (scenery is cut into square cells so the
    // renderer can leave out what the camera does not see).
    GeometryBatch& Paint(Finish finish, engine::Vector3 where);
    // The batch for what is seen from everywhere anyway (land, sea, the far horizon): one
    // object per finish, never cut into cells.
    GeometryBatch& Backdrop(Finish finish);
    // While set, Paint() draws into the backdrop: for scenery on the far horizon.
    bool paintingBackdrop = false;
    // Static surfaces cars drive on (roads, floors, ramps) and bump into (walls, piles).
    GeometryBatch ground;
    GeometryBatch walls;

    // A child of the root, made on first use.
    engine::Transform* Group(const std::string& name);
    // Markers; headings are horizontal directions the marker faces.
    engine::Transform* AddRespawn(engine::Vector3 position, engine::Vector3 heading);
    engine::Transform* AddCheckpoint(engine::Vector3 centre, engine::Vector3 heading,
                                     engine::Vector3 size);
    engine::Transform* AddWaypoint(engine::Vector3 position);
    engine::Transform* AddCameraTarget(engine::Vector3 position, engine::Vector3 lookAt);
    engine::Transform* AddDeathTrigger(const std::string& name, engine::Vector3 centre,
                                       engine::Vector3 size, float yawDegrees = 0.0f);
    // A track's light, colours as 0xRRGGBB.
    struct Daylight {
        // A directional light shining along `direction`, casting shadows.
        struct Sun {
            engine::Vector3 direction;
            unsigned color;
            float intensity;
        } sun;
        struct Sky {
            unsigned top, horizon;
        } sky;
        struct Ambient {
            unsigned fromAbove, fromBelow;
            float intensity;
        } ambient;
        struct Fog {
            unsigned color;
            float startFraction;  // of the view's depth
        } fog;
    };
    // Adds the sun and keeps the rest on the engine's RenderSettings while the track exists.
    void SetDaylight(const Daylight& daylight);

    // Builds the drawn scenery and the colliders, and adds the catch-all death volume far below
    // everything. Call once, last.
    void Build();

  private:
    engine::Engine& engine_;
    TrackWorld& world_;
    engine::Transform* root_;
    std::map<std::string, engine::Transform*> groups_;
    std::map<std::tuple<int, int, int>, GeometryBatch> scenery_;
    std::map<int, GeometryBatch> backdrop_;
};
