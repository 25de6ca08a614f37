// A stand-in coder module for testing the host's drivers without the real codec. It exports
// the seventeen coder functions with the same calling contract: it reads the method from the
// option bag through the host module object, announces block and buffer sizes, copies input to
// output (both directions) in rings and chunks kept inside the host's output buffer, and
// records what the host did, so tests can check block sizes, flush placement and that the
// host left its buffers alone.
#include <cstring>

#include "Coders/LZH/CoderApi.h"
#include "tests/host/FakeCoderLog.h"

#if defined(_WIN32)
#define FAKE_EXPORT __declspec(dllexport)
#else
#define FAKE_EXPORT __attribute__((visibility("default")))
#endif

namespace {

// One log serves every coder of this module instance. Its address is handed out by FakeCoder_Log,
// so it is refilled in place on a reset and pointers to it stay valid.
fake::Log theLog;
int32_t compressFault = fake::kCompressFaultNone;
bool startUpFails = false;
// CompressBuffer calls since the latest PrepareCompressBuffer. FlushCompressBuffer copies it to
// the log, so 0 there means the flush came straight after its block.
uint32_t buffersSincePrepare = 0;
// Owns one reference, taken in Coder_StartUp and given back in Coder_ShutDown. FakeCoder_Reset
// leaves it alone, since clearing it there would leak that reference.
Common::Helper::HostModuleObject* heldHost = nullptr;

// State of one decompression. outputPos bytes of an unfinished ring live in the host's buffer
// between calls, and shadow holds the same bytes for comparison on the next call.
struct DecodeRun {
    bool open = false;
    int32_t method = 0;
    uint64_t expected = 0;
    uint64_t total = 0;
    // One byte longer than the announced block, so a block of 11 is stored and recorded while one
    // of 12 is refused.
    uint8_t input[fake::kInputBlock + 1] = {};
    uint32_t inputLength = 0;
    uint32_t inputPos = 0;
    bool inputEnded = false;
    bool haveBlock = false;
    uint32_t outputPos = 0;
    bool ringDelivered = false;
    bool finished = false;
    uint32_t calls = 0;
    uint8_t* out = nullptr;
    uint8_t shadow[fake::kRing] = {};
};

struct EncodeRun {
    bool open = false;
    // Points into the host's memory, which must stay valid and unchanged until the block is
    // reported used up.
    const uint8_t* block = nullptr;
    uint32_t blockLength = 0;
    uint32_t blockPos = 0;
    uint8_t blockCopy[fake::kInputBlock] = {};
    bool inputEnded = false;
    uint32_t chunkPos = 0;
    bool chunkDelivered = false;
    bool finished = false;
    uint8_t* out = nullptr;
    uint8_t shadow[fake::kChunk] = {};
};

struct FakeCoder {
    int32_t count = 0;
    DecodeRun decode;
    EncodeRun encode;
};

FakeCoder* From(CoderHandle handle) { return reinterpret_cast<FakeCoder*>(handle); }

void RecordPrepared(uint32_t length) {
    // Lengths beyond the 256th are dropped, but the count goes on rising, so it can exceed the
    // number of stored entries.
    if (theLog.preparedCount < 256) theLog.prepared[theLog.preparedCount] = length;
    ++theLog.preparedCount;
}

// Gives 0 when the bag, the host object or the item is absent. No decoding behaviour has that
// number, so Coder_InitUncompress then answers ResultNoEngine.
int32_t ReadMethod(HostHandle options) {
    if (options == 0 || heldHost == nullptr || heldHost->bagModule == nullptr || heldHost->valueModule == nullptr) {
        return 0;
    }
    HostHandle value = 0;
    if (!Succeeded(heldHost->bagModule->GetItem(options, 2, &value)) || value == 0) return 0;
    int32_t method = 0;
    heldHost->valueModule->GetInteger(value, &method);
    return method;
}

void WriteInfo(CoderBufferInfo* info) {
    info->inputBlockSize = fake::kInputBlock;
    info->outputBufferSize = fake::kOutputBuffer;
    info->inputBlockSize64Low = fake::kInputBlock;
    info->inputBlockSize64High = 0;
    info->outputSize64Low = fake::kOutputBuffer;
    info->outputSize64High = 0;
}

// Checks that the host handed over the same buffer with the coder's bytes untouched.
void CheckOutput(uint8_t*& remembered, uint8_t* out, const uint8_t* shadow, uint32_t kept) {
    // The first buffer call of a run fixes the address that later calls are compared with. The
    // pointer is taken by reference so that it persists in the run.
    if (remembered == nullptr) remembered = out;
    if (out != remembered) theLog.outputMoved = true;
    if (kept > 0 && std::memcmp(out, shadow, kept) != 0) theLog.outputDisturbed = true;
}

// Ends the run, handing over a partly filled ring if there is one. With 10 bytes expected, a ring
// of 8 goes out first and then 2 here; with 16 expected, nothing is left after two rings and the
// answer is ResultInputConsumed at once.
CoderResult Deliver(DecodeRun& run, uint32_t* produced) {
    run.finished = true;
    if (run.outputPos == 0) return ResultInputConsumed;
    *produced = run.outputPos;
    return ResultOk;
}

// Rings run across block boundaries. With 20 bytes expected in blocks of 10, the first block gives
// a ring of 8 and leaves 2 bytes in the host's buffer; the second adds 6 to complete the next
// ring, and the last 4 go out through Deliver.
CoderResult DecodeCopy(DecodeRun& run, uint8_t* out, uint32_t* produced, bool honourExpected) {
    for (;;) {
        // Tested before the input, so a run that has reached the expected size ends without asking
        // for another block.
        if (honourExpected && run.total >= run.expected) return Deliver(run, produced);
        if (run.inputPos == run.inputLength) {
            if (run.inputEnded) return Deliver(run, produced);
            run.haveBlock = false;
            return ResultInputConsumed;
        }
        uint8_t byte = run.input[run.inputPos++];
        out[run.outputPos] = byte;
        run.shadow[run.outputPos] = byte;
        ++run.outputPos;
        ++run.total;
        if (run.outputPos == fake::kRing) {
            *produced = fake::kRing;
            // outputPos is reset only on the next call, once the host has had the chance to take
            // the ring.
            run.ringDelivered = true;
            return ResultOk;
        }
    }
}

}  // namespace

extern "C" {

FAKE_EXPORT fake::Log* FakeCoder_Log() { return &theLog; }
FAKE_EXPORT void FakeCoder_Reset() {
    theLog = fake::Log{};
    compressFault = fake::kCompressFaultNone;
    startUpFails = false;
    buffersSincePrepare = 0;
}
FAKE_EXPORT void FakeCoder_SetCompressFault(int32_t fault) { compressFault = fault; }
FAKE_EXPORT void FakeCoder_SetStartUpFailure(bool failing) { startUpFails = failing; }

FAKE_EXPORT CoderResult Coder_StartUp(Common::Helper::HostModuleObject* hostModule) {
    if (hostModule == nullptr) return ResultInvalidArgument;
    // The new reference is taken before the old one is released, so being given the same object
    // twice cannot drop its count to zero in between.
    theLog.hostModuleCountAtStartUp = hostModule->AddRef();
    if (heldHost != nullptr) heldHost->Release();
    heldHost = hostModule;
    theLog.hostModuleHeld = true;
    ++theLog.startUps;
    // Even a reported failure leaves the reference held, and Coder_ShutDown is what releases it.
    return startUpFails ? ResultCreateFailed : ResultOk;
}

FAKE_EXPORT CoderResult Coder_ShutDown() {
    if (heldHost != nullptr) heldHost->Release();
    heldHost = nullptr;
    theLog.hostModuleHeld = false;
    ++theLog.shutDowns;
    return ResultOk;
}

FAKE_EXPORT CoderResult Coder_QueryCollectionInfo(HostHandle* out) {
    *out = 0;
    return ResultOk;
}

FAKE_EXPORT CoderResult Coder_Create(CoderHandle* out, uint32_t, uint32_t) {
    *out = reinterpret_cast<CoderHandle>(new FakeCoder());
    ++theLog.liveCoders;
    return ResultOk;
}

FAKE_EXPORT CoderResult Coder_QueryInfo(CoderHandle, HostHandle* out) {
    *out = 0;
    return ResultOk;
}

FAKE_EXPORT CoderResult Coder_Clone(CoderHandle, CoderHandle* out) {
    *out = 0;
    return ResultNotImplemented;
}

FAKE_EXPORT int32_t Coder_AddRef(CoderHandle coder) { return ++From(coder)->count; }

FAKE_EXPORT int32_t Coder_Release(CoderHandle coder) {
    // Kept in a local because the object may be gone by the time the count is returned.
    int32_t count = --From(coder)->count;
    if (count == 0) {
        delete From(coder);
        --theLog.liveCoders;
    }
    return count;
}

FAKE_EXPORT CoderResult Coder_InitUncompress(CoderHandle coder, HostHandle options, CoderBufferInfo* info) {
    DecodeRun& run = From(coder)->decode;
    // Clears the remembered output address too, so a new run may use a different buffer.
    run = DecodeRun{};
    run.open = true;
    run.method = ReadMethod(options);
    theLog.methodSeen = run.method;
    // Must be read before WriteInfo, which overwrites the same two fields with the buffer size.
    run.expected = info->outputSize64Low | (static_cast<uint64_t>(info->outputSize64High) << 32);
    theLog.expectedSeen = run.expected;
    switch (run.method) {
    case fake::kMethodCopy:
    case fake::kMethodOvershoot:
    case fake::kMethodCorrupt:
    case fake::kMethodUnimplemented:
    case fake::kMethodEmptyOk:
    case fake::kMethodEndless:
        WriteInfo(info);
        return ResultOk;
    default:
        return ResultNoEngine;
    }
}

FAKE_EXPORT CoderResult Coder_PrepareUncompressBuffer(CoderHandle coder, const uint8_t* data, uint32_t length) {
    DecodeRun& run = From(coder)->decode;
    if (!run.open) return ResultNotReady;
    // Recorded before the length check, so a refused block shows in the log as well.
    RecordPrepared(length);
    if (length > fake::kInputBlock + 1) return ResultInvalidArgument;
    // A short block marks the end of input. Data that fills its last block exactly, such as 20
    // bytes, needs an empty block to end it unless the expected size stops the run first.
    if (length < fake::kInputBlock) run.inputEnded = true;
    if (length > 0) std::memcpy(run.input, data, length);
    run.inputLength = length;
    run.inputPos = 0;
    run.haveBlock = true;
    return ResultOk;
}

FAKE_EXPORT CoderResult Coder_UncompressBuffer(CoderHandle coder, uint8_t* out, uint32_t outSize, uint32_t* produced) {
    DecodeRun& run = From(coder)->decode;
    if (!run.open) return ResultNotReady;
    *produced = 0;
    if (outSize < fake::kRing) return ResultInvalidArgument;
    ++run.calls;
    // Has to come before CheckOutput: a delivered ring belongs to the host, which may overwrite
    // it, so no bytes are compared after one.
    if (run.ringDelivered) {
        run.outputPos = 0;
        run.ringDelivered = false;
    }
    CheckOutput(run.out, out, run.shadow, run.outputPos);
    switch (run.method) {
    case fake::kMethodUnimplemented:
        return ResultNotImplemented;
    case fake::kMethodCorrupt:
        // The first call decodes normally, so the failure arrives when the host may already have
        // taken output.
        if (run.calls >= 2) return ResultCorruptData;
        break;
    case fake::kMethodEmptyOk:
        return ResultOk;
    case fake::kMethodEndless:
        std::memset(out, 'e', fake::kRing);
        *produced = fake::kRing;
        return ResultOk;
    default:
        break;
    }
    if (run.finished) return ResultInputConsumed;
    if (!run.haveBlock) return ResultInputConsumed;
    return DecodeCopy(run, out, produced, run.method != fake::kMethodOvershoot);
}

FAKE_EXPORT CoderResult Coder_FinalUncompress(CoderHandle coder) {
    DecodeRun& run = From(coder)->decode;
    if (!run.open) return ResultNotReady;
    run.open = false;
    ++theLog.finalUncompress;
    return ResultOk;
}

FAKE_EXPORT CoderResult Coder_InitCompress(CoderHandle coder, HostHandle options, CoderBufferInfo* info) {
    EncodeRun& run = From(coder)->encode;
    run = EncodeRun{};
    run.open = true;
    theLog.methodSeen = ReadMethod(options);
    WriteInfo(info);
    return ResultOk;
}

FAKE_EXPORT CoderResult Coder_PrepareCompressBuffer(CoderHandle coder, const uint8_t* data, uint32_t length) {
    EncodeRun& run = From(coder)->encode;
    if (!run.open) return ResultNotReady;
    RecordPrepared(length);
    buffersSincePrepare = 0;
    if (length > fake::kInputBlock) return ResultInvalidArgument;
    // Read in place, as the real compressor does; the copy only detects a host that changes
    // the block too early.
    run.block = data;
    run.blockLength = length;
    run.blockPos = 0;
    if (length > 0) std::memcpy(run.blockCopy, data, length);
    return ResultOk;
}

FAKE_EXPORT CoderResult Coder_FlushCompressBuffer(CoderHandle coder) {
    EncodeRun& run = From(coder)->encode;
    if (!run.open) return ResultNotReady;
    // Only sets a mark. The remaining bytes come out of the following Coder_CompressBuffer calls.
    run.inputEnded = true;
    ++theLog.flushes;
    theLog.buffersBeforeFlush = buffersSincePrepare;
    return ResultOk;
}

FAKE_EXPORT CoderResult Coder_CompressBuffer(CoderHandle coder, uint8_t* out, uint32_t outSize, uint32_t* produced) {
    EncodeRun& run = From(coder)->encode;
    if (!run.open) return ResultNotReady;
    *produced = 0;
    if (outSize < fake::kChunk) return ResultInvalidArgument;
    // Counted ahead of the fault checks, so calls that fail are included.
    ++buffersSincePrepare;
    if (compressFault == fake::kCompressFaultUnimplemented) return ResultNotImplemented;
    if (compressFault == fake::kCompressFaultEmptyOk) return ResultOk;
    if (run.chunkDelivered) {
        run.chunkPos = 0;
        run.chunkDelivered = false;
    }
    CheckOutput(run.out, out, run.shadow, run.chunkPos);
    if (run.finished) return ResultInputConsumed;
    // A used-up block has length 0 and is no longer compared, which leaves the host free to refill
    // its memory.
    if (run.blockLength > 0 && std::memcmp(run.block, run.blockCopy, run.blockLength) != 0) {
        theLog.blockDisturbed = true;
    }
    // A chunk is smaller than a block, so every block is read over more than one call.
    for (;;) {
        if (run.blockPos == run.blockLength) {
            run.block = nullptr;
            run.blockLength = 0;
            run.blockPos = 0;
            // Without a flush, a partial chunk stays in the host's buffer with nothing reported.
            // Blocks of 10 and 4 give 6 bytes, hold back 4, then complete a second chunk with 2
            // more.
            if (!run.inputEnded) return ResultInputConsumed;
            run.finished = true;
            *produced = run.chunkPos;
            return ResultInputConsumed;
        }
        uint8_t byte = run.block[run.blockPos++];
        out[run.chunkPos] = byte;
        run.shadow[run.chunkPos] = byte;
        if (++run.chunkPos == fake::kChunk) {
            *produced = fake::kChunk;
            run.chunkDelivered = true;
            return ResultOk;
        }
    }
}

FAKE_EXPORT CoderResult Coder_FinalCompress(CoderHandle coder) {
    EncodeRun& run = From(coder)->encode;
    if (!run.open) return ResultNotReady;
    // Closes the run, so a second call gets ResultNotReady and is not counted.
    run.open = false;
    ++theLog.finalCompress;
    return ResultOk;
}

}  // extern "C"
