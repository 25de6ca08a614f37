// A last-in first-out stack of 32-bit integers with a fixed capacity, used for the engine's
// resume tags and saved values. A suspension never allocates: the capacity covers the deepest
// suspension of either direction several times over. A push beyond it is dropped and remembered,
// and the engine turns that into a failed run instead of writing out of bounds.
#pragma once

#include <cstdint>

class ContinuationStack {
public:
    static constexpr int Capacity = 32;

    void Push(int32_t value) {
        if (count < Capacity) {
            entries[count++] = value;
        } else {
            overflowed = true;
        }
    }

    // Returns 0 and changes nothing when the stack is empty.
    int32_t Pop() { return count > 0 ? entries[--count] : 0; }

    void Clear() {
        count = 0;
        overflowed = false;
    }

    int Size() const { return count; }
    bool Empty() const { return count == 0; }
    bool Overflowed() const { return overflowed; }
    // Entry i counted from the bottom (tests and diagnostics).
    int32_t At(int i) const { return entries[i]; }

private:
    int32_t entries[Capacity] = {};
    int count = 0;
    bool overflowed = false;
};
