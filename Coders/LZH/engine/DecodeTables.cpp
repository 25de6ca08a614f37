// Decoding tables of the decompressor: the builder that turns code lengths into a lookup table
// plus a tree for the longer codes, the table decoding shared by every decoding site, and the
// two resumable readers of a block's code-length tables.
#include <cstring>

#include "Coders/LZH/engine/LZHCoderFrozen.h"

using namespace LZHFormat;

bool LZHCoderFrozen::FailCorrupt(bool& suspended) {
    status = ResultCorruptData;
    suspended = true;  // unwind like a suspension; no tag of the failing routine is pushed
    return false;
}

bool LZHCoderFrozen::BuildDecodeTable(const uint16_t* lengths, int m, int t, LZHDecode::Entry* table) {
    const uint32_t tableSize = 1u << t;
    uint32_t count[MaxCodeLength + 1] = {};
    for (int s = 0; s < m; ++s) {
        if (lengths[s] > MaxCodeLength) {
            status = ResultCorruptData;
            return false;
        }
        ++count[lengths[s]];
    }
    if (count[0] == static_cast<uint32_t>(m)) {
        // No symbol is used: accepted as a code a block never decodes with.
        for (uint32_t k = 0; k < tableSize; ++k) table[k] = LZHDecode::UnusedEntry;
        return true;
    }

    // Left-justified first code of every length, in exact arithmetic.
    uint32_t start[MaxCodeLength + 2] = {};
    for (int len = 1; len <= MaxCodeLength; ++len) {
        start[len + 1] = start[len] + (count[len] << (MaxCodeLength - len));
    }
    if (start[MaxCodeLength + 1] != 0x10000) return false;  // incomplete or over-full

    uint32_t weight[MaxCodeLength + 1] = {};
    for (int len = 1; len <= t; ++len) {
        start[len] >>= MaxCodeLength - t;
        weight[len] = 1u << (t - len);
    }
    for (int len = t + 1; len <= MaxCodeLength; ++len) weight[len] = 1u << (MaxCodeLength - len);

    // Table entries that no code of t bits or fewer fills lead into the tree.
    for (uint32_t k = start[t + 1] >> (MaxCodeLength - t); k < tableSize; ++k) table[k] = LZHDecode::EmptyEntry;

    uint32_t avail = static_cast<uint32_t>(m);
    // A new tree node, or 0 when the tree is full (node 0 is never a tree node).
    auto newNode = [&]() -> uint16_t {
        if (avail >= static_cast<uint32_t>(TreeNodeLimit)) return 0;
        treeLeft[avail] = 0;
        treeRight[avail] = 0;
        return static_cast<uint16_t>(avail++);
    };
    const uint32_t mask = 1u << (15 - t);
    for (int s = 0; s < m; ++s) {
        const int len = lengths[s];
        if (len == 0) continue;
        uint32_t k = start[len];
        const uint32_t next = k + weight[len];
        if (len <= t) {
            const LZHDecode::Entry entry = LZHDecode::SymbolEntry(static_cast<uint32_t>(s), static_cast<uint32_t>(len));
            for (uint32_t e = k; e < next; ++e) table[e] = entry;
        } else {
            // Codes are placed shortest first, so a longer code never passes a leaf: an entry
            // or slot on its way is empty or a node.
            LZHDecode::Entry& root = table[k >> (MaxCodeLength - t)];
            if (root == LZHDecode::EmptyEntry) {
                const uint16_t node = newNode();
                if (node == 0) return FailCorruptTable();
                root = LZHDecode::TreeEntry(node);
            }
            if (!LZHDecode::IsTree(root)) return FailCorruptTable();
            uint16_t node = static_cast<uint16_t>(LZHDecode::ValueOf(root));
            for (int step = len - t; step > 1; --step) {
                uint16_t& child = (k & mask) != 0 ? treeRight[node] : treeLeft[node];
                if (child == 0) {
                    child = newNode();
                    if (child == 0) return FailCorruptTable();
                }
                if (child >= TreeNodeLimit) return FailCorruptTable();
                node = child;
                k = (k << 1) & 0xFFFF;
            }
            ((k & mask) != 0 ? treeRight[node] : treeLeft[node]) = static_cast<uint16_t>(s);
        }
        start[len] = next;
    }
    return true;
}

bool LZHCoderFrozen::FailCorruptTable() {
    status = ResultCorruptData;
    return false;
}

int LZHCoderFrozen::LookupCode(const LZHDecode::Entry* table, int m, int t) const {
    const LZHDecode::Entry e = table[nextBits >> (16 - t)];
    if (!LZHDecode::IsTree(e)) return static_cast<int>(LZHDecode::ValueOf(e));
    int length = 0;
    return LZHDecode::WalkTree(e, static_cast<uint32_t>(nextBits) << (16 + t), t, static_cast<uint32_t>(m), treeLeft,
                               treeRight, length);
}

namespace {
// Resume points of ReadAuxLengths.
enum : int32_t {
    kAuxCount = 1,        // GetBits(w) for the count n
    kAuxSingleValue = 2,  // GetBits(w) for the single value (n = 0)
    kAuxShortLength = 3,  // FillBits(3) for a length below 7
    kAuxLongLength = 4,   // FillBits(c - 3) for a length of 7 or more
    kAuxZeroCount = 5,    // GetBits(2) for the zero count after the special index
};
}  // namespace

bool LZHCoderFrozen::ReadAuxLengths(int m, int w, int special, bool& suspended) {
    int i = 0;
    int n = 0;
    int c = 0;
    int z = 0;
    bool more = false;
    suspended = false;
    switch (PopTag()) {
    case kAuxSingleValue:
        goto singleValue;
    case kAuxShortLength:
    case kAuxLongLength:
        c = PopValue();
        n = PopValue();
        i = PopValue();
        goto consumeLength;
    case kAuxZeroCount:
        n = PopValue();
        i = PopValue();
        goto zeroCount;
    default:  // fresh entry, or kAuxCount
        break;
    }

    n = GetBits(w, more);
    if (more) {
        PushTag(kAuxCount);
        suspended = true;
        return false;
    }
    if (n == 0) {
    singleValue:
        const uint16_t v = GetBits(w, more);
        if (more) {
            PushTag(kAuxSingleValue);
            suspended = true;
            return false;
        }
        // A one-symbol code: every item decodes to v without consuming bits.
        for (int k = 0; k < m; ++k) readAuxLen[k] = 0;
        const LZHDecode::Entry entry = v < m ? LZHDecode::SymbolEntry(v, 0) : LZHDecode::UnusedEntry;
        for (int k = 0; k < AuxLookupSize; ++k) auxLookup[k] = entry;
        return true;
    }

    while (i < n) {
        c = nextBits >> 13;
        if (c == 7) {
            for (uint32_t mask = 1u << 12; (nextBits & mask) != 0; mask >>= 1) ++c;
        }
        // The unary form reaches 20; the code lengths of this format stop at 16.
        if (c > MaxCodeLength) return FailCorrupt(suspended);
    consumeLength:
        if (FillBits(c < 7 ? 3 : c - 3) != 0) {
            PushValue(i);
            PushValue(n);
            PushValue(c);
            PushTag(c < 7 ? kAuxShortLength : kAuxLongLength);
            suspended = true;
            return false;
        }
        if (i >= MaxAuxLengths) return FailCorrupt(suspended);
        readAuxLen[i++] = static_cast<uint16_t>(c);
        if (i == special) {
        zeroCount:
            z = GetBits(2, more);
            if (more) {
                PushValue(i);
                PushValue(n);
                PushTag(kAuxZeroCount);
                suspended = true;
                return false;
            }
            for (; z > 0; --z) {
                if (i >= MaxAuxLengths) return FailCorrupt(suspended);
                readAuxLen[i++] = 0;
            }
        }
    }
    for (; i < m; ++i) readAuxLen[i] = 0;
    return BuildDecodeTable(readAuxLen, m, AuxTableBits, auxLookup);
}

namespace {
// Resume points of ReadSymbolLengths.
enum : int32_t {
    kSymbolCount = 1,        // GetBits(9) for the count n
    kSymbolSingleValue = 2,  // GetBits(9) for the single value (n = 0)
    kSymbolLengthCode = 3,   // FillBits consuming a length-code symbol
    kSymbolShortRun = 4,     // GetBits(4) of a short zero run
    kSymbolLongRun = 5,      // GetBits(9) of a long zero run
};
}  // namespace

bool LZHCoderFrozen::ReadSymbolLengths(bool& suspended) {
    int i = 0;
    int n = 0;
    int x = 0;
    int run = 0;
    bool more = false;
    suspended = false;
    switch (PopTag()) {
    case kSymbolSingleValue:
        goto singleValue;
    case kSymbolLengthCode:
        x = PopValue();
        n = PopValue();
        i = PopValue();
        goto consumeLengthCode;
    case kSymbolShortRun:
        n = PopValue();
        i = PopValue();
        goto shortRun;
    case kSymbolLongRun:
        n = PopValue();
        i = PopValue();
        goto longRun;
    default:  // fresh entry, or kSymbolCount
        break;
    }

    n = GetBits(SymbolCountWidth, more);
    if (more) {
        PushTag(kSymbolCount);
        suspended = true;
        return false;
    }
    if (n == 0) {
    singleValue:
        const uint16_t v = GetBits(SymbolCountWidth, more);
        if (more) {
            PushTag(kSymbolSingleValue);
            suspended = true;
            return false;
        }
        std::memset(readSymbolLen, 0, SymbolCount * sizeof readSymbolLen[0]);
        const LZHDecode::Entry entry = v < SymbolCount ? LZHDecode::SymbolEntry(v, 0) : LZHDecode::UnusedEntry;
        for (int k = 0; k < (1 << SymbolTableBits); ++k) symbolLookup[k] = entry;
        return true;
    }

    while (i < n) {
        x = LookupCode(auxLookup, LengthCodeCount, AuxTableBits);
        if (x < 0) return FailCorrupt(suspended);
    consumeLengthCode:
        if (FillBits(readAuxLen[x]) != 0) {
            PushValue(i);
            PushValue(n);
            PushValue(x);
            PushTag(kSymbolLengthCode);
            suspended = true;
            return false;
        }
        if (x > 2) {
            if (i >= MaxSymbolLengths) return FailCorrupt(suspended);
            readSymbolLen[i++] = static_cast<uint16_t>(x - 2);
            continue;
        }
        if (x == 0) {
            run = 1;
        } else if (x == 1) {
        shortRun:
            run = GetBits(4, more);
            if (more) {
                PushValue(i);
                PushValue(n);
                PushTag(kSymbolShortRun);
                suspended = true;
                return false;
            }
            run += 3;
        } else {
        longRun:
            run = GetBits(SymbolCountWidth, more);
            if (more) {
                PushValue(i);
                PushValue(n);
                PushTag(kSymbolLongRun);
                suspended = true;
                return false;
            }
            run += 20;
        }
        for (; run > 0; --run) {
            if (i >= MaxSymbolLengths) return FailCorrupt(suspended);
            readSymbolLen[i++] = 0;
        }
    }
    for (; i < SymbolCount; ++i) readSymbolLen[i] = 0;
    return BuildDecodeTable(readSymbolLen, SymbolCount, SymbolTableBits, symbolLookup);
}
