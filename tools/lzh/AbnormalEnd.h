// A line on standard error when the tool ends abnormally on Windows. There the C runtime's
// abort() (an internal error of the runtime or of the thread library, or an exception nobody
// caught) writes its message to the console window only and ends the program with status 3,
// and a crash ends it with the exception code as its status: run without a console window (in
// a script, under Wine), both end the tool without a word. A crash is reported with its code
// and address (addr2line -e lzh.exe ADDRESS names the line) and ends the whole program at once,
// whichever thread it happened on. Elsewhere the shell reports a program a signal ended.
#pragma once

namespace lzh {

// Installs the reports; called once, at the start of main.
void ReportAbnormalEnd();

}  // namespace lzh
