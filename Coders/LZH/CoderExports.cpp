// The seventeen exported functions and the module's two globals. Each function checks its
// arguments and the plug-in's state and hands the work to the collection or to the coder
// object that the handle names. Nothing here throws: every allocation is non-throwing and a
// failure comes back as a result code.
#include <new>

#include "Coders/LZH/CoderApi.h"
#include "Coders/LZH/LZHCollection.h"
#include "Common/Coder/InnerObject.h"
#include "Common/HeldHostModule.h"

using Common::Coder::InnerCollection;
using Common::Coder::InnerObject;

namespace Common {
Helper::HostModuleObject* heldHostModule = nullptr;
}  // namespace Common

namespace {

// Made by Coder_StartUp, deleted by Coder_ShutDown.
InnerCollection* collection = nullptr;

// Coder_Clone reports a null handle with this value instead of ResultInvalidArgument.
constexpr CoderResult CloneInvalidHandle = 0xFFFFFFFFu;

InnerObject* Object(CoderHandle coder) { return InnerObject::FromHandle(coder); }

}  // namespace

extern "C" {

CoderResult Coder_StartUp(Common::Helper::HostModuleObject* hostModule) {
    // Every property operation goes through the host module object.
    if (hostModule == nullptr) return ResultInvalidArgument;
    // Taken before the old one is given back, so the same object passed twice stays alive.
    hostModule->AddRef();
    if (Common::heldHostModule != nullptr) Common::heldHostModule->Release();
    Common::heldHostModule = hostModule;

    if (collection != nullptr) return ResultOk;
    collection = new (std::nothrow) LZHCollection;
    if (collection == nullptr) return ResultOk;
    collection->Start();
    return ResultOk;
}

CoderResult Coder_ShutDown() {
    if (collection != nullptr) {
        collection->Stop();
        delete collection;
        collection = nullptr;
    }
    if (Common::heldHostModule != nullptr) {
        Common::heldHostModule->Release();
        Common::heldHostModule = nullptr;
    }
    return ResultOk;
}

CoderResult Coder_QueryCollectionInfo(HostHandle* out) {
    if (out == nullptr) return ResultInvalidArgument;
    if (collection == nullptr) return ResultNotReady;
    *out = collection->collectionInfo.objectHandle;
    return ResultOk;
}

CoderResult Coder_Create(CoderHandle* out, uint32_t factoryArg, uint32_t acceptArg) {
    if (out == nullptr) return ResultInvalidArgument;
    if (collection == nullptr) return ResultNotReady;
    if (collection->AcceptCreate(acceptArg) == 0) {
        *out = 0;
        return ResultCreateRefused;
    }
    InnerObject* object = collection->CreateObject(factoryArg);
    if (object == nullptr) {
        *out = 0;
        return ResultCreateFailed;
    }
    object->Initialize();
    *out = object->handle;
    return ResultOk;
}

CoderResult Coder_QueryInfo(CoderHandle coder, HostHandle* out) {
    if (out == nullptr || coder == 0) return ResultInvalidArgument;
    return Object(coder)->QueryCoderInfo(out);
}

CoderResult Coder_Clone(CoderHandle coder, CoderHandle* out) {
    if (coder == 0) return CloneInvalidHandle;
    if (out == nullptr) return ResultInvalidArgument;
    InnerObject* clone = nullptr;
    const CoderResult r = Object(coder)->Clone(&clone);
    if (!Succeeded(r)) {
        *out = 0;
        return r;
    }
    if (clone == nullptr) {
        *out = 0;
        return ResultCreateFailed;
    }
    clone->Initialize();
    *out = clone->handle;
    return r;
}

int32_t Coder_AddRef(CoderHandle coder) {
    if (coder == 0) return static_cast<int32_t>(ResultInvalidArgument);
    return Object(coder)->AddRef();
}

int32_t Coder_Release(CoderHandle coder) {
    if (coder == 0) return static_cast<int32_t>(ResultInvalidArgument);
    return Object(coder)->Release();
}

CoderResult Coder_InitCompress(CoderHandle coder, HostHandle options, CoderBufferInfo* info) {
    // Without a record the engine could not agree on sizes; the run is left as it was.
    if (coder == 0 || info == nullptr) return ResultInvalidArgument;
    return Object(coder)->OpenCompressRun(options, info);
}

CoderResult Coder_PrepareCompressBuffer(CoderHandle coder, const uint8_t* data, uint32_t length) {
    if (coder == 0) return ResultInvalidArgument;
    return Object(coder)->GuardedPrepareCompressBuffer(data, length);
}

CoderResult Coder_CompressBuffer(CoderHandle coder, uint8_t* out, uint32_t outSize, uint32_t* produced) {
    if (coder == 0) return ResultInvalidArgument;
    return Object(coder)->GuardedCompressBuffer(out, outSize, produced);
}

CoderResult Coder_FlushCompressBuffer(CoderHandle coder) {
    if (coder == 0) return ResultInvalidArgument;
    return Object(coder)->GuardedFlushCompressBuffer();
}

CoderResult Coder_FinalCompress(CoderHandle coder) {
    if (coder == 0) return ResultInvalidArgument;
    return Object(coder)->CloseCompressRun();
}

CoderResult Coder_InitUncompress(CoderHandle coder, HostHandle options, CoderBufferInfo* info) {
    if (coder == 0 || info == nullptr) return ResultInvalidArgument;
    return Object(coder)->OpenUncompressRun(options, info);
}

CoderResult Coder_PrepareUncompressBuffer(CoderHandle coder, const uint8_t* data, uint32_t length) {
    if (coder == 0) return ResultInvalidArgument;
    return Object(coder)->GuardedPrepareUncompressBuffer(data, length);
}

CoderResult Coder_UncompressBuffer(CoderHandle coder, uint8_t* out, uint32_t outSize, uint32_t* produced) {
    if (coder == 0) return ResultInvalidArgument;
    return Object(coder)->GuardedUncompressBuffer(out, outSize, produced);
}

CoderResult Coder_FinalUncompress(CoderHandle coder) {
    if (coder == 0) return ResultInvalidArgument;
    return Object(coder)->CloseUncompressRun();
}

}  // extern "C"
