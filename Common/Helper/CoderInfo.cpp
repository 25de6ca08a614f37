/*
 * Adds a sub-bag only on creation; attaching an existing bag skips OnCreated.
 */
#include "Common/Helper/CoderInfo.h"

namespace Common::Helper {

CoderInfo::~CoderInfo() { DetachObject(); }

void CoderInfo::OnCreated() { AddSubBag(SubBagKey); }

}  // namespace Common::Helper
