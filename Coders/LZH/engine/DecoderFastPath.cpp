// The decoder's fast path: whole items of the current block decoded with local copies of the
// bit state and no suspension checks, while every edge is far away. The resumable loop in
// Decoder.cpp calls it before each item it would decode itself and handles everything the
// fast path leaves: block headers, the ends of input blocks, a filling ring and the last items
// before the expected size. A code that leads nowhere fails the run here as it would there.
//
// Entry bounds, checked before every item:
//   - itemsLeft > 0: the block's three decoding tables are in place;
//   - at least FastInputMargin (24) unread bytes are left in inputCopy after inputPos: an item
//     takes at most 16 (symbol) + 16 (position code) + 15 (extra bits) = 47 bits; between two
//     checks come at most three refills (one per item, one when an item leaves fewer than 16
//     bits, one on the way out), each reading the 8 bytes after the read position and moving
//     it by at most 7;
//   - outputPos + MaxMatch < windowSize: no item fills the ring;
//   - expectedSize - producedTotal >= MaxMatch: no match needs to be cut.
// On the way out the state is written back in the resumable path's form: nextBits holds the
// next 16 bits, whole bytes read ahead are given back by moving inputPos back, and pendingByte /
// pendingBits hold the rest of the last byte taken.
#include <bit>
#include <cstring>

#include "Coders/LZH/engine/LZHCoderFrozen.h"

using namespace LZHFormat;

namespace {

constexpr int64_t FastInputMargin = 24;

inline uint64_t LoadBigEndian64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::little) {
#if defined(__GNUC__)
        v = __builtin_bswap64(v);
#else
        v = ((v & 0x00000000FFFFFFFFull) << 32) | (v >> 32);
        v = ((v & 0x0000FFFF0000FFFFull) << 16) | ((v >> 16) & 0x0000FFFF0000FFFFull);
        v = ((v & 0x00FF00FF00FF00FFull) << 8) | ((v >> 8) & 0x00FF00FF00FF00FFull);
#endif
    }
    return v;
}

// Copies exactly `length` (3 to 256) bytes between regions that do not overlap, in fixed-size
// pieces the compiler turns into plain loads and stores. Every piece is read before any byte it
// covers could have been written, so the pieces may overlap each other.
inline void CopyApart(uint8_t* dst, const uint8_t* src, int length) {
    if (length <= 8) {
        if (length >= 4) {
            uint32_t head, tail;
            std::memcpy(&head, src, 4);
            std::memcpy(&tail, src + length - 4, 4);
            std::memcpy(dst, &head, 4);
            std::memcpy(dst + length - 4, &tail, 4);
        } else {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
        return;
    }
    if (length <= 16) {
        uint64_t head, tail;
        std::memcpy(&head, src, 8);
        std::memcpy(&tail, src + length - 8, 8);
        std::memcpy(dst, &head, 8);
        std::memcpy(dst + length - 8, &tail, 8);
        return;
    }
    uint8_t tail[16];
    std::memcpy(tail, src + length - 16, 16);
    for (int k = 0; k < length - 16; k += 16) std::memcpy(dst + k, src + k, 16);
    std::memcpy(dst + length - 16, tail, 16);
}

// Copies a match whose source lies before its destination in the ring and does not wrap.
// Overlapping matches repeat their pattern, as a forward byte copy would.
inline void CopyMatch(uint8_t* dst, const uint8_t* src, int length) {
    const long distance = dst - src;
    if (distance >= length) {
        CopyApart(dst, src, length);
        return;
    }
    if (distance >= 8) {
        // Each 8-byte piece reads only bytes that are final: written by an earlier piece or
        // before the match.
        int k = 0;
        for (; k + 8 <= length; k += 8) std::memcpy(dst + k, src + k, 8);
        if (k < length) std::memcpy(dst + length - 8, src + length - 8, 8);
        return;
    }
    for (int k = 0; k < length; ++k) dst[k] = src[k];
}

}  // namespace

void LZHCoderFrozen::BuildFastTables() {
    auto entry = [](uint32_t v, uint32_t m, const uint16_t* lengths) {
        if (v >= m) return static_cast<uint16_t>(FastTreeEntry | (v < TreeNodeLimit ? v : 0x7FFF));
        return static_cast<uint16_t>(v | (uint32_t{lengths[v]} << 9));
    };
    for (int k = 0; k < (1 << SymbolTableBits); ++k) {
        fastSymbolLookup[k] = entry(symbolLookup[k], SymbolCount, readSymbolLen);
    }
    for (int k = 0; k < (1 << AuxTableBits); ++k) {
        fastPositionLookup[k] = entry(auxLookup[k], decodePositionCodes, readAuxLen);
    }
    fastTablesReady = true;
}

bool LZHCoderFrozen::DecodeItemsFast() {
    const int64_t lastSafePos = inputAvail - 1 - FastInputMargin;
    const int32_t lastSafeOutput = windowSize - MaxMatch - 1;
    if (itemsLeft == 0 || inputPos > lastSafePos || outputPos > lastSafeOutput ||
        expectedSize - producedTotal < static_cast<uint64_t>(MaxMatch)) {
        return true;
    }

    if (!fastTablesReady) BuildFastTables();
    const uint8_t* const in = inputCopy;
    uint8_t* const ring = outputBuffer;
    const int32_t window = windowSize;
    const uint32_t positionCodes = decodePositionCodes;
    const int64_t entryPos = inputPos;
    const int32_t entryOutput = outputPos;
    // The output position never wraps here, so the bytes produced follow it: one bound covers
    // both the ring and the expected size (no item starts with fewer than MaxMatch bytes left).
    const uint64_t sizeRoom = expectedSize - static_cast<uint64_t>(MaxMatch) - producedTotal;
    const int32_t lastOutput =
        sizeRoom < static_cast<uint64_t>(lastSafeOutput - outputPos) ? outputPos + static_cast<int32_t>(sizeRoom)
                                                                     : lastSafeOutput;

    // The bit state: `count` valid bits at the top of `acc`, the stream's next bit highest.
    uint64_t acc = static_cast<uint64_t>(nextBits) << 48;
    int count = 16;
    if (pendingBits != 0) {
        const uint64_t unread = pendingByte & ((1u << pendingBits) - 1u);
        acc |= unread << (48 - pendingBits);
        count += pendingBits;
    }
    int64_t pos = inputPos;  // index of the last byte taken into acc
    uint32_t items = itemsLeft;
    int32_t out = outputPos;
    bool corrupt = false;

    // Fills acc to at least 56 bits with whole bytes; bits of a partly loaded byte below
    // `count` are the stream's own and are loaded again, unchanged, by the next refill.
    auto refill = [&] {
        acc |= LoadBigEndian64(in + pos + 1) >> count;
        pos += (63 - count) >> 3;
        count |= 56;
    };

    refill();
    do {
        // At least 16 bits are loaded here. The table entry is looked up before the refill so
        // that the two loads overlap; the refill leaves the top bits as they are.
        const uint32_t symbolEntry = fastSymbolLookup[acc >> (64 - SymbolTableBits)];
        refill();
        uint32_t symbol = symbolEntry & 0x1FF;
        int symbolBits = static_cast<int>(symbolEntry >> 9);
        if ((symbolEntry & FastTreeEntry) != 0) {
            symbol = symbolEntry & 0x7FFF;
            for (int bit = 63 - SymbolTableBits;; --bit) {
                if (symbol >= static_cast<uint32_t>(TreeNodeLimit)) break;
                symbol = ((acc >> bit) & 1u) != 0 ? treeRight[symbol] : treeLeft[symbol];
                if (symbol < static_cast<uint32_t>(SymbolCount) || bit == 48) break;
            }
            if (symbol >= static_cast<uint32_t>(SymbolCount)) {
                corrupt = true;
                break;
            }
            symbolBits = readSymbolLen[symbol];
        }
        acc <<= symbolBits;
        count -= symbolBits;
        --items;

        if (symbol < static_cast<uint32_t>(FirstMatchSymbol)) {
            ring[out++] = static_cast<uint8_t>(symbol);
            // Two more literals need no refill: at least 40 bits are still loaded, and two more
            // bytes stay within the bounds checked for this item.
            for (int more = 0; more < 2; ++more) {
                const uint32_t next = fastSymbolLookup[acc >> (64 - SymbolTableBits)];
                if (items == 0 || (next & FastTreeEntry) != 0 || (next & 0x1FF) >= static_cast<uint32_t>(FirstMatchSymbol)) break;
                const int literalBits = static_cast<int>(next >> 9);
                acc <<= literalBits;
                count -= literalBits;
                --items;
                ring[out++] = static_cast<uint8_t>(next);
            }
            if (count < 16) refill();
            continue;
        }

        const int length = static_cast<int>(symbol) - MatchSymbolOffset;
        const uint32_t positionEntry = fastPositionLookup[acc >> (64 - AuxTableBits)];
        uint32_t j = positionEntry & 0x1FF;
        int codeBits = static_cast<int>(positionEntry >> 9);
        if ((positionEntry & FastTreeEntry) != 0) {
            j = positionEntry & 0x7FFF;
            for (int bit = 63 - AuxTableBits;; --bit) {
                if (j >= static_cast<uint32_t>(TreeNodeLimit)) break;
                j = ((acc >> bit) & 1u) != 0 ? treeRight[j] : treeLeft[j];
                if (j < positionCodes || bit == 48) break;
            }
            if (j >= positionCodes) {
                corrupt = true;
                break;
            }
            codeBits = readAuxLen[j];
        }
        acc <<= codeBits;
        count -= codeBits;
        int32_t p = static_cast<int32_t>(j);
        if (j > 1) {
            const int extra = static_cast<int>(j) - 1;
            p = (1 << extra) + static_cast<int32_t>(acc >> (64 - extra));
            acc <<= extra;
            count -= extra;
        }

        int32_t from = out - p - 1;
        if (from >= 0) {
            CopyMatch(ring + out, ring + from, length);
            out += length;
        } else {
            // The source lies in the previous turn of the ring (or in the initial spaces).
            from += window;
            if (from + length <= window) {
                // Source at or after the destination: a forward copy is a memmove.
                if (from - out >= length) {
                    CopyApart(ring + out, ring + from, length);
                } else {
                    std::memmove(ring + out, ring + from, static_cast<size_t>(length));
                }
                out += length;
            } else {
                for (int k = 0; k < length; ++k) {
                    ring[out++] = ring[from];
                    if (++from == window) from = 0;
                }
            }
        }
        if (count < 16) refill();  // a long match leaves as few as 9 bits
    } while (items != 0 && pos <= lastSafePos && out <= lastOutput);

    // Write the state back: 16 bits into nextBits, whole bytes read ahead given back.
    refill();
    int extra = count - 16;
    while (extra > 8) {
        --pos;
        extra -= 8;
    }
    nextBits = static_cast<uint16_t>(acc >> 48);
    if (pos != entryPos) pendingByte = in[pos];
    pendingBits = static_cast<uint8_t>(extra);
    inputPos = pos;
    itemsLeft = static_cast<uint16_t>(items);
    outputPos = out;
    producedTotal += static_cast<uint64_t>(out - entryOutput);
    copyLeft = 0;
    if (corrupt) {
        status = ResultCorruptData;
        return false;
    }
    return true;
}
