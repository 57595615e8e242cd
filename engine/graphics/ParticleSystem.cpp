/*
 * Simulates particles on the CPU. Update passes the frame time to Simulate, which ages the live
 * particles and then, while playing, walks the frame through the cycle in steps that end at the
 * cycle's end. EmitScheduled turns a step into burst and rate counts, EmitFromShape places them,
 * and Spawn draws their other properties. Ageing goes first, so a particle is not advanced in the
 * step that emits it.
 */
#include "engine/graphics/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/graphics/GraphicsScene.h"
#include "engine/graphics/QualitySettings.h"

namespace engine {

namespace {

constexpr float kGravity = 9.81f;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
// A cycle shorter than this would make a looping system spin through cycles.
constexpr float kShortestDuration = 0.01f;
// Frame times summed in floats miss a cycle's end by a hair; closer than this counts as there.
constexpr float kTimeSlack = 1e-5f;

Color LerpColor(const Color& a, const Color& b, float t) {
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

// Equal slices of z cover equal areas of a sphere, so an even draw of z gives even directions,
// without crowding at the poles.
Vector3 RandomDirection(Random& random) {
    const float z = random.Range(-1.0f, 1.0f);
    const float azimuth = random.Range(0.0f, kTwoPi);
    const float ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {ring * std::cos(azimuth), ring * std::sin(azimuth), z};
}

// Visits the particle systems below an object (not its own), depth first.
template <class Visit>
void ForEachChildSystem(const GameObject& object, Visit&& visit) {
    for (Transform* child : object.transform().children()) {
        GameObject& childObject = child->gameObject();
        if (!childObject.activeInHierarchy()) continue;
        for (const auto& component : childObject.components()) {
            if (auto* system = dynamic_cast<ParticleSystem*>(component.get())) visit(*system);
        }
        ForEachChildSystem(childObject, visit);
    }
}

}  // namespace

float FloatRange::Draw(Random& random) const {
    // A fixed value uses up no random number, so turning it into a range shifts the later draws of
    // a seeded run.
    return min == max ? min : random.Range(min, max);
}

void ParticleSystem::Awake() {
    EnsurePool();
    // Without children, as each system follows its own playOnAwake.
    if (playOnAwake) Play(false);
}

void ParticleSystem::OnEnable() {
    // Forgets where the emitter was, so a move made while disabled does not smear particles across
    // the gap.
    haveLastPosition_ = false;
    GraphicsScene::Of(engine()).Add(this);
}

void ParticleSystem::OnDisable() {
    GraphicsScene::Of(engine()).Remove(this);
}

void ParticleSystem::Update() {
    Simulate(engine().time().deltaTime);
    // hasPlayed_ spares a system that has not started yet, and IsAlive(true) waits for the child
    // systems too.
    if (stopAction == StopAction::Destroy && hasPlayed_ && !destroyQueued_ && !IsAlive(true)) {
        destroyQueued_ = true;
        engine().Destroy(&gameObject());
    }
}

void ParticleSystem::EnsurePool() {
    const size_t wanted = static_cast<size_t>(std::max(maxParticles, 0));
    if (particles_.capacity() < wanted) particles_.reserve(wanted);
}

void ParticleSystem::Play(bool withChildren) {
    EnsurePool();
    time_ = 0.0f;
    emitCarry_ = 0.0f;
    playing_ = true;
    hasPlayed_ = true;
    haveLastPosition_ = false;
    // The walk already reaches every depth, so the children must not recurse or deeper systems
    // would restart repeatedly.
    if (withChildren) ForEachChildSystem(gameObject(), [](ParticleSystem& s) { s.Play(false); });
}

void ParticleSystem::Stop(bool clear, bool withChildren) {
    playing_ = false;
    if (clear) Clear();
    if (withChildren) {
        ForEachChildSystem(gameObject(), [clear](ParticleSystem& s) { s.Stop(clear, false); });
    }
}

void ParticleSystem::Clear() {
    particles_.clear();
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    if (playing_ || !particles_.empty()) return true;
    if (!withChildren) return false;
    bool alive = false;
    ForEachChildSystem(gameObject(),
                       [&alive](ParticleSystem& s) { alive = alive || s.IsAlive(false); });
    return alive;
}

void ParticleSystem::Emit(int count) {
    EnsurePool();
    EmitFromShape(count, 0.0f);
}

float ParticleSystem::Density() const {
    const QualitySettings* quality = engine().Get<QualitySettings>();
    return quality ? std::max(quality->current().particleDensity, 0.0f) : 1.0f;
}

// At density 0.25 a burst of 10 gives 3 (2.5 rounds up) and a burst of 1 still gives 1; density 0
// gives none.
int ParticleSystem::Scaled(int count) const {
    const float density = Density();
    if (count <= 0 || density <= 0.0f) return 0;
    // A thinned burst keeps at least one particle: a flash still flashes.
    return std::max(1, static_cast<int>(std::lround(count * density)));
}

void ParticleSystem::Simulate(float deltaTime) {
    if (deltaTime <= 0.0f) return;
    const size_t limit = static_cast<size_t>(std::max(maxParticles, 0));
    if (particles_.size() > limit) particles_.resize(limit);  // maxParticles shrank
    EnsurePool();

    Age(deltaTime);

    if (playing_) {
        const float cycle = std::max(duration, kShortestDuration);
        float remaining = deltaTime;
        while (remaining > kTimeSlack && playing_) {
            // With a 1 s loop at 0.9 and 0.25 s to go, this emits for 0.1 s, wraps to 0, then
            // emits for 0.15 s, so bursts at the start of the new cycle fire in the same frame. A
            // system that does not loop drops the rest.
            const float step = std::min(remaining, cycle - time_);
            EmitScheduled(time_, time_ + step, step);
            time_ += step;
            remaining -= step;
            if (time_ >= cycle - kTimeSlack) {
                if (looping) {
                    time_ = 0.0f;
                } else {
                    time_ = cycle;
                    playing_ = false;
                }
            }
        }
    }
    // Stored after emission, which still needs the previous step's position.
    lastPosition_ = transform().position();
    haveLastPosition_ = true;
}

void ParticleSystem::Age(float deltaTime) {
    Vector3 gravity(0.0f, -kGravity * gravityModifier, 0.0f);
    if (simulationSpace == SimulationSpace::Local) {
        // Gravity is a world direction, so a tilted local system has to turn it into its own axes.
        gravity = transform().InverseTransformDirection(gravity);
    }
    // The floor stops a particle in a long step instead of reversing it: drag 3 over 0.5 s would
    // give -0.5.
    const float keep = std::max(0.0f, 1.0f - drag * deltaTime);
    // i moves on only past a survivor, because the particle swapped into a dead one's place has
    // not been aged yet.
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += deltaTime;
        if (p.age >= p.lifetime) {
            // Swap with the last: order does not matter and nothing moves but one particle.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.velocity = (p.velocity + gravity * deltaTime) * keep;
        p.position += p.velocity * deltaTime;
        p.rotation += p.rotationSpeed * deltaTime;
        const float t = p.age / p.lifetime;
        // Scaled from startSize, as size already holds the last step's scaling.
        p.size = p.startSize * Lerp(1.0f, sizeOverLifetimeEnd, t);
        p.color = LerpColor(startColor, endColor, t);
        ++i;
    }
}

void ParticleSystem::EmitScheduled(float from, float to, float deltaTime) {
    int count = 0;
    for (const ParticleBurst& burst : bursts) {
        // The end is excluded, so a burst on the border of two steps fires once.
        if (burst.time >= from && burst.time < to) count += Scaled(burst.count);
    }
    // At rate 10 and 60 steps a second each step adds about 0.17, so a particle appears about
    // every sixth step; without the carry, truncation would give none.
    emitCarry_ += std::max(rateOverTime, 0.0f) * Density() * deltaTime;
    const int fromRate = static_cast<int>(emitCarry_);
    emitCarry_ -= static_cast<float>(fromRate);
    EmitFromShape(count, 0.0f);
    EmitFromShape(fromRate, 1.0f);
}

void ParticleSystem::EmitFromShape(int count, float spread) {
    if (count <= 0) return;
    Random& random = engine().random();
    const bool world = simulationSpace == SimulationSpace::World;
    const Matrix4 toWorld = transform().localToWorldMatrix();
    const Quaternion rotation = transform().rotation();
    const Vector3 here(toWorld[3]);
    // A moving emitter lays the step's particles along the way it came, not in a clump.
    const Vector3 travelled =
        world && haveLastPosition_ ? (here - lastPosition_) * spread : Vector3(0.0f);
    for (int k = 0; k < count; ++k) {
        // Particles over the limit are dropped, not owed, which also keeps push_back within the
        // reserved pool.
        if (particles_.size() >= static_cast<size_t>(std::max(maxParticles, 0))) return;
        Vector3 position(0.0f), direction(0.0f, 1.0f, 0.0f);
        switch (shape) {
            case Shape::Point:
                direction = RandomDirection(random);
                break;
            case Shape::Sphere:
                direction = RandomDirection(random);
                // The cube root fills the ball evenly by volume; a plain draw would crowd the
                // centre.
                position = direction * shapeRadius * std::cbrt(random.Value());
                break;
            case Shape::Cone: {
                const float discAngle = random.Range(0.0f, kTwoPi);
                // The square root does the same for the disc's area.
                const float discRadius = shapeRadius * std::sqrt(random.Value());
                position = {discRadius * std::cos(discAngle), 0.0f,
                            discRadius * std::sin(discAngle)};
                // Uniform over the cone's solid angle around +Y.
                const float limit = glm::radians(std::clamp(coneAngle, 0.0f, 180.0f));
                const float cosLimit = std::cos(limit);
                const float cosTheta = random.Range(cosLimit, 1.0f);
                const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
                const float azimuth = random.Range(0.0f, kTwoPi);
                direction = {sinTheta * std::cos(azimuth), cosTheta, sinTheta * std::sin(azimuth)};
                break;
            }
        }
        if (world) {
            // With count 4, back runs 0.75, 0.5, 0.25, 0: the last particle sits at the emitter's
            // present place.
            const float back = 1.0f - static_cast<float>(k + 1) / static_cast<float>(count);
            position = Vector3(toWorld * glm::vec4(position, 1.0f)) - travelled * back;
            // Rotation alone keeps the direction's length at 1, so startSpeed stays the actual
            // speed.
            direction = rotation * direction;
        }
        Spawn(position, direction);
    }
}

void ParticleSystem::Spawn(const Vector3& position, const Vector3& direction) {
    Random& random = engine().random();
    Particle p;
    p.position = position;
    p.velocity = direction * startSpeed.Draw(random);
    // Age divides by lifetime, so it must stay above zero.
    p.lifetime = std::max(startLifetime.Draw(random), 1e-3f);
    p.startSize = p.size = startSize.Draw(random);
    p.rotation = startRotation.Draw(random);
    p.rotationSpeed = rotationSpeed.Draw(random);
    p.color = startColor;
    particles_.push_back(p);
}

}  // namespace engine
