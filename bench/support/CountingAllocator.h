// A bench program that links support/CountingAllocator.cpp counts every heap allocation it
// makes, so a benchmark can report how many one operation costs.
#pragma once

namespace benchsupport {

// Allocations so far in this process; take the difference around the measured work.
long long HeapAllocations();

}  // namespace benchsupport
