#include "tools/archive/Lh1AdaptiveCode.h"

namespace archive {

void Lh1AdaptiveCode::Reset() {
    for (int s = 0; s < kSymbols; ++s) {
        content[s] = static_cast<int16_t>(kLeaf + s);
        frequency[s] = 1;
    }
    for (int k = 0; k < kSymbols - 1; ++k) {
        const int slot = kSymbols + k;
        content[slot] = static_cast<int16_t>(2 * k);
        frequency[slot] = frequency[2 * k] + frequency[2 * k + 1];
    }
    frequency[kSlots] = UINT32_MAX;
    for (int slot = 0; slot < kSlots; ++slot) Attach(slot);
    parent[kRoot] = -1;
}

void Lh1AdaptiveCode::Attach(int slot) {
    if (IsLeaf(slot)) {
        leafSlot[content[slot] - kLeaf] = static_cast<int16_t>(slot);
    } else {
        parent[content[slot]] = static_cast<int16_t>(slot);
        parent[content[slot] + 1] = static_cast<int16_t>(slot);
    }
}

bool Lh1AdaptiveCode::Decode(PackedInput& input, int& symbol) const {
    int slot = kRoot;
    while (!IsLeaf(slot)) {
        uint32_t bit = 0;
        if (!input.Bits(1, bit)) return false;
        slot = content[slot] + static_cast<int>(bit);
    }
    symbol = content[slot] - kLeaf;
    return true;
}

void Lh1AdaptiveCode::Update(int symbol) {
    if (frequency[kRoot] == kRebuildLimit) Rebuild();
    int s = leafSlot[symbol];
    for (;;) {
        // The highest slot of the same frequency; the root never ties (it exceeds every
        // other), and the sentinel stops the scan above it.
        int t = s;
        while (frequency[t + 1] == frequency[s]) ++t;
        if (t != s) {
            // Contents change places; frequencies (equal) and parents stay with the slots.
            const int16_t held = content[s];
            content[s] = content[t];
            content[t] = held;
            Attach(s);
            Attach(t);
        }
        ++frequency[t];
        if (t == kRoot) return;
        s = parent[t];
    }
}

void Lh1AdaptiveCode::Rebuild() {
    // The leaves, in slot order (so still in frequency order), with halved frequencies.
    int next = 0;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (!IsLeaf(slot)) continue;
        content[next] = content[slot];
        frequency[next] = (frequency[slot] + 1) / 2;
        ++next;
    }
    // Internal nodes over slot pairs 0-1, 2-3, ..., each put where the order wants it: below
    // every slot of a higher frequency, above those of an equal one. The slots moved up are
    // all above the pairs already taken.
    for (int j = kSymbols; j < kSlots; ++j) {
        const int lower = 2 * (j - kSymbols);
        const uint32_t sum = frequency[lower] + frequency[lower + 1];
        int k = j;
        while (frequency[k - 1] > sum) --k;
        for (int m = j; m > k; --m) {
            content[m] = content[m - 1];
            frequency[m] = frequency[m - 1];
        }
        content[k] = static_cast<int16_t>(lower);
        frequency[k] = sum;
    }
    for (int slot = 0; slot < kSlots; ++slot) Attach(slot);
    parent[kRoot] = -1;
}

void Lh1AdaptiveCode::CodeOf(int symbol, uint32_t& code, int& length) const {
    code = 0;
    length = 0;
    for (int slot = leafSlot[symbol]; slot != kRoot; slot = parent[slot]) {
        const int lower = content[parent[slot]];
        code |= static_cast<uint32_t>(slot - lower) << length;
        ++length;
    }
}

}  // namespace archive
