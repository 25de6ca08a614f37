// The one door through which white-box tests reach the engine's internals: the state records
// of each direction and the routines the tests drive one at a time. Everything else of a test
// goes through the engine's public operations, as a host's calls do.
#pragma once

#include <cstdint>

#include "Coders/LZH/engine/LZHCoderFrozen.h"

class LZHEngineProbe {
public:
    using RoutineResult = LZHCoderFrozen::RoutineResult;

    explicit LZHEngineProbe(LZHCoderFrozen& engine) : engine(&engine) {}

    // ------------------------------------------------------------------ state
    LZHEncoderState& Encoder() const { return engine->encoder; }

    // ------------------------------------------------------------------ encoder routines
    RoutineResult WriteBits(int count, uint16_t value) const { return engine->WriteBits(count, value); }
    RoutineResult BufferItem(uint16_t symbol, uint16_t position) const {
        return engine->BufferItem(symbol, position);
    }
    RoutineResult WriteSymbolLengths() const { return engine->WriteSymbolLengths(); }
    RoutineResult WriteAuxLengths(int n, int countWidth, int special) const {
        return engine->WriteAuxLengths(n, countWidth, special);
    }
    RoutineResult EmitPosition(uint16_t p) const { return engine->EmitPosition(p); }
    RoutineResult FinishEncoding() const { return engine->FinishEncoding(); }
    int BuildHuffmanCode(int n, uint16_t* freq, uint8_t* lengths, uint16_t* codes) const {
        return engine->BuildHuffmanCode(n, freq, lengths, codes);
    }
    bool FirstFill() const { return engine->FirstFill(); }
    RoutineResult AdvanceWindow() const { return engine->AdvanceWindow(); }
    void ReleaseBlock() const { engine->ReleaseBlock(); }

private:
    LZHCoderFrozen* engine;
};
