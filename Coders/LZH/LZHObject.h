// The coder object behind every CoderHandle. It describes the coder, reads the method from the
// run's option bag, makes one engine per run and direction at the run's Init, and forwards the
// host's run operations to that engine. The engine lives until the next Init of its direction
// or until the object goes.
#pragma once

#include <cstdint>

#include "Coders/LZH/engine/LZHCoderBase.h"
#include "Common/Coder/InnerObject.h"

class LZHObject : public Common::Coder::InnerObject {
public:
    LZHObject() = default;
    ~LZHObject() override;

    CoderResult FillCoderInfo(Common::Helper::CoderInfo* info) override;
    // A fresh object (nothing of this one is copied), or none when it cannot be made.
    CoderResult Clone(Common::Coder::InnerObject** out) override;
    CoderResult InitCompress(CoderBufferInfo* info) override;
    // Methods 4 to 7 get an engine; every other value gives ResultNoEngine.
    CoderResult InitUncompress(CoderBufferInfo* info) override;
    CoderResult PrepareCompressBuffer(const uint8_t* data, uint32_t length) override;
    CoderResult FlushCompressBuffer() override;
    CoderResult PrepareUncompressBuffer(const uint8_t* data, uint32_t length) override;
    CoderResult CompressBuffer(uint8_t* out, uint32_t outSize, uint32_t* produced) override;
    CoderResult UncompressBuffer(uint8_t* out, uint32_t outSize, uint32_t* produced) override;
    CoderResult FinalCompress() override;
    CoderResult FinalUncompress() override;

    LZHCoderBase* compressEngine = nullptr;
    LZHCoderBase* uncompressEngine = nullptr;

private:
    void MakeCompressEngine();
    void MakeUncompressEngine(int32_t method);
};
