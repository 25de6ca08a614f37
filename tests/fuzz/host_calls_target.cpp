// host calls: a sequence of the seventeen exported functions with arguments taken from the
// input: null handles and null out addresses, calls out of order, runs closed twice, Init in
// the middle of a run, new blocks while the engine is suspended, start-up twice, shut-down with
// coders still held, and coders used after shut-down. Released coders are never passed again,
// and buffers and records are the sizes the plug-in announced.
//
// Invariants: every result is the one the calling contract gives for the state the sequence
// has reached (a model of the plug-in's state is kept alongside); counts go up and down by
// one; nothing crashes and nothing leaks; once every coder is released and the plug-in shut
// down, the host module object and its kind modules are back at the counts the host holds and
// no property object is left alive.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzSupport.h"

namespace {

constexpr const char* kTarget = "host calls";
constexpr uint32_t kCompressBlock = 16384;
constexpr uint32_t kCompressChunk = 32769;
constexpr uint32_t kDecodeBuffer = 327682;
constexpr size_t kMaxOperations = 256;
constexpr size_t kMaxCoders = 4;

struct Coder {
    CoderHandle handle = 0;
    int32_t count = 0;
    bool infoQueried = false;
    HostHandle info = 0;  // coder information bag of the first query
    bool compressOpen = false;
    bool uncompressOpen = false;
    bool uncompressEngine = false;
    // A run's option proxy binds to the host's bag module at the first Init that finds the
    // plug-in started, and stays bound.
    bool compressBound = false;
    bool uncompressBound = false;
    uint32_t window = 0;
    uint64_t expected = 0;
    uint64_t delivered = 0;
    // Output buffers, made at the first buffer call: most sequences never get that far.
    std::vector<uint8_t> compressOut;
    std::vector<uint8_t> decodeOut;
    uint8_t* CompressOut() {
        if (compressOut.empty()) compressOut.resize(kCompressChunk);
        return compressOut.data();
    }
    uint8_t* DecodeOut() {
        if (decodeOut.empty()) decodeOut.resize(kDecodeBuffer);
        return decodeOut.data();
    }
};

struct Model {
    const host::CoderFunctions& f = fuzz::SharedModule();
    host::HostModuleRef host = host::MakeHostModule();
    bool started = false;
    HostHandle collectionInfo = 0;
    bool collectionInfoKnown = false;
    std::vector<std::unique_ptr<Coder>> coders;
    // Option bags the host made; given back at the end.
    std::vector<HostHandle> optionBags;
    // Input blocks stay alive for the whole sequence: the compressor reads a block in place
    // until it reports it used up, even when the sequence hands over another one.
    std::vector<std::unique_ptr<std::vector<uint8_t>>> blocks;

    bool Started() const { return started; }
};

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

void Expect(CoderResult got, CoderResult want, const char* call) {
    FUZZ_CHECK(kTarget, got == want, std::string(call) + " returned " + Hex(got) + " instead of " + Hex(want));
}

// A coder of the model, or null (index past the end) for the null handle.
Coder* PickCoder(Model& model, fuzz::InputBytes& input) {
    const size_t index = input.Byte() % (model.coders.size() + 1);
    return index < model.coders.size() ? model.coders[index].get() : nullptr;
}

// The option bag of a run: none, one without the method item, or one naming a method.
HostHandle MakeOptions(Model& model, fuzz::InputBytes& input, int32_t& method) {
    const uint8_t choice = input.Byte();
    method = 0;
    host::HostModule& host = *model.host;
    HostHandle bag = 0;
    switch (choice % 4) {
        case 0: return 0;
        case 1: bag = host.MakeOptionBagWithoutMethod(); break;
        default:
            method = static_cast<int32_t>(static_cast<int8_t>(input.Byte()));
            if (choice % 4 == 2) method = 3 + (method & 7);  // mostly 3 to 10
            bag = host.MakeOptionBag(method);
            break;
    }
    model.optionBags.push_back(bag);
    return bag;
}

// A block of length bytes: up to 4096 bytes of the input, repeated to fill it.
const uint8_t* MakeBlock(Model& model, fuzz::InputBytes& input, uint32_t length) {
    const std::vector<uint8_t> taken = input.Bytes(std::min<uint32_t>(length, 4096));
    auto block = std::make_unique<std::vector<uint8_t>>(std::max<size_t>(length, 1), 0);
    for (size_t i = 0; !taken.empty() && i < length; ++i) (*block)[i] = taken[i % taken.size()];
    model.blocks.push_back(std::move(block));
    return model.blocks.back()->data();
}

void RemoveCoder(Model& model, Coder* coder) {
    model.coders.erase(std::find_if(model.coders.begin(), model.coders.end(),
                                    [coder](const std::unique_ptr<Coder>& c) { return c.get() == coder; }));
}

void Step(Model& model, fuzz::InputBytes& input) {
    const host::CoderFunctions& f = model.f;
    const uint8_t operation = input.Byte() % 20;
    // LZH_FUZZ_TRACE=1 shows the sequence, for reading a finding.
    static const bool trace = std::getenv("LZH_FUZZ_TRACE") != nullptr;
    if (trace) std::fprintf(stderr, "operation %u, %zu coders, started %d\n", operation, model.coders.size(), model.started);
    switch (operation) {
        case 0: {  // StartUp with the host module (again, perhaps), or with none
            if (input.Byte() % 4 == 0) {
                Expect(f.StartUp(nullptr), ResultInvalidArgument, "Coder_StartUp(null)");
                return;
            }
            if (!model.Started()) model.collectionInfoKnown = false;
            Expect(f.StartUp(model.host.get()), ResultOk, "Coder_StartUp");
            model.started = true;
            return;
        }
        case 1:
            Expect(f.ShutDown(), ResultOk, "Coder_ShutDown");
            model.started = false;
            model.collectionInfoKnown = false;
            return;
        case 2: {
            HostHandle info = 0;
            const bool nullOut = input.Byte() % 8 == 0;
            const CoderResult r = f.QueryCollectionInfo(nullOut ? nullptr : &info);
            if (nullOut) return Expect(r, ResultInvalidArgument, "Coder_QueryCollectionInfo(null)");
            if (!model.Started()) return Expect(r, ResultNotReady, "Coder_QueryCollectionInfo before start-up");
            Expect(r, ResultOk, "Coder_QueryCollectionInfo");
            FUZZ_CHECK(kTarget, !model.collectionInfoKnown || info == model.collectionInfo,
                       "the collection information changed its handle");
            model.collectionInfo = info;
            model.collectionInfoKnown = true;
            return;
        }
        case 3: {
            const bool nullOut = input.Byte() % 8 == 0;
            const uint32_t factoryArg = input.Byte();
            const uint32_t acceptArg = input.Byte();
            CoderHandle handle = 12345;
            const CoderResult r = f.Create(nullOut ? nullptr : &handle, factoryArg, acceptArg);
            if (nullOut) return Expect(r, ResultInvalidArgument, "Coder_Create(null)");
            if (!model.Started()) {
                Expect(r, ResultNotReady, "Coder_Create before start-up");
                FUZZ_CHECK(kTarget, handle == 12345, "Coder_Create before start-up wrote a handle");
                return;
            }
            Expect(r, ResultOk, "Coder_Create");
            FUZZ_CHECK(kTarget, handle != 0, "Coder_Create gave a null handle");
            if (model.coders.size() >= kMaxCoders) {
                // Keep the set small: give the new coder back at once.
                FUZZ_CHECK(kTarget, f.AddRef(handle) == 1 && f.Release(handle) == 0, "a new coder's count is not 0");
                return;
            }
            auto coder = std::make_unique<Coder>();
            coder->handle = handle;
            model.coders.push_back(std::move(coder));
            return;
        }
        case 4: {
            Coder* coder = PickCoder(model, input);
            const bool nullOut = input.Byte() % 8 == 0;
            HostHandle info = 0;
            const CoderResult r = f.QueryInfo(coder ? coder->handle : 0, nullOut ? nullptr : &info);
            if (nullOut || coder == nullptr) return Expect(r, ResultInvalidArgument, "Coder_QueryInfo(null)");
            // The bag is filled once, at the first query: through the held host module, or, with
            // none held, not at all (handle 0 from then on).
            Expect(r, ResultOk, "Coder_QueryInfo");
            if (coder->infoQueried) {
                FUZZ_CHECK(kTarget, info == coder->info, "the coder information changed its handle");
            } else {
                FUZZ_CHECK(kTarget, (info != 0) == model.Started(), "Coder_QueryInfo gave the wrong bag");
                coder->info = info;
                coder->infoQueried = true;
            }
            return;
        }
        case 5: {
            Coder* coder = PickCoder(model, input);
            const bool nullOut = input.Byte() % 8 == 0;
            CoderHandle clone = 0;
            const CoderResult r = f.Clone(coder ? coder->handle : 0, nullOut ? nullptr : &clone);
            if (coder == nullptr) return Expect(r, 0xFFFFFFFFu, "Coder_Clone(null handle)");
            if (nullOut) return Expect(r, ResultInvalidArgument, "Coder_Clone(null out)");
            Expect(r, ResultOk, "Coder_Clone");
            FUZZ_CHECK(kTarget, clone != 0 && clone != coder->handle, "Coder_Clone gave no new coder");
            if (model.coders.size() >= kMaxCoders) {
                FUZZ_CHECK(kTarget, f.AddRef(clone) == 1 && f.Release(clone) == 0, "a clone's count is not 0");
                return;
            }
            auto made = std::make_unique<Coder>();
            made->handle = clone;
            model.coders.push_back(std::move(made));
            return;
        }
        case 6: {
            Coder* coder = PickCoder(model, input);
            const int32_t r = f.AddRef(coder ? coder->handle : 0);
            if (coder == nullptr) return Expect(static_cast<CoderResult>(r), ResultInvalidArgument, "Coder_AddRef(null)");
            FUZZ_CHECK(kTarget, r == ++coder->count, "Coder_AddRef returned the wrong count");
            return;
        }
        case 7: {
            Coder* coder = PickCoder(model, input);
            if (coder != nullptr && coder->count == 0) return;  // would go below zero
            const int32_t r = f.Release(coder ? coder->handle : 0);
            if (coder == nullptr) return Expect(static_cast<CoderResult>(r), ResultInvalidArgument, "Coder_Release(null)");
            FUZZ_CHECK(kTarget, r == --coder->count, "Coder_Release returned the wrong count");
            if (r == 0) RemoveCoder(model, coder);  // destroyed: never passed again
            return;
        }
        case 8: {
            Coder* coder = PickCoder(model, input);
            const bool nullInfo = input.Byte() % 8 == 0;
            int32_t method = 0;
            const HostHandle options = MakeOptions(model, input, method);
            CoderBufferInfo info{};
            info.outputSize64Low = input.U32();
            const CoderResult r = f.InitCompress(coder ? coder->handle : 0, options, nullInfo ? nullptr : &info);
            if (coder == nullptr || nullInfo) return Expect(r, ResultInvalidArgument, "Coder_InitCompress(null)");
            // Init closes a run that is open; a proxy that cannot bind leaves the run closed.
            coder->compressOpen = false;
            if (!coder->compressBound && !model.Started()) {
                return Expect(r, ResultNoHostObject, "Coder_InitCompress before start-up");
            }
            coder->compressBound = true;
            Expect(r, ResultOk, "Coder_InitCompress");
            FUZZ_CHECK(kTarget, info.inputBlockSize == kCompressBlock && info.outputBufferSize == kCompressChunk &&
                                    info.inputBlockSize64Low == kCompressBlock && info.outputSize64Low == kCompressChunk,
                       "Coder_InitCompress announced the wrong sizes");
            coder->compressOpen = true;
            return;
        }
        case 9: {
            Coder* coder = PickCoder(model, input);
            const uint32_t length = input.U16() % (kCompressBlock + 1);
            const uint8_t* block = MakeBlock(model, input, length);
            const CoderResult r = f.PrepareCompressBuffer(coder ? coder->handle : 0, block, length);
            if (coder == nullptr) return Expect(r, ResultInvalidArgument, "Coder_PrepareCompressBuffer(null)");
            Expect(r, coder->compressOpen ? ResultOk : ResultNotReady, "Coder_PrepareCompressBuffer");
            return;
        }
        case 10: {
            Coder* coder = PickCoder(model, input);
            const int calls = 1 + input.Byte() % 4;
            for (int i = 0; i < calls; ++i) {
                uint32_t produced = 0;
                const CoderResult r = f.CompressBuffer(coder ? coder->handle : 0,
                                                       coder ? coder->CompressOut() : nullptr,
                                                       kCompressChunk, &produced);
                if (coder == nullptr) return Expect(r, ResultInvalidArgument, "Coder_CompressBuffer(null)");
                if (!coder->compressOpen) return Expect(r, ResultNotReady, "Coder_CompressBuffer outside a run");
                FUZZ_CHECK(kTarget, r == ResultOk || r == ResultInputConsumed,
                           "Coder_CompressBuffer returned " + Hex(r));
                FUZZ_CHECK(kTarget, produced <= kCompressChunk, "Coder_CompressBuffer overfilled its chunk");
                FUZZ_CHECK(kTarget, r != ResultOk || produced == kCompressChunk, "ResultOk with a part chunk");
                if (r == ResultInputConsumed) return;
            }
            return;
        }
        case 11: {
            Coder* coder = PickCoder(model, input);
            const CoderResult r = f.FlushCompressBuffer(coder ? coder->handle : 0);
            if (coder == nullptr) return Expect(r, ResultInvalidArgument, "Coder_FlushCompressBuffer(null)");
            Expect(r, coder->compressOpen ? ResultOk : ResultNotReady, "Coder_FlushCompressBuffer");
            return;
        }
        case 12: {
            Coder* coder = PickCoder(model, input);
            const CoderResult r = f.FinalCompress(coder ? coder->handle : 0);
            if (coder == nullptr) return Expect(r, ResultInvalidArgument, "Coder_FinalCompress(null)");
            Expect(r, coder->compressOpen ? ResultOk : ResultNotReady, "Coder_FinalCompress");
            coder->compressOpen = false;
            return;
        }
        case 13:
        case 14: {
            Coder* coder = PickCoder(model, input);
            const bool nullInfo = input.Byte() % 8 == 0;
            int32_t method = 0;
            const HostHandle options = MakeOptions(model, input, method);
            CoderBufferInfo info{};
            const uint64_t expected = input.U16() * 4ull;
            info.outputSize64Low = static_cast<uint32_t>(expected);
            const CoderResult r = f.InitUncompress(coder ? coder->handle : 0, options, nullInfo ? nullptr : &info);
            if (coder == nullptr || nullInfo) return Expect(r, ResultInvalidArgument, "Coder_InitUncompress(null)");
            coder->uncompressOpen = false;
            coder->uncompressEngine = false;
            if (!coder->uncompressBound && !model.Started()) {
                return Expect(r, ResultNoHostObject, "Coder_InitUncompress before start-up");
            }
            coder->uncompressBound = true;
            coder->uncompressOpen = true;
            // The method's value is reached through the held host module; a plug-in that is
            // not started reads no method.
            const bool supported = model.Started() && options != 0 && method >= 4 && method <= 7;
            coder->uncompressEngine = supported;
            if (!supported) return Expect(r, ResultNoEngine, "Coder_InitUncompress without a method");
            Expect(r, ResultOk, "Coder_InitUncompress");
            coder->window = method == 7 ? 65536 : method == 6 ? 32768 : 26624;
            FUZZ_CHECK(kTarget, info.inputBlockSize == coder->window && info.outputBufferSize == kDecodeBuffer,
                       "Coder_InitUncompress announced the wrong sizes");
            coder->expected = expected;
            coder->delivered = 0;
            return;
        }
        case 15:
        case 16: {
            Coder* coder = PickCoder(model, input);
            const uint32_t limit = coder && coder->uncompressEngine ? coder->window + 2 : 64;
            const uint32_t length = input.U16() % limit;
            const uint8_t* block = MakeBlock(model, input, length);
            const CoderResult r = f.PrepareUncompressBuffer(coder ? coder->handle : 0, block, length);
            if (coder == nullptr) return Expect(r, ResultInvalidArgument, "Coder_PrepareUncompressBuffer(null)");
            if (!coder->uncompressOpen) return Expect(r, ResultNotReady, "Coder_PrepareUncompressBuffer outside a run");
            Expect(r, coder->uncompressEngine ? ResultOk : ResultNoEngine, "Coder_PrepareUncompressBuffer");
            return;
        }
        case 17:
        case 18: {
            Coder* coder = PickCoder(model, input);
            const int calls = 1 + input.Byte() % 4;
            for (int i = 0; i < calls; ++i) {
                uint32_t produced = 0;
                const CoderResult r = f.UncompressBuffer(coder ? coder->handle : 0,
                                                         coder ? coder->DecodeOut() : nullptr,
                                                         kDecodeBuffer, &produced);
                if (coder == nullptr) return Expect(r, ResultInvalidArgument, "Coder_UncompressBuffer(null)");
                if (!coder->uncompressOpen) return Expect(r, ResultNotReady, "Coder_UncompressBuffer outside a run");
                if (!coder->uncompressEngine) return Expect(r, ResultNoEngine, "Coder_UncompressBuffer without an engine");
                FUZZ_CHECK(kTarget, r == ResultOk || r == ResultInputConsumed || r == ResultCorruptData,
                           "Coder_UncompressBuffer returned " + Hex(r));
                FUZZ_CHECK(kTarget, produced <= coder->window, "Coder_UncompressBuffer delivered more than a ring");
                coder->delivered += produced;
                FUZZ_CHECK(kTarget, coder->delivered <= coder->expected, "more output than the expected size");
                if (r != ResultOk) return;
            }
            return;
        }
        default: {
            Coder* coder = PickCoder(model, input);
            const CoderResult r = f.FinalUncompress(coder ? coder->handle : 0);
            if (coder == nullptr) return Expect(r, ResultInvalidArgument, "Coder_FinalUncompress(null)");
            if (!coder->uncompressOpen) return Expect(r, ResultNotReady, "Coder_FinalUncompress outside a run");
            Expect(r, coder->uncompressEngine ? ResultOk : ResultNoEngine, "Coder_FinalUncompress");
            coder->uncompressOpen = false;
            return;
        }
    }
}

// Gives back every coder and shuts down, then checks that nothing is left held.
void Finish(Model& model) {
    const host::CoderFunctions& f = model.f;
    for (const std::unique_ptr<Coder>& coder : model.coders) {
        if (coder->count == 0) coder->count = f.AddRef(coder->handle);
        int32_t count = coder->count;
        while (count > 0) {
            const int32_t next = f.Release(coder->handle);
            FUZZ_CHECK(kTarget, next == count - 1, "Coder_Release returned the wrong count at the end");
            count = next;
        }
    }
    model.coders.clear();
    Expect(f.ShutDown(), ResultOk, "Coder_ShutDown at the end");
    for (HostHandle bag : model.optionBags) model.host->ReleaseHandle(bag);
    {
        host::HostModule& host = *model.host;
        FUZZ_CHECK(kTarget, host.refCount == 1, "the host module is left with count " + std::to_string(host.refCount));
        FUZZ_CHECK(kTarget, host.LiveObjects() == 0,
                   "the host is left with " + std::to_string(host.LiveObjects()) + " live objects");
        for (host::ObjectKind kind : {host::ObjectKind::Bag, host::ObjectKind::Value, host::ObjectKind::List,
                                      host::ObjectKind::Array}) {
            const host::KindCallCounts& calls = host.Calls(kind);
            FUZZ_CHECK(kTarget, calls.moduleAddRef == calls.moduleRelease,
                       "a kind module's references are not balanced");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InputBytes input(data, size);
    Model model;
    for (size_t i = 0; i < kMaxOperations && input.Left() > 0; ++i) Step(model, input);
    Finish(model);
    return 0;
}
