// How many members a command works on at once: `-j N` workers, by default one per core of the
// machine. One worker is the plain member-by-member loop.
#pragma once

#include <cstddef>
#include <string>

#include "tools/lzh/Arguments.h"

namespace lzh {

inline constexpr OptionSpec kWorkersOption{"-j", true};
inline constexpr size_t kMostWorkers = 256;

// The -j value of parsed, or the number of cores when it has none. False with error when the
// value is not a number from 1 to kMostWorkers.
bool WorkerCount(const Arguments& parsed, size_t& workers, std::string& error);

}  // namespace lzh
