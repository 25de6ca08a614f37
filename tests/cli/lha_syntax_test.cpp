// The command line LHA users type: a command letter with modifiers glued on (with or without a
// leading '-'), next to the option-per-argument form; the commands v and p; names as shell
// patterns; the archive read from standard input; per-command help and --version.
#include <gtest/gtest.h>

#include "ArchiveBuilder.h"
#include "Process.h"
#include "Workspace.h"

namespace {

using namespace clitest;
using testarchive::MemberSpec;

// No header level is passed, so the member gets the builder's default; the verbose list test
// counts on that being level 2, because its 'Q' member never sets one.
MemberSpec Stored(const std::string& path, const std::string& data) {
    return testarchive::StoredMember(path, data);
}

// Leaves a space after the last argument too, so a failure message can stream Describe() or the
// output straight after it. Nothing is quoted: an argument holding a space looks like two.
std::string Joined(const std::vector<std::string>& args) {
    std::string shown;
    for (const std::string& arg : args) shown += arg + " ";
    return shown;
}

// googletest builds a new fixture for each TEST_F, so tests share no files. The command forms
// looped over inside one test do share the directory and see what earlier forms left there.
class LhaSyntax : public ::testing::Test {
protected:
    // The archive holds four files and no member for a directory: dir and dir/sub in the extracted
    // trees below come from the member paths alone.
    void SetUp() override {
        WriteFile(work / "a.lzh",
                  testarchive::EncodeArchive({Stored("top.txt", "top"), Stored("dir/a.txt", "a"),
                                              Stored("dir/b.bin", "b"),
                                              Stored("dir/sub/c.txt", "c")}));
    }
    // args with ARCHIVE and OUT put in.
    std::vector<std::string> Fill(std::vector<std::string> args) const {
        // The vector is taken by value, so this edits a copy and the callers' const tables can be
        // reused.
        for (std::string& arg : args) {
            // OUT is replaced inside a longer argument, while ARCHIVE must be the whole argument.
            // So "xfw=OUT" becomes "xfw=" plus the path of work/out, and "OUT.lzh" becomes the
            // path of work/out.lzh.
            const size_t at = arg.find("OUT");
            if (at != std::string::npos) arg.replace(at, 3, work / "out");
            if (arg == "ARCHIVE") arg = work / "a.lzh";
        }
        return args;
    }
    TempDir work;
};

TEST_F(LhaSyntax, BothFormsExtractTheSame) {
    // All forms extract into the same out, which is not cleared in between. From the second form
    // on the files already exist, so each form carries f, glued or as an option; a new row needs
    // it too.
    const std::vector<std::vector<std::string>> forms = {
        {"x", "-f", "-C", "OUT", "ARCHIVE"},
        {"xfw=OUT", "ARCHIVE"},
        {"-xfw=OUT", "ARCHIVE"},
        {"xf", "ARCHIVE", "-w", "OUT"},
        {"e", "-fq", "-wOUT", "ARCHIVE"},
        {"-e", "ARCHIVE", "-f", "-w=OUT"},
    };
    for (const auto& form : forms) {
        const std::vector<std::string> args = Fill(form);
        const RunResult result = RunLzh(args);
        EXPECT_TRUE(result.Exited(0)) << Joined(args) << result.Describe();
        // ListTree reports directories as well as files, and the whole list is compared, so an
        // extra file fails as surely as a missing one.
        EXPECT_EQ(ListTree(work / "out"),
                  (std::vector<std::string>{"dir", "dir/a.txt", "dir/b.bin", "dir/sub",
                                            "dir/sub/c.txt", "top.txt"}))
            << Joined(args);
        EXPECT_EQ(ReadFile(work / "out/dir/sub/c.txt"), "c");
    }
}

TEST_F(LhaSyntax, QuietLeavesStandardOutputEmpty) {
    // Order matters: the first form has no f and runs while out does not exist yet; the second
    // meets the extracted files and has -f. The last form names a.lzh relative to the working
    // directory and stores that archive as a member of out.lzh.
    const std::vector<std::vector<std::string>> forms = {
        {"xqw=OUT", "ARCHIVE"}, {"x", "-q", "-f", "-C", "OUT", "ARCHIVE"}, {"tq", "ARCHIVE"},
        {"-t", "-q", "ARCHIVE"}, {"aq", "OUT.lzh", "a.lzh"}};
    RunOptions inWork;
    inWork.directory = work.Path();
    for (const auto& form : forms) {
        const std::vector<std::string> args = Fill(form);
        const RunResult result = RunLzh(args, inWork);
        EXPECT_TRUE(result.Exited(0)) << Joined(args) << result.Describe();
        EXPECT_EQ(result.out, "") << Joined(args);
        EXPECT_EQ(result.err, "") << Joined(args);
    }
    // The counterpart without q: it shows that t normally prints a summary, so the empty output
    // above is the work of q.
    const RunResult loud = RunLzh(Fill({"t", "ARCHIVE"}));
    EXPECT_NE(loud.out.find("4 members OK"), std::string::npos) << loud.out;
}

// dir/sub/c.txt lands as out/c.txt and no directory is made. This works because the four base
// names in SetUp differ; a new member there must keep them distinct or this list no longer fits.
TEST_F(LhaSyntax, IgnoringPathsPutsEveryFileInTheDestination) {
    const RunResult result = RunLzh(Fill({"xiw=OUT", "ARCHIVE"}));
    EXPECT_TRUE(result.Exited(0)) << result.Describe();
    EXPECT_EQ(ListTree(work / "out"),
              (std::vector<std::string>{"a.txt", "b.bin", "c.txt", "top.txt"}));
}

TEST_F(LhaSyntax, ModifiersThatDoNotFitAreUsageErrors) {
    // Some rows are near misses of accepted commands: "-o7 --best" and "--level 3 -o5" pass in the
    // header level test, while -o6 with a level, levels 0 and 10, and --fast together with --best
    // are refused here.
    const std::vector<std::vector<std::string>> cases = {
        {"xw", "ARCHIVE"},           // w without its directory
        {"xk", "ARCHIVE"},           // no such modifier
        {"l", "-f", "ARCHIVE"},      // f does not apply to l: as an option of its own, refused
        {"a3", "OUT.lzh", "ARCHIVE"},  // header levels are 0, 1, 2
        {"a01", "OUT.lzh", "ARCHIVE"},  // two header levels
        {"a1g", "OUT.lzh", "ARCHIVE"},  // g is level 0
        {"ao", "OUT.lzh", "ARCHIVE"},  // o without its digit
        {"ao9", "OUT.lzh", "ARCHIVE"},
        {"ao4", "OUT.lzh", "ARCHIVE"},  // -lh4- is read, not written
        {"co3", "OUT.lzh", "ARCHIVE"},
        {"at", "OUT.lzh", "ARCHIVE"},  // text mode is not offered
        {"xt", "ARCHIVE"},
        {"dn", "ARCHIVE", "top.txt"},  // ignoring n would delete after all
        {"a", "-o6", "--best", "OUT.lzh", "ARCHIVE"},  // a level, but the plug-in's method has none
        {"ao7", "--level", "10", "OUT.lzh", "ARCHIVE"},
        {"ao5", "--level=0", "OUT.lzh", "ARCHIVE"},
        {"ao7", "--fast", "--best", "OUT.lzh", "ARCHIVE"},
        {"x", "--best", "ARCHIVE"},
        {"x", "ARCHIVE", "-C"},
        {"t", "ARCHIVE", "--force"},
        {"q", "ARCHIVE"},  // a modifier is no command
        {"--", "ARCHIVE"},
        {"a", "-", "ARCHIVE"},  // no archive on standard output
        {"d", "-", "top.txt"},
    };
    for (const auto& form : cases) {
        const std::vector<std::string> args = Fill(form);
        const RunResult result = RunLzh(args);
        // Status 2 marks a command line that was refused; a run that started and then failed, such
        // as on a name the archive does not hold, gives 1 in the tests below.
        EXPECT_TRUE(result.Exited(2)) << Joined(args) << result.Describe();
        EXPECT_FALSE(result.err.empty()) << Joined(args);
        EXPECT_EQ(result.out, "") << Joined(args);
        // Fill turns OUT.lzh into this path, so the rows that would write an archive must be
        // refused before the file is created.
        EXPECT_FALSE(Exists(work / "out.lzh")) << Joined(args);
    }
}

TEST_F(LhaSyntax, HeaderLevelAndStoringGluedToTheCommand) {
    // Five thousand equal bytes compress well, and -lh0- is expected only in the rows that ask for
    // z.
    WriteFile(work / "src/text.txt", std::string(5000, 'x'));
    const std::string archive = work / "made.lzh";
    // level and method are texts looked for in the output of v. The default for options lets most
    // rows leave it out.
    struct Case {
        std::string command;
        std::string level;
        std::string method;
        std::vector<std::string> options = {};
    };
    // Without modifiers the result is header level 2 and -lh5-. In "-a1o6q" the 1 is the header
    // level, o6 picks -lh6- and q silences the run. A digit after --level is something else:
    // "--level 3" leaves the header at level 2, whereas "-1" sets it to 1.
    for (const Case& c : std::vector<Case>{{"a0", "level 0", "-lh5-"},
                                           {"-a1o6q", "level 1", "-lh6-"},
                                           {"a", "level 2", "-lh5-", {"--best"}},
                                           {"ag", "level 0, generic", "-lh5-"},
                                           {"a2o6", "level 2", "-lh6-"},
                                           {"azq", "level 2", "-lh0-"},
                                           {"a1z", "level 1", "-lh0-"},
                                           {"ao5", "level 2", "-lh5-"},
                                           {"a0o7q", "level 0", "-lh7-"},
                                           {"a", "level 1", "-lh7-", {"-1", "-o7", "--best"}},
                                           {"a", "level 2", "-lh5-", {"--level", "3", "-o5"}},
                                           {"a1", "level 1", "-lh5-", {"--fast", "-o5"}}}) {
        // Each case starts without an archive, so what v lists comes from this run alone. On the
        // first pass there is nothing to remove and the failure is ignored.
        std::remove(archive.c_str());
        RunOptions inSource;
        // Running inside src lets the file be named plain text.txt; the archive lies outside it
        // and is therefore given by its path under work.
        inSource.directory = work / "src";
        std::vector<std::string> args{c.command};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(archive);
        args.push_back("text.txt");
        const RunResult made = RunLzh(args, inSource);
        ASSERT_TRUE(made.Exited(0)) << c.command << made.Describe();
        const RunResult listed = RunLzh({"v", archive});
        ASSERT_TRUE(listed.Exited(0)) << listed.Describe();
        EXPECT_NE(listed.out.find(c.level), std::string::npos) << c.command << listed.out;
        EXPECT_NE(listed.out.find(c.method), std::string::npos) << c.command << listed.out;
        // The listing only shows what the header claims; testing the archive also decodes the data
        // with the method named there.
        EXPECT_TRUE(RunLzh({"t", archive}).Exited(0)) << c.command;
    }
}

TEST(VerboseList, ShowsWhatTheHeaderRecords) {
    TempDir work;
    MemberSpec unix = Stored("bin/tool", "#!/bin/sh\n");
    unix.level = 1;
    // Octal: 0100000 marks a regular file and 0750 is rwxr-x---, which together must be listed as
    // -rwxr-x---.
    unix.permissions = 0100750;
    unix.userId = 1234;
    unix.groupId = 56;
    MemberSpec dos = Stored("README.TXT", "read me");
    dos.level = 0;
    dos.osId = 'M';
    MemberSpec other = Stored("x.dat", "x");
    // An id without a name of its own is expected to be shown as the quoted letter.
    other.osId = 'Q';
    // The comment holds raw escape bytes. The listing must print each as the two characters \e, so
    // that text from an archive cannot change the terminal's colours.
    other.extraExtended.push_back({0x3F, "made on a \x1b[31mred\x1b[0m day"});
    WriteFile(work / "a.lzh", testarchive::EncodeArchive({unix, dos, other}));
    const RunResult result = RunLzh({"v", work / "a.lzh"});
    ASSERT_TRUE(result.Exited(0)) << result.Describe();
    for (const char* text : {"level 1, Unix, -rwxr-x---, owner 1234/56", "level 0, MS-DOS",
                             "level 2, OS 'Q', comment \"made on a \\e[31mred\\e[0m day\"",
                             "bin/tool", "3 members"}) {
        EXPECT_NE(result.out.find(text), std::string::npos) << text << "\n" << result.out;
    }
    // The plain list has none of it.
    const RunResult plain = RunLzh({"l", work / "a.lzh"});
    EXPECT_EQ(plain.out.find("owner"), std::string::npos) << plain.out;
}

// The archive comes from jlha rather than from the test's own builder, so printing is checked on
// compressed members another program wrote.
class PrintMembers : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
        // The length is needed: without it the string would end at the NUL and lose the 0x1A. CR
        // LF, NUL and 0x1A are bytes that a text-mode output stream could alter or stop at.
        binary += std::string("\r\n\0\x1a", 4);
        std::string text;
        for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i % 13) + "\n";
        WriteFile(work / "src/bin.dat", binary);
        WriteFile(work / "src/docs/text.txt", text);
        // bin.dat is named before docs, and the printing test expects the output in that order. If
        // this assertion fails, googletest skips the test body, so textData is never used unset.
        ASSERT_TRUE(MakeJlhaArchive(work / "src", work / "a.lzh", 2, 5, {"bin.dat", "docs"}));
        textData = text;
    }
    TempDir work;
    std::string binary;
    std::string textData;
};

TEST_F(PrintMembers, StandardOutputHoldsTheMembersAndNothingElse) {
    RunResult all = RunLzh({"p", work / "a.lzh"});
    ASSERT_TRUE(all.Exited(0)) << all.Describe();
    // Compared with == inside EXPECT_TRUE so that a failure does not dump the binary data into the
    // log.
    EXPECT_TRUE(all.out == binary + textData) << "printed bytes differ";
    EXPECT_EQ(all.err, "");

    // A pattern without a slash also reaches into directories: *.txt selects docs/text.txt.
    RunResult one = RunLzh({"p", work / "a.lzh", "*.txt"});
    ASSERT_TRUE(one.Exited(0)) << one.Describe();
    EXPECT_TRUE(one.out == textData);

    // lha users type pq (quiet: lha's p names each member unless told not to): the same bytes.
    RunResult quiet = RunLzh({"pq", work / "a.lzh", "*.txt"});
    ASSERT_TRUE(quiet.Exited(0)) << quiet.Describe();
    EXPECT_TRUE(quiet.out == textData);
    EXPECT_EQ(quiet.err, "");

    // One name matches and one does not: the member is still printed in full, the complaint goes
    // to standard error, and the status tells of the failure.
    RunResult missing = RunLzh({"p", work / "a.lzh", "bin.dat", "nothing*"});
    EXPECT_TRUE(missing.Exited(1)) << missing.Describe();
    EXPECT_TRUE(missing.out == binary);
    EXPECT_NE(missing.err.find("nothing*: not in the archive"), std::string::npos) << missing.err;
}

TEST_F(PrintMembers, ArchiveFromStandardInput) {
    // A pipe (copied aside first) and a redirected file (read where it is).
    const std::string lzh = LZH_TOOL_PATH;
    const std::string archive = work / "a.lzh";
    // Each command is paired with a text its output must contain. Paths stand in single quotes for
    // the shell, and so does *.dat, which must reach lzh as a pattern instead of being expanded by
    // the shell. The extraction row is judged by the files checked after the loop.
    const std::vector<std::pair<std::string, std::string>> commands = {
        {"cat '" + archive + "' | '" + lzh + "' p - docs/text.txt", textData},
        {"'" + lzh + "' p - bin.dat < '" + archive + "'", binary},
        {"cat '" + archive + "' | '" + lzh + "' t -", "3 members OK"},
        {"cat '" + archive + "' | '" + lzh + "' l -", "docs/text.txt"},
        {"cat '" + archive + "' | '" + lzh + "' xqw='" + work / "out" + "' - '*.dat'", ""},
    };
    for (const auto& [command, expected] : commands) {
        // A shell is needed for the pipe and the redirection. The status of a pipeline is that of
        // its last command, so Exited(0) speaks for lzh and not for cat.
        const RunResult result = RunProgram({"/bin/sh", "-c", command});
        EXPECT_TRUE(result.Exited(0)) << command << result.Describe();
        EXPECT_NE(result.out.find(expected), std::string::npos) << command << result.out;
    }
    EXPECT_EQ(ListTree(work / "out"), (std::vector<std::string>{"bin.dat"}));
    EXPECT_TRUE(ReadFile(work / "out/bin.dat") == binary);

    const RunResult notArchive = RunProgram({"/bin/sh", "-c", "echo hello | '" + lzh + "' l -"});
    // Input that is no archive is a failed run, status 1, and the message says "(standard input)"
    // where a file name would stand.
    EXPECT_TRUE(notArchive.Exited(1)) << notArchive.Describe();
    EXPECT_NE(notArchive.err.find("(standard input)"), std::string::npos) << notArchive.err;
}

TEST(NamePatterns, SelectMembersAndDirectories) {
    TempDir work;
    WriteFile(work / "a.lzh",
              testarchive::EncodeArchive({Stored("top.txt", "t"), Stored("dir/a.txt", "a"),
                                          Stored("dir/b.bin", "b"), Stored("doc/c.md", "c"),
                                          Stored("[x].txt", "x")}));
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> extracted;
    };
    const std::vector<Case> cases = {
        {{"*.txt"}, {"[x].txt", "dir", "dir/a.txt", "top.txt"}},
        {{"d?r"}, {"dir", "dir/a.txt", "dir/b.bin"}},
        {{"d[io]*/[!a]*"}, {"dir", "dir/b.bin", "doc", "doc/c.md"}},
        {{"\\[x].txt"}, {"[x].txt"}},
        {{"dir/", "top.txt"}, {"dir", "dir/a.txt", "dir/b.bin", "top.txt"}},
    };
    int run = 0;
    for (const Case& c : cases) {
        // A directory per case, out1 to out5, keeps the files of one selection out of the next
        // one's tree.
        const std::string out = work / ("out" + std::to_string(++run));
        std::vector<std::string> args = {"x", work / "a.lzh", "-C", out};
        args.insert(args.end(), c.names.begin(), c.names.end());
        const RunResult result = RunLzh(args);
        EXPECT_TRUE(result.Exited(0)) << Joined(args) << result.Describe();
        EXPECT_EQ(ListTree(out), c.extracted) << Joined(args);
    }
}

// lzh l, v and t take names as lha does: only the members they select are listed or tested,
// and a name that selects nothing is an error.
TEST(NamePatterns, ListAndTestSelectToo) {
    TempDir work;
    WriteFile(work / "a.lzh",
              testarchive::EncodeArchive({Stored("top.txt", "t"), Stored("dir/a.txt", "a"),
                                          Stored("dir/b.bin", "b"), Stored("[x].txt", "x")}));
    const RunResult listed = RunLzh({"l", work / "a.lzh", "*.txt"});
    EXPECT_TRUE(listed.Exited(0)) << listed.Describe();
    // The two leading spaces and the newline pin down the whole name at the end of its line. The
    // count is of the selected members, three of the four stored.
    for (const char* name : {"  top.txt\n", "  dir/a.txt\n", "  [x].txt\n", " 3 members\n"}) {
        EXPECT_NE(listed.out.find(name), std::string::npos) << name << "\n" << listed.out;
    }
    EXPECT_EQ(listed.out.find("b.bin"), std::string::npos) << listed.out;

    const RunResult verbose = RunLzh({"v", work / "a.lzh", "dir"});
    EXPECT_TRUE(verbose.Exited(0)) << verbose.Describe();
    EXPECT_NE(verbose.out.find(" 2 members\n"), std::string::npos) << verbose.out;

    const RunResult tested = RunLzh({"t", work / "a.lzh", "d?r"});
    EXPECT_TRUE(tested.Exited(0)) << tested.Describe();
    // The whole output is compared: one line per selected member, in archive order, then a count
    // that leaves out the members not selected.
    EXPECT_EQ(tested.out, "OK      dir/a.txt\nOK      dir/b.bin\n2 members OK\n");

    for (const char* command : {"l", "v", "t"}) {
        const RunResult missing = RunLzh({command, work / "a.lzh", "top.txt", "nosuch"});
        EXPECT_TRUE(missing.Exited(1)) << command << missing.Describe();
        EXPECT_NE(missing.err.find("a.lzh: nosuch: not in the archive"), std::string::npos)
            << command << missing.err;
        // A name that selects nothing must not be reported as a member that failed, and the member
        // that was found is still listed.
        EXPECT_EQ(missing.err.find("failed"), std::string::npos) << command << missing.err;
        EXPECT_NE(missing.out.find("top.txt"), std::string::npos) << command << missing.out;
    }
}

TEST(CommandHelp, EachCommandShowsItsOwnOptions) {
    struct Case {
        std::string command;
        std::vector<std::string> shown;
    };
    // Modifiers are shown in both spellings, as in "-w DIR, w=DIR": the option first, then the
    // form glued to the command.
    for (const Case& c : std::vector<Case>{{"x", {"usage: lzh x", "-w DIR, w=DIR", "-f, f", "-i"}},
                                           {"a", {"usage: lzh a", "-z, z", "-2, 2", "-q, q"}},
                                           {"p", {"usage: lzh p"}},
                                           {"decompress", {"--method N", "--size BYTES"}}}) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{c.command, "--help"}, {"-h", c.command}}) {
            const RunResult result = RunLzh(args);
            EXPECT_TRUE(result.Exited(0)) << Joined(args) << result.Describe();
            for (const std::string& text : c.shown) {
                EXPECT_NE(result.out.find(text), std::string::npos) << text << "\n" << result.out;
            }
        }
    }
    const RunResult extract = RunLzh({"x", "--help"});
    // z belongs to a; its absence here shows that the help is made per command and is not one
    // shared list.
    EXPECT_EQ(extract.out.find("-z"), std::string::npos) << extract.out;

    const RunResult version = RunLzh({"--version"});
    EXPECT_TRUE(version.Exited(0)) << version.Describe();
    // rfind with position 0 can only match at the very start, so this checks that the output
    // begins with "lzh ".
    EXPECT_EQ(version.out.rfind("lzh ", 0), 0u) << version.out;
}

}  // namespace
