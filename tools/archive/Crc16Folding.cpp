// CRC-16 by carry-less multiplication (PCLMULQDQ), for x86 processors that have it.
//
// The register after a message M of n bytes, starting from 0, is M(x)·x^16 mod P(x) with
// P = x^16 + x^15 + x^2 + 1, where the first byte's lowest bit is M's highest coefficient. So
// M can be replaced by any polynomial congruent to it modulo P. Four 128-bit accumulators each
// hold one 16-byte lane of a 64-byte stride; a step moves every accumulator 512 bits further
// on (a multiplication by x^512, reduced modulo P into two 64-bit constants) and adds the next
// 64 bytes. At the end the accumulators are folded into one, which is congruent to everything
// read so far; its 16 bytes through the tables give the register, and the tail follows.
//
// Loaded little-endian, lane bit t holds the coefficient of x^(127-t) (bit-reflected), and the
// product of two reflected 64-bit halves comes out as the reflected 128-bit product times x;
// the constants take one power of x less to make up for it.
#include "tools/archive/Crc16Kernels.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define LZH_CRC16_FOLDING 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace archive::crc16 {

#ifdef LZH_CRC16_FOLDING

namespace {

// x^power mod P, as the bit-reflected 64-bit operand of a carry-less multiplication: the
// coefficient of x^d at bit 63 - d.
constexpr uint64_t ReflectedPowerModP(unsigned power) {
    uint32_t remainder = 1;  // x^0, coefficient of x^d at bit d
    for (unsigned i = 0; i < power; ++i) {
        remainder <<= 1;
        if ((remainder & 0x10000u) != 0) remainder ^= 0x18005u;
    }
    uint64_t reflected = 0;
    for (unsigned d = 0; d < 16; ++d) {
        if ((remainder >> d) & 1u) reflected |= uint64_t{1} << (63 - d);
    }
    return reflected;
}

// Constants that move a lane by distance bits: its first half (higher coefficients) is
// multiplied by x^(distance + 64), its second half by x^distance, each less the one x of the
// reflected product.
struct FoldConstants {
    uint64_t firstHalf;
    uint64_t secondHalf;
};

constexpr FoldConstants ConstantsFor(unsigned distance) {
    return {ReflectedPowerModP(distance + 64 - 1), ReflectedPowerModP(distance - 1)};
}

constexpr FoldConstants kBy512 = ConstantsFor(512);
constexpr FoldConstants kBy128 = ConstantsFor(128);

__attribute__((target("pclmul,sse2"))) inline __m128i Constants(const FoldConstants& k) {
    return _mm_set_epi64x(static_cast<long long>(k.secondHalf), static_cast<long long>(k.firstHalf));
}

// The lane moved on by the constants' distance, plus the lane that lies there.
__attribute__((target("pclmul,sse2"))) inline __m128i Fold(__m128i lane, __m128i constants,
                                                           __m128i next) {
    const __m128i first = _mm_clmulepi64_si128(lane, constants, 0x00);
    const __m128i second = _mm_clmulepi64_si128(lane, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(first, second), next);
}

__attribute__((target("pclmul,sse2"))) inline __m128i Load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

__attribute__((target("pclmul,sse2"))) uint16_t FoldStrides(uint16_t crc, const uint8_t* data,
                                                            size_t size) {
    // The register's value enters as the first two message bytes: both give the same
    // remainder, since a register r before n bytes adds r·x^(8n) to it.
    __m128i a0 = _mm_xor_si128(Load(data), _mm_cvtsi32_si128(crc));
    __m128i a1 = Load(data + 16);
    __m128i a2 = Load(data + 32);
    __m128i a3 = Load(data + 48);
    data += 64;
    size -= 64;

    const __m128i by512 = Constants(kBy512);
    while (size >= 64) {
        a0 = Fold(a0, by512, Load(data));
        a1 = Fold(a1, by512, Load(data + 16));
        a2 = Fold(a2, by512, Load(data + 32));
        a3 = Fold(a3, by512, Load(data + 48));
        data += 64;
        size -= 64;
    }

    const __m128i by128 = Constants(kBy128);
    __m128i lane = Fold(Fold(Fold(a0, by128, a1), by128, a2), by128, a3);
    while (size >= 16) {
        lane = Fold(lane, by128, Load(data));
        data += 16;
        size -= 16;
    }

    alignas(16) uint8_t folded[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(folded), lane);
    return SlicedUpdate(SlicedUpdate(0, folded, sizeof folded), data, size);
}

// One CPUID leaf, asked on the first long piece: the compiler's own feature detection would
// run every leaf at start-up, and in a virtual machine each CPUID is a trip to the hypervisor.
bool DetectFolding() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
    return (ecx & bit_PCLMUL) != 0 && (edx & bit_SSE2) != 0;
}

}  // namespace

bool FoldingAvailable() {
    static const bool available = DetectFolding();
    return available;
}

uint16_t FoldedUpdate(uint16_t crc, const uint8_t* data, size_t size) {
    if (size < 64) return SlicedUpdate(crc, data, size);
    return FoldStrides(crc, data, size);
}

#else

bool FoldingAvailable() { return false; }

uint16_t FoldedUpdate(uint16_t crc, const uint8_t* data, size_t size) {
    return SlicedUpdate(crc, data, size);
}

#endif

}  // namespace archive::crc16
