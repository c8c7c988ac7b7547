/*
 * Runs ReplaceFile and ReplaceFileBytes on real files in a scratch directory and then looks at
 * what the disk holds: contents, mode, owner, inode and number of directory entries. The returned
 * text is compared first, empty meaning success. An unchanged inode shows that the old file was
 * rewritten in place, and the entry count shows whether a work file stayed behind. The two tests
 * that involve another user need root and are skipped without it.
 */
#include "listfile/file_replace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "listfile/listing_test_support.h"
#include "tests/support/other_user.h"

namespace {

struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st;
}

// Counts names, not files: a dangling link or a subdirectory counts as one, "." and ".." do not. A
// work file left behind makes the result one too high.
std::size_t EntriesIn(const ScratchDir& dir) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.File("")), {}));
}

// A directory that user 65534 may write in, holding a file owned by owner:group.
std::string SharedFile(const ScratchDir& dir, uid_t owner, gid_t group, mode_t mode) {
    const std::string path = dir.File("DOOR.SYS");
    WriteBytes(path, "OLD CONTENTS");
    // With the directory open to everyone, the unprivileged user can create a work file beside
    // this one.
    EXPECT_EQ(chmod(dir.File("").c_str(), 0777), 0);
    EXPECT_EQ(chown(path.c_str(), owner, group), 0);
    // The mode is set after the owner because a change of owner may clear set-id bits.
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    return path;
}

}  // namespace

TEST(FileReplaceTest, ASymbolicLinkStaysALinkAndTheFileItNamesGetsTheContents) {
    ScratchDir dir;
    const std::string target = dir.File("tarvell.asc");
    WriteBytes(target, "OLD CONTENTS");
    // Under the common umask 022 a new file would get 0644, so finding 0640 afterwards shows that
    // the mode was carried over.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    std::filesystem::create_symlink(target, dir.File("link"));

    EXPECT_EQ(ReplaceFileBytes(dir.File("link"), "NEW"), "");
    EXPECT_EQ(FileBytes(target), "NEW");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link")));
    EXPECT_EQ(StatOf(target).st_mode & 07777, 0640u);
    EXPECT_EQ(EntriesIn(dir), 2u);  // no work file left behind
}

TEST(FileReplaceTest, AFileWithHardLinksIsRewrittenInPlaceForEveryName) {
    ScratchDir dir;
    const std::string first = dir.File("tarvell.dat"), second = dir.File("shared.dat");
    // The old contents are 300 bytes and the new ones 7: without the final cut to length, 293 old
    // bytes would remain.
    WriteBytes(first, std::string(300, 'o'));
    ASSERT_EQ(link(first.c_str(), second.c_str()), 0);
    const ino_t inode = StatOf(first).st_ino;

    EXPECT_EQ(ReplaceFileBytes(first, "SHORTER"), "");
    EXPECT_EQ(FileBytes(second), "SHORTER");
    // A rename would give this name a new inode and leave the second name on the old contents.
    EXPECT_EQ(StatOf(first).st_ino, inode);
    EXPECT_EQ(StatOf(first).st_nlink, 2u);
    EXPECT_EQ(EntriesIn(dir), 2u);
}

TEST(FileReplaceTest, WhatCannotBeReplacedIsRefusedAndNothingIsCreated) {
    ScratchDir dir;
    const std::string elsewhere = dir.File("elsewhere");
    std::filesystem::create_symlink(elsewhere, dir.File("dangling"));
    std::filesystem::create_directory(dir.File("directory"));

    EXPECT_NE(ReplaceFileBytes(dir.File("dangling"), "X").find("link to a missing file"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(elsewhere));
    EXPECT_NE(ReplaceFileBytes(dir.File("directory"), "X").find("not a regular file"), std::string::npos);
    // The two entries are the link and the directory made above.
    EXPECT_EQ(EntriesIn(dir), 2u);
}

TEST(FileReplaceTest, AMissingFileIsCreatedWithTheModeOfAPlainCreate) {
    ScratchDir dir;
    const mode_t previous = umask(027);
    const std::string error = ReplaceFileBytes(dir.File("tarvell.ans"), "NEW");
    // The mask belongs to the whole process, so it is put back before anything else creates files.
    // A plain create asks for 0666, and 0666 without the bits of 027 is 0640.
    umask(previous);
    EXPECT_EQ(error, "");
    EXPECT_EQ(FileBytes(dir.File("tarvell.ans")), "NEW");
    EXPECT_EQ(StatOf(dir.File("tarvell.ans")).st_mode & 07777, 0640u);
}

TEST(FileReplaceTest, AFailedFillLeavesTheFileAndNoWorkFile) {
    ScratchDir dir;
    WriteBytes(dir.File("DOOR.SYS"), "OLD");
    // This fill writes nothing and returns its error, so the replacement has to stop before it
    // touches the old file.
    const std::string error =
        ReplaceFile(dir.File("DOOR.SYS"), [](int, const std::string& workPath) { return "Cannot write " + workPath; });
    EXPECT_NE(error.find("Cannot write"), std::string::npos);
    EXPECT_EQ(FileBytes(dir.File("DOOR.SYS")), "OLD");
    EXPECT_EQ(EntriesIn(dir), 1u);
}

TEST(FileReplaceTest, ARootProcessHandsTheNewFileToTheOldOwner) {
    if (!other_user::Possible()) GTEST_SKIP() << "only root can create a file of another user";
    ScratchDir dir;
    const std::string path = SharedFile(dir, other_user::Uid, other_user::Gid, 0664);
    EXPECT_EQ(ReplaceFileBytes(path, "NEW"), "");
    EXPECT_EQ(other_user::OwnerAndMode(path), "65534:65534 664");
    EXPECT_EQ(FileBytes(path), "NEW");
}

// Root's file, writable by the group of the node's user, in a directory that
// user may or may not write.
TEST(FileReplaceTest, WhereTheOwnerCannotBeKeptOrNothingRenamedTheFileIsRewrittenInPlace) {
    if (!other_user::Possible()) GTEST_SKIP() << "only root can act as another user";
    for (const mode_t directoryMode : {0777, 0755}) {
        // The trace prints the mode in decimal: 511 for 0777, 493 for 0755.
        SCOPED_TRACE(directoryMode);
        ScratchDir dir;
        const std::string path = SharedFile(dir, 0, other_user::Gid, 0664);
        // SharedFile left the directory at 0777. At 0755 the other user can create no work file in
        // it, while at 0777 he can but may not give that file to root.
        ASSERT_EQ(chmod(dir.File("").c_str(), directoryMode), 0);
        const ino_t inode = StatOf(path).st_ino;
        // The file grows from 12 to 27 bytes, so the rewrite in place also has to extend it.
        EXPECT_EQ(other_user::Run([&] { return ReplaceFileBytes(path, "NEW, AND LONGER THAN BEFORE"); }), "");
        EXPECT_EQ(other_user::OwnerAndMode(path), "0:65534 664");
        EXPECT_EQ(StatOf(path).st_ino, inode);
        EXPECT_EQ(FileBytes(path), "NEW, AND LONGER THAN BEFORE");
        EXPECT_EQ(EntriesIn(dir), 1u);
    }
}
