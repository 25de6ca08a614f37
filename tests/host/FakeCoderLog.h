// What the fake coder module saw of the host: shared by the module and the tests that load it.
#pragma once

#include <cstdint>

namespace fake {

// Geometry the fake coder announces: small, so that a few bytes cross many block and ring
// boundaries.
inline constexpr uint32_t kInputBlock = 10;
inline constexpr uint32_t kOutputBuffer = 24;
inline constexpr uint32_t kRing = 8;   // decoder: output delivered in pieces of this size
inline constexpr uint32_t kChunk = 6;  // encoder: output delivered in chunks of this size

// Decoding behaviours, chosen by the method in the option bag.
inline constexpr int32_t kMethodCopy = 4;          // output = input, stops at the expected size
inline constexpr int32_t kMethodOvershoot = 5;     // output = input, ignores the expected size
inline constexpr int32_t kMethodCorrupt = 90;      // corrupt data on the second buffer call
inline constexpr int32_t kMethodUnimplemented = 91;
inline constexpr int32_t kMethodEmptyOk = 92;      // "output ready" with nothing, for ever
inline constexpr int32_t kMethodEndless = 93;      // full rings for ever

// Encoding faults, set through FakeCoder_SetCompressFault.
inline constexpr int32_t kCompressFaultNone = 0;
inline constexpr int32_t kCompressFaultUnimplemented = 1;
inline constexpr int32_t kCompressFaultEmptyOk = 2;

struct Log {
    int32_t startUps = 0;
    int32_t shutDowns = 0;
    int32_t liveCoders = 0;
    int32_t hostModuleCountAtStartUp = 0;
    bool hostModuleHeld = false;  // the module holds a reference on the host module object

    int32_t methodSeen = -1;
    uint64_t expectedSeen = 0;
    uint32_t prepared[256] = {};  // lengths of the blocks handed over, both directions
    uint32_t preparedCount = 0;
    uint32_t flushes = 0;
    uint32_t buffersBeforeFlush = 0;  // buffer calls between the last block and the flush
    uint32_t finalUncompress = 0;
    uint32_t finalCompress = 0;
    bool outputMoved = false;      // a buffer call came with another output address
    bool outputDisturbed = false;  // bytes the coder left in the output buffer were changed
    bool blockDisturbed = false;   // a block changed before it was reported used up
};

}  // namespace fake

extern "C" {
// Resolved by the tests with the platform loader; not part of the coder's interface.
fake::Log* FakeCoder_Log();
void FakeCoder_Reset();
void FakeCoder_SetCompressFault(int32_t fault);
// With failing set, Coder_StartUp takes the host module object and then reports a failure, as
// a plug-in may that fails part of the way.
void FakeCoder_SetStartUpFailure(bool failing);
}
