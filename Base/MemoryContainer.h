// An owned byte buffer. With ownership mode 1 or 2 the container releases its buffer when it
// goes; in every other mode the buffer belongs to someone else.
#pragma once

#include <cstdint>

namespace Base {

class MemoryContainer {
public:
    MemoryContainer() = default;
    MemoryContainer(const MemoryContainer&) = delete;
    MemoryContainer& operator=(const MemoryContainer&) = delete;
    virtual ~MemoryContainer();

    uint8_t* data = nullptr;
    uint32_t size = 0;
    uint32_t mode = 0;
};

}  // namespace Base
