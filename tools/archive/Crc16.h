// The CRC-16 of LHA archives: reflected, polynomial 0x8005 (table constant 0xA001), initial
// value 0, no final xor. "123456789" gives 0xBB3D.
#pragma once

#include <cstddef>
#include <cstdint>

namespace archive {

class Crc16 {
public:
    void Update(const uint8_t* data, size_t size);
    uint16_t Value() const { return value; }

    static uint16_t Of(const uint8_t* data, size_t size);

private:
    uint16_t value = 0;
};

}  // namespace archive
