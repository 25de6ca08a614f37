// A host of LZH.dll as a Windows archiver built with Microsoft's compiler would be: its host
// objects are classes with virtual destructors laid out by the Microsoft x64 C++ ABI (built
// here with clang++ --target=x86_64-pc-windows-msvc). It loads the DLL and runs the whole
// protocol through the seventeen exports: start-up and its one reference on the host module,
// the collection and coder information bags, a compression run read back as lh6 and lh7, an
// lh5 stream that jlha made, a second start-up with the same object, the coder's count, and
// shut-down giving the last reference back so that the plug-in destroys the host object
// through its deleting destructor.
//
// Usage (in a directory holding lh5.lzh, a one-member level-2 archive made by jlha, and
// lh5.orig, its member's content): msvc_host.exe, with LZH.dll next to the program.
// Every failed check prints what was expected; the exit code is 1 if any failed.
#include "HostObjects.h"
#include "Runtime.h"

using namespace msvc_host;

// The offsets the plug-in relies on, as the Microsoft ABI gives them.
#pragma clang diagnostic ignored "-Winvalid-offsetof"
static_assert(__builtin_offsetof(HostModule, refCount) == 8);
// The table pointer fills bytes 0 to 7 and the 4-byte count starts at 8; padding up to 16 aligns
// the first module pointer, and the others follow in steps of 8. Adding or reordering a field in
// HostModule breaks the build here and not at run time.
static_assert(__builtin_offsetof(HostModule, bagModule) == 16);
static_assert(__builtin_offsetof(HostModule, valueModule) == 24);
static_assert(__builtin_offsetof(HostModule, listModule) == 32);
static_assert(__builtin_offsetof(HostModule, arrayModule) == 40);
static_assert(__builtin_offsetof(BagModule, refCount) == 8);

namespace {

using CoderHandle = uintptr_t;

// The coder's answer that the prepared block is used up. It ends the inner loops of Compress and
// Decompress, whereas ResultOk makes them ask for more output.
constexpr CoderResult ResultInputConsumed = 0x00000301;

// Passed zeroed to both init calls, which must fill in the first two sizes. Decompress also sets
// outputSize64Low beforehand, to announce how many bytes it expects.
struct CoderBufferInfo {
    uint32_t inputBlockSize;
    uint32_t outputBufferSize;
    uint32_t inputBlockSize64Low;
    uint32_t inputBlockSize64High;
    uint32_t outputSize64Low;
    uint32_t outputSize64High;
};

// These signatures are this program's own statement of the binary interface. Resolve casts an
// untyped address to them, so neither compiler nor linker notices a mismatch with the DLL.
struct Exports {
    CoderResult (*StartUp)(HostModule*);
    CoderResult (*ShutDown)();
    CoderResult (*QueryCollectionInfo)(HostHandle*);
    CoderResult (*Create)(CoderHandle*, uint32_t, uint32_t);
    CoderResult (*QueryInfo)(CoderHandle, HostHandle*);
    int32_t (*AddRef)(CoderHandle);
    int32_t (*Release)(CoderHandle);
    CoderResult (*InitCompress)(CoderHandle, HostHandle, CoderBufferInfo*);
    CoderResult (*PrepareCompressBuffer)(CoderHandle, const uint8_t*, uint32_t);
    CoderResult (*CompressBuffer)(CoderHandle, uint8_t*, uint32_t, uint32_t*);
    CoderResult (*FlushCompressBuffer)(CoderHandle);
    CoderResult (*FinalCompress)(CoderHandle);
    CoderResult (*InitUncompress)(CoderHandle, HostHandle, CoderBufferInfo*);
    CoderResult (*PrepareUncompressBuffer)(CoderHandle, const uint8_t*, uint32_t);
    CoderResult (*UncompressBuffer)(CoderHandle, uint8_t*, uint32_t, uint32_t*);
    CoderResult (*FinalUncompress)(CoderHandle);
};

// Filled by LoadPlugin, which must run before any call through it.
Exports coder;
// Only ever grows. A group of checks saves the value at its start and hands it to Pass, which
// prints its ok line if the count has not moved.
int failures = 0;

void Fail(const char* what) {
    ++failures;
    rt::Print("FAIL: ");
    rt::PrintLine(what);
}

// Silent when the numbers agree. The 64-bit parameters take both signed counts and full uint32_t
// sizes without changing their value.
void ExpectNumber(const char* what, int64_t expected, int64_t actual) {
    if (expected == actual) return;
    ++failures;
    rt::Print("FAIL: ");
    rt::Print(what);
    rt::Print(": expected ");
    rt::PrintNumber(expected);
    rt::Print(", got ");
    rt::PrintNumber(actual);
    rt::Print("\r\n");
}

// Reports a group of checks as passed when none failed since failuresBefore.
void Pass(int failuresBefore, const char* what) {
    if (failures != failuresBefore) return;
    rt::Print("ok: ");
    rt::PrintLine(what);
}

// For failures after which going on would use a null pointer, overrun a buffer or loop without
// end. It leaves the process on the spot, so callers need no path for its return; checks that can
// be survived use Fail or ExpectNumber.
[[noreturn]] void Stop(const char* what) {
    Fail(what);
    rt::PrintLine("msvc_host: stopped");
    ExitProcess(1);
}

template <typename F>
void Resolve(void* module, F& slot, const char* name) {
    // F is deduced from the slot, so the address is cast to exactly the pointer type declared in
    // Exports. A missing name is printed before the stop.
    void* address = GetProcAddress(module, name);
    if (address == nullptr) {
        rt::Print("LZH.dll does not export ");
        rt::PrintLine(name);
        Stop("an export is missing");
    }
    slot = reinterpret_cast<F>(address);
}

void LoadPlugin() {
    // The module handle is not kept and FreeLibrary is not called, so the resolved addresses stay
    // valid until the process ends.
    void* module = LoadLibraryW(L"LZH.dll");
    if (module == nullptr) Stop("LoadLibraryW(L\"LZH.dll\") failed");
    Resolve(module, coder.StartUp, "Coder_StartUp");
    Resolve(module, coder.ShutDown, "Coder_ShutDown");
    Resolve(module, coder.QueryCollectionInfo, "Coder_QueryCollectionInfo");
    Resolve(module, coder.Create, "Coder_Create");
    Resolve(module, coder.QueryInfo, "Coder_QueryInfo");
    Resolve(module, coder.AddRef, "Coder_AddRef");
    Resolve(module, coder.Release, "Coder_Release");
    Resolve(module, coder.InitCompress, "Coder_InitCompress");
    Resolve(module, coder.PrepareCompressBuffer, "Coder_PrepareCompressBuffer");
    Resolve(module, coder.CompressBuffer, "Coder_CompressBuffer");
    Resolve(module, coder.FlushCompressBuffer, "Coder_FlushCompressBuffer");
    Resolve(module, coder.FinalCompress, "Coder_FinalCompress");
    Resolve(module, coder.InitUncompress, "Coder_InitUncompress");
    Resolve(module, coder.PrepareUncompressBuffer, "Coder_PrepareUncompressBuffer");
    Resolve(module, coder.UncompressBuffer, "Coder_UncompressBuffer");
    Resolve(module, coder.FinalUncompress, "Coder_FinalUncompress");
}

// ---- information bags ----

// The value under key in a live bag, or null.
const StoredObject* ItemValue(const StoredObject* bag, uint32_t key) {
    for (uint32_t i = 0; i < bag->itemCount; ++i) {
        // The first match decides, even when a later item repeats the key. The result is also null
        // when the item's handle is stale or names something other than a value, so callers need a
        // single null test.
        if (bag->itemKeys[i] == key) return Find(bag->itemValues[i], KindValue);
    }
    return nullptr;
}

void CheckCollectionBag() {
    const int mark = failures;
    HostHandle handle = 0;
    ExpectNumber("Coder_QueryCollectionInfo result", 1, coder.QueryCollectionInfo(&handle));
    // The handle is looked at but not dropped here. Run expects no live object after shut-down, so
    // any reference that keeps this bag alive must be given back by the plug-in.
    const StoredObject* bag = Find(handle, KindBag);
    if (bag == nullptr) return Fail("the collection information is not a live host bag");
    ExpectNumber("items in the collection bag", 1, bag->itemCount);
    ExpectNumber("key of the collection bag's item", 0, bag->itemKeys[0]);
    const StoredObject* item = ItemValue(bag, 0);
    if (item == nullptr) return Fail("collection bag item 0 is not a live value");
    ExpectNumber("type code of collection item 0", 5, item->typeCode);
    ExpectNumber("collection item 0", 1, item->number);
    Pass(mark, "collection bag: item 0 = 1");
}

void CheckCoderBag(CoderHandle object) {
    const int mark = failures;
    HostHandle handle = 0;
    ExpectNumber("Coder_QueryInfo result", 1, coder.QueryInfo(object, &handle));
    const StoredObject* bag = Find(handle, KindBag);
    if (bag == nullptr) return Fail("the coder information is not a live host bag");
    const uint32_t order[] = {10, 5, 6, 3, 0, 1};
    ExpectNumber("items in the coder bag", 6, bag->itemCount);
    // Bounded by both counts: a bag with 4 items gives one failure for its size and then 4 key
    // comparisons, without reading slots that were not filled.
    for (uint32_t i = 0; i < 6 && i < bag->itemCount; ++i) ExpectNumber("key in coder bag order", order[i], bag->itemKeys[i]);
    const StoredObject* sub = ItemValue(bag, 10);
    // The tests run left to right, so typeCode and bag are read only from a live value. Type code
    // 8 is not enough: the handle inside must name a live bag too.
    if (sub == nullptr || sub->typeCode != 8 || Find(sub->bag, KindBag) == nullptr) {
        Fail("coder bag item 10 does not hold a bag (type code 8)");
    }
    const StoredObject* name = ItemValue(bag, 1);
    if (name == nullptr || name->typeCode != 13 || !rt::SameText(name->text, u"LZH")) {
        Fail("coder bag item 1 is not the text \"LZH\" (type code 13)");
    }
    Pass(mark, "coder bag: items 10, 5, 6, 3, 0, 1 in that order; item 1 \"LZH\"");
}

// ---- runs ----

struct Bytes {
    // A heap block owned by whoever receives the struct, to be given back with rt::Free.
    uint8_t* data;
    // The bytes in use; for results of Compress and Decompress the block itself may be larger.
    uint32_t size;
};

// Compresses input in blocks of the announced size; a short (possibly empty) last block is
// followed by the flush.
Bytes Compress(CoderHandle object, const Bytes& input) {
    // The bag carries 6 under key 2. Its one reference belongs to this function and is dropped
    // after the final call, so the options outlive the whole run.
    const HostHandle options = MakeOptionBag(2, 6);
    CoderBufferInfo info{};
    ExpectNumber("Coder_InitCompress result", 1, coder.InitCompress(object, options, &info));
    // A block size of 0 would make length 0 and keep last false, so the loop below would not end.
    if (info.inputBlockSize == 0 || info.outputBufferSize == 0) Stop("Coder_InitCompress announced no sizes");
    // Room for half as much again plus 4096 bytes, so input that grows still fits: 200000 bytes of
    // input get 304096.
    Bytes out{static_cast<uint8_t*>(rt::Allocate(input.size + input.size / 2 + 4096)), 0};
    const uint32_t capacity = input.size + input.size / 2 + 4096;
    uint8_t* buffer = static_cast<uint8_t*>(rt::Allocate(info.outputBufferSize));
    uint32_t offset = 0;
    for (bool last = false; !last;) {
        uint32_t length = input.size - offset;
        if (length >= info.inputBlockSize) length = info.inputBlockSize;
        // Only a block shorter than the announced size ends the run. With blocks of 65536, an
        // input of 200000 goes in as three full blocks and one of 3392; an input of 131072 goes in
        // as two full blocks and an empty one.
        last = length < info.inputBlockSize;
        if (coder.PrepareCompressBuffer(object, input.data + offset, length) != 1) Stop("Coder_PrepareCompressBuffer failed");
        offset += length;
        // The flush comes after the last block is prepared and before the loop that collects
        // output, so that loop also picks up what the flush releases.
        if (last && coder.FlushCompressBuffer(object) != 1) Stop("Coder_FlushCompressBuffer failed");
        for (;;) {
            uint32_t produced = 0;
            const CoderResult r = coder.CompressBuffer(object, buffer, info.outputBufferSize, &produced);
            if (r != 1 && r != ResultInputConsumed) Stop("Coder_CompressBuffer failed");
            // Tested before the copy, since produced comes from the plug-in and decides how far
            // memcpy writes.
            if (produced > info.outputBufferSize || out.size + produced > capacity) Stop("compressed output overflows");
            memcpy(out.data + out.size, buffer, produced);
            out.size += produced;
            // Leaves after the copy, because the call that reports the input used up may deliver
            // bytes as well.
            if (r == ResultInputConsumed) break;
        }
    }
    ExpectNumber("Coder_FinalCompress result", 1, coder.FinalCompress(object));
    Drop(options);
    rt::Free(buffer);
    return out;
}

// Decodes stream with the given method; the result holds exactly expectedSize bytes, or
// fewer if the stream ended early.
Bytes Decompress(CoderHandle object, int32_t method, const uint8_t* stream, uint32_t streamSize, uint32_t expectedSize) {
    const HostHandle options = MakeOptionBag(2, method);
    CoderBufferInfo info{};
    // Set before the init call so that the coder can know the unpacked size from the start.
    info.outputSize64Low = expectedSize;
    ExpectNumber("Coder_InitUncompress result", 1, coder.InitUncompress(object, options, &info));
    if (info.inputBlockSize == 0 || info.outputBufferSize == 0) Stop("Coder_InitUncompress announced no sizes");
    // Exactly the expected size with no slack, which is why the copy below has to be cut to the
    // room left.
    Bytes out{static_cast<uint8_t*>(rt::Allocate(expectedSize)), 0};
    uint8_t* buffer = static_cast<uint8_t*>(rt::Allocate(info.outputBufferSize));
    uint32_t offset = 0;
    bool done = false;
    while (!done) {
        uint32_t length = streamSize - offset;
        if (length >= info.inputBlockSize) length = info.inputBlockSize;
        // Same rule as in Compress: a short or empty block is the last one. A stream of 10000
        // bytes in blocks of 4096 goes in as 4096, 4096 and 1808.
        const bool last = length < info.inputBlockSize;
        if (coder.PrepareUncompressBuffer(object, stream + offset, length) != 1) Stop("Coder_PrepareUncompressBuffer failed");
        offset += length;
        for (;;) {
            uint32_t produced = 0;
            const CoderResult r = coder.UncompressBuffer(object, buffer, info.outputBufferSize, &produced);
            if (r != 1 && r != ResultInputConsumed) Stop("Coder_UncompressBuffer failed");
            if (produced > info.outputBufferSize) Stop("Coder_UncompressBuffer reported more than its buffer");
            // Copies no more than is still missing: with 1000 bytes expected, 900 held and 300
            // produced, 100 are taken and the rest is dropped. The subtraction cannot wrap,
            // because out.size never passes expectedSize.
            uint32_t take = expectedSize - out.size;
            if (take > produced) take = produced;
            memcpy(out.data + out.size, buffer, take);
            out.size += take;
            if (r == 1) {
                // ResultOk means another call follows, so an empty answer repeated would keep this
                // loop running forever.
                if (produced == 0) Stop("Coder_UncompressBuffer reported output but gave none");
                continue;
            }
            // Reached once the coder has used up its block. The run ends when the output is
            // complete, even with input left over, or when the short block has been used; in the
            // second case the result may be too small, which callers detect by its size.
            done = out.size == expectedSize || last;
            break;
        }
    }
    ExpectNumber("Coder_FinalUncompress result", 1, coder.FinalUncompress(object));
    Drop(options);
    rt::Free(buffer);
    return out;
}

// Text-like bytes that compress well yet need several blocks and matches of every length.
Bytes SampleInput() {
    const char* words[] = {"archive ", "header ", "member ", "stream ", "\r\n", "dictionary ", "huffman ",
                           "window ", "0123456789 ", "the ", "of ", "LZH "};
    Bytes input{static_cast<uint8_t*>(rt::Allocate(200000)), 200000};
    // A fixed seed gives the same bytes on every run, so a failure can be reproduced.
    uint32_t seed = 12345;
    uint32_t at = 0;
    while (at < input.size) {
        seed = seed * 1103515245u + 12345u;
        // Takes the index from the upper half of the seed, since the low bits of such a generator
        // repeat after short periods. The 12 must match the number of words.
        const char* word = words[(seed >> 16) % 12];
        for (uint32_t i = 0; word[i] != '\0' && at < input.size; ++i) input.data[at++] = static_cast<uint8_t>(word[i]);
        // Three bits must be zero, so about one word in eight is followed by an odd byte that
        // breaks up the repetition.
        if ((seed & 0x700) == 0 && at < input.size) input.data[at++] = static_cast<uint8_t>(seed >> 24);
    }
    return input;
}

void CheckRoundTrip(CoderHandle object) {
    const int mark = failures;
    const Bytes input = SampleInput();
    const Bytes packed = Compress(object, input);
    // An empty result is caught separately, as it would otherwise pass for a very small one.
    if (packed.size == 0 || packed.size >= input.size) Fail("compression did not shrink the sample");
    const int32_t methods[] = {6, 7};
    for (int32_t method : methods) {
        // Both methods decode the same packed bytes with the same coder object, so this also shows
        // that the coder can be initialised again after a finished run.
        const Bytes back = Decompress(object, method, packed.data, packed.size, input.size);
        ExpectNumber(method == 6 ? "bytes decoded as lh6" : "bytes decoded as lh7", input.size, back.size);
        // Contents are compared only when the sizes agree; a short result has already been
        // reported by the line above.
        if (back.size == input.size && !rt::SameBytes(back.data, input.data, input.size)) {
            Fail(method == 6 ? "lh6 decoding gives other bytes" : "lh7 decoding gives other bytes");
        }
        rt::Free(back.data);
    }
    rt::Free(packed.data);
    rt::Free(input.data);
    Pass(mark, "compression run, read back as lh6 and lh7");
}

uint32_t Le32(const uint8_t* p) {
    // Built byte by byte, so p needs no alignment. The bytes 10 27 00 00 (hexadecimal) give
    // 0x2710, which is 10000. Widening to unsigned before the shift keeps a high top byte out of a
    // sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The member of a level-2 archive: total header size at 0, method at 2, packed size at 7,
// original size at 11, the data right after the header.
void CheckJlhaStream(CoderHandle object) {
    const int mark = failures;
    uint32_t archiveSize = 0;
    uint32_t originalSize = 0;
    uint8_t* archive = rt::ReadWholeFile(L"lh5.lzh", archiveSize);
    uint8_t* original = rt::ReadWholeFile(L"lh5.orig", originalSize);
    if (archive == nullptr || original == nullptr) return Fail("cannot read lh5.lzh and lh5.orig");
    // The header size is two bytes, low byte first. A file under 26 bytes yields 0, which makes
    // the next test fail before it reads byte 20.
    const uint32_t headerSize = archiveSize >= 26 ? (archive[0] | archive[1] << 8) : 0;
    const char method[] = "-lh5-";
    bool isLh5 = headerSize >= 26 && archive[20] == 2;
    // Compares the five method characters without the terminator and stops at the first
    // difference.
    for (int i = 0; i < 5 && isLh5; ++i) isLh5 = archive[2 + i] == static_cast<uint8_t>(method[i]);
    if (!isLh5) return Fail("lh5.lzh is not a level-2 -lh5- archive");
    const uint32_t packed = Le32(archive + 7);
    // Ties the two test files together: a mismatch means lh5.orig is not the content of this
    // member, whatever the decoder does.
    ExpectNumber("original size in the jlha header", originalSize, Le32(archive + 11));
    if (headerSize + packed > archiveSize) return Fail("lh5.lzh is cut short");
    const Bytes back = Decompress(object, 5, archive + headerSize, packed, originalSize);
    ExpectNumber("bytes decoded from the jlha lh5 stream", originalSize, back.size);
    if (back.size == originalSize && !rt::SameBytes(back.data, original, originalSize)) {
        Fail("the jlha lh5 stream decodes to other bytes");
    }
    rt::Free(back.data);
    rt::Free(archive);
    rt::Free(original);
    Pass(mark, "lh5 stream made by jlha");
}

int Run() {
    LoadPlugin();

    HostModule* host = new HostModule;
    // The count starts at 0, so this makes it 1. Without it, an add and release pair in the
    // plug-in would bring the count back to 0 and delete the object.
    host->AddRef();  // the host's own reference, dropped after start-up
    // Clears the notification caused by the host's own AddRef, so that the check below counts the
    // plug-in's calls alone.
    observed.moduleAddRefs = 0;

    int mark = failures;
    ExpectNumber("Coder_StartUp result", 1, coder.StartUp(host));
    ExpectNumber("host module count after start-up", 2, host->refCount);
    ExpectNumber("OnAddRef calls on the host module at start-up", 1, observed.moduleAddRefs);
    // OnAddRef receives a copy of the count taken after the increment: 1 from the host plus 1 from
    // the plug-in.
    ExpectNumber("count OnAddRef was given", 2, observed.lastModuleAddRefCount);
    if (observed.reservedCalls != 0) Stop("the plug-in called a reserved position at start-up");
    Pass(mark, "start-up takes one reference on the host module");

    CheckCollectionBag();

    // From here the plug-in holds the only reference.
    mark = failures;
    // Takes the count from 2 to 1. From now on host is valid only as long as the plug-in keeps its
    // reference.
    host->Release();
    ExpectNumber("host module count held by the plug-in", 1, host->refCount);
    const int32_t addRefsBefore = observed.moduleAddRefs;
    // The plug-in must add the new reference before it gives up the old one: 1, 2, 1. In the other
    // order the count would reach 0 and the object would delete itself.
    ExpectNumber("second Coder_StartUp result", 1, coder.StartUp(host));
    ExpectNumber("host module destroyed by a second start-up with the same object", 0, observed.moduleDestructions);
    // Has to stop before the next line, which would read refCount from a destroyed object.
    if (observed.moduleDestructions != 0) Stop("the plug-in let go of the host module before taking it again");
    ExpectNumber("host module count after the second start-up", 1, host->refCount);
    ExpectNumber("OnAddRef calls of the second start-up", 1, observed.moduleAddRefs - addRefsBefore);
    Pass(mark, "a second start-up with the same object keeps it alive");

    CoderHandle object = 0;
    ExpectNumber("Coder_Create result", 1, coder.Create(&object, 0, 0));
    if (object == 0) Stop("Coder_Create gave no coder");
    // A new coder starts with a count of 0, so this first AddRef returns 1 and the single Release
    // further down returns to 0.
    ExpectNumber("Coder_AddRef of a new coder", 1, coder.AddRef(object));
    CheckCoderBag(object);
    CheckRoundTrip(object);
    CheckJlhaStream(object);
    mark = failures;
    ExpectNumber("Coder_Release to 0", 0, coder.Release(object));
    Pass(mark, "Coder_Release to 0");

    mark = failures;
    // Releases are checked by difference, because the host's own Release earlier also notified
    // OnRelease.
    const int32_t releasesBefore = observed.moduleReleases;
    // Gives up the last reference, so host must not be used after this call. The checks that
    // follow read observed and the store, which live outside the object.
    ExpectNumber("Coder_ShutDown result", 1, coder.ShutDown());
    ExpectNumber("OnRelease calls of shut-down", 1, observed.moduleReleases - releasesBefore);
    ExpectNumber("host module destructions (entry 0)", 1, observed.moduleDestructions);
    ExpectNumber("host module frees (entry 0 with flags bit 0)", 1, observed.moduleFrees);
    // One each for the bag, value, list and array modules. A reference the plug-in still held on
    // one of them would keep it alive and leave this number lower.
    ExpectNumber("kind modules destroyed with the host module (all references given back)", 4,
                 observed.kindDestructions);
    ExpectNumber("host objects still alive after shut-down", 0, LiveObjects());
    ExpectNumber("calls at reserved positions", 0, observed.reservedCalls);
    ExpectNumber("host calls refused (bad handle, kind or argument)", 0, observed.refusedCalls);
    Pass(mark, "shut-down gives the last reference back: destroyed once through entry 0, freed");

    if (failures != 0) {
        rt::Print("msvc_host: ");
        rt::PrintNumber(failures);
        rt::PrintLine(" check(s) failed");
        return 1;
    }
    rt::PrintLine("msvc_host: all checks passed");
    return 0;
}

}  // namespace

// The entry point itself, with no run-time start-up before it: nothing here runs constructors of
// globals, so they need constant initialisers, as coder and failures have. ExitProcess hands on
// the 0 or 1 from Run.
extern "C" void mainCRTStartup() { ExitProcess(static_cast<uint32_t>(Run())); }
