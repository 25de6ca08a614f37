// The files inside the archives of tests/archive/fixtures (made by jLHA with -lh1-, -lzs- and
// -lz5- at header levels 0 to 3, see fixtures/README.md), generated again here so that the
// tests can compare every decoded byte: empty, 1 and 2 bytes, a short text, runs of the
// initial window's byte, a short repeated pattern, a text above both window sizes and
// random bytes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testarchive {

// A fixed pseudo-random sequence: the C library's classic rand() recurrence, its bits 16..30.
class FixtureRandom {
public:
    explicit FixtureRandom(uint32_t seed) : state(seed) {}
    uint32_t Next() {
        state = (state * 1103515245u + 12345u) & 0x7FFFFFFFu;
        return state >> 16;
    }

private:
    uint32_t state;
};

inline std::map<std::string, std::string> LegacyFixtureInputs() {
    std::map<std::string, std::string> files;
    files["empty"] = "";
    files["one.txt"] = "A";
    files["two.bin"] = std::string("\x00\xff", 2);
    files["notes.txt"] =
        "\r\n\r\n\r\n\r\n                Notes on the old archivers\r\n\r\n"
        "Before LHA 2 there were LHarc 1 and LArc. Their archives still turn up on old disks,\r\n"
        "in mail boxes and in the back catalogues of bulletin boards. A reader that wants to be\r\n"
        "useful keeps reading them: the window is small, the codes are simple, and the data\r\n"
        "is checked by the same CRC-16 as every other member. Old disks, old mail boxes, old\r\n"
        "bulletin boards: the same words come back again and again, and so do the matches.\r\n";
    files["spaces.txt"] = std::string(5000, ' ');
    std::string pattern;
    for (int i = 0; i < 3000; ++i) pattern += static_cast<char>(((i % 7) * 37) & 0xFF);
    files["pattern.bin"] = pattern;

    const std::vector<std::string> vocabulary = {
        "the",  "of",  "and",   "archive", "member", "header", "window", "code",
        "match", "literal", "bit", "byte", "old", "disk", "board", "mail",
        "read", "write", "tree", "node", "slot", "frequency"};
    FixtureRandom words(7);
    std::vector<std::string> parts;
    for (size_t length = 0; length < 4600;) {
        const std::string& word = vocabulary[words.Next() % vocabulary.size()];
        parts.push_back(word);
        length += word.size() + 1;
        if (words.Next() % 11 == 0) {
            parts.push_back("\n");
            length += 1;
        }
    }
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : " ") + parts[i];
    files["words.txt"] = text.substr(0, 4600);

    FixtureRandom noise(11);
    std::string random;
    for (int i = 0; i < 700; ++i) random += static_cast<char>(noise.Next() & 0xFF);
    files["random.bin"] = random;
    return files;
}

}  // namespace testarchive
