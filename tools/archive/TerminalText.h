// Text that came from an archive (member names, link targets), made safe to print: control
// characters and bytes that would start terminal escape sequences are shown as escapes.
#pragma once

#include <string>

namespace archive {

// Printable ASCII and valid UTF-8 sequences of printable characters pass; '\\' becomes "\\\\";
// tab, newline, carriage return and escape become \t \n \r \e; every other control byte,
// C1 control character or byte of invalid UTF-8 becomes \xHH.
std::string EscapeForTerminal(const std::string& text);

}  // namespace archive
