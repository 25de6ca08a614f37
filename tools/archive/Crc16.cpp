/*
 * Keeps a running CRC: the register carries over between calls, so data fed in pieces of any size
 * gives the same value as one call.
 */
#include "tools/archive/Crc16.h"

#include "tools/archive/Crc16Kernels.h"

namespace archive {

void Crc16::Update(const uint8_t* data, size_t size) {
    if (size >= crc16::kFoldingMinimum && crc16::FoldingAvailable()) {
        value = crc16::FoldedUpdate(value, data, size);
    } else {
        value = crc16::SlicedUpdate(value, data, size);
    }
}

uint16_t Crc16::Of(const uint8_t* data, size_t size) {
    Crc16 crc;
    crc.Update(data, size);
    return crc.Value();
}

}  // namespace archive
