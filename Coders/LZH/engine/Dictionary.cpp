// The compressor's match finder: a path-compressed trie (Patricia tree) of every string that
// starts in the last DictSize positions of the window. Edges are stretches of the window
// itself; the children of a node are found through one shared hash table of doubly linked
// chains, told apart by their parent (DictionaryLayout.h). Each node also keeps the exclusive
// or of its children's numbers, which names the last child left when a node is dissolved.
//
// Node numbers (16-bit): 0 is NIL; 1 .. DictSize-1 are internal nodes from a free list;
// DictSize + c is the root of all strings starting with byte c; DictSize .. 2*DictSize-1 are
// leaves, numbered by the curPos at which their string was inserted. Roots use only
// nodeDepth/nodePos/childCount and leaves only parentOf/chainPrev/chainNext, so the two ranges
// share numbers without conflict.
//
// A stored position v (a leaf number, or the low 15 bits of nodePos) is a value curPos once
// had. It denotes window index v while v < curPos, and v - DictSize once curPos has come back
// round past it (it was stored before the last window shift). Bit 15 of an internal node's
// nodePos marks it as brought up to date while its parent is not yet.
//
// The per-byte update (RemoveOldString + InsertString) is the compressor's hot spot: it works
// on the compile-time dictionary constants, allocates nothing and never suspends.
#include "Coders/LZH/engine/LZHCoderFrozen.h"

#include "Coders/LZH/format/MatchLength.h"

using namespace LZHFormat;
using namespace LZHEngine;

// The per-byte update's bodies go into their callers whatever the compiler's size limits say:
// a call for each of them costs more than the copies.
#if defined(__GNUC__) || defined(__clang__)
#define AlwaysInline [[gnu::always_inline]] inline
#else
#define AlwaysInline inline
#endif

namespace {

constexpr uint16_t Nil = 0;
constexpr int32_t Dict = EncoderDictSize;
constexpr uint16_t PendingFlag = 0x8000;
constexpr uint16_t PositionMask = 0x7FFF;
// A leaf stands for a string of MaxMatch bytes: nothing below it.
constexpr int32_t LeafDepth = MaxMatch;
using LZHDictionary::FirstChainSlot;

// The slot that files the child of q reached through byte c (q then picks one of the slot's
// chains, DictionaryLayout.h). The parent is spread over the whole table by a multiplicative
// hash, and c is mixed in by an exclusive or that keeps the children of one parent in
// different chains: a member of a chain is then told to be the child of q by its parent alone.
inline uint32_t ChainSlot(uint32_t q, uint8_t c) {
    const uint32_t spread = (q * 0x9E3779B1u) >> (32 - LZHDictionary::ChainSlotBits);
    return FirstChainSlot + (spread ^ (static_cast<uint32_t>(c) << (LZHDictionary::ChainSlotBits - 8)));
}

inline bool IsLeafOrRoot(uint32_t node) { return node >= static_cast<uint32_t>(Dict); }

// The current window index of a stored position.
inline int32_t WindowIndex(int32_t stored, int32_t curPos) {
    return stored >= curPos ? stored - Dict : stored;
}

}  // namespace

void LZHCoderFrozen::ResetDictionary() {
    for (int32_t n = Dict; n < Dict + 256; ++n) {
        nodeDepth(n) = 1;
        nodePos(n) = 0;
    }
    for (int32_t n = Dict; n < 2 * Dict; ++n) parentOf(n) = Nil;
    for (int32_t n = 1; n < Dict - 1; ++n) chainNext(n) = static_cast<uint16_t>(n + 1);
    chainNext(Dict - 1) = Nil;
    for (uint32_t n = 0; n < LZHDictionary::ChainCount; ++n) encoder.dictionary->chainHeads[n] = Nil;
}

// The search looks a child up and, when there is none, files the new leaf in the same chain:
// the slot is computed once for both.
uint16_t LZHCoderFrozen::FindChildInSlot(uint16_t q, uint32_t slot) {
    uint16_t r = chainHead(slot, q);
    // The parent planted in entry NIL ends the walk without a separate end test.
    parentOf(Nil) = q;
    while (parentOf(r) != q) r = chainNext(r);
    return r;
}

// r becomes the first member of the chain of slot for children of q; the child count and
// exclusive or of q are left to the caller.
inline void LZHCoderFrozen::FileInChain(uint16_t q, uint32_t slot, uint16_t r) {
    uint16_t& head = chainHead(slot, q);
    const uint16_t t = head;
    head = r;
    chainNext(r) = t;
    chainPrev(t) = r;
    chainPrev(r) = static_cast<uint16_t>(slot);
    parentOf(r) = q;
}

void LZHCoderFrozen::LinkChildInSlot(uint16_t q, uint32_t slot, uint16_t r) {
    FileInChain(q, slot, r);
    childCount(q) = static_cast<uint16_t>(childCount(q) + 1);
    childXor(q) = static_cast<uint16_t>(childXor(q) ^ r);
}

// The links are read before they are rewritten, so that the writes cannot be taken to change
// them.
inline void LZHCoderFrozen::UnlinkFromChain(uint16_t n) {
    const uint16_t prev = chainPrev(n);
    const uint16_t next = chainNext(n);
    chainNextOrHead(prev, parentOf(n)) = next;
    chainPrev(next) = prev;
}

// successor, which is in no chain, takes old's place in old's chain; old's own links are left.
inline void LZHCoderFrozen::TakeChainPlace(uint16_t old, uint16_t successor) {
    const uint16_t prev = chainPrev(old);
    const uint16_t next = chainNext(old);
    chainPrev(successor) = prev;
    chainNextOrHead(prev, parentOf(old)) = successor;
    chainNext(successor) = next;
    chainPrev(next) = successor;
}

void LZHCoderFrozen::SplitEdge(uint16_t old) {
    const uint16_t node = encoder.freeHead;
    encoder.freeHead = chainNext(node);

    TakeChainPlace(old, node);

    const uint16_t parent = parentOf(old);
    childXor(parent) = static_cast<uint16_t>(childXor(parent) ^ old ^ node);
    parentOf(node) = parent;
    nodeDepth(node) = static_cast<uint16_t>(encoder.matchLen);
    nodePos(node) = static_cast<uint16_t>(encoder.curPos);
    // The new node's two children, old and the new leaf, set its count and exclusive or at once.
    const uint16_t leaf = static_cast<uint16_t>(encoder.curPos);
    FileInChain(node, ChainSlot(node, encoder.window[encoder.matchPos + encoder.matchLen]), old);
    FileInChain(node, ChainSlot(node, encoder.window[encoder.curPos + encoder.matchLen]), leaf);
    childCount(node) = 2;
    childXor(node) = static_cast<uint16_t>(old ^ leaf);
}

AlwaysInline void LZHCoderFrozen::InsertStringBody() {
    const uint8_t* const text = encoder.window;
    const int32_t pos = encoder.curPos;
    // The match so far, kept out of the members until the search ends.
    int32_t length = encoder.matchLen;
    int32_t at = encoder.matchPos;
    uint16_t q;
    uint16_t r;

    if (length >= 4) {
        // The string here shares at least matchLen - 1 bytes with the one after the previous
        // match, so the search starts from that string's leaf instead of from a root.
        --length;
        r = static_cast<uint16_t>((at + 1) | Dict);
        while (parentOf(r) == Nil) r = chainNext(r);  // follow replaced leaves
        q = parentOf(r);
        while (nodeDepth(q) >= length) {
            r = q;
            q = parentOf(q);
        }
        // Bring the positions from q upward up to date, as far as they are pending.
        uint16_t t = q;
        while ((nodePos(t) & PendingFlag) != 0) {
            nodePos(t) = static_cast<uint16_t>(pos);
            t = parentOf(t);
        }
        // t is an internal node, whose position becomes pending, or a root, which keeps its
        // own; the store is made either way, without a branch.
        uint16_t& last = nodePos(t);
        last = IsLeafOrRoot(t) ? last : static_cast<uint16_t>(pos | PendingFlag);
    } else {
        q = static_cast<uint16_t>(Dict + text[pos]);
        const uint32_t slot = ChainSlot(q, text[pos + 1]);
        r = FindChildInSlot(q, slot);
        if (r == Nil) {
            LinkChildInSlot(q, slot, static_cast<uint16_t>(pos));
            encoder.matchLen = 1;  // matchPos keeps its old value
            return;
        }
        length = 2;
    }

    // Descend: compare along r's edge, then step into the child for the next byte.
    for (;;) {
        int32_t limit;
        if (IsLeafOrRoot(r)) {
            limit = LeafDepth;
            at = r;
        } else {
            limit = nodeDepth(r);
            at = nodePos(r) & PositionMask;
        }
        at = WindowIndex(at, pos);

        // The first `length` bytes are known to agree.
        length = CommonLength(text + pos, text + at, length, limit);
        if (length < limit) {
            encoder.matchLen = length;
            encoder.matchPos = at;
            SplitEdge(r);
            return;
        }
        if (length >= MaxMatch) break;  // only a leaf gets here

        nodePos(r) = static_cast<uint16_t>(pos);
        q = r;
        const uint32_t slot = ChainSlot(q, text[pos + length]);
        r = FindChildInSlot(q, slot);
        if (r == Nil) {
            LinkChildInSlot(q, slot, static_cast<uint16_t>(pos));
            encoder.matchLen = length;
            encoder.matchPos = at;
            return;
        }
        ++length;
    }
    encoder.matchLen = length;
    encoder.matchPos = at;

    // An identical MaxMatch-byte string: the new leaf replaces the old one r in its chain, and
    // r points at its replacement for searches that start from it.
    const uint16_t leaf = static_cast<uint16_t>(pos);
    TakeChainPlace(r, leaf);
    childXor(q) = static_cast<uint16_t>(childXor(q) ^ r ^ leaf);
    parentOf(leaf) = q;
    parentOf(r) = Nil;
    chainNext(r) = leaf;
}

AlwaysInline void LZHCoderFrozen::RemoveOldStringBody() {
    const int32_t pos = encoder.curPos;
    const uint16_t leaf = static_cast<uint16_t>(pos);
    const uint16_t r = parentOf(leaf);
    if (r == Nil) return;

    UnlinkFromChain(leaf);
    parentOf(leaf) = Nil;
    childCount(r) = static_cast<uint16_t>(childCount(r) - 1);
    childXor(r) = static_cast<uint16_t>(childXor(r) ^ leaf);
    if (IsLeafOrRoot(r) || childCount(r) > 1) return;

    // r is an internal node left with a single child: dissolve it. First hand its position
    // up to the ancestors whose positions are pending, keeping the most recent one.
    const int32_t t = WindowIndex(nodePos(r) & PositionMask, pos);
    uint16_t s = static_cast<uint16_t>(t);
    uint16_t q = parentOf(r);
    while ((nodePos(q) & PendingFlag) != 0) {
        const uint16_t u = static_cast<uint16_t>(WindowIndex(nodePos(q) & PositionMask, pos));
        if (u > s) s = u;
        nodePos(q) = static_cast<uint16_t>(s | Dict);
        q = parentOf(q);
    }
    // q, the first one not pending, becomes pending with the most recent position, unless it is
    // a root: a root keeps its own, stored back without a branch.
    uint16_t& last = nodePos(q);
    const uint16_t u = static_cast<uint16_t>(WindowIndex(last, pos));
    if (u > s) s = u;
    last = IsLeafOrRoot(q) ? last : static_cast<uint16_t>(s | Dict | PendingFlag);

    // The remaining child (the exclusive or of one number) takes r's place in r's chain;
    // depths are absolute, so the merged edge needs no relabelling.
    const uint16_t child = childXor(r);
    UnlinkFromChain(child);
    TakeChainPlace(r, child);

    const uint16_t parent = parentOf(r);
    childXor(parent) = static_cast<uint16_t>(childXor(parent) ^ r ^ child);
    parentOf(child) = parent;
    parentOf(r) = Nil;
    chainNext(r) = encoder.freeHead;
    encoder.freeHead = r;
}

void LZHCoderFrozen::InsertString() { InsertStringBody(); }

int32_t LZHCoderFrozen::StepOverMatch(int32_t count) {
    // The window shifts when curPos reaches 2 * DictSize; that step is AdvanceWindow's. A
    // suspended AdvanceWindow always waits with curPos there, so none is ever skipped here.
    constexpr int32_t LastInsideStretch = 2 * Dict - 1;
    int32_t done = 0;
    while (done < count && encoder.curPos < LastInsideStretch) {
        ++encoder.curPos;
        --encoder.lookahead;
        RemoveOldStringBody();
        InsertStringBody();
        ++done;
    }
    return done;
}

void LZHCoderFrozen::AdvanceDictionary() {
    RemoveOldStringBody();
    InsertStringBody();
}
