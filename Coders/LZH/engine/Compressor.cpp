// Placeholder until the compressor lands.
#include "Coders/LZH/engine/LZHCoderFrozen.h"

CoderResult LZHCoderFrozen::PrepareCompressBuffer(const uint8_t*, uint32_t) { return ResultNotImplemented; }
CoderResult LZHCoderFrozen::FlushCompressBuffer() { return ResultNotImplemented; }
CoderResult LZHCoderFrozen::CompressBuffer(uint8_t*, uint32_t, uint32_t*) { return ResultNotImplemented; }
void LZHCoderFrozen::ResetEncoderState() {}
