// lzh decompress --method N --size BYTES: a raw lh4..lh7 stream from stdin to stdout.
//
// A raw stream carries no length of its own, so input that goes on after the stream of BYTES
// bytes is a sign of a wrong size or of two things run together: it fails the run. Input the
// decoder was never handed (it finished before asking for it) is counted exactly. Within the
// last block it was handed, the coder does not say how far it read; there the stream is
// decoded again from a copy, with the end of that block cut off or its bits inverted: bytes
// whose loss and inversion both leave the output the same cannot have been read for it.
#include <cerrno>
#include <cstdio>
#include <vector>

#include "Coders/LZH/format/StreamFormat.h"
#include "host/StreamDriver.h"
#include "tools/lzh/CommandLine.h"
#include "tools/lzh/Commands.h"
#include "tools/lzh/PluginLocator.h"
#include "tools/lzh/Report.h"
#include "tools/lzh/StandardOutput.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace lzh {

namespace {

// Inputs up to this size are kept for the check of the last block; past it only the input
// never handed to the decoder is counted.
constexpr size_t kKeptInput = 16u << 20;
// Bytes the decoder may have fetched past the last bit it used: its 16-bit look-ahead and the
// byte it is shifting in.
constexpr uint64_t kLookAhead = 3;

// 64-bit FNV-1a of the output, to tell whether a second decoding gave the same bytes.
class OutputDigest {
public:
    void Add(const uint8_t* data, size_t size) {
        for (size_t i = 0; i < size; ++i) value = (value ^ data[i]) * 0x100000001b3ull;
        length += size;
    }
    bool operator==(const OutputDigest& other) const {
        return value == other.value && length == other.length;
    }

private:
    uint64_t value = 0xcbf29ce484222325ull;
    uint64_t length = 0;
};

// Whether the first keep bytes of input, followed by the rest of it inverted (invert) or by
// nothing, decode to the same bytes as the whole input did.
bool SameWithout(host::CoderSession& session, int32_t method, uint64_t size,
                 const std::vector<uint8_t>& input, size_t keep, bool invert,
                 const OutputDigest& expected) {
    std::vector<uint8_t> variant(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(keep));
    if (invert) {
        for (size_t i = keep; i < input.size(); ++i) variant.push_back(input[i] ^ 0xFF);
    }
    size_t at = 0;
    const host::ByteReader in = [&](uint8_t* buffer, size_t capacity) -> int64_t {
        const size_t n = std::min(capacity, variant.size() - at);
        std::copy(variant.begin() + static_cast<std::ptrdiff_t>(at),
                  variant.begin() + static_cast<std::ptrdiff_t>(at + n), buffer);
        at += n;
        return static_cast<int64_t>(n);
    };
    OutputDigest digest;
    const host::ByteWriter out = [&](const uint8_t* data, size_t count) {
        digest.Add(data, count);
        return true;
    };
    const host::StreamOutcome outcome = host::DecompressStream(session, method, size, in, out);
    return outcome.ok && digest == expected;
}

bool Unused(host::CoderSession& session, int32_t method, uint64_t size,
            const std::vector<uint8_t>& input, size_t keep, const OutputDigest& expected) {
    return SameWithout(session, method, size, input, keep, false, expected) &&
           SameWithout(session, method, size, input, keep, true, expected);
}

// The bytes at the end of the last block that the decoder did not use: the smallest length
// of input that still decodes the same, searched within that block.
uint64_t UnusedTail(host::CoderSession& session, int32_t method, uint64_t size,
                    const std::vector<uint8_t>& input, uint64_t lastBlock,
                    const OutputDigest& expected) {
    const size_t total = input.size();
    if (total <= kLookAhead || !Unused(session, method, size, input, total - kLookAhead - 1, expected)) {
        return 0;  // the usual case: the stream ends where its input does
    }
    // Bisection: high always decodes the same, low is below the block or does not.
    size_t high = total - kLookAhead - 1;
    size_t low = total > lastBlock ? total - static_cast<size_t>(lastBlock) : 0;
    if (Unused(session, method, size, input, low, expected)) return total - low;
    while (high - low > 1) {
        const size_t middle = low + (high - low) / 2;
        if (Unused(session, method, size, input, middle, expected)) {
            high = middle;
        } else {
            low = middle;
        }
    }
    return total - high;
}

std::string Bytes(uint64_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

}  // namespace

int RunDecompress(const Request& request, const ToolContext& context) {
    std::string error;
    if (!request.operands.empty()) {
        return ReportUsage("decompress", "unexpected argument '" + request.operands[0] +
                                             "' (the stream comes from standard input)");
    }
    const unsigned long long method = request.method;
    const unsigned long long size = request.size;
    if (!request.hasMethod || method < LZHFormat::FirstMethod || method > LZHFormat::LastMethod) {
        return ReportUsage("decompress", "--method N with N from 4 to 7 is required");
    }
    if (!request.hasSize) {
        return ReportUsage("decompress", "--size BYTES (the original size) is required");
    }
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif

    LazySession sessions(context);
    host::CoderSession* session = sessions.Get(error);
    if (session == nullptr) {
        ReportError("decompress: " + error);
        return kExitFailed;
    }
    std::vector<uint8_t> kept;
    bool keptAll = true;
    host::ByteReader in = [&](uint8_t* buffer, size_t capacity) -> int64_t {
        size_t got = std::fread(buffer, 1, capacity, stdin);
        if (got < capacity && std::ferror(stdin)) return -1;
        if (keptAll && kept.size() + got <= kKeptInput) {
            kept.insert(kept.end(), buffer, buffer + got);
        } else {
            keptAll = false;
            kept.clear();
        }
        return static_cast<int64_t>(got);
    };
    OutputDigest digest;
    host::ByteWriter out = [&digest](const uint8_t* data, size_t count) {
        digest.Add(data, count);
        return std::fwrite(data, 1, count, stdout) == count;
    };
    const int32_t methodNumber = static_cast<int32_t>(method);
    const host::StreamOutcome outcome =
        host::DecompressStream(*session, methodNumber, size, in, out);
    // A failed write is said once, whether it came while decoding or at the flush.
    const bool flushed = std::fflush(stdout) == 0;
    const int flushErrno = errno;
    if (!flushed || std::ferror(stdout)) {
        ReportOutputFailure(flushed ? 0 : flushErrno);
        return kExitFailed;
    }
    if (!outcome.ok) {
        // After the end of the input the decoder reads zero bits, which may look like damage:
        // the input was too short for the size asked.
        if (outcome.inputEnded && outcome.bytesOut < size && outcome.error != "write error" &&
            outcome.error != "read error") {
            ReportError("decompress: input ended after " + std::to_string(outcome.bytesOut) +
                        " of " + std::to_string(size) + " bytes");
        } else {
            ReportError("decompress: " + outcome.error);
        }
        return kExitFailed;
    }

    // Input never handed to the decoder, then what it cannot have read of the last block.
    // A stream of no bytes is not read at all: whatever an encoder wrote for it is accepted.
    if (size == 0) return kExitOk;
    uint64_t left = 0;
    if (!outcome.inputEnded) {
        std::vector<uint8_t> rest(64 * 1024);
        size_t got = 0;
        while ((got = std::fread(rest.data(), 1, rest.size(), stdin)) > 0) left += got;
    }
    if (keptAll) {
        left += UnusedTail(*session, methodNumber, size, kept, outcome.lastBlockSize, digest);
    }
    if (left > 0) {
        ReportError("decompress: the stream of " + Bytes(size) + " ended before its input: " +
                    Bytes(left) + " of input left");
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace lzh
