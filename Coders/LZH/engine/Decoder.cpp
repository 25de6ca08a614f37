// Placeholder until the decoder lands.
#include "Coders/LZH/engine/LZHCoderFrozen.h"

CoderResult LZHCoderFrozen::PrepareUncompressBuffer(const uint8_t*, uint32_t) { return ResultNotImplemented; }
CoderResult LZHCoderFrozen::UncompressBuffer(uint8_t*, uint32_t, uint32_t*) { return ResultNotImplemented; }
