// extraction paths: an archive of files, directories and symbolic links whose stored names and
// link targets are put together from pieces that try to leave the extraction directory ("..",
// "/", "\", drive letters, the absolute path of the directories around it, NUL and control
// characters, "|"), extracted by `lzh x` into a scratch directory.
//
// Invariant: nothing is created, changed or removed outside the scratch directory: the three
// directories around it hold exactly what they held, with their modes and their files
// unchanged. (Links are made with their targets as stored, wherever they point; what keeps
// the extraction inside is that nothing is ever written through a link.)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/archive/ArchiveBuilder.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/lzh/Commands.h"

namespace {

constexpr const char* kTarget = "extraction paths";
namespace fs = std::filesystem;

// base/victim, base/outer/victim, base/outer/inner/victim around the scratch directory
// base/outer/inner/root, and the archive at base/archive.lzh.
struct Scene {
    fs::path base;
    fs::path root;
    fs::path archive;
    std::vector<fs::path> levels;  // base, outer, inner
};

const std::string kVictimText = "must stay as it is\n";

void RemoveTree(const std::filesystem::path& path);

// A fresh scene for every input, removed again after it (a finding leaves it for a look): a
// process that libFuzzer ends leaves nothing behind.
Scene MakeScene() {
    Scene made;
    // In memory where there is such a file system: the runs are all file operations.
    const fs::path parent = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (parent / "lzh-fuzz-extract-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) fuzz::Fail(kTarget, "cannot make the scratch directory");
    made.base = pattern;
    made.levels = {made.base, made.base / "outer", made.base / "outer" / "inner"};
    for (const fs::path& level : made.levels) {
        fs::create_directories(level);
        ::chmod(level.c_str(), 0700);
        std::ofstream(level / "victim", std::ios::binary) << kVictimText;
    }
    made.root = made.levels.back() / "root";
    made.archive = made.base / "archive.lzh";
    return made;
}

std::string Piece(fuzz::InputBytes& input, const Scene& scene) {
    static const char* const kPieces[] = {
        "..", ".", "/", "\\", "a", "b", "dir", "victim", "C:", "c:\\", "|", "~", "//",
        "root", "inner", "outer", "\x1b[2J", "\x01", "\xff", "..\\", "../", "/..",
    };
    constexpr size_t kCount = sizeof kPieces / sizeof kPieces[0];
    const uint8_t choice = input.Byte();
    if (choice < kCount * 8) return kPieces[choice % kCount];
    if (choice < 0xF0) return scene.levels[choice % 3].string();
    if (choice < 0xF8) return std::string(1, '\0');
    return std::string(1, static_cast<char>(input.Byte()));
}

std::string Name(fuzz::InputBytes& input, const Scene& scene) {
    std::string name;
    const int pieces = 1 + input.Byte() % 6;
    for (int i = 0; i < pieces; ++i) name += Piece(input, scene);
    return name;
}

// Makes everything below path removable again (a member may have taken the write bit of its
// directory away) and removes it.
void RemoveTree(const fs::path& path) {
    std::error_code ignored;
    if (!fs::exists(fs::symlink_status(path, ignored))) return;
    if (fs::is_directory(fs::symlink_status(path, ignored))) {
        ::chmod(path.c_str(), 0700);
        for (const auto& entry : fs::directory_iterator(path, ignored)) RemoveTree(entry.path());
    }
    fs::remove(path, ignored);
}

void CheckLevel(const Scene& scene, size_t index) {
    const fs::path& level = scene.levels[index];
    std::set<std::string> expected = {"victim", index + 1 < scene.levels.size() ? scene.levels[index + 1].filename().string() : "root"};
    if (index == 0) expected.insert("archive.lzh");
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(level)) found.insert(entry.path().filename().string());
    found.erase("root");  // the scratch directory comes and goes
    expected.erase("root");
    FUZZ_CHECK(kTarget, found == expected, "something was created or removed in " + level.string());
    const fs::path victim = level / "victim";
    FUZZ_CHECK(kTarget, fs::is_regular_file(fs::symlink_status(victim)), victim.string() + " was replaced");
    std::ifstream in(victim, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FUZZ_CHECK(kTarget, text == kVictimText, victim.string() + " was changed");
    struct stat info {};
    FUZZ_CHECK(kTarget, ::lstat(level.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & 0777) == 0700,
               level.string() + " had its mode or type changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Scene scene = MakeScene();
    fuzz::InputBytes input(data, size);
    const bool overwrite = input.Flag();
    std::vector<testarchive::MemberSpec> members(1 + input.Byte() % 6);
    for (testarchive::MemberSpec& member : members) {
        const uint8_t choice = input.Byte();
        member.level = choice % 3;
        member.path = Name(input, scene);
        switch ((choice >> 2) % 3) {
            case 0:
                member.data = std::string(input.Byte() % 8, 'd');
                break;
            case 1:
                member.method = "-lhd-";
                if (member.level > 0) member.permissions = static_cast<uint16_t>(0040700 | (input.U16() & 0777));
                break;
            default:
                member.method = "-lhd-";
                member.linkTarget = Name(input, scene);
                if (member.level > 0) member.permissions = 0120777;
                break;
        }
        member.backslashes = (choice & 0x40) != 0;
    }
    {
        std::ofstream out(scene.archive, std::ios::binary | std::ios::trunc);
        const std::vector<uint8_t> bytes = testarchive::EncodeArchive(members);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    lzh::Request request;
    request.command = "x";
    request.operands = {scene.archive.string()};
    request.destination = scene.root.string();
    request.force = overwrite;
    request.workers = 1;
    lzh::ToolContext context;
    context.executablePath = (scene.base / "lzh").string();  // no plug-in there: stored data only
    // What the command prints is of no interest here; the finding's own message still shows.
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = ::dup(1);
    const int savedErr = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    lzh::RunExtract(request, context);
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(savedOut, 1);
    ::dup2(savedErr, 2);
    ::close(savedOut);
    ::close(savedErr);
    ::close(null);

    for (size_t i = 0; i < scene.levels.size(); ++i) CheckLevel(scene, i);
    RemoveTree(scene.base);
    return 0;
}
