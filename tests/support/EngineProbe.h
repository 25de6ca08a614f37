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
    LZHDecoderState& Decoder() const { return engine->decoder; }
    LZHEncoderState& Encoder() const { return engine->encoder; }
    LZHInputHandoff& Input() const { return engine->input; }
    void SetStatus(CoderResult status) const { engine->status = status; }

    // ------------------------------------------------------------------ decoder routines
    bool BuildDecodeTable(const uint16_t* lengths, int m, int t, LZHDecode::Entry* table) const {
        return engine->BuildDecodeTable(lengths, m, t, table);
    }
    RoutineResult DecodeSymbol(uint16_t& symbol, uint32_t& ended) const { return engine->DecodeSymbol(symbol, ended); }
    RoutineResult DecodePosition(uint16_t& position) const { return engine->DecodePosition(position); }
    bool DecodeItemsFast() const { return engine->DecodeItemsFast(); }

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
