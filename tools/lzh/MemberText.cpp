/*
 * Turns header values into printable text, with no state kept between calls. Text from the archive
 * is escaped before the tool's own '/' or arrow is added.
 */
#include "tools/lzh/MemberText.h"

#include <cstdio>
#include <ctime>

#include "tools/archive/TerminalText.h"

namespace lzh {

std::string ShownName(const archive::MemberHeader& member) {
    std::string shown = archive::EscapeForTerminal(member.path);
    if (member.kind == archive::MemberKind::Directory) shown += '/';
    if (member.kind == archive::MemberKind::Symlink) {
        shown += " -> " + archive::EscapeForTerminal(member.linkTarget);
    }
    return shown;
}

std::string RatioText(uint64_t packed, uint64_t original) {
    // Avoids dividing by zero. Otherwise 50 packed bytes of 200 give "25.0%", and a member that
    // grew gives more than 100%.
    if (original == 0) return "-";
    const double percent = 100.0 * static_cast<double>(packed) / static_cast<double>(original);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f%%", percent);
    return buffer;
}

std::string TimeText(int64_t seconds) {
    const std::time_t value = static_cast<std::time_t>(seconds);
    std::tm parts{};
#ifdef _WIN32
    // The Windows function takes its arguments in the opposite order and returns an error number,
    // not a pointer.
    if (localtime_s(&parts, &value) != 0) return "(invalid time)";
#else
    if (localtime_r(&value, &parts) == nullptr) return "(invalid time)";
#endif
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &parts);
    return buffer;
}

}  // namespace lzh
