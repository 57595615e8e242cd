#pragma once

#include <cstddef>
#include <cstdlib>

namespace testsupport {

// The I/O threads of the room servers a test starts in its own process:
// RUSTWING_TEST_IO_THREADS when set (the network suites run again with several), else 1.
inline size_t TestIoThreads() {
    const char* text = std::getenv("RUSTWING_TEST_IO_THREADS");
    const int threads = text ? std::atoi(text) : 1;
    return threads > 0 ? static_cast<size_t>(threads) : 1;
}

}  // namespace testsupport
