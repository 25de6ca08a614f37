#include "tools/lzh/DecodeProgress.h"

#include "tools/archive/ArchiveReader.h"
#include "tools/lzh/Terminal.h"

namespace lzh {

namespace {

// The original bytes of the file members selection selects; what a damaged header leaves
// unread is not counted (the line then shows less than the whole).
uint64_t SelectedBytes(archive::ArchiveInput& input, MemberSelection& selection) {
    archive::ArchiveReader reader(input, std::string());
    archive::MemberHeader member;
    std::string error;
    uint64_t total = 0;
    while (reader.Next(member, error) == archive::ArchiveReader::Step::Member) {
        if (member.kind == archive::MemberKind::File && selection.Selects(member.path)) {
            total += member.originalSize;
        }
    }
    return total;
}

}  // namespace

void DecodeProgress::Begin(archive::ArchiveInput& input, MemberSelection selection) {
    const bool shows = wanted && IsTerminal(2);
    line = std::make_unique<ProgressLine>(shows, shows ? SelectedBytes(input, selection) : 0, start);
}

host::ByteWriter DecodeProgress::Counting(host::ByteWriter writer, size_t worker) {
    if (!line || !line->Active()) return writer;
    ProgressLine* progress = line.get();
    if (worker == 0) {
        return [progress, writer = std::move(writer)](const uint8_t* data, size_t size) {
            progress->Advance(size);
            return writer(data, size);
        };
    }
    return [progress, writer = std::move(writer)](const uint8_t* data, size_t size) {
        progress->Count(size);
        return writer(data, size);
    };
}

}  // namespace lzh
