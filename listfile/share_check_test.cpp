/*
 * Checks the verdicts on shared directories without needing a network mount. CheckShare runs only
 * on a local temporary directory and on a missing one, while the network rules are reached by
 * handing made-up MountFacts to SettingsProblems. For GlusterFS a ScratchDir plays the mount
 * point, and FakeGlusterMeta fills it with the files that the check reads. The tables compare the
 * number of problems as well as their wording, so an extra complaint fails a case just as a
 * missing one does.
 */
#include "listfile/share_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "listfile/listing_test_support.h"

namespace {

// The .meta directory a GlusterFS client shows at its mount's root.
void FakeGlusterMeta(const ScratchDir& mount, const std::string& command, const std::vector<std::string>& types) {
    std::filesystem::create_directories(mount.File(".meta/graphs/active"));
    // The check looks only for each "--setting" inside this text, so the JSON around the command
    // need not be complete.
    WriteBytes(mount.File(".meta/cmdline"), "{\n  \"Cmdlinestr\": \"" + command + "\"\n}");
    for (const std::string& type : types) {
        // "performance/write-behind" becomes a directory "write-behind" whose type file holds the
        // full name. The line break written after it is one that the check has to strip before
        // comparing.
        const std::string translator = ".meta/graphs/active/" + type.substr(type.find('/') + 1);
        std::filesystem::create_directories(mount.File(translator));
        WriteBytes(mount.File(translator + "/type"), type + "\n");
    }
}

bool Mentions(const std::vector<std::string>& problems, const std::string& text) {
    for (const std::string& problem : problems)
        if (problem.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(ShareCheckTest, ALocalDirectoryIsFitAndNothingIsLeftInIt) {
    ScratchDir dir;
    // File("") gives the directory itself with a trailing slash. The test expects the temporary
    // directory to lie on a local file system.
    const ShareCheck check = CheckShare(dir.File(""));
    EXPECT_TRUE(check.Ok()) << (check.problems.empty() ? "" : check.problems[0]);
    EXPECT_FALSE(check.network);
    EXPECT_FALSE(check.fileSystem.empty());
    // A local type returns before the probe, so no test file is made at all.
    EXPECT_TRUE(dir.Names().empty());
}

TEST(ShareCheckTest, AMissingDirectoryIsAProblemNamingIt) {
    ScratchDir dir;
    const ShareCheck check = CheckShare(dir.File("gone"));
    // An assertion that stops the test, since problems[0] is read next.
    ASSERT_EQ(check.problems.size(), 1u);
    EXPECT_NE(check.problems[0].find(dir.File("gone")), std::string::npos) << check.problems[0];
}

TEST(ShareCheckTest, NfsNeedsSharedLocksAndCloseToOpen) {
    // The expected texts come from the advice in each message. A nolock mount is told to use
    // local_lock=none, so that is what its case looks for.
    const struct {
        const char* options;
        std::vector<std::string> mentioned;  // empty: fit
    } cases[] = {
        {"rw,relatime,vers=4.2,hard,proto=tcp,local_lock=none,addr=192.0.2.1", {}},
        {"rw,vers=3,nolock,proto=tcp", {"local_lock=none"}},
        {"rw,vers=4.2,local_lock=posix", {"local_lock=none"}},
        {"rw,vers=4.2,local_lock=flock", {}},  // flock locks only: the list takes fcntl locks
        {"rw,vers=4.2,nocto,local_lock=none", {"cto"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const std::vector<std::string> problems = SettingsProblems({"/srv/bbs", "nfs4", "files:/bbs", c.options});
        EXPECT_EQ(problems.size(), c.mentioned.size());
        for (const std::string& text : c.mentioned) EXPECT_TRUE(Mentions(problems, text)) << text;
    }
}

TEST(ShareCheckTest, GlusterFsNeedsTheGuidesClientAndVolumeSettings) {
    // Holds all four client options, so in cases that use it only the volume's translators can
    // cause a problem.
    const std::string strict =
        "glusterfs --volfile-server=files --volfile-id=bbs --attribute-timeout=0 --entry-timeout=0 "
        "--negative-timeout=0 --direct-io-mode=enable /srv/bbs";
    // The defaults case adds up to eight problems: four client options missing from the command
    // and four caches in the graph. cluster/replicate is no cache and adds none. The name bbs in
    // the expected command comes from the source "files:bbs".
    const struct {
        const char* what;
        std::string command;
        std::vector<std::string> types;
        std::vector<std::string> mentioned;  // empty: fit
    } cases[] = {
        {"guide's settings", strict, {"cluster/replicate", "cluster/distribute"}, {}},
        {"defaults",
         "glusterfs --volfile-server=files --volfile-id=bbs /srv/bbs",
         {"cluster/replicate", "performance/write-behind", "performance/md-cache", "performance/quick-read",
          "performance/open-behind"},
         {"attribute-timeout=0", "entry-timeout=0", "negative-timeout=0", "direct-io-mode=enable",
          "gluster volume set bbs performance.write-behind off", "performance.stat-prefetch off",
          "performance.quick-read off", "performance.open-behind off"}},
        {"one cache left on", strict, {"performance/write-behind"}, {"performance.write-behind off"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir mount;
        FakeGlusterMeta(mount, c.command, c.types);
        const std::vector<std::string> problems =
            SettingsProblems({mount.File(""), "fuse.glusterfs", "files:bbs", "rw,relatime,user_id=0"});
        EXPECT_EQ(problems.size(), c.mentioned.size());
        for (const std::string& text : c.mentioned) EXPECT_TRUE(Mentions(problems, text)) << text;
    }
}

// Each mount gives exactly one problem: the first two for their type, the GlusterFS one because an
// unreadable command line ends its check before the options and caches are looked at.
TEST(ShareCheckTest, OtherNetworkFileSystemsAreRefused) {
    ScratchDir nowhere;  // no .meta: a GlusterFS client whose settings cannot be read
    for (const MountFacts& mount : {MountFacts{"/home/bbs", "fuse.sshfs", "bbs@files:/bbs", "rw"},
                                    MountFacts{"/srv/bbs", "cifs", "//files/bbs", "rw"},
                                    MountFacts{nowhere.File(""), "fuse.glusterfs", "files:bbs", "rw"}}) {
        SCOPED_TRACE(mount.type);
        EXPECT_EQ(SettingsProblems(mount).size(), 1u);
    }
}
