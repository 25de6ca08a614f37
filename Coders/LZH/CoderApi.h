// The seventeen functions the plug-in exports under their plain names, and their pointer
// types for hosts that resolve them at run time.
#pragma once

#include <cstdint>

#include "Common/CoderTypes.h"
#include "Common/Helper/HostModule.h"

#if defined(_WIN32)
#define LZH_EXPORT
#else
// Keeps the exported names visible to a run-time lookup even when the library is built with hidden
// symbol visibility.
#define LZH_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
// A repeated call swaps the host module but keeps the existing collection. ResultOk does not prove
// that a collection exists: if its allocation fails, Coder_Create later answers ResultNotReady.
LZH_EXPORT CoderResult Coder_StartUp(Common::Helper::HostModuleObject* hostModule);
// Deletes the collection before releasing the host module; with neither present it still returns
// ResultOk.
LZH_EXPORT CoderResult Coder_ShutDown();
LZH_EXPORT CoderResult Coder_QueryCollectionInfo(HostHandle* out);
// A refusal or failed allocation sets *out to 0, but ResultNotReady leaves it untouched.
LZH_EXPORT CoderResult Coder_Create(CoderHandle* out, uint32_t factoryArg, uint32_t acceptArg);
LZH_EXPORT CoderResult Coder_QueryInfo(CoderHandle coder, HostHandle* out);
// The null handle is tested before out, so passing both as null gives 0xFFFFFFFF.
LZH_EXPORT CoderResult Coder_Clone(CoderHandle coder, CoderHandle* out);
LZH_EXPORT int32_t Coder_AddRef(CoderHandle coder);
// A null handle returns ResultInvalidArgument cast to int32_t, so the result is not always a
// count.
LZH_EXPORT int32_t Coder_Release(CoderHandle coder);
LZH_EXPORT CoderResult Coder_InitCompress(CoderHandle coder, HostHandle options, CoderBufferInfo* info);
LZH_EXPORT CoderResult Coder_PrepareCompressBuffer(CoderHandle coder, const uint8_t* data, uint32_t length);
// When the 32,769-byte chunk fills, the encoder suspends and the next call continues at the same
// bit, storing from index 0 of the output.
LZH_EXPORT CoderResult Coder_CompressBuffer(CoderHandle coder, uint8_t* out, uint32_t outSize, uint32_t* produced);
LZH_EXPORT CoderResult Coder_FlushCompressBuffer(CoderHandle coder);
LZH_EXPORT CoderResult Coder_FinalCompress(CoderHandle coder);
// Each direction has its own engine, so this leaves the compress engine in place.
LZH_EXPORT CoderResult Coder_InitUncompress(CoderHandle coder, HostHandle options, CoderBufferInfo* info);
// The decoder suspends when its block is used up, unless that was the last one.
LZH_EXPORT CoderResult Coder_PrepareUncompressBuffer(CoderHandle coder, const uint8_t* data, uint32_t length);
LZH_EXPORT CoderResult Coder_UncompressBuffer(CoderHandle coder, uint8_t* out, uint32_t outSize, uint32_t* produced);
LZH_EXPORT CoderResult Coder_FinalUncompress(CoderHandle coder);
}

namespace CoderApi {
using StartUpFn = CoderResult (*)(Common::Helper::HostModuleObject*);
using ShutDownFn = CoderResult (*)();
using QueryCollectionInfoFn = CoderResult (*)(HostHandle*);
using CreateFn = CoderResult (*)(CoderHandle*, uint32_t, uint32_t);
using QueryInfoFn = CoderResult (*)(CoderHandle, HostHandle*);
using CloneFn = CoderResult (*)(CoderHandle, CoderHandle*);
using CountFn = int32_t (*)(CoderHandle);
using InitFn = CoderResult (*)(CoderHandle, HostHandle, CoderBufferInfo*);
using PrepareFn = CoderResult (*)(CoderHandle, const uint8_t*, uint32_t);
using BufferFn = CoderResult (*)(CoderHandle, uint8_t*, uint32_t, uint32_t*);
using RunFn = CoderResult (*)(CoderHandle);

// The exported names, in the order of the table above.
inline constexpr const char* ExportedNames[17] = {
    "Coder_StartUp",          "Coder_ShutDown",           "Coder_QueryCollectionInfo",
    "Coder_Create",           "Coder_QueryInfo",          "Coder_Clone",
    "Coder_AddRef",           "Coder_Release",            "Coder_InitCompress",
    "Coder_PrepareCompressBuffer", "Coder_CompressBuffer", "Coder_FlushCompressBuffer",
    "Coder_FinalCompress",    "Coder_InitUncompress",     "Coder_PrepareUncompressBuffer",
    "Coder_UncompressBuffer", "Coder_FinalUncompress",
};
}  // namespace CoderApi
