// Base of a coder object. It keeps the host's option bags of its compression run and its
// decompression run, the two run flags and the coder information bag, and does the run
// bookkeeping the exported functions rely on. The coding itself is left to the virtual
// operations, which a concrete coder implements; here they report ResultNotImplemented.
//
// A run is open from a successful attach of its option bag to its close; the run operations
// of a closed run return ResultNotReady. The two runs are independent of each other.
#pragma once

#include <cstdint>

#include "Base/MemoryContainer.h"
#include "Common/CoderTypes.h"
#include "Common/Helper/CoderInfo.h"
#include "Common/Helper/CompressOption.h"
#include "Common/ModuleInnerObject.h"
#include "Common/PointerHandleObject.h"

namespace Common::Coder {

class InnerObject : public PointerHandleObject, public ModuleInnerObject {
public:
    InnerObject() = default;
    ~InnerObject() override;

    // The object that a CoderHandle names (the handle is the address of the whole object).
    static InnerObject* FromHandle(CoderHandle handle) {
        return static_cast<InnerObject*>(reinterpret_cast<PointerHandleObject*>(handle));
    }

    virtual CoderResult FillCoderInfo(Helper::CoderInfo* info) = 0;
    // Stores a new coder object of the same class at out.
    virtual CoderResult Clone(InnerObject** out) = 0;
    virtual CoderResult InitCompress(CoderBufferInfo* info);
    virtual CoderResult InitUncompress(CoderBufferInfo* info);
    virtual CoderResult PrepareCompressBuffer(const uint8_t* data, uint32_t length);
    virtual CoderResult FlushCompressBuffer();
    virtual CoderResult PrepareUncompressBuffer(const uint8_t* data, uint32_t length);
    virtual CoderResult CompressBuffer(uint8_t* out, uint32_t outSize, uint32_t* produced);
    virtual CoderResult UncompressBuffer(uint8_t* out, uint32_t outSize, uint32_t* produced);
    virtual CoderResult FinalCompress();
    virtual CoderResult FinalUncompress();

    // Fills the coder information once (a failed fill is not tried again) and stores its
    // bag's handle, 0 when no bag was made.
    CoderResult QueryCoderInfo(HostHandle* out);

    // Closes a run of the same direction that is still open, attaches the option bag, opens
    // the run and returns the Init result; the run stays open whatever Init says.
    CoderResult OpenCompressRun(HostHandle options, CoderBufferInfo* info);
    CoderResult OpenUncompressRun(HostHandle options, CoderBufferInfo* info);
    // ResultNotReady without an open run; otherwise the Final result.
    CoderResult CloseCompressRun();
    CoderResult CloseUncompressRun();

    // The run operations as the host may call them: ResultNotReady while their run is closed.
    CoderResult GuardedPrepareCompressBuffer(const uint8_t* data, uint32_t length);
    CoderResult GuardedFlushCompressBuffer();
    CoderResult GuardedCompressBuffer(uint8_t* out, uint32_t outSize, uint32_t* produced);
    CoderResult GuardedPrepareUncompressBuffer(const uint8_t* data, uint32_t length);
    CoderResult GuardedUncompressBuffer(uint8_t* out, uint32_t outSize, uint32_t* produced);

    Helper::CompressOption compressOptions;
    Helper::CompressOption uncompressOptions;
    Base::MemoryContainer containers[4];
    uint32_t compressRunOpen = 0;
    uint32_t uncompressRunOpen = 0;
    Helper::CoderInfo coderInfo;
};

}  // namespace Common::Coder
