/*
 * Reads size and modification time through the open handle, not the path, so a file later put
 * under the same name does not affect the comparison, and can hold the run once at a fifo.
 */
#include "tools/archive/ReadStability.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>

namespace archive {

bool TakeSnapshot(std::FILE* file, FileSnapshot& snapshot) {
#ifdef _WIN32
    struct _stat64 st {};
    if (_fstat64(_fileno(file), &st) != 0) return false;
    // Only whole seconds are taken here; the constant zero leaves size and seconds to decide the
    // comparison.
    snapshot.modificationNanoseconds = 0;
#else
    struct stat st {};
    if (fstat(fileno(file), &st) != 0) return false;
#if defined(__APPLE__)
    snapshot.modificationNanoseconds = st.st_mtimespec.tv_nsec;
#else
    snapshot.modificationNanoseconds = st.st_mtim.tv_nsec;
#endif
#endif
    snapshot.size = static_cast<uint64_t>(st.st_size);
    snapshot.modificationSeconds = static_cast<int64_t>(st.st_mtime);
    return true;
}

void PauseAfterReading() {
    static const char* const fifo = std::getenv("LZH_TEST_PAUSE_AFTER_READ");
    if (fifo == nullptr || *fifo == '\0') return;
    static std::atomic<bool> paused{false};
    // exchange returns the old value, so even with several threads just one caller gets past this
    // line.
    if (paused.exchange(true)) return;
    // Opening blocks until the test opens the fifo for writing; reading ends when it closes it.
    std::FILE* pause = std::fopen(fifo, "rb");
    if (pause == nullptr) return;
    char byte = 0;
    while (std::fread(&byte, 1, 1, pause) == 1) {
    }
    std::fclose(pause);
}

}  // namespace archive
