// Faults caught: corrupt or truncated streams that are decoded as if they were fine, that
// make the decoder loop for ever, read or write outside its tables, or that a later call of
// the same run turns back into success.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Expectations.h"
#include "StreamBuilder.h"
#include "tests/support/EngineProbe.h"

namespace {

using namespace decoder_test;
using LZHFormat::LengthCountWidth;
using LZHFormat::SymbolCountWidth;

// A complete code of two 1-bit codes for literals 'a' and 'b'.
void PutTwoLiteralCode(BitWriter& w) {
    PutAuxTable(w, DefaultLengthCode(), LengthCountWidth, true);
    std::vector<int> lengths('b' + 1, 0);
    lengths['a'] = 1;
    lengths['b'] = 1;
    PutSymbolLengths(w, lengths, DefaultLengthCode());
}

struct CorruptCase {
    const char* name;
    int method;
    uint64_t expectedSize;
    FailureReason reason;  // the fault the stream was made for
    std::function<void(BitWriter&)> write;
    // The fault is the end of the input: bytes appended would change the stream.
    bool endsWithInput = false;
};

// A symbol code of two 1-bit codes, literal 'a' (0) and matchSymbol (1).
void PutLiteralAndMatchCode(BitWriter& w, int matchSymbol) {
    PutAuxTable(w, DefaultLengthCode(), LengthCountWidth, true);
    std::vector<int> lengths(static_cast<size_t>(matchSymbol) + 1, 0);
    lengths['a'] = 1;
    lengths[static_cast<size_t>(matchSymbol)] = 1;
    PutSymbolLengths(w, lengths, DefaultLengthCode());
}
// Items 'a', 'a', 'a', then the match.
void PutLiteralsThenMatch(BitWriter& w) { w.Put(0b0001, 4); }

void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }

// A block of `items` items over the two 1-bit literal codes, for lh6.
void PutLastItemPastInputHeader(BitWriter& w, uint32_t items) {
    w.Put(items, 16);
    PutTwoLiteralCode(w);
    PutSingle(w, 0, MethodOf(6).positionWidth);
}

// The number of 1-bit literals after that header that end its last byte and fill one more.
size_t LiteralsToByteEnd() {
    BitWriter header;
    PutLastItemPastInputHeader(header, 0);
    return 8 + (8 - header.BitCount() % 8) % 8;
}

std::vector<CorruptCase> CorruptCases() {
    std::vector<CorruptCase> cases;

    // Aux tables may store 20 lengths; the 21st is out of the table.
    cases.push_back({"position table stores 21 lengths", 6, 4, FailureReason::TooManyAuxLengths, [](BitWriter& w) {
                         w.Put(4, 16);
                         PutTwoLiteralCode(w);
                         w.Put(21, 5);
                         for (int k = 0; k < 21; ++k) PutAuxLength(w, 1);
                     }});
    cases.push_back({"length-code table stores 21 lengths", 5, 4, FailureReason::TooManyAuxLengths, [](BitWriter& w) {
                         w.Put(4, 16);
                         w.Put(21, 5);
                         for (int k = 0; k < 21; ++k) {
                             PutAuxLength(w, 5);
                             if (k == 2) w.Put(0, 2);
                         }
                     }});
    // The unary form allows lengths up to 20; codes stop at 16.
    for (int length : {17, 20}) {
        cases.push_back({length == 17 ? "aux length 17" : "aux length 20", 5, 4, FailureReason::AuxLengthTooLong, [length](BitWriter& w) {
                             w.Put(4, 16);
                             w.Put(19, 5);
                             PutAuxLength(w, length);
                             for (int k = 1; k < 19; ++k) {
                                 PutAuxLength(w, 4);
                                 if (k == 2) w.Put(0, 2);
                             }
                             w.Put(0xFFFF, 16);
                         }});
    }
    // Also where the length lies beyond the alphabet, which the table builder never sees.
    cases.push_back({"aux length 17 beyond the alphabet", 4, 6, FailureReason::AuxLengthTooLong, [](BitWriter& w) {
                         w.Put(2, 16);
                         PutAuxTable(w, DefaultLengthCode(), LengthCountWidth, true);
                         PutSingle(w, 256, SymbolCountWidth);
                         w.Put(14, 4);  // lh4 has 13 position codes; index 13 is read and ignored
                         PutAuxLength(w, 1);
                         PutAuxLength(w, 1);
                         for (int j = 2; j < 13; ++j) PutAuxLength(w, 0);
                         PutAuxLength(w, 17);
                         w.Put(0, 2);
                     }});
    // A symbol-length zero run that passes the spare index 510.
    cases.push_back({"symbol zero run passes index 510", 5, 4, FailureReason::TooManySymbolLengths, [](BitWriter& w) {
                         w.Put(4, 16);
                         PutAuxTable(w, DefaultLengthCode(), LengthCountWidth, true);
                         // n = 511, then one run of 20 + 511 zeros from index 0.
                         const std::vector<uint32_t> codes = CanonicalCodes(DefaultLengthCode());
                         w.Put(511, SymbolCountWidth);
                         w.Put(codes[2], 4);
                         w.Put(511, 9);
                     }});
    // One-symbol tables whose value is outside their alphabet, used by an item.
    for (int value : {510, 511}) {
        cases.push_back({value == 510 ? "single symbol 510" : "single symbol 511", 6, 3, FailureReason::NoSuchSymbol, [value](BitWriter& w) {
                             w.Put(3, 16);
                             PutAuxTable(w, DefaultLengthCode(), LengthCountWidth, true);
                             PutSingle(w, value, SymbolCountWidth);
                             PutSingle(w, 0, 5);
                         }});
    }
    for (int method : {4, 5, 6, 7}) {
        const int value = method == 4 ? 13 : method == 5 ? 15 : method == 6 ? 16 : 31;
        cases.push_back({"single position outside the alphabet", method, 5000, FailureReason::NoSuchPosition, [method, value](BitWriter& w) {
                             const MethodInfo m = MethodOf(method);
                             w.Put(4, 16);
                             PutLiteralAndMatchCode(w, 256 + 5);  // matches of 8
                             PutSingle(w, value, m.positionWidth);
                             PutLiteralsThenMatch(w);
                         }});
    }
    // The same at the boundary (the first value past the alphabet), in a stream that reaches
    // its expected size if the value is read as position 0: 'a', 'a', 'a' and a match of 256
    // would then make the 259 bytes, and the run would end as a success.
    for (int method : {4, 5, 6, 7}) {
        static const char* const names[] = {"single position at the boundary, size reachable, lh4",
                                            "single position at the boundary, size reachable, lh5",
                                            "single position at the boundary, size reachable, lh6",
                                            "single position at the boundary, size reachable, lh7"};
        cases.push_back({names[method - 4], method, 3 + 256, FailureReason::NoSuchPosition, [method](BitWriter& w) {
                             const MethodInfo m = MethodOf(method);
                             w.Put(4, 16);
                             PutLiteralAndMatchCode(w, 256 + 253);  // matches of 256
                             PutSingle(w, m.positionCodes, m.positionWidth);
                             PutLiteralsThenMatch(w);
                         }});
    }
    // A one-symbol position table of the second block pointing at tree nodes the first block
    // built: stale nodes must not be walked (they may form a loop).
    cases.push_back({"single position on stale tree nodes", 6, 1000, FailureReason::NoSuchPosition, [](BitWriter& w) {
                         const MethodInfo m = MethodOf(6);
                         Block first{{Literal('a'), Match(3, 0), Match(3, 0x4000)}};
                         // Position codes 0 .. 15 with lengths 1 .. 15, 15: nodes from 16 up.
                         std::vector<int> lengths(16, 0);
                         for (int j = 0; j < 16; ++j) lengths[static_cast<size_t>(j)] = j < 15 ? j + 1 : 15;
                         first.positionLengths = lengths;
                         PutBlock(w, m, first);
                         w.Put(100, 16);
                         PutLiteralAndMatchCode(w, 256 + 3);
                         PutSingle(w, 17, m.positionWidth);
                         PutLiteralsThenMatch(w);
                     }});
    // All-zero tables are unused codes: decoding with one is corrupt.
    cases.push_back({"all-zero symbol table used", 5, 5, FailureReason::NoSuchSymbol, [](BitWriter& w) {
                         w.Put(5, 16);
                         PutAuxTable(w, DefaultLengthCode(), LengthCountWidth, true);
                         PutSymbolLengths(w, std::vector<int>(30, 0), DefaultLengthCode());
                         PutSingle(w, 0, 4);
                     }});
    cases.push_back({"all-zero position table used", 5, 5000, FailureReason::NoSuchPosition, [](BitWriter& w) {
                         w.Put(4, 16);
                         PutLiteralAndMatchCode(w, 256);
                         PutAuxTable(w, std::vector<int>(5, 0), 4, false);
                         PutLiteralsThenMatch(w);
                     }});
    cases.push_back({"all-zero length code used", 5, 9, FailureReason::NoSuchLengthCode, [](BitWriter& w) {
                         w.Put(3, 16);
                         PutAuxTable(w, std::vector<int>(19, 0), LengthCountWidth, true);
                         w.Put(10, 9);  // ten symbol lengths, each needing the length code
                         w.Put(0xFFFF, 16);
                     }});
    // Streams that end before the expected size.
    cases.push_back({"item count 0 in the first block", 5, 10, FailureReason::BlocksEndShort, [](BitWriter& w) {
                         PutBlock(w, MethodOf(5), Block{});
                     }});
    cases.push_back({"empty stream", 6, 1, FailureReason::InputEndsShort, [](BitWriter&) {}, true});
    cases.push_back({"stream cut short of the expected size", 6, 70000, FailureReason::InputEndsShort, [](BitWriter& w) {
                         PutBlock(w, MethodOf(6), Block{{Literal('x'), Match(256, 0), Match(256, 0)}});
                     }, true});
    cases.push_back({"block count larger than the data", 5, 5000, FailureReason::InputEndsShort, [](BitWriter& w) {
                         Block b{{Literal('a'), Literal('b')}};
                         b.itemCount = 4000;  // the rest decodes from zero bits, then count 0
                         PutBlock(w, MethodOf(5), b);
                     }, true});
    // Items made of the zero bits that stand in after the input: even when they reach the
    // expected size, the stream ended before it.
    cases.push_back({"zero bits after the input reach the expected size", 6, 40, FailureReason::InputEndsShort, [](BitWriter& w) {
                         Block b{{Literal('a'), Literal('b')}};  // 'a' has the all-zero code
                         b.itemCount = 40;
                         PutBlock(w, MethodOf(6), b);
                     }, true});
    // Only the last item lies past the input: the stream's bits end on a byte boundary one
    // item short of the count, and that item, made of the zero bits after the input, would
    // complete the expected size.
    const size_t literalsInInput = LiteralsToByteEnd();
    cases.push_back({"the last item alone read past the input", 6, literalsInInput + 1, FailureReason::InputEndsShort,
                     [literalsInInput](BitWriter& w) {
                         PutLastItemPastInputHeader(w, static_cast<uint32_t>(literalsInInput + 1));
                         for (size_t k = 0; k < literalsInInput; ++k) w.PutBit(1);  // 'b'
                     }, true});
    return cases;
}

class InvalidStreams : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(InvalidStreams, FailAsCorruptDataWithoutLoopingHoweverTheInputIsCut) {
    const CorruptCase& c = GetParam();
    BitWriter w;
    c.write(w);
    ExpectCorruptEveryWay(c.method, c.expectedSize, w.Bytes(), c.reason);
    if (!c.endsWithInput) {
        // With input to spare the block header is read by its fast path, which leaves every
        // header it does not find usable to the resumable routines, and the fast path of the
        // items takes the first item (a few KB: more than the longest header).
        SCOPED_TRACE("with bytes to spare");
        std::vector<uint8_t> padded = w.Bytes();
        padded.resize(padded.size() + 4096, 0x5A);
        ExpectCorruptEveryWay(c.method, c.expectedSize, padded, c.reason);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, InvalidStreams, ::testing::ValuesIn(CorruptCases()), CaseName());

// Once a run has failed, no later call of it reports anything else, whatever the host hands
// over, and nothing more is written into the output buffer.
TEST(InvalidStreamsRun, StatusStaysFailedForTheRestOfTheRun) {
    BitWriter w;
    w.Put(3, 16);
    PutAuxTable(w, DefaultLengthCode(), LengthCountWidth, true);
    PutSingle(w, 511, SymbolCountWidth);
    PutSingle(w, 0, 5);
    const std::vector<uint8_t> stream = w.Bytes();

    LZHCoderFrozen engine;
    CoderBufferInfo info{};
    info.outputSize64Low = 3;
    ASSERT_EQ(engine.InitUncompress(&info, 6), ResultOk);
    std::vector<uint8_t> out(info.outputBufferSize);
    ASSERT_EQ(engine.PrepareUncompressBuffer(stream.data(), static_cast<uint32_t>(stream.size())), ResultOk);
    uint32_t produced = 99;
    ASSERT_EQ(engine.UncompressBuffer(out.data(), static_cast<uint32_t>(out.size()), &produced), ResultCorruptData);
    EXPECT_EQ(produced, 0u);

    const std::vector<uint8_t> before = out;
    const std::vector<uint8_t> valid = BuildStream(MethodOf(6), {Block{{Literal('o'), Literal('k'), Literal('!')}}});
    for (int call = 0; call < 3; ++call) {
        engine.PrepareUncompressBuffer(valid.data(), static_cast<uint32_t>(valid.size()));
        produced = 99;
        EXPECT_EQ(engine.UncompressBuffer(out.data(), static_cast<uint32_t>(out.size()), &produced), ResultCorruptData);
        EXPECT_EQ(produced, 0u);
    }
    EXPECT_TRUE(out == before);
    EXPECT_EQ(engine.Status(), ResultCorruptData);
}

// A tree whose nodes lead back to themselves (as stale or hostile contents could) ends the
// symbol decoding with corrupt data after at most the longest code's steps.
TEST(InvalidStreamsTrees, LoopingTreeNodesEndAsCorruptData) {
    LZHCoderFrozen engine;
    CoderBufferInfo info{};
    info.outputSize64Low = 100;
    ASSERT_EQ(engine.InitUncompress(&info, 6), ResultOk);
    const LZHEngineProbe probe(engine);
    LZHDecoderState& state = probe.Decoder();
    for (int k = 0; k < 4096; ++k) state.symbolLookup[k] = LZHDecode::TreeEntry(600);
    state.treeLeft[600] = 601;
    state.treeRight[600] = 600;
    state.treeLeft[601] = 600;
    state.treeRight[601] = 601;
    for (int k = 0; k < 256; ++k) state.auxLookup[k] = LZHDecode::TreeEntry(20);
    state.treeLeft[20] = state.treeRight[20] = 20;
    state.itemsLeft = 10;
    state.nextBits = 0xA5A5;

    uint32_t ended = 0;
    uint16_t decoded = 0;
    // The routines stop without completing: the run has failed.
    bool suspended = probe.DecodeSymbol(decoded, ended) != LZHCoderBase::Done;
    EXPECT_TRUE(suspended);
    EXPECT_EQ(ended, 0u);
    EXPECT_EQ(engine.Status(), ResultCorruptData);

    probe.SetStatus(ResultOk);
    suspended = probe.DecodePosition(decoded) != LZHCoderBase::Done;
    EXPECT_TRUE(suspended);
    EXPECT_EQ(engine.Status(), ResultCorruptData);

    // The fast path, far from every edge, with the same tables, over a block of 1000 bytes.
    std::vector<uint8_t> out(info.outputBufferSize);
    const std::vector<uint8_t> block(1000, 0xA5);
    ASSERT_EQ(engine.PrepareUncompressBuffer(block.data(), static_cast<uint32_t>(block.size())), ResultOk);
    probe.SetStatus(ResultOk);
    state.outputBuffer = out.data();
    state.inputAvail = 1000;
    state.inputPos = 0;
    state.expectedSize = 100000;
    EXPECT_FALSE(probe.DecodeItemsFast());
    EXPECT_EQ(engine.Status(), ResultCorruptData);
    // Position codes: a literal-free symbol table leads to the looping position tree.
    for (int k = 0; k < 4096; ++k) state.symbolLookup[k] = LZHDecode::SymbolEntry(300, 1);
    state.readSymbolLen[300] = 1;
    probe.SetStatus(ResultOk);
    EXPECT_FALSE(probe.DecodeItemsFast());
    EXPECT_EQ(engine.Status(), ResultCorruptData);
    EXPECT_EQ(state.outputPos, 0) << "nothing is copied for a match whose position is corrupt";
}

}  // namespace
