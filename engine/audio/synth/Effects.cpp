/*
 * Two stereo effects on circular buffers, run one frame per call: a delay whose echoes swap sides,
 * and a reverb of parallel combs followed by allpasses in series. Both keep state between calls
 * and add just their wet sound to left and right, so the caller supplies the dry sound.
 */
#include "engine/audio/synth/Effects.h"

#include <algorithm>

#include "engine/audio/synth/SynthTools.h"

namespace engine::synth {

// At least one frame long, since Process reads a slot before it checks for the end. right_ takes
// its size from left_, so left_ must be declared first.
PingPongDelay::PingPongDelay(double delaySeconds, float feedback, float damping)
    : left_(std::max<size_t>(Frames(delaySeconds), 1), 0.0f),
      right_(left_.size(), 0.0f),
      feedback_(feedback),
      damping_(damping) {}

void PingPongDelay::Process(float inLeft, float inRight, float& left, float& right) {
    const float outLeft = left_[position_];
    const float outRight = right_[position_];
    lowLeft_ += (outLeft - lowLeft_) * (1.0f - damping_);
    lowRight_ += (outRight - lowRight_) * (1.0f - damping_);
    // Each side's echo feeds the other side: the repeats alternate.
    left_[position_] = inLeft + lowRight_ * feedback_;
    // With feedback 0.5 and no damping, a click of 1 on the left returns as 1 left, 0.5 right,
    // 0.25 left.
    right_[position_] = inRight + lowLeft_ * feedback_;
    if (++position_ == left_.size()) position_ = 0;
    left += outLeft;
    right += outRight;
}

// The clamp keeps feedback within 0.7..0.98; at 1 the combs would not die away.
Reverb::Reverb(float roomSize, float damping)
    : feedback_(0.7f + 0.28f * std::clamp(roomSize, 0.0f, 1.0f)), damping_(damping) {
    // Comb and allpass lengths (frames at 44.1 kHz) with no common factors; the right side is
    // a little longer.
    constexpr size_t combLengths[] = {1116, 1188, 1277, 1356, 1422, 1491};
    constexpr size_t allpassLengths[] = {556, 441, 341};
    constexpr size_t spread = 23;
    for (size_t length : combLengths) {
        combsLeft_.push_back({std::vector<float>(length, 0.0f)});
        combsRight_.push_back({std::vector<float>(length + spread, 0.0f)});
    }
    for (size_t length : allpassLengths) {
        allpassLeft_.push_back({std::vector<float>(length, 0.0f)});
        allpassRight_.push_back({std::vector<float>(length + spread, 0.0f)});
    }
}

float Reverb::RunComb(Comb& comb, float in, float feedback, float damping) {
    const float out = comb.buffer[comb.position];
    comb.low = out * (1.0f - damping) + comb.low * damping;
    comb.buffer[comb.position] = in + comb.low * feedback;
    if (++comb.position == comb.buffer.size()) comb.position = 0;
    return out;
}

float Reverb::RunAllpass(Allpass& allpass, float in) {
    const float delayed = allpass.buffer[allpass.position];
    // A click of 1 comes out as -1 at once, then as 1, 0.5, 0.25 one buffer length apart, which
    // thickens the echoes.
    const float out = delayed - in;
    allpass.buffer[allpass.position] = in + delayed * 0.5f;
    if (++allpass.position == allpass.buffer.size()) allpass.position = 0;
    return out;
}

void Reverb::Process(float in, float& left, float& right) {
    // A steady input grows by 1 / (1 - feedback) in each comb: 6.25 times at room size 0.5, 37.5
    // over six combs, which 0.03 brings back to about 1.1.
    const float scaled = in * 0.03f;
    float wetLeft = 0.0f;
    float wetRight = 0.0f;
    for (Comb& comb : combsLeft_) wetLeft += RunComb(comb, scaled, feedback_, damping_);
    for (Comb& comb : combsRight_) wetRight += RunComb(comb, scaled, feedback_, damping_);
    for (Allpass& allpass : allpassLeft_) wetLeft = RunAllpass(allpass, wetLeft);
    for (Allpass& allpass : allpassRight_) wetRight = RunAllpass(allpass, wetRight);
    left += wetLeft;
    right += wetRight;
}

}  // namespace engine::synth
