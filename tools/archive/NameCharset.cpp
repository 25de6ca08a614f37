/*
 * Converts names between byte character sets and UTF-8, using iconv or the Windows code page
 * functions for everything but UTF-8. Names in UTF-8 bypass both and go through Utf8SequenceAt,
 * which also serves validation, repair and the step to UTF-16. Decoding puts U+FFFD where bytes do
 * not convert and still returns a text, while encoding reports failure instead. Windows needs a
 * number for a character set, which CharsetCodePage supplies; elsewhere the name goes to iconv as
 * given.
 */
#include "tools/archive/NameCharset.h"

#include <cctype>
#include <cerrno>
#include <string_view>

#include "host/HostObjects.h"

#ifdef _WIN32
#include "host/WindowsApi.h"
#else
#include <iconv.h>
#endif

namespace archive {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// The length of the well-formed UTF-8 sequence at text[at], with its value; 0 when none.
size_t Utf8SequenceAt(const std::string& text, size_t at, uint32_t& value) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    // The caller must keep at below text.size(), since this byte is read unchecked.
    const uint8_t lead = byte(at);
    if (lead < 0x80) {
        value = lead;
        return 1;
    }
    size_t length = 0;
    uint32_t c = 0;
    // The smallest value that needs this length, used to refuse overlong forms: E0 80 AF yields
    // 0x2F, which is below 0x800. Leads C0 and C1 could only begin overlong forms, and leads above
    // F4 only values past U+10FFFF.
    uint32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07u, least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - at < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E3 81 82 goes 0x3, 0xC1, 0x3042.
        c = (c << 6) | (byte(at + i) & 0x3Fu);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    value = c;
    return length;
}

// UTF-8 with every byte that starts no well-formed sequence replaced by U+FFFD.
bool RepairUtf8(const std::string& text, std::string& out) {
    out.clear();
    bool clean = true;
    for (size_t at = 0; at < text.size();) {
        uint32_t c = 0;
        const size_t length = Utf8SequenceAt(text, at, c);
        if (length == 0) {
            out += kReplacement;
            clean = false;
            // Stepping over one byte only keeps a good character after a broken lead: C3 41
            // becomes U+FFFD and "A".
            ++at;
        } else {
            out.append(text, at, length);
            at += length;
        }
    }
    return clean;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    // tolower is undefined for negative values other than EOF, which a plain char above 0x7F may
    // be.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool IsUtf8Name(const std::string& charset) {
    const std::string lower = Lower(charset);
    return lower == "utf-8" || lower == "utf8" || lower == "cp65001";
}

#ifdef _WIN32

bool Decode(uint32_t codePage, const std::string& text, std::string& out) {
    const int size = static_cast<int>(text.size());
    // The strict flag makes this sizing call fail on an invalid sequence, which is how clean is
    // found out; the second sizing call then lets Windows substitute.
    int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    const bool clean = length > 0;
    DWORD flags = clean ? MB_ERR_INVALID_CHARS : 0;
    if (!clean) length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    if (length <= 0) {
        out.clear();
        for (size_t i = 0; i < text.size(); ++i) out += kReplacement;
        return false;
    }
    std::wstring wide(static_cast<size_t>(length), L'\0');
    // The flags must match those of the call that gave length, or the text might not fit the
    // buffer.
    MultiByteToWideChar(codePage, flags, text.data(), size, wide.data(), length);
    // wchar_t is a 16-bit little-endian unit on Windows, so the buffer can be read as UTF-16LE
    // bytes, two for each unit.
    out = Utf16LeToUtf8(reinterpret_cast<const uint8_t*>(wide.data()), wide.size() * 2);
    return clean;
}

bool Encode(uint32_t codePage, const std::string& text, std::string& out) {
    const std::string utf16 = Utf8ToUtf16Le(text);
    const auto* wide = reinterpret_cast<const wchar_t*>(utf16.data());
    const int size = static_cast<int>(utf16.size() / 2);
    BOOL usedDefault = FALSE;
    // Without this flag Windows would swap a missing character for a similar one and the loss
    // would go unnoticed; with it, usedDefault reports the character.
    const int length = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, size, nullptr, 0,
                                           nullptr, &usedDefault);
    // A length of 0 is right for an empty name and a failure only when there was input.
    if (length <= 0 && size > 0) return false;
    out.assign(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, size, out.data(), length, nullptr,
                        &usedDefault);
    return usedDefault == FALSE;
}

#else

// Runs text through a conversion; false when a sequence does not convert. With replace set,
// each byte that does not is taken as U+FFFD (the target being UTF-8) and the rest goes on.
bool Convert(iconv_t cd, const std::string& text, std::string& out, bool replace) {
    out.clear();
    char buffer[256];
    // iconv takes a non-const pointer, but it advances the pointer and does not write to the text.
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    bool clean = true;
    for (;;) {
        char* to = buffer;
        size_t toLeft = sizeof buffer;
        const size_t done = inLeft == 0 ? iconv(cd, nullptr, nullptr, &to, &toLeft)
                                        : iconv(cd, &in, &inLeft, &to, &toLeft);
        // Kept before the result is examined, because iconv may have converted part of the text
        // before it stopped.
        out.append(buffer, static_cast<size_t>(to - buffer));
        if (done != static_cast<size_t>(-1)) {
            if (inLeft == 0) return clean;
            continue;
        }
        // The buffer was full; in and inLeft already stand past the converted part, so the next
        // round resumes there. A 300-byte ASCII name takes two rounds, 256 and 44.
        if (errno == E2BIG) continue;
        // EILSEQ, or EINVAL for a sequence cut off at the end.
        clean = false;
        if (!replace) return false;
        out += kReplacement;
        ++in;
        --inLeft;
        // Puts the descriptor back in its initial shift state, so that the rest is read afresh
        // after the skipped byte.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
}

bool ConvertWith(const char* to, const char* from, const std::string& text, std::string& out,
                 bool replace) {
    iconv_t cd = iconv_open(to, from);
    // iconv_open signals failure with -1, not null; out is left untouched then.
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    const bool clean = Convert(cd, text, out, replace);
    iconv_close(cd);
    return clean;
}

#endif

}  // namespace

bool IsValidUtf8(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        uint32_t c = 0;
        const size_t length = Utf8SequenceAt(text, at, c);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

bool CharsetKnown(const std::string& charset) {
    // Some C libraries take an empty name as the locale's own character set, so it must not reach
    // iconv_open.
    if (charset.empty()) return false;
    if (IsUtf8Name(charset)) return true;
#ifdef _WIN32
    const uint32_t codePage = CharsetCodePage(charset);
    return codePage != 0 && IsValidCodePage(codePage);
#else
    iconv_t cd = iconv_open(kUtf8, charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(cd);
    return true;
#endif
}

bool DecodeToUtf8(const std::string& charset, const std::string& text, std::string& out) {
    if (IsUtf8Name(charset)) return RepairUtf8(text, out);
#ifdef _WIN32
    return Decode(CharsetCodePage(charset), text, out);
#else
    iconv_t cd = iconv_open(kUtf8, charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // With no converter the bytes are read as UTF-8, which keeps ASCII names legible; the
        // result is false even when nothing was replaced.
        RepairUtf8(text, out);
        return false;
    }
    const bool clean = Convert(cd, text, out, true);
    iconv_close(cd);
    return clean;
#endif
}

bool EncodeFromUtf8(const std::string& charset, const std::string& text, std::string& out) {
    if (IsUtf8Name(charset)) {
        out = text;
        return IsValidUtf8(text);
    }
#ifdef _WIN32
    return Encode(CharsetCodePage(charset), text, out);
#else
    return ConvertWith(charset.c_str(), kUtf8, text, out, false);
#endif
}

std::string Utf16LeToUtf8(const uint8_t* data, size_t size) {
    // An odd last byte is dropped: five bytes give two units.
    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        // The low byte comes first, so 42 30 gives 0x3042 whatever the byte order of the machine.
        units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    }
    return host::Utf8FromUtf16(units);
}

std::string Utf8ToUtf16Le(const std::string& text) {
    std::string out;
    auto put = [&out](uint32_t unit) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    };
    for (size_t at = 0; at < text.size();) {
        uint32_t c = 0xFFFD;
        const size_t length = Utf8SequenceAt(text, at, c);
        // An invalid byte still advances by one, so the loop ends on any input.
        at += length == 0 ? 1 : length;
        if (length == 0) c = 0xFFFD;
        if (c >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600; its upper bits 0x3D give D83D and its lower ten bits
            // 0x200 give DE00.
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
    }
    return out;
}

std::string CodePageCharset(uint32_t codePage) {
    if (codePage == 0) return {};  // no code-page header
    std::string charset;
    switch (codePage) {
        case 65001: charset = kUtf8; break;
        case 28591: charset = "ISO-8859-1"; break;
        case 10000: charset = "MACINTOSH"; break;
        case 20127: charset = "ASCII"; break;
        default: charset = "CP" + std::to_string(codePage); break;
    }
    // The name is returned only if the converter accepts it, so a nonempty result can be used for
    // decoding.
    return CharsetKnown(charset) ? charset : std::string();
}

uint32_t CharsetCodePage(const std::string& charset) {
    const std::string lower = Lower(charset);
    if (IsUtf8Name(lower)) return 65001;
    if (lower == "latin1" || lower == "iso-8859-1" || lower == "iso8859-1" || lower == "l1") return 28591;
    if (lower == "macintosh" || lower == "mac" || lower == "macroman") return 10000;
    if (lower == "shift_jis" || lower == "shift-jis" || lower == "sjis" || lower == "ms_kanji") return 932;
    if (lower == "ascii" || lower == "us-ascii") return 20127;
    for (const std::string_view prefix : {"cp", "windows-", "ibm"}) {
        // rfind from position 0 tests the start only; a bare "cp" has no number and is passed
        // over.
        if (lower.rfind(prefix, 0) != 0 || lower.size() == prefix.size()) continue;
        uint32_t number = 0;
        for (size_t i = prefix.size(); i < lower.size(); ++i) {
            // The bound is tested before multiplying, so number stays at 1000009 or less and
            // cannot overflow. A trailing letter, as in "cp932x", gives 0.
            if (!std::isdigit(static_cast<unsigned char>(lower[i])) || number > 100000) return 0;
            number = number * 10 + static_cast<uint32_t>(lower[i] - '0');
        }
        return number;
    }
    return 0;
}

}  // namespace archive
