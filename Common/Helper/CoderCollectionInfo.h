// The collection information bag: what the host reads about the plug-in's coders as a whole.
#pragma once

#include "Common/Variant/Property.h"

namespace Common::Helper {

class CoderCollectionInfo : public Variant::Property {
public:
    CoderCollectionInfo() = default;
    ~CoderCollectionInfo() override;
};

}  // namespace Common::Helper
