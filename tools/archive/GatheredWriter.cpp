/*
 * Collects pieces in the buffer and passes it on when full; the caller must end with Flush, or the
 * held tail is never written.
 */
#include "tools/archive/GatheredWriter.h"

#include <cstring>

namespace archive {

bool GatheredWriter::Emit(const uint8_t* data, size_t size) {
    if (!failed && !out(data, size)) failed = true;
    return !failed;
}

bool GatheredWriter::Write(const uint8_t* data, size_t size) {
    if (failed) return false;
    while (size > 0) {
        if (held == 0 && size >= capacity) {
            // With capacity 100 and size 250, 200 bytes go out uncopied and the last 50 are held.
            const size_t whole = size - size % capacity;
            if (!Emit(data, whole)) return false;
            data += whole;
            size -= whole;
            continue;
        }
        const size_t take = size < capacity - held ? size : capacity - held;
        std::memcpy(buffer + held, data, take);
        held += take;
        data += take;
        size -= take;
        // Emptying a full buffer at once keeps held below capacity, so take is never 0.
        if (held == capacity) {
            held = 0;
            if (!Emit(buffer, capacity)) return false;
        }
    }
    return true;
}

bool GatheredWriter::Flush() {
    if (failed) return false;
    if (held == 0) return true;
    const size_t size = held;
    // Cleared before the write, so a second Flush does not repeat these bytes.
    held = 0;
    return Emit(buffer, size);
}

}  // namespace archive
