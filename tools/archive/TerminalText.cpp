/*
 * Scans the text once, left to right: at each index it copies a printable ASCII byte, copies a
 * whole UTF-8 sequence the helper accepted, or escapes a single byte and steps on by one.
 */
#include "tools/archive/TerminalText.h"

#include <cstdint>
#include <cstdio>

namespace archive {

namespace {

void AppendHex(std::string& out, uint8_t byte) {
    char buffer[5];
    std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
    out += buffer;
}

// Length of a well-formed UTF-8 sequence of a printable character at text[i], 0 when there is
// none. C1 controls (U+0080..U+009F) count as not printable: some terminals act on them.
size_t PrintableUtf8Length(const std::string& text, size_t i) {
    auto byteAt = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    uint8_t lead = byteAt(i);
    size_t length;
    uint32_t codePoint;
    // C0 and C1 could only start overlong forms, F5 and up would exceed U+10FFFF, and 80 to BF are
    // continuation bytes, so none of them can lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
    } else {
        return 0;
    }
    // Must come before the loop reads ahead; a sequence cut off by the end of the text counts as
    // invalid.
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        uint8_t next = byteAt(i + k);
        if ((next & 0xC0u) != 0x80u) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    // Indexed by length: E0 80 AF decodes to 0x2F, below 0x800, so it is refused.
    static constexpr uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < kSmallest[length] || codePoint > 0x10FFFF) return 0;  // overlong / too big
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return 0;             // surrogates
    if (codePoint >= 0x80 && codePoint <= 0x9F) return 0;                 // C1 controls
    if (codePoint == 0x2028 || codePoint == 0x2029) return 0;             // line separators
    return length;
}

}  // namespace

std::string EscapeForTerminal(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint8_t byte = static_cast<uint8_t>(text[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            out += static_cast<char>(byte);
            ++i;
            continue;
        }
        if (byte >= 0x80) {
            size_t length = PrintableUtf8Length(text, i);
            if (length > 0) {
                out.append(text, i, length);
                i += length;
                continue;
            }
        }
        // Just this byte is escaped, and the bytes after it are judged afresh: C2 9B (U+009B)
        // comes out as \xC2\x9B.
        switch (byte) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case 0x1B: out += "\\e"; break;
            default: AppendHex(out, byte); break;
        }
        ++i;
    }
    return out;
}

}  // namespace archive
