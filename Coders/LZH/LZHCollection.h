// The plug-in's single collection: it offers one coder, LZH, and makes its coder objects.
#pragma once

#include <cstdint>

#include "Common/Coder/InnerCollection.h"

class LZHCollection : public Common::Coder::InnerCollection {
public:
    LZHCollection() = default;
    ~LZHCollection() override = default;

    CoderResult FillCollectionInfo(Common::Helper::CoderCollectionInfo* info) override;
    // A new LZHObject with no engines; factoryArg is not used.
    Common::Coder::InnerObject* CreateObject(uint32_t factoryArg) override;
    // Always 1; nothing asks it.
    virtual uint32_t QueryAvailable();
};
