// The LZH codec engine: one object per run and direction, holding the whole state of the
// resumable decompressor (lh4-lh7) and compressor (16 KB dictionary, read as lh6/lh7).
//
// Every routine that reads input or writes output can stop at any bit and go on at exactly
// that point in the next buffer call: it records a resume tag and the values it still needs
// on the continuation stacks, and everything else lives in the state below. Each routine is a
// switch on the tag it pops, with a case label on every resume point, and reports Done,
// Suspended or Failed (LZHCoderBase.h).
//
// The state is one record per direction, each in a header of its own (LZHDecoderState.h,
// LZHEncoderState.h), and the input hand-off they share.
//
// The code is split by concern:
//   LZHCoderFrozen.cpp  construction, reset, Init/Final, array ownership
//   BitInput.cpp        FetchByte, FillBits, GetBits, StartBitInput
//   DecodeTables.cpp    BuildDecodeTable, ReadAuxLengths, ReadSymbolLengths
//   Decoder.cpp         PrepareUncompressBuffer, UncompressBuffer, DecodeSymbol, DecodePosition
//   DecoderFastPath.cpp DecodeItemsFast; BlockHeaderFastPath.cpp ReadBlockHeaderFast (FastBits.h)
//   BitOutput.cpp       WriteBits
//   Huffman.cpp         BuildHuffmanCode and its helpers
//   BlockEncoder.cpp    BufferItem, WriteBlock, the table writers, FinishEncoding
//   Dictionary.cpp      the Patricia-tree match finder
//   Compressor.cpp      PrepareCompressBuffer, FlushCompressBuffer, CompressBuffer, AdvanceWindow
#pragma once

#include <cstdint>

#include "Coders/LZH/engine/DecodeEntry.h"
#include "Coders/LZH/engine/DictionaryLayout.h"
#include "Coders/LZH/engine/LZHCoderBase.h"
#include "Coders/LZH/engine/LZHDecoderState.h"
#include "Coders/LZH/engine/LZHEncoderState.h"
#include "Coders/LZH/engine/EngineParameters.h"

// The input block the host handed over last, shared by both directions: the compressor reads it
// in place, the decompressor copies it into its own buffer.
struct LZHInputHandoff {
    const uint8_t* blockData = nullptr;
    int64_t blockSize = 0;
};

class LZHCoderFrozen : public LZHCoderBase {
public:
    LZHCoderFrozen();
    ~LZHCoderFrozen() override;

    // InitCompress and InitUncompress return ResultNoEngine when the run's arrays cannot be
    // allocated; the engine must then not be used.
    CoderResult InitCompress(CoderBufferInfo* info, int32_t option) override;
    CoderResult InitUncompress(CoderBufferInfo* info, uint32_t method) override;
    CoderResult PrepareCompressBuffer(const uint8_t* data, uint32_t length) override;
    CoderResult FlushCompressBuffer() override;
    CoderResult PrepareUncompressBuffer(const uint8_t* data, uint32_t length) override;
    CoderResult CompressBuffer(uint8_t* out, uint32_t outSize, uint32_t* produced) override;
    CoderResult UncompressBuffer(uint8_t* out, uint32_t outSize, uint32_t* produced) override;
    CoderResult FinalCompress() override;
    CoderResult FinalUncompress() override;

    // Test hook: called with every item the compression loop hands to the block encoder
    // (symbol 0-255 literal, 256-509 match; position = distance - 1).
    using ItemObserver = void (*)(void* context, uint16_t symbol, uint16_t position);
    void SetItemObserver(ItemObserver observer, void* context) {
        itemObserver = observer;
        itemObserverContext = context;
    }

    CoderResult Status() const { return status; }

private:
    // White-box tests reach the routines and the state below through this one door
    // (tests/support/EngineProbe.h), never through public members.
    friend class LZHEngineProbe;

    // ---------------------------------------------------------------- shell (LZHCoderFrozen.cpp)
    void ResetEngine();
    // The one place where a routine's failure is recorded: status takes it, and the routine
    // reports Failed to its caller.
    RoutineResult Fail(CoderResult failure);
    // What a buffer call returns: its own result, or status once the run has failed. A
    // suspension deeper than the stacks hold cannot be resumed and fails the run here.
    CoderResult EndBufferCall(CoderResult result);
    bool AllocateDecoderArrays();
    void FreeDecoderArrays();
    bool AllocateEncoderArrays();
    void FreeEncoderArrays();

    // ---------------------------------------------------------------- bit input (BitInput.cpp)
    RoutineResult FetchByte(uint8_t& byte);
    RoutineResult FillBits(int n);
    RoutineResult GetBits(int n, uint16_t& value);  // value: the next n bits
    RoutineResult StartBitInput();

    // ---------------------------------------------------------------- tables (DecodeTables.cpp)
    // Fills the 2^t entries of table (DecodeEntry.h) and the tree for the codes of the m
    // lengths; false for a code that is not complete, or (status set) a corrupt one.
    // The entries of a position code table carry their extra bits (kind).
    bool BuildDecodeTable(const uint16_t* lengths, int m, int t, LZHDecode::Entry* table,
                          LZHDecode::TableKind kind = LZHDecode::TableKind::Plain);
    // The same without touching status: Corrupt where BuildDecodeTable fails the run.
    enum class TableBuild { Built, Incomplete, Corrupt };
    // With the block's position table (positions), a symbol table's match entries are combined
    // with it as CombineMatchEntries does.
    TableBuild BuildTable(const uint16_t* lengths, int m, int t, LZHDecode::Entry* table,
                          LZHDecode::TableKind kind = LZHDecode::TableKind::Plain,
                          const LZHDecode::Entry* positions = nullptr);
    bool FailCorruptTable();  // records ResultCorruptData (Fail), returns false
    // usable: the lengths read form a code (else the stream cannot go on).
    RoutineResult ReadAuxLengths(int m, int w, int special, LZHDecode::TableKind kind, bool& usable);
    RoutineResult ReadSymbolLengths(bool& usable);
    // Once a block's symbol and position tables are built: match entries whose position code
    // lies inside the symbol table's index bits become combined entries (DecodeEntry.h).
    void CombineMatchEntries();
    // The symbol the next bits of nextBits code for (table, then tree), without consuming
    // them; -1 when the table and trees lead nowhere (corrupt data).
    int LookupCode(const LZHDecode::Entry* table, int m, int t) const;

    // ---------------------------------------------------------------- decoder (Decoder.cpp)
    RoutineResult DecodeSymbol(uint16_t& symbol, uint32_t& ended);
    RoutineResult DecodePosition(uint16_t& position);
    CoderResult RunDecodeLoop(uint32_t outSize, uint32_t* produced);
    // Fast path (DecoderFastPath.cpp): decodes whole items of the current block while far
    // from every edge; false when it found corrupt data (status is then set).
    bool DecodeItemsFast();
    // Fast path of a block header (BlockHeaderFastPath.cpp): true when it read the item count
    // and the three tables of a usable block; false leaves the bit state as it was.
    bool ReadBlockHeaderFast();

    // ---------------------------------------------------------------- bit output (BitOutput.cpp)
    RoutineResult WriteBits(int count, uint16_t value);

    // ---------------------------------------------------------------- Huffman (Huffman.cpp)
    int BuildHuffmanCode(int n, uint16_t* freq, uint8_t* lengths, uint16_t* codes);
    void SiftDown(int i);
    void CountLeafDepths(int node);
    void AssignCodeLengths(int root, uint8_t* lengths);
    void AssignCanonicalCodes(int n, const uint8_t* lengths, uint16_t* codes);

    // ---------------------------------------------------------------- block encoder (BlockEncoder.cpp)
    RoutineResult BufferItem(uint16_t symbol, uint16_t position);
    bool BufferItemInGroup(uint16_t symbol, uint16_t position);  // false: BufferItem's case
    void StoreItem(uint16_t symbol, uint16_t position);  // the buffering both share
    RoutineResult WriteBlock();
    void WriteItemsFast();  // the block's items while the output chunk has room, without resume points
    void CountLengthCodeFrequencies();
    RoutineResult WriteSymbolLengths();
    RoutineResult WriteAuxLengths(int n, int countWidth, int special);
    RoutineResult EmitSymbol(uint16_t symbol);
    RoutineResult EmitPosition(uint16_t p);
    RoutineResult FinishEncoding();

    // ---------------------------------------------------------------- dictionary (Dictionary.cpp)
    void ResetDictionary();
    uint16_t FindChildInSlot(uint16_t q, uint32_t slot);  // the child of q filed in slot, or NIL
    void LinkChildInSlot(uint16_t q, uint32_t slot, uint16_t r);
    void FileInChain(uint16_t q, uint32_t slot, uint16_t r);   // LinkChildInSlot without the counts
    void UnlinkFromChain(uint16_t n);                          // n leaves its hash chain
    void TakeChainPlace(uint16_t old, uint16_t successor);     // successor stands where old stood
    void SplitEdge(uint16_t old);
    void InsertString();
    // The per-byte update of a step of the window, RemoveOldString then InsertString, as one
    // call: the step's caller runs it for every byte.
    void AdvanceDictionary();
    // Up to count steps of the window inside the stretch, each with its dictionary update, in
    // one call (the rest of a match, or one step of the compression loop); returns how many
    // were taken. The last position of the stretch is left to AdvanceWindow.
    int32_t StepOverMatch(int32_t count);
    void InsertStringBody();     // the bodies of the two, inlined into both their callers
    void RemoveOldStringBody();
    // The fields of node, leaf or root n, laid out in DictionaryLayout.h. Chain slots
    // (2*DictSize and up) are reached through chainHead, or through chainNextOrHead where a
    // prev link may name a slot.
    uint16_t& parentOf(uint32_t n) { return encoder.dictionary->nodes[n].parent; }
    uint16_t& chainNext(uint32_t n) { return encoder.dictionary->nodes[n].next; }
    uint16_t& nodeDepth(uint32_t n) { return encoder.dictionary->nodes[n].depth; }
    uint16_t& nodePos(uint32_t n) { return encoder.dictionary->nodes[n].position; }
    uint16_t& chainPrev(uint32_t n) { return encoder.dictionary->chainPrev[n]; }
    uint16_t& childCount(uint32_t n) { return encoder.dictionary->childCount[n]; }
    uint16_t& childXor(uint32_t n) { return encoder.dictionary->childXor[n]; }
    uint16_t& chainHead(uint32_t slot, uint32_t parent) {
        return encoder.dictionary->chainHeads[LZHDictionary::ChainIndex(slot - LZHDictionary::FirstChainSlot, parent)];
    }
    // n: a prev link; parent: that of the member whose predecessor it names. With four chains
    // to a slot most members are the first of their chain, so the jump is well predicted.
    uint16_t& chainNextOrHead(uint32_t n, uint32_t parent) {
        if (n >= LZHDictionary::FirstChainSlot) return chainHead(n, parent);
        return encoder.dictionary->nodes[n].next;
    }

    // ---------------------------------------------------------------- compressor (Compressor.cpp)
    RoutineResult AdvanceWindow();
    void ResetEncoderState();
    bool FirstFill();                  // false: the window wants more input before it starts
    bool TakeRefillBlock();            // false: the window still wants more input
    void ReleaseBlock();               // the current block is used up
    CoderResult RunCompressLoop(int32_t tag);
    uint16_t MatchSymbol() const;    // the item of the previous position's match
    uint16_t MatchPosition() const;

    // ================================================================ state
    CoderResult status = ResultOk;
    LZHInputHandoff input;    // the host's current input block
    LZHDecoderState decoder;  // the decompressor's state
    LZHEncoderState encoder;  // the compressor's state

    // Test hook
    ItemObserver itemObserver = nullptr;
    void* itemObserverContext = nullptr;
};
