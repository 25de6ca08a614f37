// archive: the input is an archive file, read member by member and every member decoded as
// `lzh t` does (stored data copied, -lh4- .. -lh7- through the plug-in, the older and the
// PMarc and LHARK methods by the archive layer's decoders), nothing written.
//
// Invariants: the reader moves forward through the file and stops after a bounded number of
// members; every failure (of the reader or of a member) comes with a message, and a reader
// that failed keeps failing with the same message; a member reported good delivered exactly
// its original size with the CRC-16 its header gives; no member delivers more than its original
// size; names and messages escaped for the terminal hold no control characters. Memory and
// time per input are bounded by libFuzzer's limits (-malloc_limit_mb, -timeout).
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzSupport.h"
#include "tools/archive/ArchiveNames.h"
#include "tools/archive/ArchiveReader.h"
#include "tools/archive/Crc16.h"
#include "tools/archive/MemberDecoder.h"
#include "tools/archive/NameCharset.h"
#include "tools/archive/TerminalText.h"

namespace {

constexpr const char* kTarget = "archive";

// No byte below 0x20, no DEL, no C1 control (U+0080..U+009F as UTF-8).
void CheckPrintable(const std::string& text, const char* what) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        FUZZ_CHECK(kTarget, c >= 0x20 && c != 0x7F, std::string(what) + " holds a control character");
        if (c == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<uint8_t>(text[i + 1]);
            FUZZ_CHECK(kTarget, next < 0x80 || next > 0x9F, std::string(what) + " holds a C1 control");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    archive::MemoryInput input(std::vector<uint8_t>(data, data + size));
    archive::ArchiveReader reader(input, "fuzz.lzh");
    auto sessions = [](std::string&) { return &fuzz::SharedSession(); };

    // The smallest member (a level-0 header with an empty name) takes 24 bytes.
    const uint64_t memberLimit = size / 24 + 1;
    uint64_t members = 0;
    uint64_t previousEnd = 0;
    archive::MemberHeader member;
    std::string error;
    archive::ArchiveReader::Step step;
    while ((step = reader.Next(member, error)) == archive::ArchiveReader::Step::Member) {
        FUZZ_CHECK(kTarget, ++members <= memberLimit, "more members than the file can hold");
        FUZZ_CHECK(kTarget, member.headerOffset >= previousEnd, "a member header overlaps the one before");
        FUZZ_CHECK(kTarget, member.dataOffset == member.headerOffset + member.headerSize &&
                                member.headerSize > 0,
                   "the member's data does not follow its header");
        FUZZ_CHECK(kTarget, member.dataOffset <= size && member.packedSize <= size - member.dataOffset,
                   "the member's data lies beyond the end of the file");
        previousEnd = member.dataOffset + member.packedSize;
        CheckPrintable(archive::EscapeForTerminal(member.path), "an escaped name");
        CheckPrintable(archive::EscapeForTerminal(member.linkTarget), "an escaped link target");
        // Read in the character set chosen from its own names, a member's names come out as
        // UTF-8 whatever their bytes.
        archive::ArchiveNames names;
        names.Survey(member);
        names.Decide();
        archive::MemberHeader read = member;
        names.Read(read);
        FUZZ_CHECK(kTarget, archive::IsValidUtf8(read.path) && archive::IsValidUtf8(read.linkTarget),
                   "a name read in its character set is not UTF-8");

        archive::Crc16 crc;
        uint64_t delivered = 0;
        auto count = [&](const uint8_t* bytes, size_t length) {
            crc.Update(bytes, length);
            delivered += length;
            return true;
        };
        const archive::DecodeResult result = archive::DecodeMember(input, member, sessions, count);
        FUZZ_CHECK(kTarget, member.kind != archive::MemberKind::File || delivered <= member.originalSize,
                   "a member delivered more than its original size");
        if (result.ok) {
            FUZZ_CHECK(kTarget, result.problem.empty(), "a good member with a problem");
            if (archive::ClassifyMethod(member.method) != archive::MethodClass::Directory) {
                FUZZ_CHECK(kTarget, delivered == member.originalSize && crc.Value() == member.crc,
                           "a member reported good with the wrong size or CRC-16");
            }
        } else {
            FUZZ_CHECK(kTarget, !result.problem.empty(), "a member failed without a message");
            CheckPrintable(archive::EscapeForTerminal(result.problem), "an escaped problem");
        }
    }
    if (step == archive::ArchiveReader::Step::Error) {
        FUZZ_CHECK(kTarget, !error.empty(), "the reader failed without a message");
        std::string again;
        FUZZ_CHECK(kTarget, reader.Next(member, again) == archive::ArchiveReader::Step::Error && again == error,
                   "a failed reader did not keep its failure");
        CheckPrintable(error, "a reader message");
    } else {
        FUZZ_CHECK(kTarget, reader.Next(member, error) == archive::ArchiveReader::Step::End,
                   "an ended reader went on");
    }
    return 0;
}
