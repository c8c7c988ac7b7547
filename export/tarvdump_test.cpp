/*
 * Runs the export command in scratch directories and checks what a user would see: exit status,
 * both output streams and the files left behind. The display files are compared with golden files
 * made from the three records of small.dat. Exit status 1 stands for a failure and 2 for wrong
 * usage, and in both cases an existing output file has to survive. RunIn starts the runs, except
 * in the terminal test, which forks onto a pseudo-terminal of its own because the screen output
 * differs there.
 */
#include "export/tarvdump.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <pty.h>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "export/tarvdump_test_support.h"
#include "listfile/listing_test_support.h"
#include "tests/support/other_user.h"

namespace {

const std::string TestData = std::string(SOURCE_DIR) + "/export/testdata/";

// Splits CR LF lines.
std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each round ends just past a CR LF, so start reaches the end of the bytes only if the last
    // line is terminated too. A lone CR or LF stays inside its line.
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    EXPECT_EQ(start, bytes.size()) << "text after the last CR LF";
    return lines;
}

// The reverse of Lines, for comparing an edited list of lines with a file byte by byte.
std::string Joined(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
}

// Whatever a run leaves beside the list, so a forgotten temporary file shows up as an extra name.
// The directory is read in no fixed order, which does not matter while callers expect a single
// name.
std::vector<std::string> OutputFilesIn(const ScratchDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.File("")))
        if (entry.path().filename() != "tarvell.dat") names.push_back(entry.path().filename().string());
    return names;
}

// The type as typed, the file it writes, and the end of its progress line after the count.
struct TypeCase {
    const char* argument;
    const char* file;
    const char* progress;
};
// The arguments differ in letter case on purpose, as the type is accepted in any.
const TypeCase Types[] = {
    {"ascii", "tarvell.asc", "BBS Records to Tarvell.ASC"},
    {"ANSI", "tarvell.ans", "BBS Records to Tarvell.ANS"},
    {"Max", "tarvell.bbs", "BBS Records to Tarvell.BBS"},
};

const char* const Titles =
    "Tarvdump Version 1.02\n"
    "Tarvell Display Screens in Ascii, Ansi, and Maximus CBCS .BBS format.\n";

}  // namespace

TEST(TarvdumpTest, WritesEachTypeByteForByteAndReplacesTheOldFile) {
    // small.dat: an entry with a blank speed, one whose software is stored in
    // lower case (the export changes no field) and code page 437 bytes above 127.
    for (const TypeCase& t : Types) {
        ScratchDir dir;
        WriteBytes(dir.File("tarvell.dat"), FileBytes(TestData + "small.dat"));
        // Old contents that must be gone completely, not just overwritten at the start.
        WriteBytes(dir.File(t.file), std::string(5000, 'x'));
        const RunResult run = RunIn(dir, {t.argument});
        EXPECT_EQ(run.status, 0) << t.argument << run.err;
        // Dropping the 8 characters of "tarvell." leaves the extension, so tarvell.asc is compared
        // with small.asc.
        const std::string golden = FileBytes(TestData + "small." + std::string(t.file).substr(8));
        // An empty golden file would match an empty export and prove nothing.
        ASSERT_FALSE(golden.empty());
        EXPECT_EQ(FileBytes(dir.File(t.file)), golden) << t.argument;
        // Progress is reported for each record, yet away from a terminal only one line with the
        // final count is printed.
        EXPECT_EQ(run.out, std::string(Titles) + "Reading 3 BBS Records\nWriting 3 " + t.progress + "\nDone....\n");
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(OutputFilesIn(dir), std::vector<std::string>{t.file});
    }
}

TEST(TarvdumpTest, AMissingListIsAnErrorAndIsNotCreated) {
    ScratchDir dir;
    const RunResult run = RunIn(dir, {"ascii"});
    EXPECT_EQ(run.status, 1);
    // Without a directory argument the message gives the bare file name.
    EXPECT_EQ(run.err, "tarvdump: Cannot open tarvell.dat: No such file or directory\n");
    EXPECT_EQ(run.out, "");
    // Opening the list must not create it, or the next run would take the missing list for an
    // empty one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("")), {}), 0);
}

TEST(TarvdumpTest, AnEmptyListGivesAFileOfOnlyItsFixedLines) {
    for (const TypeCase& t : Types) {
        ScratchDir dir;
        // The file exists but holds no records, which is a valid list, unlike a missing one.
        WriteBytes(dir.File("tarvell.dat"), "");
        const RunResult run = RunIn(dir, {t.argument});
        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<std::string> expected = Lines(FileBytes(TestData + "small." + std::string(t.file).substr(8)));
        // The golden file has three heading lines, then the rows at indexes 3 to 5, then the
        // closing lines. Without the rows it is what an empty list has to give.
        expected.erase(expected.begin() + 3, expected.begin() + 6);  // the three rows
        EXPECT_EQ(FileBytes(dir.File(t.file)), Joined(expected)) << t.argument;
        // Progress is reported per record, so with none there is neither a Reading nor a Writing
        // line.
        EXPECT_EQ(run.out, std::string(Titles) + "Done....\n");
    }
}

// Printed to standard output, also when wrong arguments make the exit status 2.
const std::string Usage =
    "\nUsage:  TARVDUMP <type> [<directory>]\n\nWhere <type> is one of the following:\n"
    "ASCII - Ascii file of BBS Listings\nANSI  - Ansi file of BBS Listings\n"
    "MAX   - Maximus CBCS .BBS formst of BBS listings.\n"
    "HTML  - Web page of all BBS Listings (tarvell.html)\n"
    "JSON  - All BBS Listings for another board to import (tarvell.json)\n"
    "SYNCTERM - Dialing directory of the BBSes with an address (syncterm.lst)\n\n"
    "The list tarvell.dat is read in <directory> and the file is written there\n"
    "(in the current directory when none is given).\n"
    "TARVDUMP --help shows this text, TARVDUMP --version the version.\n\n\n\n\n";

TEST(TarvdumpTest, OutputTypeIsTheFirstWordUpperCased) {
    // Blanks before the type are skipped, but one after it makes the word unknown. An empty type,
    // an empty directory and a third argument are refused as well.
    const struct {
        std::vector<std::string> args;
        const char* written;  // nullptr: the usage text
    } cases[] = {
        {{"ascii"}, "tarvell.asc"},
        {{" ascii"}, "tarvell.asc"},
        {{"mAx"}, "tarvell.bbs"},
        {{"Ansi", "."}, "tarvell.ans"},
        {{"ASCII "}, nullptr},
        {{"", "."}, nullptr},
        {{"ASCII", ""}, nullptr},
        {{"ASCII", ".", "X"}, nullptr},
        {{"BBS"}, nullptr},
        {{}, nullptr},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        WriteBytes(dir.File("tarvell.dat"), FileBytes(TestData + "small.dat"));
        WriteBytes(dir.File("tarvell.asc"), "previous");
        const RunResult run = RunIn(dir, c.args);
        // The label that tells the cases apart in a failure message; the quotes make blanks
        // visible.
        const std::string shown = c.args.empty() ? "(none)" : "'" + c.args[0] + "'...";
        if (c.written) {
            EXPECT_EQ(run.status, 0) << shown;
            EXPECT_TRUE(std::filesystem::exists(dir.File(c.written))) << shown;
        } else {
            EXPECT_EQ(run.status, 2) << shown;
            // An unknown type is reported only after the list has been read, so the titles and the
            // Reading line come before the usage text.
            EXPECT_EQ(run.out, std::string(Titles) + "Reading 3 BBS Records\n" + Usage) << shown;
            // Wrong usage writes nothing, so the earlier export stays as it was and is the only
            // file beside the list.
            EXPECT_EQ(FileBytes(dir.File("tarvell.asc")), "previous") << shown;
            EXPECT_EQ(OutputFilesIn(dir), std::vector<std::string>{"tarvell.asc"}) << shown;
        }
    }
}

// None of them needs a list.
TEST(TarvdumpTest, HelpVersionAndUnknownOptions) {
    // Options are answered before the list is opened, so the empty directory is no error and no
    // titles are shown. Asking for help is a success; an unknown option prints the same text but
    // exits with 2.
    const struct {
        const char* argument;
        int status;
        std::string out;
    } cases[] = {
        {"--help", 0, Usage},
        {"--version", 0, "Tarvdump Version 1.02\n"},
        {"-h", 2, Usage},
        {"--ascii", 2, Usage},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        const RunResult run = RunIn(dir, {c.argument});
        EXPECT_EQ(run.status, c.status) << c.argument;
        EXPECT_EQ(run.out, c.out) << c.argument;
        EXPECT_EQ(run.err, "") << c.argument;
    }
}

TEST(TarvdumpTest, ADirectoryArgumentNamesWhereTheListIsAndTheFileGoes) {
    ScratchDir here, door;
    WriteBytes(door.File("tarvell.dat"), FileBytes(TestData + "small.dat"));
    // The run starts in one directory and is given the other, so a file that landed in the current
    // directory would be noticed.
    const RunResult run = RunIn(here, {"ansi", door.File("")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FileBytes(door.File("tarvell.ans")), FileBytes(TestData + "small.ans"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(here.File("")), {}), 0);

    const RunResult missing = RunIn(here, {"ansi", here.File("nowhere")});
    EXPECT_EQ(missing.status, 1);
    // With a directory argument the message names the whole path, so the user sees where the list
    // was looked for.
    EXPECT_EQ(missing.err, "tarvdump: Cannot open " + here.File("nowhere/tarvell.dat") + ": No such file or directory\n");
}

TEST(TarvdumpTest, AListOfMoreRecordsThanCanBeCountedIsAnError) {
    ScratchDir dir;
    WriteBytes(dir.File("tarvell.dat"), "");
    // 2^31 records of 104 bytes are one more than a 32-bit signed count can hold. truncate only
    // sets the length, so the roughly 223 GB take up no real space where sparse files are
    // supported.
    if (truncate(dir.File("tarvell.dat").c_str(), (off_t{1} << 31) * 104) != 0)
        GTEST_SKIP() << "the file system holds no file that large";
    const RunResult run = RunIn(dir, {"ascii"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("it holds 2147483648 records"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("tarvell.asc")));
}

TEST(TarvdumpTest, MoreThanFiveHundredEntriesWritesTheFirstFiveHundred) {
    ScratchDir dir;
    std::string list;
    // Numbering from 1 makes each name match its record number.
    for (int i = 1; i <= 501; ++i) list += std::string(MakeListing("Board " + std::to_string(i)).bytes, 104);
    WriteBytes(dir.File("tarvell.dat"), list);
    const RunResult run = RunIn(dir, {"ascii"});
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> lines = Lines(FileBytes(dir.File("tarvell.asc")));
    // 500 rows and the 16 fixed lines of the heading and the closing.
    ASSERT_EQ(lines.size(), 516u);
    // Three heading lines come first, so row 500 is at index 3 + 499 = 502.
    EXPECT_EQ(lines[502].substr(0, 9), "Board 500");
    EXPECT_EQ(run.out, std::string(Titles) +
                           "Reading 500 BBS Records\n"
                           "Left out 1 BBS Records: only the first 500 are written\n"
                           "Writing 500 BBS Records to Tarvell.ASC\nDone....\n");
}

TEST(TarvdumpTest, FailuresAreReportedAndLeaveThePreviousFile) {
    {
        SCOPED_TRACE("output name is a directory");
        ScratchDir dir;
        WriteBytes(dir.File("tarvell.dat"), "");
        // A file cannot be renamed over a directory, so the run fails at its last step, when the
        // new contents are already built.
        std::filesystem::create_directory(dir.File("tarvell.asc"));
        const RunResult run = RunIn(dir, {"ascii"});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("tarvell.asc"), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("Done...."), std::string::npos);
        EXPECT_EQ(OutputFilesIn(dir), std::vector<std::string>{"tarvell.asc"});  // no temporary left
    }
    {
        SCOPED_TRACE("disk full");
        ScratchDir dir;
        WriteBytes(dir.File("tarvell.dat"), FileBytes(TestData + "small.dat"));
        WriteBytes(dir.File("tarvell.ans"), "previous");
        // The 400 makes the write fail partway. The old file must then be whole, with no partial
        // temporary file beside it.
        const RunResult run = RunIn(dir, {"ansi"}, 400);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("Cannot write tarvell.ans"), std::string::npos) << run.err;
        EXPECT_EQ(FileBytes(dir.File("tarvell.ans")), "previous");
        EXPECT_EQ(OutputFilesIn(dir), std::vector<std::string>{"tarvell.ans"});
    }
    {
        SCOPED_TRACE("data file cannot be read");
        ScratchDir dir;
        // A directory in place of the list exists but holds no readable bytes. The message only
        // has to name it, whichever step fails.
        std::filesystem::create_directory(dir.File("tarvell.dat"));
        WriteBytes(dir.File("tarvell.bbs"), "previous");
        const RunResult run = RunIn(dir, {"max"});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("tarvell.dat"), std::string::npos) << run.err;
        EXPECT_EQ(FileBytes(dir.File("tarvell.bbs")), "previous");
    }
}

TEST(TarvdumpTest, OnATerminalDrawsTheRowsInColour) {
    ScratchDir dir;
    WriteBytes(dir.File("tarvell.dat"), FileBytes(TestData + "small.dat"));
    int master = -1;
    // Text still waiting in the stdio buffers would be copied into the child and come out there a
    // second time, mixed into the captured screen.
    std::fflush(nullptr);
    // The child's standard streams are the new terminal, so isatty is true and the coloured output
    // is chosen.
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // argv needs writable characters, which string literals are not.
        std::string arg = "ascii", name = "tarvdump";
        char* argv[] = {name.data(), arg.data(), nullptr};
        // _exit ends the child without running the test program's own exit handlers. 99 marks a
        // failed chdir, a status the export itself does not return.
        _exit(chdir(dir.File("").c_str()) == 0 ? RunTarvdump(2, argv) : 99);
    }
    std::string screen;
    char buffer[4096];
    // Read until the child's side is closed, which Linux reports as an error rather than as an end
    // of file; an interrupted read is tried again. This comes before waitpid, because a child
    // blocked on a full terminal buffer would never exit.
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR);)
        if (n > 0) screen.append(buffer, static_cast<std::size_t>(n));
    close(master);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Resets the attributes, then sets bright cyan on black.
    const std::string cyan = "\x1B[0;96;40m";
    // Only the order counts, and other output may lie between. Both Reading lines are placed on
    // row 4, so on a terminal the count runs up in place.
    const std::vector<std::string> inOrder = {
        "\x1B[2J\x1B[H",
        "\x1B[0;97;40mTarvdump Version 1.02\r\n",
        "\x1B[0;93;40mTarvell Display Screens",
        "\x1B[4;1H" + cyan + "Reading 1 BBS Records\r\n",
        "\x1B[4;1H" + cyan + "Reading 3 BBS Records\r\n",
        "\x1B[6;1H" + cyan + "Writing 3 BBS Records to Tarvell.ASC\r\n",
        "\x1B[8;1H" + cyan + "Done....\r\n",
        "\x1B[0m",
    };
    std::size_t at = 0;
    for (const std::string& piece : inOrder) {
        const std::size_t found = screen.find(piece, at);
        ASSERT_NE(found, std::string::npos) << "missing in order: " << piece;
        // Searching on from behind the last match is what enforces the order.
        at = found + piece.size();
    }
}

TEST(TarvdumpTest, TheReplacedFileKeepsItsModeOwnerAndLink) {
    {
        SCOPED_TRACE("mode under a strict umask, through a link into another directory");
        ScratchDir dir, texts;
        WriteBytes(dir.File("tarvell.dat"), FileBytes(TestData + "small.dat"));
        const std::string shown = texts.File("tarvell.asc");
        WriteBytes(shown, "previous");
        // Set explicitly, as the mode of a newly written file depends on the umask.
        ASSERT_EQ(chmod(shown.c_str(), 0664), 0);
        std::filesystem::create_symlink(shown, dir.File("tarvell.asc"));
        // Under this umask a new file would get at most 0600, so 0664 afterwards shows that the
        // old mode was carried over. The umask belongs to the whole process and is put back before
        // any check can end the test.
        const mode_t previous = umask(077);
        const RunResult run = RunIn(dir, {"ascii"});
        umask(previous);
        EXPECT_EQ(run.status, 0) << run.err;
        // The link must still be a link, with the new contents in the file it points to.
        EXPECT_TRUE(std::filesystem::is_symlink(dir.File("tarvell.asc")));
        EXPECT_EQ(FileBytes(shown), FileBytes(TestData + "small.asc"));
        EXPECT_EQ(std::filesystem::status(shown).permissions(), std::filesystem::perms(0664));
    }
    if (!other_user::Possible()) GTEST_SKIP() << "only root can act as another user";
    {
        SCOPED_TRACE("run by another user than the file's owner");
        ScratchDir dir;
        WriteBytes(dir.File("tarvell.dat"), FileBytes(TestData + "small.dat"));
        const std::string shown = dir.File("tarvell.ans");
        WriteBytes(shown, "previous");
        // The other user needs to create files in this directory; the list file's owner and mode
        // are left alone.
        ASSERT_EQ(chmod(dir.File("").c_str(), 0777), 0);
        // Root owns the file, and the other user may write it only through its group, as when
        // several accounts share one board.
        ASSERT_EQ(chown(shown.c_str(), 0, other_user::Gid), 0);
        ASSERT_EQ(chmod(shown.c_str(), 0664), 0);
        // The lambda gives an empty text for success, so on failure the comparison prints the exit
        // status and the error.
        EXPECT_EQ(other_user::Run([&] {
                      RunResult run = RunIn(dir, {"ansi"});
                      return run.status == 0 ? std::string() : "exit " + std::to_string(run.status) + ": " + run.err;
                  }),
                  "");
        // Still owned by user 0: a new file simply renamed into place would belong to the user who
        // ran the export.
        EXPECT_EQ(other_user::OwnerAndMode(shown), "0:65534 664");
        EXPECT_EQ(FileBytes(shown), FileBytes(TestData + "small.ans"));
    }
}
