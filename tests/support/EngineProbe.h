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
    // Why the run failed (FailureReason::None while it has not).
    FailureReason Reason() const { return engine->reason; }
    // Puts a resume tag or a saved value on top of its stack, as a suspension would.
    void PushTag(int32_t tag) const { engine->PushTag(tag); }
    void PushValue(int32_t value) const { engine->PushValue(value); }

    // ------------------------------------------------------------------ decoder routines
    bool BuildDecodeTable(const uint16_t* lengths, int m, int t, LZHDecode::Entry* table) const {
        return engine->BuildDecodeTable(lengths, m, t, table);
    }
    RoutineResult FetchByte(uint8_t& byte) const { return engine->FetchByte(byte); }
    RoutineResult FillBits(int n) const { return engine->FillBits(n); }
    RoutineResult GetBits(int n, uint16_t& value) const { return engine->GetBits(n, value); }
    RoutineResult StartBitInput() const { return engine->StartBitInput(); }
    RoutineResult ReadAuxLengths(int m, int w, int special, bool& usable) const {
        return engine->ReadAuxLengths(m, w, special, LZHDecode::TableKind::Plain, usable);
    }
    RoutineResult ReadSymbolLengths(bool& usable) const { return engine->ReadSymbolLengths(usable); }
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
