// lzh xn / en: what extraction would do, member by member, with nothing written.
#pragma once

#include "tools/lzh/Commands.h"

namespace lzh {

// Lists the members x would extract (those the names select), each with what would become of
// it: "would extract", "would overwrite" (f), "would keep the existing" file, "would refuse"
// a name that leads outside; the destination is not even made. Exit status 1 for a damaged
// archive or a name that selects nothing.
int ShowExtraction(const Request& request, const ToolContext& context);

}  // namespace lzh
