#include "tools/archive/CanonicalCode.h"

namespace archive {

CodeShape CanonicalCode::Build(const uint8_t* lengths, int symbols) {
    single = false;
    longest = 0;
    countOfLength.fill(0);
    for (int s = 0; s < symbols; ++s) {
        if (lengths[s] == 0) continue;
        if (lengths[s] > kMaxLength) {
            longest = 0;
            return CodeShape::OverSubscribed;  // no caller lets one through; kept as a guard
        }
        ++countOfLength[lengths[s]];
        if (lengths[s] > longest) longest = lengths[s];
    }
    // The code space left at each length, from 1 (two words) down: negative means
    // over-subscribed, anything left at the end incomplete.
    int64_t left = 1;
    for (int length = 1; length <= kMaxLength; ++length) {
        left = 2 * left - countOfLength[length];
        if (left < 0) {
            longest = 0;
            return CodeShape::OverSubscribed;
        }
    }
    std::array<uint32_t, kMaxLength + 2> next{};
    for (int length = 1; length <= kMaxLength; ++length) {
        next[length + 1] = next[length] + countOfLength[length];
    }
    for (int s = 0; s < symbols; ++s) {
        if (lengths[s] != 0) sorted[next[lengths[s]]++] = static_cast<uint16_t>(s);
    }
    return left == 0 ? CodeShape::Complete : CodeShape::Incomplete;
}

void CanonicalCode::BuildSingle(uint16_t symbol) {
    single = true;
    singleSymbol = symbol;
    longest = 0;
}

}  // namespace archive
