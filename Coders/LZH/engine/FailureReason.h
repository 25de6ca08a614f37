// Why a run failed, recorded beside the engine's status by the routine that found it. The
// status is what the host sees; the reason tells one cause of a failed run from another (the
// tests check that each damaged stream fails for its own fault). A plain enum: the engine
// builds no text.
#pragma once

#include <cstdint>

enum class FailureReason : uint8_t {
    None = 0,

    // The compressed data is inconsistent (ResultCorruptData).
    AuxLengthTooLong,        // a length- or position-code length above the longest code (16)
    TooManyAuxLengths,       // a length- or position-code table stores more lengths than it has
    TooManySymbolLengths,    // the symbol lengths, zero runs included, pass the last symbol
    CorruptTable,            // lengths the table builder cannot place (too long, or a broken tree)
    NoSuchLengthCode,        // the bits lead to no symbol of the length code
    NoSuchSymbol,            // the bits lead to no symbol of the symbol code
    NoSuchPosition,          // the bits lead to no position code
    BlocksEndShort,          // the blocks end (an empty block, a table of no code) before the expected size
    InputEndsShort,          // items or a block header were read from the zero bits after the input

    // The engine cannot go on (ResultNoEngine): faults of the engine, not of the data.
    StackFull,               // a suspension deeper than the continuation stacks hold
    UnknownResumeTag,        // a routine found a resume tag that is none of its own
};
