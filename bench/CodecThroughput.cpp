// Throughput of the plug-in through its exported functions, the way a host drives it: each
// file is compressed once per round, and the stream is decompressed with the lh6 and lh7
// parameters. Reports the best of several rounds in MB/s of uncompressed data, so a noisy
// machine disturbs the figures as little as possible.
//
//   lzh_bench [--plugin PATH] [--rounds N] FILE...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/CoderSession.h"
#include "host/StreamDriver.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// False means the file could not be opened. An empty file succeeds and leaves data empty.
bool ReadFile(const std::string& path, Bytes& data) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

// The reader keeps references, so data and offset must outlive it; a fresh offset of 0 starts a
// new pass. With 10 bytes and a capacity of 4 it returns 4, 4, 2 and then 0 for the end.
host::ByteReader MemoryReader(const Bytes& data, size_t& offset) {
    return [&data, &offset](uint8_t* buffer, size_t capacity) -> int64_t {
        size_t n = std::min(capacity, data.size() - offset);
        // An empty vector may give a null data pointer, which memcpy must not get even for 0
        // bytes.
        if (n > 0) std::memcpy(buffer, data.data() + offset, n);
        offset += n;
        return static_cast<int64_t>(n);
    };
}

// Counts a megabyte as 1,000,000 bytes: 5,000,000 bytes in 0.25 s give 20. A time of 0 yields 0
// instead of a division by zero.
double MegabytesPerSecond(size_t bytes, double seconds) {
    return seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string plugin = LZH_PLUGIN_PATH;
    int rounds = 3;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--plugin" && i + 1 < argc) {
            plugin = argv[++i];
        } else if (arg == "--rounds" && i + 1 < argc) {
            // atoi turns text that is no number into 0; the lower bound of 1 makes sure that the
            // best times come from a real run.
            rounds = std::max(1, std::atoi(argv[++i]));
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: lzh_bench [--plugin PATH] [--rounds N] FILE...\n");
        return 2;
    }

    std::string error;
    // One session serves all files, so loading and starting the plug-in stay out of the timings.
    auto session = host::CoderSession::Open(plugin, error);
    if (!session) {
        std::fprintf(stderr, "lzh_bench: %s\n", error.c_str());
        return 1;
    }

    std::printf("%-24s %12s %12s %8s %12s %12s %12s\n", "file", "bytes", "packed", "ratio",
                "comp MB/s", "lh6 MB/s", "lh7 MB/s");
    // A file that fails sets this to 1 and the next one still runs; 2 is kept for wrong usage.
    int status = 0;
    for (const std::string& path : files) {
        Bytes original;
        if (!ReadFile(path, original)) {
            std::fprintf(stderr, "lzh_bench: cannot read %s\n", path.c_str());
            status = 1;
            continue;
        }
        Bytes packed;
        // Larger than any real time, so the first round replaces it.
        double bestCompress = 1e30;
        double bestDecode[2] = {1e30, 1e30};
        bool failed = false;
        for (int round = 0; round < rounds && !failed; ++round) {
            // clear keeps the capacity, so later rounds append with little or no reallocation
            // inside the timed span.
            packed.clear();
            size_t offset = 0;
            auto start = Clock::now();
            host::StreamOutcome outcome = host::CompressStream(
                *session, MemoryReader(original, offset), [&packed](const uint8_t* data, size_t size) {
                    packed.insert(packed.end(), data, data + size);
                    return true;
                });
            bestCompress = std::min(bestCompress, std::chrono::duration<double>(Clock::now() - start).count());
            if (!outcome.ok) {
                std::fprintf(stderr, "lzh_bench: compressing %s: %s\n", path.c_str(), outcome.error.c_str());
                failed = true;
                break;
            }
            for (int m = 0; m < 2; ++m) {
                Bytes decoded;
                // Reserved before the clock starts, so that growing the buffer is not measured as
                // decoding.
                decoded.reserve(original.size());
                size_t in = 0;
                start = Clock::now();
                outcome = host::DecompressStream(
                    *session, 6 + m, original.size(), MemoryReader(packed, in),
                    [&decoded](const uint8_t* data, size_t size) {
                        decoded.insert(decoded.end(), data, data + size);
                        return true;
                    });
                bestDecode[m] = std::min(bestDecode[m], std::chrono::duration<double>(Clock::now() - start).count());
                // Compared after the clock was read, so the check costs no throughput.
                if (!outcome.ok || decoded != original) {
                    std::fprintf(stderr, "lzh_bench: %s does not round-trip with method %d: %s\n",
                                 path.c_str(), 6 + m, outcome.ok ? "bytes differ" : outcome.error.c_str());
                    failed = true;
                    // Leaves only the method loop; the failed flag then ends the rounds.
                    break;
                }
            }
        }
        if (failed) {
            status = 1;
            continue;
        }
        // Without a slash the search returns npos, and npos + 1 wraps to 0, which keeps the whole
        // path.
        std::string name = path.substr(path.find_last_of('/') + 1);
        // Packed size in percent of the original: 250 of 1000 bytes print as 25.0%. An empty file
        // prints 0.
        double ratio = original.empty() ? 0 : 100.0 * static_cast<double>(packed.size()) / static_cast<double>(original.size());
        std::printf("%-24s %12zu %12zu %7.1f%% %12.1f %12.1f %12.1f\n", name.c_str(), original.size(),
                    packed.size(), ratio, MegabytesPerSecond(original.size(), bestCompress),
                    MegabytesPerSecond(original.size(), bestDecode[0]),
                    MegabytesPerSecond(original.size(), bestDecode[1]));
    }
    return status;
}
