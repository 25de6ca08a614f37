// Makes the bytes of the decoder's input copy that hold no input unreadable to
// AddressSanitizer. The copy is far larger than any block (a block is at most windowSize + 1
// bytes), so a read past the block handed over would land in allocated memory and go unseen;
// with the bytes past the block marked, it stops the run at the read. Outside the sanitizer
// builds both functions are empty and the engine needs nothing beyond the standard library.
#pragma once

#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LZH_INPUT_POISONING 1
#endif
#endif
#if !defined(LZH_INPUT_POISONING) && defined(__SANITIZE_ADDRESS__)
#define LZH_INPUT_POISONING 1
#endif

#if defined(LZH_INPUT_POISONING)
#include <sanitizer/asan_interface.h>
#endif

namespace LZHInputPoisoning {

// Bytes no routine may read or write until they are marked usable again.
inline void MarkUnusable([[maybe_unused]] const void* begin, [[maybe_unused]] size_t size) {
#if defined(LZH_INPUT_POISONING)
    __asan_poison_memory_region(begin, size);
#endif
}

inline void MarkUsable([[maybe_unused]] const void* begin, [[maybe_unused]] size_t size) {
#if defined(LZH_INPUT_POISONING)
    __asan_unpoison_memory_region(begin, size);
#endif
}

// True when this build marks the bytes (the tests that rely on it say so when it does not).
inline constexpr bool Active() {
#if defined(LZH_INPUT_POISONING)
    return true;
#else
    return false;
#endif
}

}  // namespace LZHInputPoisoning
