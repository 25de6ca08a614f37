// The commands and modifiers an LHA user types out of habit: c, m, v, n, d, g, modifiers that
// do not apply to a command, --best alone, --directory, an empty file as the archive; the
// overwrite question on a terminal; the help and the README's and man page's table of options
// against each other; the plug-in message and names as printed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "ArchiveBuilder.h"
#include "Process.h"
#include "Workspace.h"

namespace {

using namespace clitest;

std::string Joined(const std::vector<std::string>& args) {
    std::string shown;
    for (const std::string& arg : args) shown += arg + " ";
    return shown;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A scratch directory holding src/ (two files and a directory) and old.lzh, an archive of
// other files; commands run inside it.
class Scratch {
public:
    Scratch() {
        WriteFile(work / "src/a.txt", std::string(3000, 'a') + "\n");
        WriteFile(work / "src/sub/b.txt", "b\n");
        WriteFile(work / "old.lzh",
                  testarchive::EncodeArchive({testarchive::StoredMember("old.txt", "old"),
                                              testarchive::StoredMember("src/a.txt", "stale")}));
    }
    std::string operator/(const std::string& name) const { return work / name; }
    RunResult Run(const std::vector<std::string>& args) const {
        RunOptions inWork;
        inWork.directory = work.Path();
        return RunLzh(args, inWork);
    }
    // The member names lzh l shows, in order.
    std::vector<std::string> Members(const std::string& archive) const {
        const RunResult listed = Run({"l", archive});
        std::vector<std::string> names;
        std::istringstream lines(listed.out);
        std::string line;
        std::getline(lines, line);  // the column heads
        while (std::getline(lines, line)) {
            const size_t at = line.rfind("  ");
            if (Contains(line, " member")) break;
            if (at != std::string::npos) names.push_back(line.substr(at + 2));
        }
        return names;
    }

private:
    TempDir work;
};

struct Effect {
    std::vector<std::string> args;
    int exitCode;
    std::string out;  // a part of standard output ("" checks nothing)
    std::string err;  // a part of standard error; "" means standard error stays empty
    std::function<void(const Scratch&, const std::string& what)> check;
};

TEST(LhaCommandLines, DoWhatLhaUsersExpect) {
    const std::vector<Effect> table = {
        // lv is v, and vv too; q does not apply to l and is ignored, as lha does.
        {{"lv", "old.lzh"}, 0, "level 2, ", "", nullptr},
        {{"vv", "old.lzh"}, 0, "level 2, ", "", nullptr},
        {{"lq", "old.lzh"}, 0, "old.txt", "", nullptr},
        // Modifiers that do not apply to x (2) or to t (f) are ignored; v lists as it goes.
        {{"xq2", "old.lzh", "-C", "out"}, 0, "", "",
         [](const Scratch& s, const std::string& what) {
             EXPECT_EQ(ReadFile(s / "out/old.txt"), "old") << what;
         }},
        {{"tf", "old.lzh"}, 0, "2 members OK", "", nullptr},
        // lha's quiet levels: the digit after q is no header level.
        {{"aq1", "new.lzh", "src/a.txt"}, 0, "", "",
         [](const Scratch& s, const std::string& what) {
             EXPECT_TRUE(Contains(s.Run({"v", "new.lzh"}).out, "level 2, ")) << what;
         }},
        {{"x", "--quiet", "old.lzh", "-C", "out"}, 0, "", "",
         [](const Scratch& s, const std::string& what) { EXPECT_TRUE(Exists(s / "out/old.txt")) << what; }},
        {{"xv", "old.lzh", "--directory", "out"}, 0, "src/a.txt", "",
         [](const Scratch& s, const std::string& what) {
             EXPECT_EQ(ReadFile(s / "out/src/a.txt"), "stale") << what;
         }},
        {{"av", "new.lzh", "src"}, 0, "added -lh5-", "", nullptr},
        // n: what would be done, and nothing done.
        {{"an", "new.lzh", "src"}, 0, "would add src/a.txt", "",
         [](const Scratch& s, const std::string& what) { EXPECT_FALSE(Exists(s / "new.lzh")) << what; }},
        {{"un", "old.lzh", "src"}, 0, "would replace src/a.txt", "",
         [](const Scratch& s, const std::string& what) {
             EXPECT_EQ(s.Members("old.lzh"), (std::vector<std::string>{"old.txt", "src/a.txt"})) << what;
         }},
        {{"mn", "new.lzh", "src"}, 0, "then remove it", "",
         [](const Scratch& s, const std::string& what) {
             EXPECT_FALSE(Exists(s / "new.lzh")) << what;
             EXPECT_TRUE(Exists(s / "src/a.txt")) << what;
         }},
        {{"xn", "old.lzh", "-C", "out"}, 0, "would extract old.txt", "",
         [](const Scratch& s, const std::string& what) { EXPECT_FALSE(Exists(s / "out")) << what; }},
        // c makes the archive anew: the old members are gone; a file that is no archive is no
        // old archive and stays.
        {{"c", "old.lzh", "src/sub"}, 0, "added", "",
         [](const Scratch& s, const std::string& what) {
             EXPECT_EQ(s.Members("old.lzh"), (std::vector<std::string>{"src/sub/", "src/sub/b.txt"})) << what;
         }},
        {{"c", "old.lzh", "nosuch"}, 1, "", "old.lzh is left as it was",
         [](const Scratch& s, const std::string& what) {
             EXPECT_EQ(s.Members("old.lzh"), (std::vector<std::string>{"old.txt", "src/a.txt"})) << what;
         }},
        {{"cq", "src/a.txt", "src/sub"}, 1, "", "not an LHA archive (only an archive is replaced); src/a.txt is left as it was",
         [](const Scratch& s, const std::string& what) {
             EXPECT_EQ(ReadFile(s / "src/a.txt"), std::string(3000, 'a') + "\n") << what;
         }},
        {{"cq", "empty.lzh", "src/sub"}, 0, "", "",
         [](const Scratch& s, const std::string& what) {
             EXPECT_EQ(s.Members("empty.lzh"), (std::vector<std::string>{"src/sub/", "src/sub/b.txt"})) << what;
         }},
        // a onto the old archive keeps its other members, for contrast.
        {{"aq", "old.lzh", "src/sub"}, 0, "", "",
         [](const Scratch& s, const std::string& what) {
             EXPECT_EQ(s.Members("old.lzh"),
                       (std::vector<std::string>{"old.txt", "src/a.txt", "src/sub/", "src/sub/b.txt"}))
                 << what;
         }},
        // m, and d glued to a or u: stored, verified, removed.
        {{"m", "new.lzh", "src"}, 0, "added", "",
         [](const Scratch& s, const std::string& what) {
             EXPECT_FALSE(Exists(s / "src")) << what;
         }},
        {{"a", "-q", "-d", "new.lzh", "src/a.txt"}, 0, "", "",
         [](const Scratch& s, const std::string& what) { EXPECT_FALSE(Exists(s / "src/a.txt")) << what; }},
        {{"adq", "new.lzh", "src/a.txt"}, 0, "", "",
         [](const Scratch& s, const std::string& what) {
             EXPECT_FALSE(Exists(s / "src/a.txt")) << what;
             EXPECT_TRUE(Exists(s / "src/sub/b.txt")) << what;
         }},
        // u with d: a file newer than its member replaces it and is removed.
        {{"udq", "old.lzh", "src/a.txt"}, 0, "", "",
         [](const Scratch& s, const std::string& what) { EXPECT_FALSE(Exists(s / "src/a.txt")) << what; }},
        // g: generic members, level 0.
        {{"ag", "new.lzh", "src/a.txt"}, 0, "added -lh5-", "",
         [](const Scratch& s, const std::string& what) {
             EXPECT_TRUE(Contains(s.Run({"v", "new.lzh"}).out, "level 0, generic")) << what;
         }},
        // The default method and --best alone; -o6 still the plug-in's stream.
        {{"a", "--best", "new.lzh", "src/a.txt"}, 0, "added -lh5-", "", nullptr},
        {{"a", "-o6", "new.lzh", "src/a.txt"}, 0, "added -lh6-", "", nullptr},
        // An empty file (as mktemp leaves one) becomes the archive.
        {{"a", "empty.lzh", "src/a.txt"}, 0, "added", "",
         [](const Scratch& s, const std::string& what) {
             EXPECT_EQ(s.Members("empty.lzh"), (std::vector<std::string>{"src/a.txt"})) << what;
         }},
        // Refused: text mode, n with d, a method that is not written, two levels.
        {{"at", "new.lzh", "src"}, 2, "", "text mode", nullptr},
        {{"dn", "old.lzh", "old.txt"}, 2, "", "-n does not apply to lzh d",
         [](const Scratch& s, const std::string& what) {
             EXPECT_EQ(s.Members("old.lzh"), (std::vector<std::string>{"old.txt", "src/a.txt"})) << what;
         }},
        {{"ao4", "new.lzh", "src"}, 2, "", "no compression method o4",
         [](const Scratch& s, const std::string& what) { EXPECT_FALSE(Exists(s / "new.lzh")) << what; }},
        {{"ag2", "new.lzh", "src"}, 2, "", "g is level 0", nullptr},
        {{"x", "-o6", "old.lzh"}, 2, "", "does not apply to lzh x", nullptr},
    };
    for (const Effect& effect : table) {
        Scratch scratch;
        WriteFile(scratch / "empty.lzh", "");
        const std::string what = Joined(effect.args);
        const RunResult result = scratch.Run(effect.args);
        EXPECT_TRUE(result.Exited(effect.exitCode)) << what << result.Describe();
        if (!effect.out.empty()) {
            EXPECT_TRUE(Contains(result.out, effect.out)) << what << " -- wanted " << effect.out << "\n" << result.out;
        }
        if (effect.err.empty()) {
            EXPECT_EQ(result.err, "") << what;
        } else {
            EXPECT_TRUE(Contains(result.err, effect.err)) << what << " -- wanted " << effect.err << "\n" << result.err;
        }
        if (effect.check) effect.check(scratch, what);
    }
}

// Without a method, a, u, c and m write what -o5 --level 5 writes; --best and --fast change
// the level of that method, and -o6 is still the plug-in's stream.
TEST(DefaultMethod, IsO5AtLevelFive) {
    Scratch scratch;
    WriteFile(scratch / "text.txt", ReadFile(std::string(LZH_CORPUS_DIR) + "/alice29.txt"));
    auto made = [&](const std::vector<std::string>& options) {
        const std::string archive = scratch / "made.lzh";
        std::filesystem::remove(archive);
        std::vector<std::string> args{"a", "-q"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back("made.lzh");
        args.push_back("text.txt");
        const RunResult result = scratch.Run(args);
        EXPECT_TRUE(result.Exited(0)) << Joined(args) << result.Describe();
        return ReadFile(archive);
    };
    const std::string byDefault = made({});
    EXPECT_TRUE(byDefault == made({"-o5", "--level", "5"}));
    EXPECT_TRUE(byDefault == made({"-o5"}));
    EXPECT_TRUE(byDefault != made({"--best"}));
    EXPECT_TRUE(made({"--best"}) == made({"-o5", "--best"}));
    EXPECT_TRUE(made({"--fast"}) == made({"-o5", "--level", "1"}));
    EXPECT_TRUE(byDefault.find("-lh5-") != std::string::npos);
    EXPECT_TRUE(made({"-o6"}).find("-lh6-") != std::string::npos);
    // compress is the plug-in's stream still: lh6 and lh7 decode it.
    WriteFile(scratch / "in", "compress me, compress me, compress me\n");
    RunOptions streams;
    streams.stdinFile = scratch / "in";
    const RunResult packed = RunLzh({"compress"}, streams);
    ASSERT_TRUE(packed.Exited(0)) << packed.Describe();
    WriteFile(scratch / "packed", packed.out);
    streams.stdinFile = scratch / "packed";
    const RunResult unpacked = RunLzh({"decompress", "--method", "6", "--size", "38"}, streams);
    EXPECT_TRUE(unpacked.Exited(0)) << unpacked.Describe();
    EXPECT_EQ(unpacked.out, "compress me, compress me, compress me\n");
}

// xn says what would become of each member where something is in the way, and makes nothing.
TEST(DryRun, ExtractionSaysWhatWouldBecomeOfExistingFiles) {
    Scratch scratch;
    WriteFile(scratch / "out/old.txt", "mine");
    const RunResult kept = scratch.Run({"xn", "old.lzh", "-C", "out"});
    EXPECT_TRUE(kept.Exited(0)) << kept.Describe();
    EXPECT_EQ(kept.out, "would keep the existing old.txt\nwould extract src/a.txt\n");
    const RunResult forced = scratch.Run({"xfn", "old.lzh", "-C", "out", "old.txt"});
    EXPECT_EQ(forced.out, "would overwrite old.txt\n") << forced.Describe();
    const RunResult missing = scratch.Run({"xn", "old.lzh", "-C", "out", "nosuch"});
    EXPECT_TRUE(missing.Exited(1)) << missing.Describe();
    EXPECT_EQ(ListTree(scratch / "out"), (std::vector<std::string>{"old.txt"}));
    EXPECT_EQ(ReadFile(scratch / "out/old.txt"), "mine");
}

// m removes only what is in the archive and checks out there: a file it could not add (a
// FIFO named on the line, a name too long for a level-0 header) stays, and so does every file
// when the archive cannot be written at all.
TEST(MoveIntoArchive, LeavesWhatCouldNotBeAdded) {
    Scratch scratch;
    const std::string longName = std::string(240, 'n');
    WriteFile(scratch / longName, "long\n");
    ASSERT_EQ(mkfifo((scratch / "pipe").c_str(), 0644), 0);
    const RunResult moved = scratch.Run({"m0", "new.lzh", "src/a.txt", "pipe", longName});
    EXPECT_TRUE(moved.Exited(1)) << moved.Describe();
    EXPECT_TRUE(Contains(moved.err, "pipe: not a regular file")) << moved.err;
    EXPECT_TRUE(Contains(moved.err, "name too long")) << moved.err;
    EXPECT_FALSE(Exists(scratch / "src/a.txt"));
    EXPECT_TRUE(Exists(scratch / "pipe"));
    EXPECT_EQ(ReadFile(scratch / longName), "long\n");
    EXPECT_EQ(scratch.Members("new.lzh"), (std::vector<std::string>{"src/a.txt"}));

    // With the plug-in's stream and no plug-in, nothing is stored and nothing removed.
    const RunResult failed = scratch.Run({"--plugin", "/nowhere/LZH.so", "m", "-o6", "other.lzh", "src"});
    EXPECT_TRUE(failed.Exited(1)) << failed.Describe();
    EXPECT_FALSE(Exists(scratch / "other.lzh"));
    EXPECT_EQ(ReadFile(scratch / "src/sub/b.txt"), "b\n");
}

// The faults of link members and of lzh u that the other tables let through.
TEST(ExistingEntries, LinkMemberDoesNotReplaceAFileWithoutForce) {
    Scratch scratch;
    ASSERT_EQ(symlink("a.txt", (scratch / "src/link").c_str()), 0);
    ASSERT_TRUE(scratch.Run({"aq", "links.lzh", "src/link"}).Exited(0));
    WriteFile(scratch / "out/src/link", "mine\n");
    const RunResult kept = scratch.Run({"x", "links.lzh", "-C", "out"});
    EXPECT_TRUE(kept.Exited(1)) << kept.Describe();
    EXPECT_TRUE(Contains(kept.err, "already exists")) << kept.err;
    EXPECT_EQ(ReadFile(scratch / "out/src/link"), "mine\n");
    EXPECT_FALSE(std::filesystem::is_symlink(scratch / "out/src/link"));

    const RunResult forced = scratch.Run({"xf", "links.lzh", "-C", "out"});
    EXPECT_TRUE(forced.Exited(0)) << forced.Describe();
    EXPECT_TRUE(std::filesystem::is_symlink(scratch / "out/src/link"));
}

// jlha's level-1 members hold only the MS-DOS time, in steps of two seconds: a file with an odd
// second is one second newer than its member without having changed, and u must keep it.
TEST(ExistingEntries, UpdateKeepsAnUnchangedFileWithAnOddSecond) {
    Scratch scratch;
    const std::string file = scratch / "src/a.txt";
    ASSERT_TRUE(RunProgram({"/usr/bin/touch", "-d", "@1700000001", file}).Exited(0));
    ASSERT_TRUE(MakeJlhaArchive(scratch / "src", scratch / "jlha1.lzh", 1, 5, {"a.txt"}));
    const std::string before = ReadFile(scratch / "jlha1.lzh");
    RunOptions inSource;
    inSource.directory = scratch / "src";
    const RunResult updated = RunLzh({"u1", scratch / "jlha1.lzh", "a.txt"}, inSource);
    EXPECT_TRUE(updated.Exited(0)) << updated.Describe();
    EXPECT_FALSE(Contains(updated.out, "replaced")) << updated.out;
    EXPECT_TRUE(ReadFile(scratch / "jlha1.lzh") == before) << "the member was rewritten";

    // Two seconds later it is newer.
    ASSERT_TRUE(RunProgram({"/usr/bin/touch", "-d", "@1700000003", file}).Exited(0));
    const RunResult newer = RunLzh({"u1", scratch / "jlha1.lzh", "a.txt"}, inSource);
    EXPECT_TRUE(Contains(newer.out, "replaced")) << newer.Describe();
}

// The question before overwriting, through a pseudo-terminal as a user meets it.
class OverwriteQuestion : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<testarchive::MemberSpec> members;
        for (const char* name : {"a", "b", "c", "d"}) {
            members.push_back(testarchive::StoredMember(name, std::string("new ") + name));
            WriteFile(scratch / ("out/" + std::string(name)), "old");
        }
        WriteFile(scratch / "four.lzh", testarchive::EncodeArchive(members));
    }
    RunResult Typed(const std::string& typed, const std::vector<std::string>& args) {
        RunOptions terminal;
        terminal.terminal = true;
        terminal.typed = typed;
        terminal.directory = scratch / "out";
        terminal.timeoutSeconds = 30;
        return RunLzh(args, terminal);
    }
    std::string Contents() const {
        std::string all;
        for (const char* name : {"a", "b", "c", "d"}) all += ReadFile(scratch / ("out/" + std::string(name))) + ",";
        return all;
    }
    static size_t Questions(const std::string& out) {
        size_t count = 0;
        for (size_t at = out.find("OverWrite ?(Yes/[No]/All/Skip)"); at != std::string::npos;
             at = out.find("OverWrite ?(Yes/[No]/All/Skip)", at + 1)) {
            ++count;
        }
        return count;
    }
    Scratch scratch;
};

TEST_F(OverwriteQuestion, AnswersDecideFileByFile) {
    struct Case {
        std::string typed;
        std::string contents;
        size_t questions;
    };
    const std::vector<Case> cases = {
        {"y\nn\na\n", "new a,old,new c,new d,", 3},    // All: no more questions
        {"\ns\n", "old,old,old,old,", 2},               // empty is No; Skip keeps the rest
        {"yes\nwhat\nN\nY\nno\n", "new a,old,new c,old,", 5},  // asked again after "what"
        {"\x04", "old,old,old,old,", 1},                // end of input: keep everything
    };
    for (const Case& c : cases) {
        SetUp();
        const RunResult result = Typed(c.typed, {"x", "-j", "1", "../four.lzh"});
        EXPECT_TRUE(result.Exited(0)) << c.typed << result.Describe();
        EXPECT_EQ(Contents(), c.contents) << c.typed << "\n" << result.out;
        EXPECT_EQ(Questions(result.out), c.questions) << c.typed << "\n" << result.out;
        EXPECT_TRUE(Contains(result.out, "a : OverWrite ?")) << result.out;
    }
}

TEST_F(OverwriteQuestion, NotAskedWithForceQuietOrWithoutATerminal) {
    const RunResult quiet = Typed("y\ny\ny\ny\n", {"xq", "../four.lzh"});
    EXPECT_TRUE(quiet.Exited(1)) << quiet.Describe();
    EXPECT_EQ(Questions(quiet.out), 0u) << quiet.out;
    EXPECT_EQ(Contents(), "old,old,old,old,");

    RunOptions plain;
    plain.directory = scratch / "out";
    const RunResult piped = RunLzh({"x", "../four.lzh"}, plain);
    EXPECT_TRUE(piped.Exited(1)) << piped.Describe();
    EXPECT_TRUE(Contains(piped.err, "a: already exists")) << piped.err;
    EXPECT_EQ(Contents(), "old,old,old,old,");

    const RunResult forced = Typed("", {"xf", "../four.lzh"});
    EXPECT_TRUE(forced.Exited(0)) << forced.Describe();
    EXPECT_EQ(Questions(forced.out), 0u) << forced.out;
    EXPECT_EQ(Contents(), "new a,new b,new c,new d,");
}

TEST_F(OverwriteQuestion, AskedForALinkMemberToo) {
    ASSERT_EQ(symlink("a", (scratch / "src/la").c_str()), 0);
    RunOptions inSource;
    inSource.directory = scratch / "src";
    ASSERT_TRUE(RunLzh({"aq", "../links.lzh", "la"}, inSource).Exited(0));
    WriteFile(scratch / "out/la", "old");
    const RunResult result = Typed("y\n", {"x", "../links.lzh"});
    EXPECT_TRUE(result.Exited(0)) << result.Describe();
    EXPECT_EQ(Questions(result.out), 1u) << result.out;
    EXPECT_TRUE(std::filesystem::is_symlink(scratch / "out/la"));
}

// Every command's help lists the options that apply to it, and the README's and the man
// page's table says the same of each.
std::map<std::string, std::set<std::string>> OptionsByCommand(
    const std::vector<std::pair<std::string, std::string>>& rows) {
    std::map<std::string, std::set<std::string>> byCommand;
    for (const auto& [option, commands] : rows) {
        std::istringstream words(commands);
        std::string command;
        while (words >> command) byCommand[command].insert(option);
    }
    return byCommand;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '`')) text.pop_back();
    while (!text.empty() && (text.front() == ' ' || text.front() == '`')) text.erase(0, 1);
    return text;
}

TEST(OptionTable, ReadmeManPageAndHelpAgree) {
    const std::vector<std::string> commands = {"a", "x", "l", "t", "v", "p", "e", "u",
                                               "c", "m", "d", "compress", "decompress"};
    std::map<std::string, std::set<std::string>> fromHelp;
    for (const std::string& command : commands) {
        const RunResult help = RunLzh({command, "--help"});
        ASSERT_TRUE(help.Exited(0)) << command << help.Describe();
        std::istringstream lines(help.out);
        std::string line;
        bool inOptions = false;
        fromHelp[command];
        while (std::getline(lines, line)) {
            if (line.rfind("options (", 0) == 0) {
                inOptions = true;
                continue;
            }
            if (!inOptions) continue;
            if (line.empty()) break;
            if (line.size() < 3 || line[2] == ' ') continue;  // a continued text
            const size_t gap = line.find("  ", 2);
            fromHelp[command].insert(line.substr(2, gap == std::string::npos ? std::string::npos : gap - 2));
        }
    }

    std::vector<std::pair<std::string, std::string>> readmeRows;
    {
        std::ifstream readme(std::string(LZH_SOURCE_DIR) + "/README.md");
        std::string line;
        bool inTable = false;
        while (std::getline(readme, line)) {
            if (line == "| option | commands | what it does |") {
                inTable = true;
                std::getline(readme, line);  // |---|
                continue;
            }
            if (!inTable) continue;
            if (line.empty() || line[0] != '|') break;
            const size_t second = line.find('|', 1);
            const size_t third = line.find('|', second + 1);
            readmeRows.emplace_back(Trimmed(line.substr(1, second - 1)),
                                    Trimmed(line.substr(second + 1, third - second - 1)));
        }
    }
    ASSERT_FALSE(readmeRows.empty()) << "no option table in README.md";

    std::vector<std::pair<std::string, std::string>> manRows;
    {
        std::ifstream man(std::string(LZH_SOURCE_DIR) + "/tools/lzh/lzh.1");
        std::string line;
        bool inTable = false;
        bool heads = true;
        while (std::getline(man, line)) {
            if (line == ".TS") {
                inTable = true;
                std::getline(man, line);  // the format line
                continue;
            }
            if (!inTable) continue;
            if (line == ".TE") break;
            const size_t tab = line.find('\t');
            if (tab == std::string::npos) continue;  // a text block's lines
            if (heads) {
                heads = false;
                continue;
            }
            std::string option = line.substr(0, tab);
            const size_t tab2 = line.find('\t', tab + 1);
            for (const char* font : {"\\fB", "\\fR"}) {
                for (size_t at; (at = option.find(font)) != std::string::npos;) option.erase(at, 3);
            }
            for (size_t at; (at = option.find("\\-")) != std::string::npos;) option.erase(at, 1);
            manRows.emplace_back(option, line.substr(tab + 1, tab2 - tab - 1));
        }
    }
    ASSERT_FALSE(manRows.empty()) << "no option table in lzh.1";

    for (const auto& [source, rows] : {std::pair{"README.md", readmeRows}, std::pair{"lzh.1", manRows}}) {
        std::map<std::string, std::set<std::string>> table = OptionsByCommand(rows);
        for (const std::string& command : commands) {
            EXPECT_EQ(table[command], fromHelp[command]) << source << ": lzh " << command << " --help";
        }
    }
}

TEST(Messages, MissingPluginNamesEveryPlaceLookedAt) {
    TempDir work;
    // A copy of lzh with no plug-in beside it.
    const std::string lonely = work / "lzh";
    std::filesystem::copy_file(LZH_TOOL_PATH, lonely);
    std::filesystem::permissions(lonely, std::filesystem::perms::owner_all);
    WriteFile(work / "f.txt", std::string(5000, 'f'));
    RunOptions options;
    options.directory = work.Path();
    options.unsetEnv = {"LZH_PLUGIN"};
    const RunResult result = RunProgram({lonely, "a", "-o6", "f.lzh", "f.txt"}, options);
    EXPECT_TRUE(result.Exited(1)) << result.Describe();
    EXPECT_TRUE(Contains(result.err, "no --plugin, LZH_PLUGIN not set, " + work / "LZH.so"))
        << result.err;
    EXPECT_TRUE(Contains(result.err, "lib/lzh/LZH.so")) << result.err;

    options.setEnv = {{"LZH_PLUGIN", work / "elsewhere.so"}};
    const RunResult fromEnvironment = RunProgram({lonely, "a", "-o6", "f.lzh", "f.txt"}, options);
    EXPECT_TRUE(Contains(fromEnvironment.err, "LZH_PLUGIN=" + work / "elsewhere.so")) << fromEnvironment.err;
}

TEST(Messages, NamesShownOnceWithOneEscapePerControlCharacter) {
    TempDir work;
    WriteFile(work / "a.lzh", testarchive::EncodeArchive({testarchive::StoredMember("bell\x07.txt", "b")}));
    const RunResult listed = RunLzh({"l", work / "a.lzh"});
    EXPECT_TRUE(Contains(listed.out, "bell\\x07.txt\n")) << listed.out;
    WriteFile(work / "bell\x07.txt", "mine");
    RunOptions inWork;
    inWork.directory = work.Path();
    const RunResult kept = RunLzh({"x", "a.lzh", "bell*"}, inWork);
    EXPECT_TRUE(kept.Exited(1)) << kept.Describe();
    EXPECT_TRUE(Contains(kept.err, "bell\\x07.txt: already exists")) << kept.err;
    EXPECT_FALSE(Contains(kept.err, "\\\\")) << kept.err;

    // A backslash in a file's name is shown as it is.
    WriteFile(work / "back\\slash", "b");
    const RunResult refused = RunLzh({"a", "b.lzh", "back\\slash"}, inWork);
    EXPECT_TRUE(refused.Exited(1)) << refused.Describe();
    EXPECT_TRUE(Contains(refused.err, "lzh a: back\\slash: a name with")) << refused.err;
}

}  // namespace
