// lzh xn / en: what extraction would do, member by member, with nothing written.
#pragma once

#include "tools/lzh/Commands.h"

namespace lzh {

// Lists the members x would extract (those the names select), each with "would extract";
// the destination is not even made. Exit status as x would end for the archive and names.
int ShowExtraction(const Request& request, const ToolContext& context);

}  // namespace lzh
