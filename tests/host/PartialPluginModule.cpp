// A module that exports only some of the coder functions, for the loader's error report.
#include "Coders/LZH/CoderApi.h"

extern "C" {
// Gives the loader a module whose functions resolve only in part, so that opening it has to fail
// with a missing name. The bodies are inert: they report success but write none of their out
// parameters, and the two counting functions return constants. A caller that got past loading
// would therefore find its handles and sizes unset, so nothing here may be used as a working
// coder.
CoderResult Coder_StartUp(Common::Helper::HostModuleObject*) { return ResultOk; }
CoderResult Coder_ShutDown() { return ResultOk; }
CoderResult Coder_QueryCollectionInfo(HostHandle*) { return ResultOk; }
CoderResult Coder_Create(CoderHandle*, uint32_t, uint32_t) { return ResultOk; }
CoderResult Coder_QueryInfo(CoderHandle, HostHandle*) { return ResultOk; }
int32_t Coder_AddRef(CoderHandle) { return 1; }
int32_t Coder_Release(CoderHandle) { return 0; }
CoderResult Coder_InitCompress(CoderHandle, HostHandle, CoderBufferInfo*) { return ResultOk; }
CoderResult Coder_PrepareCompressBuffer(CoderHandle, const uint8_t*, uint32_t) { return ResultOk; }
CoderResult Coder_CompressBuffer(CoderHandle, uint8_t*, uint32_t, uint32_t*) { return ResultOk; }
CoderResult Coder_FinalCompress(CoderHandle) { return ResultOk; }
CoderResult Coder_InitUncompress(CoderHandle, HostHandle, CoderBufferInfo*) { return ResultOk; }
CoderResult Coder_PrepareUncompressBuffer(CoderHandle, const uint8_t*, uint32_t) { return ResultOk; }
CoderResult Coder_UncompressBuffer(CoderHandle, uint8_t*, uint32_t, uint32_t*) { return ResultOk; }
// Missing on purpose: Coder_Clone, Coder_FlushCompressBuffer, Coder_FinalUncompress.
}
