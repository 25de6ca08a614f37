// Character sets of member names. Names in a header are bytes in whatever character set the
// writer used (see ArchiveNames.h for how one is chosen); the tool works in UTF-8. These turn
// such bytes into UTF-8 and back, through iconv (MultiByteToWideChar and WideCharToMultiByte on
// Windows), so that any name the C library knows ("cp932", "cp437", "latin1", "macintosh")
// can be used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace archive {

inline constexpr const char kUtf8[] = "UTF-8";

// Whether the C library can convert between charset and UTF-8.
bool CharsetKnown(const std::string& charset);

// Whether text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(const std::string& text);

// text in charset to UTF-8. False when a byte sequence does not decode; out then holds the
// text with each such byte replaced by U+FFFD, so that a name always comes out as something.
bool DecodeToUtf8(const std::string& charset, const std::string& text, std::string& out);

// UTF-8 text to charset. False when a character has no form there (out is then unspecified).
bool EncodeFromUtf8(const std::string& charset, const std::string& text, std::string& out);

// size bytes of UTF-16LE (as headers 0x44 and 0x45 hold names) to UTF-8; a lone surrogate
// becomes U+FFFD.
std::string Utf16LeToUtf8(const uint8_t* data, size_t size);
// UTF-8 to UTF-16LE bytes (text must be valid UTF-8).
std::string Utf8ToUtf16Le(const std::string& text);

// The character set of a Windows code page number (header 0x46): "CP932", "UTF-8", ...;
// empty when the C library does not know it.
std::string CodePageCharset(uint32_t codePage);
// The Windows code page number of a character set name, for header 0x46; 0 when it has none.
uint32_t CharsetCodePage(const std::string& charset);

}  // namespace archive
