// lzh l ARCHIVE: one line per member with its sizes, ratio, method, CRC-16, time and name.
#include <cstdio>
#include <memory>

#include "tools/archive/ArchiveReader.h"
#include "tools/lzh/ArchiveArgument.h"
#include "tools/lzh/Commands.h"
#include "tools/lzh/MemberText.h"
#include "tools/lzh/Report.h"

namespace lzh {

int RunList(const std::vector<std::string>& args, const ToolContext&) {
    std::string path;
    int exitCode = kExitOk;
    std::unique_ptr<archive::FileInput> input = OpenArchiveArgument(args, "l", path, exitCode);
    if (!input) return exitCode;
    std::string error;
    archive::ArchiveReader reader(*input, path);

    std::printf("%12s %12s %6s %-6s %-5s %-19s  %s\n", "ORIGINAL", "PACKED", "RATIO", "METHOD",
                "CRC", "MODIFIED", "NAME");
    uint64_t count = 0;
    uint64_t originalTotal = 0;
    uint64_t packedTotal = 0;
    archive::MemberHeader member;
    archive::ArchiveReader::Step step;
    while ((step = reader.Next(member, error)) == archive::ArchiveReader::Step::Member) {
        std::printf("%12llu %12llu %6s %-6s %04x  %-19s  %s\n",
                    static_cast<unsigned long long>(member.originalSize),
                    static_cast<unsigned long long>(member.packedSize),
                    RatioText(member.packedSize, member.originalSize).c_str(),
                    member.method.c_str(), member.crc, TimeText(member.modificationTime).c_str(),
                    ShownName(member).c_str());
        ++count;
        originalTotal += member.originalSize;
        packedTotal += member.packedSize;
    }
    std::printf("%12llu %12llu %6s %llu member%s\n", static_cast<unsigned long long>(originalTotal),
                static_cast<unsigned long long>(packedTotal),
                RatioText(packedTotal, originalTotal).c_str(),
                static_cast<unsigned long long>(count), count == 1 ? "" : "s");
    if (step == archive::ArchiveReader::Step::Error) {
        ReportError(error);
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace lzh
