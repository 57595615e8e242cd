/*
 * Builds the game's particle effects in code and registers them as named templates. Small setup
 * functions each fill in one ParticleSystem, and Single or Explosion wraps them in a factory that
 * creates the objects when it is called. Single makes one object with one system; Explosion makes
 * a root with a child for each further part. Several setups start from a shared one and then
 * override some of its values, so the order of those assignments matters.
 */
#include "game/content/EffectTemplates.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/graphics/ParticleSystem.h"

using namespace engine;

namespace {

// Returns the system for the setup functions to fill in. The object itself is handed out through
// created, which a factory needs for the root it returns; child parts leave it null.
ParticleSystem& AddSystem(Engine& engine, const std::string& name, Transform* parent,
                          GameObject** created = nullptr) {
    GameObject* object = engine.CreateObject(name, parent);
    if (created) *created = object;
    return *object->AddComponent<ParticleSystem>();
}

// A one-shot burst: everything at time 0 (or `at`), then the particles play out.
void OneShot(ParticleSystem& s, int count, float at = 0.0f) {
    // The duration ends just after the burst, so it always falls inside the one cycle: a burst at
    // 0.15 s gives a duration of 0.2 s. With the rate at zero, the burst is the only source of
    // particles.
    s.looping = false;
    s.duration = at + 0.05f;
    s.rateOverTime = 0.0f;
    s.bursts = {{at, count}};
}

// Looping effects live in world space so that what a moving object leaves hangs in the air.
void Smoke(ParticleSystem& s, Color start, Color end, float rate, FloatRange size, float grow) {
    s.simulationSpace = ParticleSystem::SimulationSpace::World;
    s.rateOverTime = rate;
    s.startLifetime = {1.6f, 2.6f};
    s.startSpeed = {0.6f, 1.3f};
    s.startSize = size;
    s.sizeOverLifetimeEnd = grow;
    s.startRotation = {0.0f, 360.0f};
    s.rotationSpeed = {-45.0f, 45.0f};
    s.startColor = start;
    s.endColor = end;
    s.gravityModifier = -0.08f;  // warm smoke climbs
    s.drag = 0.5f;
    s.shape = ParticleSystem::Shape::Cone;
    s.shapeRadius = 0.2f;
    s.coneAngle = 15.0f;
    // Leaves room above the steady number alive, which is at most rate times longest lifetime:
    // grey smoke reaches about 14 x 2.6 = 36, black smoke 20 x 3.0 = 60. A higher rate or longer
    // life needs this checked again.
    s.maxParticles = 96;
}

// A single still particle that fades out within 0.18 s, so size is the only thing callers choose.
void Flash(ParticleSystem& s, float size) {
    OneShot(s, 1);
    s.shape = ParticleSystem::Shape::Point;
    s.startSpeed = 0.0f;
    s.startLifetime = 0.18f;
    s.startSize = size;
    s.sizeOverLifetimeEnd = 1.6f;
    s.startColor = {1.0f, 0.96f, 0.82f, 1.0f};
    s.endColor = {1.0f, 0.7f, 0.3f, 0.0f};
    s.additive = true;
    s.maxParticles = 1;
}

// The at argument delays the whole burst, which lets the same setup serve as the first blast at 0
// and as the second one later.
void Fireball(ParticleSystem& s, int count, float radius, FloatRange size, float at = 0.0f) {
    OneShot(s, count, at);
    s.shape = ParticleSystem::Shape::Sphere;
    s.shapeRadius = radius;
    s.startSpeed = {2.0f, 5.0f};
    s.startLifetime = {0.5f, 0.9f};
    s.startSize = size;
    s.sizeOverLifetimeEnd = 1.8f;
    s.startRotation = {0.0f, 360.0f};
    s.rotationSpeed = {-90.0f, 90.0f};
    s.startColor = {1.0f, 0.72f, 0.16f, 1.0f};
    s.endColor = {0.6f, 0.1f, 0.02f, 0.0f};
    s.gravityModifier = -0.2f;
    s.drag = 2.5f;  // bursts out, then hangs
    s.additive = true;
    // The limit equals the burst, so every particle of it fits; the other bursts here set theirs
    // the same way.
    s.maxParticles = count;
}

void Debris(ParticleSystem& s, int count, FloatRange speed) {
    OneShot(s, count);
    s.shape = ParticleSystem::Shape::Cone;
    s.coneAngle = 70.0f;
    s.shapeRadius = 0.5f;
    s.startSpeed = speed;
    s.startLifetime = {1.0f, 1.6f};
    s.startSize = {0.12f, 0.26f};
    s.startRotation = {0.0f, 360.0f};
    s.rotationSpeed = {-540.0f, 540.0f};
    s.startColor = {0.16f, 0.14f, 0.12f, 1.0f};
    s.endColor = {0.1f, 0.1f, 0.1f, 0.6f};
    // Positive gravity pulls the pieces down, unlike the smoke and fire setups, whose negative
    // values make them rise.
    s.gravityModifier = 1.2f;
    s.maxParticles = count;
}

// The caller gives the delay and the cone: a narrow cone sends the smoke up as a column, a wide
// one spreads it over the blast.
void ExplosionSmoke(ParticleSystem& s, int count, float at, float coneAngle) {
    OneShot(s, count, at);
    s.shape = ParticleSystem::Shape::Cone;
    s.coneAngle = coneAngle;
    s.shapeRadius = 1.0f;
    s.startSpeed = {0.8f, 2.0f};
    s.startLifetime = {1.8f, 2.8f};
    s.startSize = {1.5f, 2.4f};
    s.sizeOverLifetimeEnd = 2.5f;
    s.startRotation = {0.0f, 360.0f};
    s.rotationSpeed = {-30.0f, 30.0f};
    s.startColor = {0.09f, 0.08f, 0.08f, 0.85f};
    s.endColor = {0.25f, 0.24f, 0.24f, 0.0f};
    s.gravityModifier = -0.12f;
    s.drag = 0.8f;
    s.maxParticles = count;
}

void Sparks(ParticleSystem& s, int count, FloatRange speed) {
    OneShot(s, count);
    s.shape = ParticleSystem::Shape::Cone;
    s.coneAngle = 60.0f;
    s.startSpeed = speed;
    s.startLifetime = {0.25f, 0.6f};
    s.startSize = {0.05f, 0.09f};
    s.sizeOverLifetimeEnd = 0.5f;
    s.startColor = {1.0f, 0.92f, 0.4f, 1.0f};
    s.endColor = {1.0f, 0.45f, 0.08f, 0.0f};
    s.gravityModifier = 1.0f;
    s.additive = true;
    s.velocityStretch = 0.04f;
    s.maxParticles = count;
}

// An explosion: the root flashes and owns the rest; it destroys the whole effect once every
// part has played out. The defaults make the small blast.
struct ExplosionParts {
    float flashSize = 6.0f;
    int fireballCount = 30;
    float fireballRadius = 0.8f;
    FloatRange fireballSize{1.4f, 2.2f};
    int secondFireballCount = 0;  // a later second blast; 0: none
    int debrisCount = 16;
    FloatRange debrisSpeed{6.0f, 11.0f};
    int sparkCount = 0;
    int smokeCount = 14;
    // explosion3 narrows this to 20 for its column, and explosion2 widens it to 50.
    float smokeCone = 40.0f;
};

// Returns a factory and creates nothing yet. The name and parts are captured by value because the
// factory is called long after the arguments of this call are gone.
TemplateFactory Explosion(std::string name, ExplosionParts parts) {
    return [name, parts](Engine& engine) {
        GameObject* root = nullptr;
        ParticleSystem& flash = AddSystem(engine, name, nullptr, &root);
        Flash(flash, parts.flashSize);
        // Only the root gets the stop action; the other parts are its children and go with it.
        flash.stopAction = ParticleSystem::StopAction::Destroy;
        Transform* at = &root->transform();
        Fireball(AddSystem(engine, "Fireball", at), parts.fireballCount, parts.fireballRadius,
                 parts.fireballSize);
        if (parts.secondFireballCount > 0) {
            // The second blast starts 0.15 s after the first and from a sphere half as wide again:
            // explosion3's radius of 0.9 becomes 1.35. Its particle sizes are those of the first.
            Fireball(AddSystem(engine, "SecondBlast", at), parts.secondFireballCount,
                     parts.fireballRadius * 1.5f, parts.fireballSize, 0.15f);
        }
        Debris(AddSystem(engine, "Debris", at), parts.debrisCount, parts.debrisSpeed);
        if (parts.sparkCount > 0) {
            Sparks(AddSystem(engine, "Sparks", at), parts.sparkCount, {6.0f, 12.0f});
        }
        // Smoke starts 0.1 s late, so the flash and the first fireball are seen before it covers
        // them.
        ExplosionSmoke(AddSystem(engine, "Smoke", at), parts.smokeCount, 0.1f, parts.smokeCone);
        return root;
    };
}

// Wraps a setup function as a factory for an effect of one system. A plain function pointer is
// enough, as the setups carry no state of their own. Any stop action has to be set by the setup,
// because nothing is added here.
TemplateFactory Single(std::string name, void (*setup)(ParticleSystem&)) {
    return [name, setup](Engine& engine) {
        GameObject* root = nullptr;
        setup(AddSystem(engine, name, nullptr, &root));
        return root;
    };
}

void GreySmoke(ParticleSystem& s) {
    Smoke(s, {0.62f, 0.62f, 0.62f, 0.55f}, {0.78f, 0.78f, 0.78f, 0.0f}, 14.0f, {0.5f, 0.8f}, 2.8f);
}

void BlackSmoke(ParticleSystem& s) {
    Smoke(s, {0.07f, 0.07f, 0.07f, 0.8f}, {0.22f, 0.22f, 0.22f, 0.0f}, 20.0f, {0.8f, 1.2f}, 3.2f);
    // These three lines must follow the call to Smoke, which sets the same fields for the grey
    // kind. They make the black smoke rise faster and last longer.
    s.startSpeed = {1.0f, 1.8f};
    s.startLifetime = {2.0f, 3.0f};
    s.gravityModifier = -0.12f;
}

void Fire(ParticleSystem& s) {
    s.simulationSpace = ParticleSystem::SimulationSpace::World;
    s.rateOverTime = 30.0f;
    s.startLifetime = {0.4f, 0.7f};
    s.startSpeed = {1.0f, 2.0f};
    s.startSize = {0.45f, 0.7f};
    s.sizeOverLifetimeEnd = 0.3f;  // tongues narrow as they rise
    s.startRotation = {0.0f, 360.0f};
    s.rotationSpeed = {-120.0f, 120.0f};
    s.startColor = {1.0f, 0.62f, 0.12f, 0.9f};
    s.endColor = {0.85f, 0.15f, 0.02f, 0.0f};
    s.gravityModifier = -0.3f;
    s.shape = ParticleSystem::Shape::Cone;
    s.shapeRadius = 0.25f;
    s.coneAngle = 10.0f;
    s.additive = true;
    // About 30 x 0.7 = 21 particles live at once at most, well under this limit.
    s.maxParticles = 48;
}

void ImpactSparks(ParticleSystem& s) {
    Sparks(s, 24, {4.0f, 9.0f});
    // In world space, sparks already thrown keep their own path if the object they came from
    // moves.
    s.simulationSpace = ParticleSystem::SimulationSpace::World;
    // Nothing else owns this one-shot effect, so it removes itself when it has played out;
    // GlassShards does the same.
    s.stopAction = ParticleSystem::StopAction::Destroy;
}

void GlassShards(ParticleSystem& s) {
    OneShot(s, 40);
    s.shape = ParticleSystem::Shape::Cone;
    s.coneAngle = 70.0f;
    s.shapeRadius = 0.4f;
    s.startSpeed = {2.0f, 5.0f};
    s.startLifetime = {0.8f, 1.4f};
    s.startSize = {0.06f, 0.14f};
    s.startRotation = {0.0f, 360.0f};
    s.rotationSpeed = {-720.0f, 720.0f};  // tumbling shards catch the light
    s.startColor = {0.82f, 0.94f, 1.0f, 0.9f};
    s.endColor = {0.7f, 0.85f, 1.0f, 0.0f};
    s.gravityModifier = 1.4f;
    s.stopAction = ParticleSystem::StopAction::Destroy;
    s.maxParticles = 40;
}

}  // namespace

// The strings given to Register are the keys the effects are created by, and each is repeated as
// the name of the root object. A new effect needs a setup function and a line here. For
// explosions, a field left out of the braces keeps its ExplosionParts default: explosion2 names no
// second fireball count, so it stays 0 and that child is not made.
void RegisterEffectTemplates(Engine& engine) {
    Templates& templates = engine.templates();
    templates.Register("smoke", Single("smoke", GreySmoke));
    templates.Register("blackSmoke", Single("blackSmoke", BlackSmoke));
    templates.Register("fire", Single("fire", Fire));
    templates.Register("sparks", Single("sparks", ImpactSparks));
    templates.Register("glassShards", Single("glassShards", GlassShards));

    // The parts' defaults are the small blast.
    templates.Register("explosion1", Explosion("explosion1", {}));
    // Bigger, with a spray of sparks.
    templates.Register("explosion2", Explosion("explosion2", {.flashSize = 8.0f,
                                                              .fireballCount = 40,
                                                              .fireballRadius = 1.1f,
                                                              .fireballSize = {1.8f, 2.8f},
                                                              .debrisCount = 24,
                                                              .debrisSpeed = {8.0f, 14.0f},
                                                              .sparkCount = 30,
                                                              .smokeCount = 18,
                                                              .smokeCone = 50.0f}));
    // A rolling double blast under a tall smoke column.
    templates.Register("explosion3", Explosion("explosion3", {.flashSize = 7.0f,
                                                              .fireballCount = 28,
                                                              .fireballRadius = 0.9f,
                                                              .fireballSize = {1.6f, 2.4f},
                                                              .secondFireballCount = 18,
                                                              .debrisCount = 20,
                                                              .debrisSpeed = {7.0f, 12.0f},
                                                              .sparkCount = 16,
                                                              .smokeCount = 22,
                                                              .smokeCone = 20.0f}));
}
