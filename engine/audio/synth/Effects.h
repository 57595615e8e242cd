#pragma once

#include <cstddef>
#include <vector>

namespace engine::synth {

// A stereo echo whose repeats bounce between the sides and darken as they fade.
class PingPongDelay {
  public:
    PingPongDelay(double delaySeconds, float feedback, float damping);
    // Adds the echoes of (inLeft, inRight) to left and right.
    void Process(float inLeft, float inRight, float& left, float& right);

  private:
    std::vector<float> left_, right_;
    size_t position_ = 0;
    float feedback_, damping_;
    float lowLeft_ = 0.0f, lowRight_ = 0.0f;
};

// A small room: parallel damped combs into allpass diffusers, tuned apart per side so the
// tail is wide.
class Reverb {
  public:
    explicit Reverb(float roomSize = 0.8f, float damping = 0.35f);
    // Adds the room's answer to (in) to left and right.
    void Process(float in, float& left, float& right);

  private:
    struct Comb {
        std::vector<float> buffer;
        size_t position = 0;
        float low = 0.0f;
    };
    struct Allpass {
        std::vector<float> buffer;
        size_t position = 0;
    };
    static float RunComb(Comb& comb, float in, float feedback, float damping);
    static float RunAllpass(Allpass& allpass, float in);

    std::vector<Comb> combsLeft_, combsRight_;
    std::vector<Allpass> allpassLeft_, allpassRight_;
    float feedback_, damping_;
};

}  // namespace engine::synth
