#include "tools/codec/InputWindow.h"

#include <cstring>

namespace codec {

InputWindow::InputWindow(uint32_t windowSize, uint32_t lookahead)
    : windowSize(windowSize), capacity(2 * windowSize + lookahead), buffer(capacity + kSlack, 0) {}

bool InputWindow::Prepare(uint32_t& pos, uint32_t ahead, const Source& source, uint32_t& shift) {
    shift = 0;
    if (ended || end - pos >= ahead) return true;
    if (capacity - pos < ahead && pos > windowSize) {
        // Keep between one and two windows of history; the lookahead is then free again.
        shift = (pos - windowSize) & ~(windowSize - 1);
        std::memmove(buffer.data(), buffer.data() + shift, end - shift);
        end -= shift;
        pos -= shift;
    }
    while (end < capacity) {
        const int64_t n = source(buffer.data() + end, capacity - end);
        if (n < 0) return false;
        if (n == 0) {
            ended = true;
            break;
        }
        end += static_cast<uint32_t>(n);
        bytesRead += static_cast<uint64_t>(n);
    }
    // Bytes beyond the end are compared only up to a limit; keep them defined.
    std::memset(buffer.data() + end, 0, capacity + kSlack - end);
    return true;
}

}  // namespace codec
