// Text that came from an archive (member names, link targets), made safe to print: control
// characters and bytes that would start terminal escape sequences are shown as escapes.
#pragma once

#include <string>

namespace archive {

// Printable ASCII (a backslash too, as it is, never doubled) and valid UTF-8 sequences of
// printable characters pass; tab, newline, carriage return and escape become \t \n \r \e;
// every other control byte, C1 control character or byte of invalid UTF-8 becomes \xHH. The
// result passes unchanged through a second call, so a message that escapes a name twice still
// shows one escape per control character.
std::string EscapeForTerminal(const std::string& text);

}  // namespace archive
