/*
 * Picks the worker count: a nonzero request is returned uncapped, and an unknown core count
 * becomes 1.
 */
#include "tools/lzh/Workers.h"

#include <thread>

namespace lzh {

size_t WorkerCount(const Request& request) {
    if (request.workers != 0) return request.workers;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : (cores > kMostWorkers ? kMostWorkers : cores);
}

}  // namespace lzh
