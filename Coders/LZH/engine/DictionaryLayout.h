// Memory layout of the compressor's match finder (Dictionary.cpp).
//
// A step of a search reads several fields of one node: the child lookup compares a chain
// member's parent and moves on to its successor, and the node it finds gives its depth and
// position next. These four fields therefore share one 8-byte record per node number, so that
// a step costs one cache line instead of one per field. Internal nodes use all four, leaves
// only parent and successor, and the roots, whose numbers are those of the first 256 leaves,
// only depth and position, so every number has one record. The previous chain member, the
// child count and the children's exclusive or are written more often than read and keep
// arrays of their own; the chain heads live in a table of their own.
//
// Node numbers, field widths and index ranges are those of the algorithm: 16-bit links,
// depths and positions. Child counts are 16-bit too: a store through an 8-bit type may alias
// any object, so the compiler would reload the array pointers after every count update.
#pragma once

#include <cstdint>

#include "Coders/LZH/engine/EngineParameters.h"

namespace LZHDictionary {

constexpr uint32_t DictSize = LZHEngine::EncoderDictSize;

struct NodeRecord {
    uint16_t parent;    // NIL for a leaf that holds no string; entry 0 is the lookup's sentinel
    uint16_t next;      // next chain member, the next free node, or a leaf's replacement
    uint16_t depth;     // internal nodes and roots
    uint16_t position;  // internal nodes and roots: stored position, bit 15 pending update
};

// Chain slots are numbered from 2*DictSize up, above every node and leaf number, so that a
// chain's first member can name its slot in its prev link.
constexpr uint32_t FirstChainSlot = 2 * DictSize;
constexpr uint32_t ChainSlotBits = 15;
constexpr uint32_t ChainSlotCount = 1u << ChainSlotBits;
static_assert(FirstChainSlot + ChainSlotCount - 1 <= 0xFFFF, "slot numbers must fit a 16-bit link");

// A slot holds several chains, and the parent picks one: all members of a chain share their
// parent, and it is at hand wherever a member leaves its chain, so a prev link that names the
// slot still leads to the right head. Chains are then a quarter as long as with one per slot
// (every step of a chain walk is a node record that is seldom in the first-level cache).
constexpr uint32_t ChainSelectBits = 2;
constexpr uint32_t ChainCount = ChainSlotCount << ChainSelectBits;

// The head of the chain of slot index s (slot number minus FirstChainSlot) for children of
// parent. The slot depends on every bit of parent (Dictionary.cpp), so its low bits alone
// can pick the chain.
inline uint32_t ChainIndex(uint32_t s, uint32_t parent) {
    return (s << ChainSelectBits) | (parent & ((1u << ChainSelectBits) - 1));
}

constexpr uint32_t NodeCount = 2 * DictSize;       // NIL, internal nodes, leaves (and roots)
constexpr uint32_t BranchCount = DictSize + 256;   // internal nodes and roots

// The whole dictionary, allocated as one block when a compression run starts.
struct DictionaryArrays {
    NodeRecord nodes[NodeCount];
    uint16_t chainHeads[ChainCount];
    uint16_t chainPrev[NodeCount];
    uint16_t childCount[BranchCount];
    // The exclusive or of the numbers of a node's children: when a removal leaves a node with
    // one child, this is that child, found without a chain walk.
    uint16_t childXor[BranchCount];
};

}  // namespace LZHDictionary
