#pragma once

#include <vector>

// The next open entry (a track or a car) from `from` in the direction of step (-1 or +1),
// wrapping round the list: the search ends after one round. `from` stays the choice when no
// other entry is open, when the list is empty or when step is 0.
template <class Entry>
int NextOpenEntry(const std::vector<Entry>& entries, int from, int step) {
    const int count = static_cast<int>(entries.size());
    if (count == 0 || step == 0) return from;
    int index = from;
    for (int tried = 0; tried < count; ++tried) {
        index += step;
        if (index < 0) index = count - 1;
        if (index > count - 1) index = 0;
        if (entries[static_cast<size_t>(index)].isOpen) return index;
    }
    return from;
}

// Moves index to the next open entry in the direction of step; false when it stays put.
template <class Entry>
bool StepToOpenEntry(const std::vector<Entry>& entries, int& index, int step) {
    const int next = NextOpenEntry(entries, index, step);
    if (next == index) return false;
    index = next;
    return true;
}
