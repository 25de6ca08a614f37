// How many members a command works on at once: `-j N` workers, by default one per core of the
// machine. One worker is the plain member-by-member loop.
#pragma once

#include <cstddef>

#include "tools/lzh/CommandLine.h"

namespace lzh {

inline constexpr size_t kMostWorkers = 256;

// The workers the request asks for, or the number of cores when it names none.
size_t WorkerCount(const Request& request);

}  // namespace lzh
