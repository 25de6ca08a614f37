// The real PMarc and LHARK archives of fixtures/ (made by the original tools, see
// fixtures/README.md) and what their headers promise, for the tests of the -pm1-, -pm2- and
// -lk7- decoders.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace testarchive {

struct PmarcLharkSample {
    const char* file;
    const char* method;  // as the reader names it
    const char* name;
    uint64_t size;
    uint16_t crc;
    const char* comment;
};

inline void PrintTo(const PmarcLharkSample& sample, std::ostream* os) { *os << sample.file; }

inline const std::vector<PmarcLharkSample>& PmarcLharkSamples() {
    static const std::vector<PmarcLharkSample> samples = {
        {"pmarc124_pm1.pma", "-pm1-", "COPYING.TXT", 25284, 0xE582, ""},
        {"pmarc2_pm2.pma", "-pm2-", "GPL-2.", 18176, 0x83CD, ""},
        {"pmarc2_comment.pma", "-pm2-", "HELLO.TXT", 128, 0x9784,
         "This is a comment attached to the file hello.txt."},
        {"lhark04d_lh7.lzh", "-lk7-", "GPL-2", 18092, 0xA33A, ""},
    };
    return samples;
}

inline std::string SamplePath(const std::string& file) {
    return std::string(LZH_ARCHIVE_FIXTURES) + "/" + file;
}

inline std::vector<uint8_t> ReadSample(const std::string& file) {
    std::ifstream in(SamplePath(file), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace testarchive
