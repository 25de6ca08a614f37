// The two ways Crc16::Update folds bytes into the register: sliced tables on every machine, and
// carry-less multiplication where the processor has it. Crc16 picks one per call; the tests
// hold each of them against the bit-by-bit register.
#pragma once

#include <cstddef>
#include <cstdint>

namespace archive::crc16 {

// Eight bytes per step through eight tables; any size.
uint16_t SlicedUpdate(uint16_t crc, const uint8_t* data, size_t size);

// Sixty-four bytes per step with PCLMULQDQ; the rest of a call goes through the tables.
// Only when FoldingAvailable(); any size, though below kFoldingMinimum the tables are faster.
uint16_t FoldedUpdate(uint16_t crc, const uint8_t* data, size_t size);
bool FoldingAvailable();

inline constexpr size_t kFoldingMinimum = 128;

}  // namespace archive::crc16
