#include "Common/Variant/ObjectBase.h"

namespace Common::Variant {

// Each class lets go of its object in its own destructor, so that its own notifications run.
ObjectBase::~ObjectBase() { DetachObject(); }

bool ObjectBase::IsSupported(uint32_t) { return false; }

}  // namespace Common::Variant
