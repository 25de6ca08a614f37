// Readable names for the results the plug-in returns, for error messages.
#pragma once

#include <string>

#include "Common/CoderTypes.h"

namespace host {

// E.g. "corrupt data (0x03000200)"; an unknown code is shown as "result 0x...".
std::string DescribeResult(CoderResult result);

}  // namespace host
