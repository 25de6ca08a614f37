// The input block and output buffer a coder's runs are driven with, kept from one run to the
// next: an archive of many small members would otherwise allocate, clear and fault in a third
// of a megabyte per member (the decoder's output buffer is 327,682 bytes) and give it back.
// A buffer is cleared once, when it grows; a run never depends on what an earlier run left in
// it (the decoder fills its window before it reads from it, and only the bytes a call reports
// are taken).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace host {

class RunBuffers {
public:
    // Buffers of at least the given sizes, valid until the next call of the same function.
    uint8_t* Block(size_t size) { return block.Reserve(size); }
    uint8_t* Output(size_t size) { return output.Reserve(size); }

private:
    class Buffer {
    public:
        uint8_t* Reserve(size_t size) {
            if (size > capacity) {
                bytes = std::make_unique<uint8_t[]>(size);  // zeroed
                capacity = size;
            }
            return bytes.get();
        }

    private:
        std::unique_ptr<uint8_t[]> bytes;
        size_t capacity = 0;
    };

    Buffer block;
    Buffer output;
};

}  // namespace host
