// Whether a standard stream of the tool is a terminal: compressed data is not written to one,
// and the progress line is drawn only on one.
#pragma once

namespace lzh {

bool IsTerminal(int fd);

}  // namespace lzh
