// decode: a compressed stream of method 4 to 7 with an expected size, handed to the plug-in
// through its exported functions the way a host does, in blocks of the announced size or one
// byte more (the pattern comes from the input), the last one shorter, into the announced output
// buffer or one of the smallest size the decoder accepts (one ring).
//
// Invariants: Init and every Prepare succeed and announce the sizes of the method; the run
// ends within a bounded number of buffer calls; ResultOk always delivers bytes, a full ring
// except for the last piece; never more than the expected size is delivered; a run that ends
// without an error delivered exactly the expected size; an error is ResultCorruptData and stays;
// and the same stream cut into blocks differently, into a buffer of the other size, decodes to
// the same bytes and the same result.
//
// Input: method and buffer choice (1 byte: bits 0-1 the method, bit 2 an output buffer of
// exactly one ring instead of the announced size), expected size (3 bytes: up to 4096, or with bit 23 up to 140000), block pattern (1 byte), stream length
// extension (1 byte: the stream repeats itself to reach block boundaries), then the stream.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/fuzz/FuzzSupport.h"

namespace {

constexpr const char* kTarget = "decode";
// Large enough for more than two rings of the largest window, small enough for fast runs.
constexpr uint32_t kMaxExpectedSize = 140000;
constexpr uint32_t kOutputBufferSize = 327682;

uint32_t WindowSize(int32_t method) {
    switch (method) {
        case 6: return 32768;
        case 7: return 65536;
        default: return 26624;
    }
}

struct RunOutcome {
    std::vector<uint8_t> output;
    CoderResult end = 0;  // ResultInputConsumed for a complete run, else the error
};

RunOutcome Decode(int32_t method, uint32_t expected, uint8_t pattern, bool smallestBuffer,
                  const std::vector<uint8_t>& stream) {
    host::CoderSession& session = fuzz::SharedSession();
    const host::CoderFunctions& f = session.Functions();
    const CoderHandle coder = session.Handle();
    const uint32_t window = WindowSize(method);
    static std::vector<uint8_t> out(kOutputBufferSize);
    // The announced buffer, or the smallest the decoder accepts: one ring.
    const uint32_t outSize = smallestBuffer ? window : kOutputBufferSize;

    const HostHandle options = session.Host().MakeOptionBag(method);
    CoderBufferInfo info{};
    info.outputSize64Low = expected;
    FUZZ_CHECK(kTarget, f.InitUncompress(coder, options, &info) == ResultOk, "InitUncompress failed");
    FUZZ_CHECK(kTarget, info.inputBlockSize == window && info.inputBlockSize64Low == window &&
                            info.inputBlockSize64High == 0 && info.outputBufferSize == kOutputBufferSize &&
                            info.outputSize64Low == kOutputBufferSize && info.outputSize64High == 0,
               "InitUncompress announced the wrong sizes");

    // Every block may add one buffer call that asks for input; every ring one that delivers.
    const uint64_t blocks = stream.size() / window + 2;
    const uint64_t callLimit = blocks + expected / window + 4;
    uint64_t calls = 0;
    RunOutcome outcome;
    size_t offset = 0;
    bool lastHandedOver = false;
    bool shortPieceSeen = false;
    for (size_t block = 0;; ++block) {
        const size_t wanted = window + ((pattern >> (block % 8)) & 1u);
        const size_t length = std::min(wanted, stream.size() - offset);
        FUZZ_CHECK(kTarget, f.PrepareUncompressBuffer(coder, stream.data() + offset,
                                                      static_cast<uint32_t>(length)) == ResultOk,
                   "PrepareUncompressBuffer failed");
        offset += length;
        lastHandedOver = length < window;

        CoderResult result;
        for (;;) {
            uint32_t produced = 0;
            result = f.UncompressBuffer(coder, out.data(), outSize, &produced);
            FUZZ_CHECK(kTarget, ++calls <= callLimit, "the run does not end");
            if (result != ResultOk) {
                // With an error the count means nothing; a host takes no bytes then.
                FUZZ_CHECK(kTarget, result != ResultInputConsumed || produced == 0,
                           "ResultInputConsumed with output");
                break;
            }
            FUZZ_CHECK(kTarget, produced > 0, "ResultOk without output");
            FUZZ_CHECK(kTarget, produced <= window, "more output than one ring");
            FUZZ_CHECK(kTarget, !shortPieceSeen, "output after the short last piece");
            shortPieceSeen = produced < window;
            outcome.output.insert(outcome.output.end(), out.begin(), out.begin() + produced);
            FUZZ_CHECK(kTarget, outcome.output.size() <= expected, "more output than the expected size");
        }
        if (result == ResultInputConsumed) {
            if (outcome.output.size() == expected) {
                outcome.end = result;
                break;
            }
            FUZZ_CHECK(kTarget, !lastHandedOver, "the run ended complete but short of the expected size");
            continue;
        }
        FUZZ_CHECK(kTarget, result == ResultCorruptData, "unexpected result of UncompressBuffer");
        uint32_t produced = 0;
        FUZZ_CHECK(kTarget, f.UncompressBuffer(coder, out.data(), outSize, &produced) == ResultCorruptData,
                   "a failed run recovered");
        outcome.end = result;
        break;
    }
    FUZZ_CHECK(kTarget, f.FinalUncompress(coder) == ResultOk, "FinalUncompress failed");
    session.Host().ReleaseHandle(options);
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InputBytes input(data, size);
    const uint8_t choices = input.Byte();
    const int32_t method = 4 + (choices & 3);
    const bool smallestBuffer = (choices & 4) != 0;
    // Mostly small sizes (fast runs); with the top bit, up to more than two rings.
    uint32_t expected = input.Byte();
    expected |= static_cast<uint32_t>(input.Byte()) << 8;
    const uint8_t high = input.Byte();
    expected = (high & 0x80) != 0 ? (expected | (high & 0x7Fu) << 16) % (kMaxExpectedSize + 1) : expected % 4097;
    const uint8_t pattern = input.Byte();
    const uint32_t extension = (input.Byte() & 0x7F) * 1024u;
    std::vector<uint8_t> stream = input.Rest();
    if (!stream.empty() && extension > 0) {
        const size_t original = stream.size();
        stream.resize(original + extension);
        for (size_t at = original; at < stream.size(); at += original) {
            std::copy_n(stream.begin(), std::min(original, stream.size() - at), stream.begin() + at);
        }
    }

    const RunOutcome first = Decode(method, expected, pattern, smallestBuffer, stream);
    if (pattern != 0 && stream.size() >= WindowSize(method)) {
        // The same bytes in blocks of exactly the announced size, into the announced buffer.
        const RunOutcome second = Decode(method, expected, 0, false, stream);
        FUZZ_CHECK(kTarget, first.end == second.end, "the block pattern or buffer size changed the result");
        FUZZ_CHECK(kTarget, first.output == second.output, "the block pattern or buffer size changed the output");
    }
    return 0;
}
