/*
 * Builds a reproducible source tree for archiving tests out of corpus files, slices of one text
 * and generated bytes. Contents and permissions come first and times last, because each write
 * would reset them.
 */
#include "tests/interop/SampleTree.h"

#include <sys/stat.h>

#include "tests/interop/FileTree.h"

namespace interop {

// 213 letters and the four characters of ".txt" make the 217 counted below.
std::string PaddedHeaderName() {
    // Base header 26 bytes, CRC extension 5, permission extension 5, name extension 3 + N:
    // 39 + 217 = 256.
    return std::string(213, 'p') + ".txt";
}

std::string CorpusFile(const std::string& name) { return std::string(LZH_CORPUS_DIR) + "/" + name; }

std::string RandomBytes(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    uint32_t state = seed * 2654435761u + 1;
    for (char& b : bytes) {
        // Unsigned arithmetic wraps at 32 bits, so a seed gives the same bytes on every run. The
        // top byte is taken because the low bits repeat quickly: the lowest one merely alternates.
        state = state * 1664525u + 1013904223u;
        b = static_cast<char>(state >> 24);
    }
    return bytes;
}

std::vector<std::string> BuildSampleTree(const std::string& root) {
    const std::vector<std::string> corpus = {"alice29.txt", "fireworks.jpeg", "geo.protodata",
                                             "html", "kppkn.gtb", "paper-100k.pdf", "urls.10K"};
    MakeDirectories(root + "/corpus");
    for (const std::string& name : corpus) {
        WriteFile(root + "/corpus/" + name, ReadFile(CorpusFile(name)));
    }

    const std::string text = ReadFile(CorpusFile("alice29.txt"));
    MakeDirectories(root + "/edge");
    WriteFile(root + "/edge/empty", "");
    WriteFile(root + "/edge/one-byte", "x");
    for (size_t size : {16383u, 16384u, 16385u}) {
        WriteFile(root + "/edge/text-" + std::to_string(size), text.substr(0, size));
    }
    WriteFile(root + "/edge/random-16385", RandomBytes(16385, 7));

    MakeDirectories(root + "/tree/a/b/c");
    MakeDirectories(root + "/tree/empty-dir");
    // substr throws std::out_of_range when the text is shorter than the start offset, so an
    // unreadable alice29.txt stops the build here.
    WriteFile(root + "/tree/a/top.txt", text.substr(1000, 3000));
    WriteFile(root + "/tree/a/b/c/deep.txt", text.substr(5000, 20000));
    WriteFile(root + "/tree/run.sh", "#!/bin/sh\necho hello\n");
    // Newly written files have no execute bit, and chmod, unlike file creation, is not narrowed by
    // the umask.
    chmod((root + "/tree/run.sh").c_str(), 0755);
    WriteFile(root + "/tree/a/read-only.txt", "read only\n");
    // Comes after the write, since an ordinary user could not open a 0444 file for writing.
    chmod((root + "/tree/a/read-only.txt").c_str(), 0444);

    WriteFile(root + "/" + PaddedHeaderName(), "padding byte\n");

    // Directories last, deepest first, since creating entries changes a directory's time.
    for (const auto& [name, entry] : Snapshot(root)) {
        if (entry.type == 'f') SetModificationTime(root + "/" + name, kSampleTime);
    }
    for (const char* dir : {"tree/a/b/c", "tree/a/b", "tree/a", "tree/empty-dir", "tree", "edge",
                            "corpus"}) {
        SetModificationTime(root + "/" + dir, kSampleTime);
    }
    return {"corpus", "edge", "tree", PaddedHeaderName()};
}

}  // namespace interop
