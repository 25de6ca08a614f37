// Whether a file stayed as it was while its data were read: its size and modification time
// when the reading starts and when it ends, as tar compares them. A member made of a file
// that changed in between matches neither the old nor the new file, so it is not stored.
#pragma once

#include <cstdint>
#include <cstdio>

namespace archive {

struct FileSnapshot {
    uint64_t size = 0;
    int64_t modificationSeconds = 0;
    int64_t modificationNanoseconds = 0;

    bool operator==(const FileSnapshot&) const = default;
};

// The file's size and modification time now; false when they cannot be had.
bool TakeSnapshot(std::FILE* file, FileSnapshot& snapshot);

// For the tests of a file changing while read: when LZH_TEST_PAUSE_AFTER_READ names a fifo,
// the first file read to its end in the run waits here, after its last byte and before the
// second look, until the fifo has been opened for writing and closed again (the test changes
// the file in between). Does nothing otherwise.
void PauseAfterReading();

}  // namespace archive
