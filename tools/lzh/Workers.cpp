#include "tools/lzh/Workers.h"

#include <thread>

namespace lzh {

bool WorkerCount(const Arguments& parsed, size_t& workers, std::string& error) {
    if (!parsed.Has(kWorkersOption.name)) {
        const unsigned cores = std::thread::hardware_concurrency();
        workers = cores == 0 ? 1 : (cores > kMostWorkers ? kMostWorkers : cores);
        return true;
    }
    unsigned long long value = 0;
    if (!ParseUnsigned(parsed.Value(kWorkersOption.name), value) || value < 1 || value > kMostWorkers) {
        error = "-j needs a number of workers from 1 to " + std::to_string(kMostWorkers);
        return false;
    }
    workers = static_cast<size_t>(value);
    return true;
}

}  // namespace lzh
