#pragma once

#include <functional>

namespace engine {

// Told each time a pass of the frame has been handed to GL, with the pass's name. Empty in the
// game; a bench that times the passes one by one finishes and reads the clock there.
using PassProbe = std::function<void(const char* pass)>;

}  // namespace engine
