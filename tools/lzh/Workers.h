// How many members a command works on at once: `-j N` workers, by default one per core of the
// machine. One worker is the plain member-by-member loop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/lzh/CommandLine.h"

namespace lzh {

inline constexpr size_t kMostWorkers = 256;

// Members smaller than this (original size) are decoded on the command's own thread rather
// than handed to a worker: the hand-off (a wake-up of the worker and one back) cost about as
// much CPU time as decoding such a member, about 40 us here, against some 30 us of coder
// start-up plus 45 us for 16 KiB of data. lzh t of 2000 members of 1.5 KB: 120 ms handed
// off, 40 ms decoded here (as with -j 1).
inline constexpr uint64_t kHandOffMinimum = 16 * 1024;

// The workers the request asks for, or the number of cores when it names none.
size_t WorkerCount(const Request& request);

}  // namespace lzh
