#include "host/StreamDriver.h"

#include <algorithm>
#include <mutex>

#include "host/CoderSession.h"
#include "host/ResultText.h"

namespace host {

namespace {

// Sizes a coder may announce; anything larger is taken as a broken record, not allocated.
constexpr uint32_t kMaxAnnouncedSize = 64u << 20;

// The method the compressor's option bag names: the stream it writes is read with the method 6
// parameters. The coder reads the value and ignores it.
constexpr int32_t kCompressOptionMethod = 6;

// Fills block with up to capacity bytes, so that a reader handing out short pieces still gives
// full blocks.
bool ReadBlock(const ByteReader& in, uint8_t* block, size_t capacity, size_t& filled, std::string& error) {
    bool ended = false;
    switch (ReadFull(in, block, capacity, filled, ended)) {
    case ReadResult::Ok:
        return true;
    case ReadResult::Failed:
        error = "read error";
        return false;
    case ReadResult::Overlong:
        error = "reader returned more bytes than asked for";
        return false;
    }
    return false;
}

bool CheckAnnounced(const CoderBufferInfo& info, std::string& error) {
    if (info.inputBlockSize == 0 || info.outputBufferSize == 0 || info.inputBlockSize > kMaxAnnouncedSize ||
        info.outputBufferSize > kMaxAnnouncedSize) {
        error = "coder announced unusable buffer sizes (input block " + std::to_string(info.inputBlockSize) +
                ", output buffer " + std::to_string(info.outputBufferSize) + ")";
        return false;
    }
    return true;
}

// Closes the run and gives back the option bag however the run ends.
class RunCloser {
public:
    RunCloser(CoderSession& owner, CoderApi::RunFn finalCall, HostHandle optionBag)
        : session(owner), finalRun(finalCall), options(optionBag) {}
    RunCloser(const RunCloser&) = delete;
    RunCloser& operator=(const RunCloser&) = delete;
    ~RunCloser() { Close(); }

    CoderResult Close() {
        if (closed) return ResultOk;
        closed = true;
        std::lock_guard<std::mutex> lock(session.PropertyLock());
        CoderResult result = finalRun(session.Handle());
        if (options != 0) session.Host().ReleaseHandle(options);
        return result;
    }

private:
    CoderSession& session;
    CoderApi::RunFn finalRun;
    HostHandle options;
    bool closed = false;
};

StreamOutcome& Fail(StreamOutcome& outcome, std::string error) {
    outcome.ok = false;
    outcome.error = std::move(error);
    return outcome;
}

// Records a successful end after the run is closed; a failing close turns it into an error.
StreamOutcome& Finish(StreamOutcome& outcome, RunCloser& closer, const char* what) {
    CoderResult result = closer.Close();
    if (!Succeeded(result)) {
        outcome.result = result;
        return Fail(outcome, std::string(what) + " failed: " + DescribeResult(result));
    }
    outcome.ok = true;
    return outcome;
}

}  // namespace

StreamOutcome DecompressStream(CoderSession& session, int32_t method, uint64_t expectedSize,
                               const ByteReader& in, const ByteWriter& out, const Progress& progress) {
    StreamOutcome outcome;
    const CoderFunctions& f = session.Functions();
    const CoderHandle coder = session.Handle();

    CoderBufferInfo info{};
    info.outputSize64Low = static_cast<uint32_t>(expectedSize);
    info.outputSize64High = static_cast<uint32_t>(expectedSize >> 32);
    HostHandle options = 0;
    CoderResult result = 0;
    {
        std::lock_guard<std::mutex> lock(session.PropertyLock());
        options = session.Host().MakeOptionBag(method);
        result = f.InitUncompress(coder, options, &info);
    }
    RunCloser closer(session, f.FinalUncompress, options);  // the run is open even when Init failed
    outcome.result = result;
    if (!Succeeded(result)) {
        return Fail(outcome, "cannot start decoding method " + std::to_string(method) + ": " + DescribeResult(result));
    }
    std::string error;
    if (!CheckAnnounced(info, error)) return Fail(outcome, error);

    const size_t blockSize = info.inputBlockSize;
    const uint32_t outputSize = info.outputBufferSize;
    uint8_t* const block = session.Buffers().Block(blockSize);
    // One buffer for the whole run: the decoder reads its earlier output back from it.
    uint8_t* const output = session.Buffers().Output(outputSize);
    uint64_t beyondExpected = 0;

    for (;;) {
        size_t filled = 0;
        if (!ReadBlock(in, block, blockSize, filled, error)) return Fail(outcome, error);
        outcome.bytesIn += filled;
        const bool lastBlock = filled < blockSize;
        outcome.inputEnded = lastBlock;
        outcome.lastBlockSize = filled;
        result = f.PrepareUncompressBuffer(coder, block, static_cast<uint32_t>(filled));
        outcome.result = result;
        if (!Succeeded(result)) return Fail(outcome, "handing over input failed: " + DescribeResult(result));

        for (;;) {
            uint32_t produced = 0;
            result = f.UncompressBuffer(coder, output, outputSize, &produced);
            outcome.result = result;
            if (!Succeeded(result)) return Fail(outcome, "decoding failed: " + DescribeResult(result));
            if (result != ResultOk && result != ResultInputConsumed) {
                return Fail(outcome, "decoding returned an unexpected result: " + DescribeResult(result));
            }
            if (produced > outputSize) return Fail(outcome, "coder reported more output than its buffer holds");

            // Never more than the expected size, whatever the coder delivers.
            uint64_t take = std::min<uint64_t>(produced, expectedSize - outcome.bytesOut);
            beyondExpected += produced - take;
            if (take > 0) {
                if (!out(output, static_cast<size_t>(take))) return Fail(outcome, "write error");
                outcome.bytesOut += take;
                if (progress) progress(outcome.bytesIn, outcome.bytesOut);
            }

            if (result == ResultOk) {
                // Output ready means bytes: a coder that says so without any would be called
                // for ever.
                if (produced == 0) return Fail(outcome, "coder reported output but delivered none");
                if (beyondExpected > outputSize) return Fail(outcome, "coder keeps producing beyond the expected size");
                continue;
            }
            // Input consumed: finished, wanting the next block, or ended early.
            if (outcome.bytesOut == expectedSize) return Finish(outcome, closer, "closing the decoding run");
            if (lastBlock) {
                return Fail(outcome, "compressed data ended early: " + std::to_string(outcome.bytesOut) + " of " +
                                         std::to_string(expectedSize) + " bytes decoded");
            }
            break;
        }
    }
}

StreamOutcome CompressStream(CoderSession& session, const ByteReader& in, const ByteWriter& out,
                             const Progress& progress) {
    StreamOutcome outcome;
    const CoderFunctions& f = session.Functions();
    const CoderHandle coder = session.Handle();

    CoderBufferInfo info{};
    HostHandle options = 0;
    CoderResult result = 0;
    {
        std::lock_guard<std::mutex> lock(session.PropertyLock());
        options = session.Host().MakeOptionBag(kCompressOptionMethod);
        result = f.InitCompress(coder, options, &info);
    }
    RunCloser closer(session, f.FinalCompress, options);
    outcome.result = result;
    if (!Succeeded(result)) return Fail(outcome, "cannot start encoding: " + DescribeResult(result));
    std::string error;
    if (!CheckAnnounced(info, error)) return Fail(outcome, error);

    const size_t blockSize = info.inputBlockSize;
    const uint32_t outputSize = info.outputBufferSize;
    // A block stays in place until the coder reports it used up; the output buffer is handed
    // over untouched until a call reports bytes in it.
    uint8_t* const block = session.Buffers().Block(blockSize);
    uint8_t* const output = session.Buffers().Output(outputSize);

    for (;;) {
        size_t filled = 0;
        if (!ReadBlock(in, block, blockSize, filled, error)) return Fail(outcome, error);
        outcome.bytesIn += filled;
        result = f.PrepareCompressBuffer(coder, block, static_cast<uint32_t>(filled));
        outcome.result = result;
        if (!Succeeded(result)) return Fail(outcome, "handing over input failed: " + DescribeResult(result));
        // A short block is the last one; after a full block the end shows as an empty one.
        const bool lastBlock = filled < blockSize;
        if (lastBlock) {
            result = f.FlushCompressBuffer(coder);
            outcome.result = result;
            if (!Succeeded(result)) return Fail(outcome, "marking the end of input failed: " + DescribeResult(result));
        }

        for (;;) {
            uint32_t produced = 0;
            result = f.CompressBuffer(coder, output, outputSize, &produced);
            outcome.result = result;
            if (!Succeeded(result)) return Fail(outcome, "encoding failed: " + DescribeResult(result));
            if (result != ResultOk && result != ResultInputConsumed) {
                return Fail(outcome, "encoding returned an unexpected result: " + DescribeResult(result));
            }
            if (produced > outputSize) return Fail(outcome, "coder reported more output than its buffer holds");
            if (produced > 0) {
                if (!out(output, produced)) return Fail(outcome, "write error");
                outcome.bytesOut += produced;
                if (progress) progress(outcome.bytesIn, outcome.bytesOut);
            }
            if (result == ResultOk) {
                if (produced == 0) return Fail(outcome, "coder reported output but delivered none");
                continue;
            }
            break;  // the block is used up, or after the end the stream is complete
        }
        if (lastBlock) return Finish(outcome, closer, "closing the encoding run");
    }
}

}  // namespace host
