// Test harness for the block encoder: an initialised compression engine whose output chunks
// are collected into one stream, and an independent reader of the stream format that turns a
// stream back into its items and the tables of each block.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Coders/LZH/engine/LZHCoderFrozen.h"
#include "tests/support/EngineProbe.h"
#include "tests/support/ItemBytes.h"

namespace encoder_test {

struct Item {
    uint16_t symbol;    // 0..255 literal, 256..509 match of length symbol - 253
    uint16_t position;  // distance - 1 for a match, 0 for a literal
    bool operator==(const Item&) const = default;
};

// The bytes the items stand for; positions before the start copy spaces.
inline std::vector<uint8_t> Expand(const std::vector<Item>& items) {
    std::vector<uint8_t> bytes;
    test_support::AppendItemBytes(items, bytes);
    return bytes;
}

inline Item Literal(uint8_t byte) { return {byte, 0}; }
inline Item Match(int length, uint16_t position) {
    return {static_cast<uint16_t>(length + LZHFormat::MatchSymbolOffset), position};
}

// Table cases print as their names in test reports.
template <typename Case>
    requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

inline std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t b : bytes) {
        if (!text.empty()) text += ' ';
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// A compression engine after InitCompress, writing into one 32,769-byte chunk buffer. Every
// routine is driven the way the compression loop drives it: a non-zero result means a full
// chunk, which is taken and the routine is called again until it completes.
class EncoderRig {
public:
    EncoderRig()
        : engine(std::make_unique<LZHCoderFrozen>()), probe(*engine), chunk(LZHEngine::OutputChunkSize, 0xCC) {
        CoderBufferInfo info{};
        initResult = engine->InitCompress(&info, 0);
        probe.Encoder().outBuffer = chunk.data();
        probe.Encoder().outCount = &count;
    }

    // Places the start of the stream at this index of the first chunk, so that the first chunk
    // fills after OutputChunkSize - index bytes.
    void StartChunkAt(uint32_t index) {
        probe.Encoder().chunkPos = index;
        chunkStart = index;
    }

    template <typename Op>
    void Drive(Op op) {
        int guard = 0;
        while (op() != 0) {
            ASSERT_EQ(count, LZHEngine::OutputChunkSize) << "a suspension must report a full chunk";
            ++suspensions;
            std::vector<int32_t> chain;
            for (int i = 0; i < engine->TagStack().Size(); ++i) chain.push_back(engine->TagStack().At(i));
            suspendedChains.push_back(chain);
            stream.insert(stream.end(), chunk.begin() + chunkStart, chunk.end());
            chunkStart = 0;
            count = 0;
            std::fill(chunk.begin(), chunk.end(), 0xCC);
            ASSERT_LT(++guard, 1000) << "the writer keeps suspending";
        }
    }

    // A resumed BufferItem goes on with the item it saved: the calls after a suspension carry
    // another (well-formed) item to prove it.
    void Buffer(const Item& item) {
        bool first = true;
        Drive([&] {
            const Item passed = first ? item : Item{'#', 0};
            first = false;
            return probe.BufferItem(passed.symbol, passed.position);
        });
    }
    void Buffer(const std::vector<Item>& items) {
        for (const Item& item : items) {
            Buffer(item);
            if (testing::Test::HasFatalFailure()) return;
        }
    }

    // Ends the stream and returns all its bytes.
    std::vector<uint8_t> Finish() {
        Drive([&] { return probe.FinishEncoding(); });
        stream.insert(stream.end(), chunk.begin() + chunkStart, chunk.begin() + probe.Encoder().chunkPos);
        EXPECT_TRUE(engine->TagStack().Empty()) << "a completed stream leaves no resume tag";
        EXPECT_TRUE(engine->ValueStack().Empty()) << "a completed stream leaves no saved value";
        return stream;
    }

    // The bytes written so far in the current chunk, and the pending bits.
    std::vector<uint8_t> Written() const {
        std::vector<uint8_t> all = stream;
        all.insert(all.end(), chunk.begin() + chunkStart, chunk.begin() + probe.Encoder().chunkPos);
        return all;
    }

    std::unique_ptr<LZHCoderFrozen> engine;
    LZHEngineProbe probe;  // the engine's routines and encoder state
    std::vector<uint8_t> chunk;
    uint32_t count = 0;
    uint32_t chunkStart = 0;
    CoderResult initResult = 0;
    std::vector<uint8_t> stream;
    int suspensions = 0;
    // The tag stack at each suspension, innermost routine (WriteBits) first.
    std::vector<std::vector<int32_t>> suspendedChains;
};

inline std::vector<uint8_t> Encode(const std::vector<Item>& items, uint32_t firstChunkIndex = 0) {
    EncoderRig rig;
    rig.StartChunkAt(firstChunkIndex);
    rig.Buffer(items);
    return rig.Finish();
}

// Reads bits most significant first; reading past the end fails the test.
class BitReader {
public:
    explicit BitReader(const std::vector<uint8_t>& bytes) : data(bytes) {}

    uint32_t Bits(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = v << 1 | Bit();
        return v;
    }
    uint32_t Bit() {
        if (pos >= data.size() * 8) {
            overrun = true;
            return 0;
        }
        uint32_t b = (data[pos / 8] >> (7 - pos % 8)) & 1u;
        ++pos;
        return b;
    }
    size_t BitsLeft() const { return data.size() * 8 - pos; }
    bool overrun = false;
    size_t pos = 0;

private:
    const std::vector<uint8_t>& data;
};

// A prefix code given by its lengths, or a single symbol coded with zero bits.
struct ParsedCode {
    std::vector<int> lengths;
    int single = -1;

    // Sum of 2^(16 - length) over the used symbols; 65,536 for a complete code.
    uint32_t KraftSum() const {
        uint32_t sum = 0;
        for (int l : lengths) {
            if (l > 0) sum += 1u << (16 - l);
        }
        return sum;
    }

    // Counts per length and the symbols ordered by length, then symbol (canonical order).
    void Prepare() {
        std::fill(std::begin(countOfLength), std::end(countOfLength), 0);
        ordered.clear();
        for (int len = 1; len <= 16; ++len) {
            for (size_t s = 0; s < lengths.size(); ++s) {
                if (lengths[s] == len) {
                    ++countOfLength[len];
                    ordered.push_back(static_cast<int>(s));
                }
            }
        }
    }

    int Decode(BitReader& in) const {
        if (single >= 0) return single;
        int code = 0;   // bits read so far
        int first = 0;  // first code of the current length
        int index = 0;  // position in ordered of the first symbol of the current length
        for (int len = 1; len <= 16; ++len) {
            code |= static_cast<int>(in.Bit());
            const int count = countOfLength[len];
            if (code - first < count) return ordered[static_cast<size_t>(index + code - first)];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        ADD_FAILURE() << "no code matches the stream";
        return 0;
    }

    int countOfLength[17] = {};
    std::vector<int> ordered;
};

struct ParsedBlock {
    uint32_t itemCount = 0;
    ParsedCode lengthCode;
    ParsedCode symbolCode;
    ParsedCode positionCode;
    uint32_t symbolLengthCount = 0;         // count field of the symbol-length table
    std::vector<int> lengthCodeSymbols;      // length-code symbols in table order
    std::vector<uint32_t> runFields;         // the 4-bit and 9-bit run fields, in order
    std::vector<uint32_t> zeroSkips;         // 2-bit skip fields read
};

struct ParsedStream {
    std::vector<ParsedBlock> blocks;
    std::vector<Item> items;
    size_t paddingBits = 0;
};

inline ParsedCode ReadAuxTable(BitReader& in, int m, int width, int special, ParsedBlock& block) {
    ParsedCode code;
    code.lengths.assign(m, 0);
    uint32_t n = in.Bits(width);
    if (n == 0) {
        code.single = static_cast<int>(in.Bits(width));
        code.lengths.clear();
        return code;
    }
    EXPECT_LE(n, static_cast<uint32_t>(m));
    uint32_t i = 0;
    while (i < n && !in.overrun) {
        int length = static_cast<int>(in.Bits(3));
        if (length == 7) {
            while (in.Bit() == 1 && !in.overrun) ++length;
        }
        if (i < static_cast<uint32_t>(m)) code.lengths[i] = length;
        ++i;
        if (static_cast<int>(i) == special) {
            uint32_t z = in.Bits(2);
            block.zeroSkips.push_back(z);
            i += z;
        }
    }
    EXPECT_EQ(code.KraftSum(), 65536u) << "incomplete code of " << m << " symbols";
    code.Prepare();
    return code;
}

inline ParsedCode ReadSymbolTable(BitReader& in, ParsedBlock& block) {
    ParsedCode code;
    uint32_t n = in.Bits(9);
    block.symbolLengthCount = n;
    if (n == 0) {
        code.single = static_cast<int>(in.Bits(9));
        return code;
    }
    code.lengths.assign(LZHFormat::SymbolCount, 0);
    uint32_t i = 0;
    while (i < n && !in.overrun) {
        int x = block.lengthCode.Decode(in);
        block.lengthCodeSymbols.push_back(x);
        if (x == 0) {
            ++i;
        } else if (x == 1) {
            block.runFields.push_back(in.Bits(4));
            i += block.runFields.back() + 3;
        } else if (x == 2) {
            block.runFields.push_back(in.Bits(9));
            i += block.runFields.back() + 20;
        } else {
            if (i < code.lengths.size()) code.lengths[i] = x - 2;
            ++i;
        }
    }
    EXPECT_EQ(i, n) << "a zero run passes the count";
    EXPECT_EQ(code.KraftSum(), 65536u) << "incomplete symbol code";
    code.Prepare();
    return code;
}

// Reads blocks until at least expectedItems items were read (and at least one block), then
// checks that only zero padding of less than a byte is left.
inline ParsedStream ParseStream(const std::vector<uint8_t>& bytes, size_t expectedItems) {
    ParsedStream out;
    BitReader in(bytes);
    do {
        ParsedBlock block;
        block.itemCount = in.Bits(16);
        block.lengthCode = ReadAuxTable(in, LZHFormat::LengthCodeCount, 5, 3, block);
        block.symbolCode = ReadSymbolTable(in, block);
        block.positionCode = ReadAuxTable(in, LZHEngine::EncoderPositionCodes, 5, -1, block);
        for (uint32_t k = 0; k < block.itemCount && !in.overrun; ++k) {
            Item item{static_cast<uint16_t>(block.symbolCode.Decode(in)), 0};
            if (item.symbol >= 256) {
                int bits = block.positionCode.Decode(in);
                item.position = static_cast<uint16_t>(bits <= 1 ? bits : (1u << (bits - 1)) + in.Bits(bits - 1));
            }
            out.items.push_back(item);
        }
        out.blocks.push_back(block);
    } while (out.items.size() < expectedItems && !in.overrun && in.BitsLeft() >= 16);
    EXPECT_FALSE(in.overrun) << "the stream ends inside a block";
    out.paddingBits = in.BitsLeft();
    EXPECT_LT(out.paddingBits, 8u) << "bytes after the last block";
    EXPECT_EQ(in.Bits(static_cast<int>(out.paddingBits)), 0u) << "padding must be zero bits";
    return out;
}

}  // namespace encoder_test
