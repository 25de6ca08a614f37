// Faults caught: -lh5- and -lh7- streams of the tool's compressor that other LHA readers decode
// differently or refuse, though our own decoder reads them: a misread of the format shared by
// our encoder and decoder (table forms, position codes, distances at the window's edge, block
// item counts). Archives are written by the archive writer with the compressor, at a few levels
// and every header level, and extracted by lhasa, 7-Zip, bsdtar and jlha, run as black boxes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "CodecInputs.h"
#include "tests/cli/Process.h"
#include "tools/archive/ArchiveWriter.h"
#include "tools/codec/Levels.h"
#include "tools/codec/StreamEncoder.h"

namespace {

using namespace codec_test;

struct Member {
    std::string name;
    Bytes data;
};

// Corpus pieces and the synthetic inputs that reach the distance limits and the item count.
const std::vector<Member>& Members() {
    static const std::vector<Member> members = [] {
        std::vector<Member> out;
        out.push_back({"alice29.txt", CorpusFile("alice29.txt")});
        out.push_back({"kppkn.gtb", CorpusFile("kppkn.gtb")});
        out.push_back({"geo.protodata", CorpusFile("geo.protodata")});
        // Short streams of noise that end in a run: their last item is a match with a
        // zero-bit position code, and about one in eight such streams would end exactly at a
        // byte boundary, which one reader mishandles unless the encoder avoids it.
        const Bytes runsAndNoise = SyntheticInputs().back().data;
        for (size_t size = 3100; size < 3400; size += 13) {
            out.push_back({"ends_in_a_run_" + std::to_string(size) + ".bin",
                           Bytes(runsAndNoise.begin(), runsAndNoise.begin() + static_cast<std::ptrdiff_t>(size))});
        }
        for (const NamedInput& input : SyntheticInputs()) {
            // Random bytes do not shrink: the writer would store them.
            if (input.data.size() >= 30000 && input.name != "random") out.push_back({input.name + ".bin", input.data});
        }
        return out;
    }();
    return members;
}

std::string ScratchDirectory() {
    char pattern[] = "/tmp/lzh-codec-peers-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    return made;
}

void WriteFile(const std::string& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Case {
    codec::Method method;
    int level;
    archive::HeaderLevel headerLevel;
};

// Writes every member with the compressor into directory/test.lzh; returns the archive path.
std::string WriteArchive(const Case& c, const std::string& directory) {
    const std::string path = directory + "/test.lzh";
    std::FILE* out = std::fopen(path.c_str(), "w+b");
    if (out == nullptr) throw std::runtime_error("cannot create " + path);
    archive::ArchiveWriter writer(out, c.headerLevel);
    std::string error;
    for (const Member& m : Members()) {
        const std::string source = directory + "/source.bin";
        WriteFile(source, m.data);
        std::FILE* in = std::fopen(source.c_str(), "rb");
        archive::NewMember member;
        member.name = m.name;
        member.originalSize = m.data.size();
        member.modificationTime = 1700000000;
        const archive::CompressFunction compress = [&](const host::ByteReader& reader,
                                                       const host::ByteWriter& sink) {
            const codec::EncodeOutcome encoded = codec::EncodeStream(c.method, c.level, reader, sink);
            host::StreamOutcome outcome;
            outcome.ok = encoded.ok;
            outcome.bytesIn = encoded.bytesIn;
            outcome.bytesOut = encoded.bytesOut;
            if (!encoded.ok) outcome.error = "encoder stopped";
            return outcome;
        };
        const bool added = writer.AddFile(member, in, compress, {}, error, codec::FormatOf(c.method).id);
        std::fclose(in);
        std::remove(source.c_str());
        if (!added) throw std::runtime_error(error);
        // A repeat beyond the window does not shrink; everything else must have been compressed.
        const bool mayBeStored = m.name.rfind("period_", 0) == 0;
        if (member.method != codec::FormatOf(c.method).id && !mayBeStored) {
            throw std::runtime_error(m.name + " was stored");
        }
    }
    if (!writer.Finish(error)) throw std::runtime_error(error);
    std::fclose(out);
    return path;
}

using Argv = std::vector<std::string>;

struct Peer {
    const char* name;
    Argv (*extract)(const std::string& archive, const std::string& into);
};

const Peer kPeers[] = {
    {"lhasa", [](const std::string& a, const std::string&) { return Argv{"lhasa", "xq", a}; }},
    {"7zz", [](const std::string& a, const std::string& o) { return Argv{"7zz", "x", "-y", "-o" + o, a}; }},
    {"bsdtar", [](const std::string& a, const std::string& o) { return Argv{"bsdtar", "-xf", a, "-C", o}; }},
    {"jlha", [](const std::string& a, const std::string&) { return Argv{"jlha", "xq", a}; }},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << MethodName(c.method) << " level " << c.level << " header level " << static_cast<int>(c.headerLevel);
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(MethodName(info.param.method)) + "_level" + std::to_string(info.param.level) +
           "_header" + std::to_string(static_cast<int>(info.param.headerLevel));
}

class PeerReaders : public ::testing::TestWithParam<Case> {};

TEST_P(PeerReaders, ExtractEveryMemberByteForByte) {
    const std::string directory = ScratchDirectory();
    const std::string archivePath = WriteArchive(GetParam(), directory);
    for (const Peer& peer : kPeers) {
        SCOPED_TRACE(peer.name);
        const std::string tool = clitest::FindTool(peer.name);
        ASSERT_FALSE(tool.empty()) << peer.name << " is not installed";
        const std::string into = directory + "/" + peer.name;
        ASSERT_EQ(mkdir(into.c_str(), 0755), 0);
        clitest::RunOptions options;
        options.directory = into;
        Argv argv = peer.extract(archivePath, into);
        argv[0] = tool;
        const clitest::RunResult run = clitest::RunProgram(argv, options);
        ASSERT_TRUE(run.Exited(0)) << run.Describe();
        for (const Member& m : Members()) {
            EXPECT_TRUE(ReadFile(into + "/" + m.name) == m.data) << m.name << " differs\n" << run.Describe();
        }
    }
    clitest::RunProgram({clitest::FindTool("rm"), "-rf", directory});
}

// Each method at its fastest, default and best level; the header levels take turns.
INSTANTIATE_TEST_SUITE_P(
    Codec, PeerReaders,
    ::testing::Values(Case{codec::Method::Lh5, codec::kFastestLevel, archive::HeaderLevel::Level0},
                      Case{codec::Method::Lh5, codec::kDefaultLevel, archive::HeaderLevel::Level1},
                      Case{codec::Method::Lh5, codec::kBestLevel, archive::HeaderLevel::Level2},
                      Case{codec::Method::Lh7, codec::kFastestLevel, archive::HeaderLevel::Level1},
                      Case{codec::Method::Lh7, codec::kDefaultLevel, archive::HeaderLevel::Level2},
                      Case{codec::Method::Lh7, codec::kBestLevel, archive::HeaderLevel::Level0}),
    CaseName);

}  // namespace
