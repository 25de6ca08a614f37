#include "Coders/LZH/LZHObject.h"

#include <new>

#include "Coders/LZH/engine/LZHCoderFrozen.h"

namespace {

// Keys of the coder information items.
constexpr uint32_t NameKey = 1;
constexpr uint32_t DescriptionKey = 3;
constexpr uint32_t Reserved5Key = 5;
constexpr uint32_t Reserved6Key = 6;

constexpr char16_t CoderName[] = u"LZH";
constexpr char16_t CoderDescription[] = u"Deflate Coder.....";

void DestroyEngine(LZHCoderBase*& engine) {
    delete engine;
    engine = nullptr;
}

}  // namespace

LZHObject::~LZHObject() {
    DestroyEngine(compressEngine);
    DestroyEngine(uncompressEngine);
}

// Written in this order; only the last write's result is reported.
CoderResult LZHObject::FillCoderInfo(Common::Helper::CoderInfo* info) {
    info->SetZeroItem(Reserved5Key);
    info->SetZeroItem(Reserved6Key);
    info->SetTextItem(DescriptionKey, CoderDescription);
    info->SetNumberItem(0);
    return info->SetTextItem(NameKey, CoderName);
}

CoderResult LZHObject::Clone(Common::Coder::InnerObject** out) {
    *out = new (std::nothrow) LZHObject;
    return ResultOk;
}

void LZHObject::MakeCompressEngine() {
    DestroyEngine(compressEngine);
    compressEngine = new (std::nothrow) LZHCoderFrozen;
}

void LZHObject::MakeUncompressEngine(int32_t method) {
    DestroyEngine(uncompressEngine);
    const uint32_t m = static_cast<uint32_t>(method);
    if (LZHFormat::IsDecodableMethod(m)) uncompressEngine = new (std::nothrow) LZHCoderFrozen;
}

CoderResult LZHObject::InitCompress(CoderBufferInfo* info) {
    // The compressor writes one stream form; the method is passed on and not used.
    const int32_t option = compressOptions.GetMethod();
    MakeCompressEngine();
    if (compressEngine == nullptr) return ResultNoEngine;
    const CoderResult r = compressEngine->InitCompress(info, option);
    if (!Succeeded(r)) {
        // Its arrays could not be allocated: keep no engine the run could stumble over.
        DestroyEngine(compressEngine);
        return ResultNoEngine;
    }
    return r;
}

CoderResult LZHObject::InitUncompress(CoderBufferInfo* info) {
    const int32_t method = uncompressOptions.GetMethod();
    MakeUncompressEngine(method);
    if (uncompressEngine == nullptr) return ResultNoEngine;
    const CoderResult r = uncompressEngine->InitUncompress(info, static_cast<uint32_t>(method));
    if (!Succeeded(r)) {
        DestroyEngine(uncompressEngine);
        return ResultNoEngine;
    }
    return r;
}

CoderResult LZHObject::PrepareCompressBuffer(const uint8_t* data, uint32_t length) {
    return compressEngine ? compressEngine->PrepareCompressBuffer(data, length) : ResultNoEngine;
}

CoderResult LZHObject::FlushCompressBuffer() {
    return compressEngine ? compressEngine->FlushCompressBuffer() : ResultNoEngine;
}

CoderResult LZHObject::PrepareUncompressBuffer(const uint8_t* data, uint32_t length) {
    return uncompressEngine ? uncompressEngine->PrepareUncompressBuffer(data, length) : ResultNoEngine;
}

CoderResult LZHObject::CompressBuffer(uint8_t* out, uint32_t outSize, uint32_t* produced) {
    return compressEngine ? compressEngine->CompressBuffer(out, outSize, produced) : ResultNoEngine;
}

CoderResult LZHObject::UncompressBuffer(uint8_t* out, uint32_t outSize, uint32_t* produced) {
    return uncompressEngine ? uncompressEngine->UncompressBuffer(out, outSize, produced) : ResultNoEngine;
}

// The Final operations let the engine release its arrays; the engine itself stays until the
// next Init of its direction.
CoderResult LZHObject::FinalCompress() {
    return compressEngine ? compressEngine->FinalCompress() : ResultNoEngine;
}

CoderResult LZHObject::FinalUncompress() {
    return uncompressEngine ? uncompressEngine->FinalUncompress() : ResultNoEngine;
}
