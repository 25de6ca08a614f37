// Types and result codes shared by the exported functions, the coder objects and the engine.
#pragma once

#include <cstdint>

using CoderResult = uint32_t;   // bit 0 set means success
using CoderHandle = uintptr_t;  // address of a coder object; 0 is no object
using HostHandle = uint32_t;    // host-side property object; 0 is no object

inline constexpr CoderResult ResultOk = 0x00000001;
inline constexpr CoderResult ResultNotImplemented = 0x00000100;
inline constexpr CoderResult ResultUnboundObject = 0x00000200;
inline constexpr CoderResult ResultInputConsumed = 0x00000301;
inline constexpr CoderResult ResultNoHostObject = 0x00000400;
inline constexpr CoderResult ResultInvalidArgument = 0x00000600;
inline constexpr CoderResult ResultCreateRefused = 0x00000700;
inline constexpr CoderResult ResultCreateFailed = 0x00000800;
inline constexpr CoderResult ResultNotReady = 0x00000E00;
inline constexpr CoderResult ResultNoEngine = 0x02000700;
inline constexpr CoderResult ResultCorruptData = 0x03000200;

inline constexpr bool Succeeded(CoderResult r) { return (r & 1u) != 0; }

// The six-word record through which host and engine agree on block and buffer sizes.
// On entry to a decompression run, outputSize64 carries the expected uncompressed size.
struct CoderBufferInfo {
    uint32_t inputBlockSize;
    uint32_t outputBufferSize;
    uint32_t inputBlockSize64Low;
    uint32_t inputBlockSize64High;
    uint32_t outputSize64Low;
    uint32_t outputSize64High;
};
static_assert(sizeof(CoderBufferInfo) == 24);
