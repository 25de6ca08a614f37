// Names that would drive the terminal: control characters and escape sequences in names taken
// from an archive are shown escaped; ordinary text, UTF-8 included, passes unchanged.
#include <gtest/gtest.h>

#include "tools/archive/TerminalText.h"

namespace {

TEST(RawControlCharactersInNames, AreEscaped) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain name.txt", "plain name.txt"},
        {"caf\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC.txt", "caf\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC.txt"},
        {"\x1B[31mred\x1B[0m", "\\e[31mred\\e[0m"},
        {"line\nbreak\rret\ttab", "line\\nbreak\\rret\\ttab"},
        {"bell\x07", "bell\\x07"},
        {"del\x7F", "del\\x7F"},
        {"back\\slash", "back\\slash"},           // shown as it is, not doubled
        {"c1 \xC2\x9B" "31m", "c1 \\xC2\\x9B31m"},     // CSI as a C1 control in UTF-8
        {"raw \x9B" "31m", "raw \\x9B31m"},            // CSI as a raw 8-bit byte
        {"sjis \x93\xFA", "sjis \\x93\\xFA"},          // not UTF-8
        {"overlong \xC0\xAF", "overlong \\xC0\\xAF"},
        {"cut \xE6\x97", "cut \\xE6\\x97"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
    };
    for (const auto& [raw, shown] : cases) {
        EXPECT_EQ(archive::EscapeForTerminal(raw), shown);
        // A message that escapes a name it was handed escaped shows it the same: one escape
        // per control character, never "\\x1B" for an escaped escape.
        EXPECT_EQ(archive::EscapeForTerminal(shown), shown);
    }
}

}  // namespace
