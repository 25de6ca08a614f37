// The adaptive Huffman code of -lh1- (LHarc 1.x) for its 314 symbols (256 literals and 58
// match lengths): a table of 627 slots kept in order of frequency, slot 626 the root; each
// slot holds a leaf or an internal node whose children are two adjacent slots. After every
// symbol its leaf and each ancestor move up past the slots of equal frequency and count one
// more; when the root reaches 32768 every frequency is halved and the tree rebuilt.
#pragma once

#include <array>
#include <cstdint>

#include "tools/archive/PackedInput.h"

namespace archive {

class Lh1AdaptiveCode {
public:
    static constexpr int kSymbols = 314;
    static constexpr int kSlots = 2 * kSymbols - 1;
    static constexpr int kRoot = kSlots - 1;

    Lh1AdaptiveCode() { Reset(); }

    // The initial code: symbols in slots 0..313 with frequency 1, internal slot 314 + k over
    // slots 2k and 2k + 1.
    void Reset();

    // Reads one symbol (a bit per level, 0 = the lower slot); false when the input ended.
    bool Decode(PackedInput& input, int& symbol) const;

    // Counts one more of symbol (right after it was decoded).
    void Update(int symbol);

    // The code of symbol as it stands, first bit most significant in the low length bits.
    // For tests: the initial codes and the effect of an update can be checked against it.
    void CodeOf(int symbol, uint32_t& code, int& length) const;

private:
    // content[slot]: an internal node's lower child, or kLeaf + symbol for a leaf.
    static constexpr int kLeaf = kSlots;
    static constexpr uint32_t kRebuildLimit = 0x8000;

    bool IsLeaf(int slot) const { return content[slot] >= kLeaf; }
    // Points the parent of what slot holds (its children, or the symbol's leaf) at slot.
    void Attach(int slot);
    void Rebuild();

    // One more entry than slots: a sentinel above the root that never equals a frequency.
    std::array<uint32_t, kSlots + 1> frequency{};
    std::array<int16_t, kSlots> content{};
    std::array<int16_t, kSlots> parent{};
    std::array<int16_t, kSymbols> leafSlot{};
};

}  // namespace archive
