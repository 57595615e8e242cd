#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/graphics/Material.h"

namespace engine {

class Random;

// A value drawn uniformly between min and max for each new particle.
struct FloatRange {
    float min = 0.0f;
    float max = 0.0f;
    FloatRange() = default;
    FloatRange(float value) : min(value), max(value) {}
    FloatRange(float lo, float hi) : min(lo), max(hi) {}
    float Draw(Random& random) const;
};

// One live particle. In Local simulation space position and velocity are in the system's
// local space (the renderer applies the object's transform); in World space, world.
struct Particle {
    Vector3 position{0.0f};
    Vector3 velocity{0.0f};
    float age = 0.0f;       // seconds since it was emitted
    float lifetime = 1.0f;  // it dies when age reaches this
    float startSize = 1.0f;
    float size = 1.0f;      // diameter of its billboard, world units
    float rotation = 0.0f;  // billboard roll, degrees
    float rotationSpeed = 0.0f;
    Color color;  // current colour with alpha
};

// Emits count particles when the cycle's playback time reaches time.
struct ParticleBurst {
    float time = 0.0f;
    int count = 0;
};

// Billboard particles simulated headless in Update; the renderer only draws particles().
// The pool is reserved once for maxParticles (on Awake, or on Play after maxParticles grew):
// no allocation per frame. Emission is scaled by QualitySettings' particleDensity when that
// service is present. Random draws come from the engine's generator, so a seed repeats a run.
class ParticleSystem : public Component {
  public:
    enum class Shape {
        Point,   // from the origin in every direction
        Sphere,  // from inside shapeRadius, outward
        Cone     // from a disc of shapeRadius, within coneAngle of the local +Y axis (up)
    };
    enum class SimulationSpace { Local, World };
    enum class StopAction { None, Destroy };

    // Main
    float duration = 1.0f;  // one cycle, seconds
    bool looping = true;
    bool playOnAwake = true;
    FloatRange startLifetime{1.0f};
    FloatRange startSpeed{1.0f};
    FloatRange startSize{1.0f};
    FloatRange startRotation{0.0f};          // degrees
    FloatRange rotationSpeed{0.0f};          // degrees per second
    float sizeOverLifetimeEnd = 1.0f;        // size multiplier at the end of life (1 at birth)
    Color startColor;                        // colour over lifetime: startColor at birth ...
    Color endColor{1.0f, 1.0f, 1.0f, 0.0f};  // ... to endColor at death, alpha included
    float gravityModifier = 0.0f;            // times 9.81 m/s² down (world); negative rises
    float drag = 0.0f;                       // fraction of speed lost per second
    SimulationSpace simulationSpace = SimulationSpace::Local;
    int maxParticles = 1000;
    StopAction stopAction = StopAction::None;

    // Emission
    float rateOverTime = 10.0f;  // particles per second while playing
    std::vector<ParticleBurst> bursts;

    // Shape
    Shape shape = Shape::Cone;
    float shapeRadius = 0.0f;
    float coneAngle = 25.0f;  // degrees from the axis

    // Drawing hints for the renderer.
    std::shared_ptr<Material> material;  // nullptr: the renderer's soft round sprite, unlit
    bool additive = false;               // glowing (fire, sparks, flashes) rather than blended
    float velocityStretch = 0.0f;        // > 0: stretched along velocity, length per m/s

    // Starts (or restarts) a cycle from time 0; with children, their systems too.
    void Play(bool withChildren = true);
    // Stops emitting; live particles play out unless cleared.
    void Stop(bool clear = false, bool withChildren = true);
    void Clear();
    // Emits count particles now, playing or not (no density scaling).
    void Emit(int count);
    // Advances the simulation; Update calls it with the frame's deltaTime.
    void Simulate(float deltaTime);

    bool isPlaying() const { return playing_; }
    // Playing or with live particles; with children, any of theirs too.
    bool IsAlive(bool withChildren = true) const;
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    // Playback time within the current cycle.
    float time() const { return time_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    void EnsurePool();
    void Age(float deltaTime);
    void EmitScheduled(float from, float to, float deltaTime);
    // spread 1 lays world-space particles along the emitter's path over the last step.
    void EmitFromShape(int count, float spread);
    void Spawn(const Vector3& position, const Vector3& direction);
    float Density() const;
    int Scaled(int count) const;

    std::vector<Particle> particles_;
    float time_ = 0.0f;
    float emitCarry_ = 0.0f;  // fraction of a particle owed by the rate
    bool playing_ = false;
    bool hasPlayed_ = false;
    bool destroyQueued_ = false;
    bool haveLastPosition_ = false;
    Vector3 lastPosition_{0.0f};  // the emitter's world position at the previous step
};

}  // namespace engine
