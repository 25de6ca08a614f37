/*
 * Gathers incoming bytes in one of two buffers and passes each full one to a second thread, which
 * calls out with it while the caller fills the other. pending is the handshake: HandOver sets it,
 * Serve clears it, and both sides wait on changed for that. A failed write is remembered and stops
 * later ones. A part-filled buffer goes out only through Flush, so Flush has to come before
 * destruction.
 */
#include "tools/archive/BackgroundWriter.h"

#include <cstring>
#include <system_error>

#include "tools/archive/EndingSignals.h"

namespace archive {

BackgroundWriter::BackgroundWriter(uint8_t* first, uint8_t* second, size_t capacity, host::ByteWriter out)
    : buffers{first, second}, capacity(capacity), out(std::move(out)) {
    try {
        thread = std::thread([this] { Serve(); });
        threaded = true;
    } catch (const std::system_error&) {
        threaded = false;  // written on the caller's thread
    }
}

BackgroundWriter::~BackgroundWriter() {
    if (!threaded) return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    thread.join();
}

void BackgroundWriter::Serve() {
    LeaveEndingSignalsToTheCommandThread();
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return pending != nullptr || stopping; });
        if (pending == nullptr) return;  // stopping, nothing left to write
        const uint8_t* data = pending;
        const size_t size = pendingSize;
        lock.unlock();
        const bool written = out(data, size);
        lock.lock();
        // failed is set before pending is cleared, under one lock, so whoever waits for pending to
        // become null also sees the failure. Clearing pending only after out has returned keeps
        // the caller from refilling a buffer still being read.
        if (!written) failed = true;
        pending = nullptr;
        changed.notify_all();
    }
}

bool BackgroundWriter::WaitUntilWritten() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return pending == nullptr; });
    return !failed;
}

bool BackgroundWriter::HandOver(size_t size) {
    if (!threaded) {
        if (!failed && !out(buffers[filling], size)) failed = true;
        return !failed;
    }
    {
        // The other buffer is free once its write is made; only then is this one handed over.
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return pending == nullptr; });
        if (failed) return false;
        pending = buffers[filling];
        pendingSize = size;
    }
    changed.notify_all();
    filling ^= 1;
    return true;
}

bool BackgroundWriter::Write(const uint8_t* data, size_t size) {
    if (failed) return false;
    while (size > 0) {
        // With capacity 100, held 70 and size 50, the first round takes 30 and hands the buffer
        // over; the second puts the remaining 20 into the other.
        const size_t take = size < capacity - held ? size : capacity - held;
        std::memcpy(buffers[filling] + held, data, take);
        held += take;
        data += take;
        size -= take;
        if (held == capacity) {
            held = 0;
            if (!HandOver(capacity)) return false;
        }
    }
    return !failed;
}

bool BackgroundWriter::Flush() {
    if (failed) return false;
    if (held > 0) {
        const size_t size = held;
        held = 0;
        if (!HandOver(size)) return false;
    }
    if (!threaded) return !failed;
    return WaitUntilWritten();
}

}  // namespace archive
