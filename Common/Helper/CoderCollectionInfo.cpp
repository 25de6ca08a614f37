/*
 * Drops the host reference while virtual calls still reach this class.
 */
#include "Common/Helper/CoderCollectionInfo.h"

namespace Common::Helper {

CoderCollectionInfo::~CoderCollectionInfo() { DetachObject(); }

}  // namespace Common::Helper
