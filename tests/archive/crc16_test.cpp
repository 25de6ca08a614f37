// Wrong check values: the CRC-16 of LHA archives against known values, whole and in pieces, and
// each way of computing it (sliced tables, carry-less folding) against the bit-by-bit register.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/archive/Crc16.h"
#include "tools/archive/Crc16Kernels.h"

namespace {

uint16_t CrcOf(const std::string& text) {
    return archive::Crc16::Of(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(WrongCrc16, KnownValues) {
    EXPECT_EQ(CrcOf("123456789"), 0xBB3D);
    EXPECT_EQ(CrcOf(""), 0x0000);
    EXPECT_EQ(CrcOf("hello world\n"), 0x9778);  // as listed by lhasa for this content
    EXPECT_EQ(CrcOf("x\n"), 0x07A2);
}

TEST(WrongCrc16, PiecesGiveTheSameValueAsTheWhole) {
    std::string data;
    for (int i = 0; i < 1000; ++i) data += static_cast<char>(i * 7);
    for (size_t split : {size_t{0}, size_t{1}, size_t{500}, size_t{999}}) {
        archive::Crc16 crc;
        crc.Update(reinterpret_cast<const uint8_t*>(data.data()), split);
        crc.Update(reinterpret_cast<const uint8_t*>(data.data()) + split, data.size() - split);
        EXPECT_EQ(crc.Value(), CrcOf(data)) << "split at " << split;
    }
}

std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
    std::vector<uint8_t> data(size);
    for (uint8_t& byte : data) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(seed >> 24);
    }
    return data;
}

// The register fed one bit at a time from a given value: the definition the table-driven and
// folding code must agree with, for calls that start a CRC (from 0) and those that continue one.
uint16_t BitwiseCrcFrom(uint16_t crc, const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        crc = static_cast<uint16_t>(crc ^ data[i]);
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<uint16_t>((crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1);
        }
    }
    return crc;
}

TEST(WrongCrc16, EveryLengthAndAlignmentAgreesWithTheBitwiseRegister) {
    const std::vector<uint8_t> data = RandomBytes(64, 12345);
    for (size_t offset = 0; offset < 8; ++offset) {
        for (size_t length = 0; offset + length <= data.size(); ++length) {
            EXPECT_EQ(archive::Crc16::Of(data.data() + offset, length),
                      BitwiseCrcFrom(0, data.data() + offset, length))
                << "offset " << offset << ", length " << length;
        }
    }
}

// Lengths around every step of the kernels (8-byte slices, 16-byte lanes, 64-byte strides, the
// folding threshold) and long runs, at every offset within a 16-byte lane, from several
// register values: each kernel must give the register's value.
TEST(WrongCrc16, KernelsAgreeWithTheBitwiseRegister) {
    const std::vector<uint8_t> data = RandomBytes(70000, 99);
    const size_t lengths[] = {2,   15,  16,  17,  63,  64,   65,   79,   80,   127,  128,
                              129, 143, 191, 192, 193, 255,  256,  257,  1000, 4103, 65536};
    const uint16_t starts[] = {0x0000, 0x0001, 0x8000, 0xBB3D, 0xFFFF};
    for (size_t length : lengths) {
        for (size_t offset = 0; offset < 16; ++offset) {
            for (uint16_t start : starts) {
                const uint8_t* p = data.data() + offset;
                const uint16_t expected = BitwiseCrcFrom(start, p, length);
                EXPECT_EQ(archive::crc16::SlicedUpdate(start, p, length), expected)
                    << "sliced, length " << length << ", offset " << offset << ", from " << start;
                EXPECT_EQ(archive::crc16::FoldedUpdate(start, p, length), expected)
                    << "folded, length " << length << ", offset " << offset << ", from " << start;
            }
        }
    }
}

// Random lengths, alignments and splits into pieces: Update over the pieces, whichever kernel
// each piece takes, gives the CRC of the whole.
TEST(WrongCrc16, RandomPiecesGiveTheBitwiseValueOfTheWhole) {
    const std::vector<uint8_t> data = RandomBytes(300000, 7);
    uint32_t seed = 2024;
    auto next = [&seed](uint32_t bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    for (int round = 0; round < 300; ++round) {
        const size_t offset = next(64);
        const size_t length = round % 3 == 0 ? next(200000) : next(2000);
        const uint8_t* p = data.data() + offset;
        archive::Crc16 crc;
        size_t done = 0;
        while (done < length) {
            const size_t piece = std::min<size_t>(length - done, next(4) == 0 ? next(16) : next(70000));
            crc.Update(p + done, piece);
            done += piece;
        }
        EXPECT_EQ(crc.Value(), BitwiseCrcFrom(0, p, length))
            << "offset " << offset << ", length " << length;
    }
}

}  // namespace
