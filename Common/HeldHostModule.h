// The host module object that the plug-in holds, with one reference, from Coder_StartUp to
// Coder_ShutDown; none outside that span. The property proxies reach the host's kind modules
// through it. Defined next to the exported functions that set it.
#pragma once

#include "Common/Helper/HostModule.h"

namespace Common {

extern Helper::HostModuleObject* heldHostModule;

}  // namespace Common
