// Drives a compression engine directly, the way a host drives it through the exported
// functions, and records the items the compression loop hands to the block encoder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Coders/LZH/engine/LZHCoderFrozen.h"
#include "Coders/LZH/engine/EngineParameters.h"
#include "TestInputs.h"

namespace compressor_test {

struct Item {
    uint16_t symbol;
    uint16_t position;
    bool operator==(const Item&) const = default;
};

inline Item Literal(uint8_t byte) { return {byte, 0}; }
// A match of `length` bytes at `distance` (the item carries distance - 1).
inline Item MatchAt(int length, int distance) {
    return {static_cast<uint16_t>(length + LZHFormat::MatchSymbolOffset),
            static_cast<uint16_t>(distance - 1)};
}

inline void PrintTo(const Item& item, std::ostream* os) {
    if (item.symbol < LZHFormat::FirstMatchSymbol) {
        *os << "literal(" << item.symbol << ")";
    } else {
        *os << "match(" << item.symbol - LZHFormat::MatchSymbolOffset << ", distance "
            << item.position + 1 << ")";
    }
}

// Rebuilds the input from the items, checking that every match is well-formed.
inline Bytes Replay(const std::vector<Item>& items) {
    Bytes out;
    for (const Item& item : items) {
        if (item.symbol < LZHFormat::FirstMatchSymbol) {
            EXPECT_EQ(item.position, 0) << "literal with a position at output " << out.size();
            out.push_back(static_cast<uint8_t>(item.symbol));
            continue;
        }
        const int length = item.symbol - LZHFormat::MatchSymbolOffset;
        const size_t distance = static_cast<size_t>(item.position) + 1;
        EXPECT_LE(length, LZHFormat::MaxMatch);
        EXPECT_LT(distance, static_cast<size_t>(LZHEngine::EncoderDictSize));
        if (distance > out.size()) {
            ADD_FAILURE() << "match reaches before the start, at output " << out.size();
            return out;
        }
        for (int i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
    }
    return out;
}

struct CompressOutcome {
    Bytes stream;
    std::vector<Item> items;
    std::vector<CoderResult> results;  // of every CompressBuffer call, in order
};

class EngineDriver {
public:
    EngineDriver() {
        CoderBufferInfo info{};
        EXPECT_EQ(engine.InitCompress(&info, 0), ResultOk);
        engine.SetItemObserver(&EngineDriver::Observe, this);
    }
    ~EngineDriver() { engine.FinalCompress(); }

    LZHCoderFrozen& Engine() { return engine; }
    const std::vector<Item>& Items() const { return outcome.items; }

    // One CompressBuffer call; output that the call reports is appended to the stream.
    CoderResult Call() {
        uint32_t produced = 0;
        const CoderResult result = engine.CompressBuffer(chunk.data(), LZHEngine::OutputChunkSize, &produced);
        outcome.results.push_back(result);
        EXPECT_LE(produced, LZHEngine::OutputChunkSize);
        outcome.stream.insert(outcome.stream.end(), chunk.begin(), chunk.begin() + produced);
        return result;
    }

    // Calls CompressBuffer until it asks for input (or reports the stream complete).
    void CallUntilInputConsumed() {
        for (;;) {
            const CoderResult result = Call();
            if (result == ResultInputConsumed) return;
            if (result != ResultOk) {
                ADD_FAILURE() << "CompressBuffer returned " << std::hex << result;
                return;
            }
        }
    }

    // The whole input, in blocks of the given sizes; returns what the run produced.
    CompressOutcome Compress(const Bytes& input, const BlockSizes& sizes = FixedBlocks(16384),
                             EndSignal end = EndSignal::EmptyBlock) {
        size_t offset = 0;
        for (size_t index = 0;; ++index) {
            const size_t size = std::min(sizes(index), input.size() - offset);
            const bool last = offset + size == input.size();
            EXPECT_EQ(engine.PrepareCompressBuffer(input.data() + offset, static_cast<uint32_t>(size)), ResultOk);
            offset += size;
            if (last && end == EndSignal::WithLastBlock) {
                engine.FlushCompressBuffer();
                CallUntilInputConsumed();
                break;
            }
            CallUntilInputConsumed();
            if (last) {
                EXPECT_EQ(engine.PrepareCompressBuffer(nullptr, 0), ResultOk);
                engine.FlushCompressBuffer();
                CallUntilInputConsumed();
                break;
            }
        }
        return outcome;
    }

private:
    static void Observe(void* context, uint16_t symbol, uint16_t position) {
        static_cast<EngineDriver*>(context)->outcome.items.push_back({symbol, position});
    }

    LZHCoderFrozen engine;
    Bytes chunk = Bytes(LZHEngine::OutputChunkSize);
    CompressOutcome outcome;
};

// The items of a whole input handed over as one block followed by the end of the input.
inline std::vector<Item> ItemsOf(const Bytes& input) {
    EngineDriver driver;
    return driver.Compress(input, FixedBlocks(16384), EndSignal::WithLastBlock).items;
}

}  // namespace compressor_test
