// Writes a large file's data on a thread of its own while the decoder produces the next part.
// Handing data to the kernel costs about an eighth of extracting a large member (3-4 ms of the
// 21-27 ms of a 10 MB one here); done by a second thread it overlaps with the decoding instead
// of following it.
//
// The data is gathered into whole buffers as GatheredWriter does; there are two, so that one is
// filled while the other is written. The writing thread exists from construction to
// destruction; where it cannot be started the writes are made on the caller's thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "host/StreamDriver.h"

namespace archive {

class BackgroundWriter {
public:
    // first, second: capacity bytes each, filled in turn; out receives whole buffers (and at
    // Flush the rest), on the writing thread.
    BackgroundWriter(uint8_t* first, uint8_t* second, size_t capacity, host::ByteWriter out);
    ~BackgroundWriter();  // waits for the write in progress, then ends the thread
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // Takes the bytes; false once a write of out has failed (nothing is written after that).
    bool Write(const uint8_t* data, size_t size);
    // Writes what is held and waits until every write is made; false when one failed.
    bool Flush();

    // Write as a ByteWriter, for as long as this object lives.
    host::ByteWriter AsByteWriter() {
        return [this](const uint8_t* data, size_t size) { return Write(data, size); };
    }

private:
    bool HandOver(size_t size);  // the filling buffer's first size bytes go to the thread
    bool WaitUntilWritten();
    void Serve();

    uint8_t* buffers[2];
    const size_t capacity;
    host::ByteWriter out;
    int filling = 0;  // the buffer being filled (caller's side only)
    size_t held = 0;

    std::mutex mutex;
    std::condition_variable changed;
    const uint8_t* pending = nullptr;  // the buffer being written, if any
    size_t pendingSize = 0;
    std::atomic<bool> failed{false};  // set under mutex; read without it by the caller
    bool stopping = false;
    bool threaded = false;
    std::thread thread;
};

}  // namespace archive
