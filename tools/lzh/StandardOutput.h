// Standard output is checked once for every command, as coreutils do: whatever was printed
// must have been written, flushed and closed without an error, else one message and exit
// status 1. A command that writes data there (lzh p) may report the failure as it happens; it
// is then not reported again.
#pragma once

namespace lzh {

// "lzh: write error on standard output: REASON", once per run. errnoValue 0: reason unknown.
void ReportOutputFailure(int errnoValue);

// Flushes and closes standard output; returns exitCode, or kExitFailed when anything printed
// could not be written.
int CloseStandardOutput(int exitCode);

}  // namespace lzh
