/*
 * Passes the host's calls on to a concrete coder's virtual operations, with one flag per direction
 * deciding whether they get through. Opening a run attaches its options and calls Init; the
 * guarded calls then reach Prepare, Flush and the buffer operations until closing the run calls
 * Final. Compression and decompression keep separate flags and option bags, so one can be opened
 * or closed while the other is under way.
 */
#include "Common/Coder/InnerObject.h"

namespace Common::Coder {

// The derived part is gone by now: closing a run here reaches only the base Final operations,
// so a concrete coder releases what its runs hold in its own destructor. The members then go
// in reverse order: coderInfo, the containers, uncompressOptions, compressOptions.
InnerObject::~InnerObject() {
    if (compressRunOpen != 0) CloseCompressRun();
    if (uncompressRunOpen != 0) CloseUncompressRun();
    Uninitialize();
}

CoderResult InnerObject::InitCompress(CoderBufferInfo*) { return ResultNotImplemented; }
CoderResult InnerObject::InitUncompress(CoderBufferInfo*) { return ResultNotImplemented; }
CoderResult InnerObject::PrepareCompressBuffer(const uint8_t*, uint32_t) { return ResultNotImplemented; }
CoderResult InnerObject::FlushCompressBuffer() { return ResultNotImplemented; }
CoderResult InnerObject::PrepareUncompressBuffer(const uint8_t*, uint32_t) { return ResultNotImplemented; }
CoderResult InnerObject::CompressBuffer(uint8_t*, uint32_t, uint32_t*) { return ResultNotImplemented; }
CoderResult InnerObject::UncompressBuffer(uint8_t*, uint32_t, uint32_t*) { return ResultNotImplemented; }
CoderResult InnerObject::FinalCompress() { return ResultNotImplemented; }
CoderResult InnerObject::FinalUncompress() { return ResultNotImplemented; }

CoderResult InnerObject::QueryCoderInfo(HostHandle* out) {
    if (infoFilled == 0) {
        FillCoderInfo(&coderInfo);
        infoFilled = 1;
    }
    *out = coderInfo.objectHandle;
    return ResultOk;
}

CoderResult InnerObject::OpenCompressRun(HostHandle options, CoderBufferInfo* info) {
    // The result of this implied close is dropped, so a failing FinalCompress does not keep the
    // new run from opening.
    if (compressRunOpen != 0) CloseCompressRun();
    const CoderResult attached = compressOptions.AttachObject(options);
    // After a failed attach the direction is closed, even if a run was open on entry, and
    // InitCompress is not called.
    if (!Succeeded(attached)) return attached;
    // Set before InitCompress, so that closing the run reaches FinalCompress even when Init
    // failed; FinalCompress must therefore cope with a half-made run.
    compressRunOpen = 1;
    return InitCompress(info);
}

CoderResult InnerObject::OpenUncompressRun(HostHandle options, CoderBufferInfo* info) {
    if (uncompressRunOpen != 0) CloseUncompressRun();
    const CoderResult attached = uncompressOptions.AttachObject(options);
    if (!Succeeded(attached)) return attached;
    uncompressRunOpen = 1;
    return InitUncompress(info);
}

CoderResult InnerObject::CloseCompressRun() {
    if (compressRunOpen == 0) return ResultNotReady;
    // The options and the flag go first: FinalCompress cannot count on the option bag, and a
    // second close gets ResultNotReady even if Final fails.
    compressOptions.DetachObject();
    compressRunOpen = 0;
    return FinalCompress();
}

CoderResult InnerObject::CloseUncompressRun() {
    if (uncompressRunOpen == 0) return ResultNotReady;
    uncompressOptions.DetachObject();
    uncompressRunOpen = 0;
    return FinalUncompress();
}

CoderResult InnerObject::GuardedPrepareCompressBuffer(const uint8_t* data, uint32_t length) {
    return compressRunOpen != 0 ? PrepareCompressBuffer(data, length) : ResultNotReady;
}

CoderResult InnerObject::GuardedFlushCompressBuffer() {
    return compressRunOpen != 0 ? FlushCompressBuffer() : ResultNotReady;
}

CoderResult InnerObject::GuardedCompressBuffer(uint8_t* out, uint32_t outSize, uint32_t* produced) {
    return compressRunOpen != 0 ? CompressBuffer(out, outSize, produced) : ResultNotReady;
}

CoderResult InnerObject::GuardedPrepareUncompressBuffer(const uint8_t* data, uint32_t length) {
    return uncompressRunOpen != 0 ? PrepareUncompressBuffer(data, length) : ResultNotReady;
}

// The flag says nothing about Init's result: after a failed InitUncompress calls still arrive
// here, and the override has to refuse them itself.
CoderResult InnerObject::GuardedUncompressBuffer(uint8_t* out, uint32_t outSize, uint32_t* produced) {
    return uncompressRunOpen != 0 ? UncompressBuffer(out, outSize, produced) : ResultNotReady;
}

}  // namespace Common::Coder
