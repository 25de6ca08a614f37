// The bytes the encoder reads: at least a window's worth of history behind the current
// position and a lookahead in front of it, in one buffer that slides down by whole windows
// (so that the match finders' ring slots keep their meaning) when the lookahead runs short.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace codec {

// Fills up to capacity bytes; returns the count, 0 at the end of input, -1 on a read error.
using Source = std::function<int64_t(uint8_t* buffer, size_t capacity)>;

class InputWindow {
public:
    InputWindow(uint32_t windowSize, uint32_t lookahead);

    // Makes at least ahead bytes (at most the lookahead) follow pos, or all that is left of the
    // input; pos and every stored position move down by the returned shift (0 when the buffer
    // did not slide). Returns false after a read error.
    bool Prepare(uint32_t& pos, uint32_t ahead, const Source& source, uint32_t& shift);

    const uint8_t* Data() const { return buffer.data(); }
    uint32_t End() const { return end; }
    bool InputEnded() const { return ended; }
    uint64_t BytesRead() const { return bytesRead; }

    // Every byte the encoder compares lies below End() + kSlack.
    static constexpr uint32_t kSlack = 8;

private:
    uint32_t windowSize;
    uint32_t capacity;
    std::vector<uint8_t> buffer;
    uint32_t end = 0;
    bool ended = false;
    uint64_t bytesRead = 0;
};

}  // namespace codec
