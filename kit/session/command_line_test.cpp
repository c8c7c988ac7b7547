/*
 * Feeds whole command lines to ParseCommandLine, mostly from tables, and checks the fields that
 * come out; the other tests cover joining the arguments and choosing a layout from a path. Many
 * rows depend on the order in which the parser cuts the line: values first, then dash words, then
 * the first word, then the flags. The table loops print their input, so a failing row can be told
 * from the others.
 */
#include "kit/session/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(JoinArguments, JoinsWithSingleBlanksAfterTheProgramName) {
    char program[] = "tarvell", config[] = "door.cfg", local[] = "local";
    char* argv[] = {program, config, local};
    EXPECT_EQ(JoinArguments(3, argv), "door.cfg local");
    EXPECT_EQ(JoinArguments(1, argv), "");
}

struct OptionCase {
    const char* commandLine;
    const char* firstWord;
    const char* dropKind;
};

TEST(ParseCommandLine, FirstWordKeepsCaseAndItsBlankAndLastKindInHandlingOrderWins) {
    // The first word is taken before the kinds are looked for, so a lone LOCAL is a file name and
    // sets no kind. Of two kinds, the one later in the parser's list wins, not the one later on
    // the line: RBBS DOORSYS and DOORSYS RBBS both give RBBS.
    const OptionCase cases[] = {
        {"", "", ""},
        {"   ", "", ""},
        {"door.cfg", "door.cfg", ""},
        {"door.cfg local", "door.cfg ", "LOCAL"},
        {"  Door.Cfg LOCAL", "Door.Cfg ", "LOCAL"},
        {"LOCAL", "LOCAL", ""},
        {"LOCAL CONF.CFG", "LOCAL ", ""},
        {"CONF.CFG DOORSYS RBBS", "CONF.CFG ", "RBBS"},
        {"CONF.CFG RBBS DOORSYS", "CONF.CFG ", "RBBS"},
        {"CONF.CFG LOCAL DOORSYS", "CONF.CFG ", "DOORSYS"},
        {"CONF.CFG wildcat pcb121", "CONF.CFG ", "WILDCAT"},
        {"CONF.CFG PCB122 PCB121", "CONF.CFG ", "PCB122"},
    };
    for (const OptionCase& c : cases) {
        const StartupOptions options = ParseCommandLine(c.commandLine);
        EXPECT_EQ(options.firstWord, c.firstWord) << c.commandLine;
        EXPECT_EQ(options.dropKindOption, c.dropKind) << c.commandLine;
    }
}

TEST(ParseCommandLine, PortOptionsInAnyOrder) {
    // The texts are cut from the upper-cased copy, so irq=5 is reported as IRQ=5.
    for (const char* line : {"c.cfg IRQ=5 ADDR=&H2E8 LOCKED:38400", "c.cfg locked:38400 irq=5 addr=&h2e8",
                             "c.cfg ADDR=&H2E8 LOCKED:38400 IRQ=5"}) {
        const StartupOptions options = ParseCommandLine(line);
        EXPECT_EQ(options.irqText, "IRQ=5") << line;
        EXPECT_EQ(options.addrText, "ADDR=&H2E8") << line;
        EXPECT_EQ(options.lockedBaud, 38400) << line;
        EXPECT_EQ(options.dropKindOption, "") << line;
    }
}

TEST(ParseCommandLine, LockedRateTakesLeadingDigitsOnly) {
    // LOCKED: without digits gives 0, 19200X stops at the X, and a number above the int32_t range
    // is held at 2147483647.
    EXPECT_EQ(ParseCommandLine("c LOCKED:").lockedBaud, 0);
    EXPECT_EQ(ParseCommandLine("c LOCKED:19200X").lockedBaud, 19200);
    EXPECT_EQ(ParseCommandLine("c LOCKED:99999999999").lockedBaud, 2147483647);
    EXPECT_EQ(ParseCommandLine("c").lockedBaud, 0);
}

TEST(ParseCommandLine, FlagsAreFoundAnywhereAfterTheFirstWord) {
    const StartupOptions options = ParseCommandLine("c.cfg network ps2 LOCAL Watch");
    EXPECT_TRUE(options.network);
    EXPECT_TRUE(options.ps2);
    EXPECT_TRUE(options.watch);
    EXPECT_EQ(options.dropKindOption, "LOCAL");
    // The name ps2.cfg is cut out whole as the first word before PS2 is searched for, so the flag
    // stays off.
    const StartupOptions none = ParseCommandLine("ps2.cfg");
    EXPECT_FALSE(none.ps2);
    EXPECT_FALSE(none.network);
    EXPECT_FALSE(none.watch);
}

TEST(ParseCommandLine, CallerLineOptions) {
    struct Case {
        const char* line;
        bool telnet, noTelnet, utf8, cp437;
    };
    // The second row guards the order of the cuts: a search for TELNET made first would find it
    // inside NOTELNET and set the opposite flag.
    const Case cases[] = {
        {"c.cfg telnet utf8", true, false, true, false},
        {"c.cfg NOTELNET cp437", false, true, false, true},
        {"c.cfg LOCAL", false, false, false, false},
    };
    for (const Case& c : cases) {
        const StartupOptions options = ParseCommandLine(c.line);
        EXPECT_EQ(options.telnet, c.telnet) << c.line;
        EXPECT_EQ(options.noTelnet, c.noTelnet) << c.line;
        EXPECT_EQ(options.utf8, c.utf8) << c.line;
        EXPECT_EQ(options.cp437, c.cp437) << c.line;
    }
}

TEST(ParseCommandLine, ValueOptionsAreCutFirstAndPathsKeepTheirCase) {
    // The four value options are cut out before the kinds are looked for, so Local/DOOR32.SYS in a
    // path and rbbs in a log name choose nothing. In the second row the first word has no blank,
    // since the one after stdio went with the value. NODE=x has no leading digit and reads as 0.
    const struct {
        const char* commandLine;
        const char* lineSpec;
        const char* dropPath;
        const char* logSetting;
        int32_t node;
        const char* firstWord;
        const char* dropKind;
    } cases[] = {
        {"door.cfg LINE=/dev/ttyUSB0 LOCAL", "/dev/ttyUSB0", "", "", 0, "door.cfg ", "LOCAL"},
        {"line=stdio door.cfg", "stdio", "", "", 0, "door.cfg", ""},
        {"door.cfg Line=FD:3", "FD:3", "", "", 0, "door.cfg ", ""},
        {"door.cfg", "", "", "", 0, "door.cfg", ""},
        // Option names inside a path are part of the path.
        {"/bbs/xtrn/door.cfg DROP=/bbs/Node3/Local/DOOR32.SYS LINE=STDIO", "STDIO", "/bbs/Node3/Local/DOOR32.SYS",
         "", 0, "/bbs/xtrn/door.cfg ", ""},
        {"door.cfg drop=/tmp/Node2 node=2 log=- rbbs", "", "/tmp/Node2", "-", 2, "door.cfg ", "RBBS"},
        {"LOG=/var/log/Tarvell/rbbs.log door.cfg NODE=x", "", "", "/var/log/Tarvell/rbbs.log", 0, "door.cfg ", ""},
        {"door.cfg LOG=OFF door32", "", "", "OFF", 0, "door.cfg ", "DOOR32"},
        {"door.cfg DOOR32 WILDCAT", "", "", "", 0, "door.cfg ", "DOOR32"},
    };
    for (const auto& c : cases) {
        const StartupOptions options = ParseCommandLine(c.commandLine);
        EXPECT_EQ(options.lineSpec, c.lineSpec) << c.commandLine;
        EXPECT_EQ(options.dropPath, c.dropPath) << c.commandLine;
        EXPECT_EQ(options.logSetting, c.logSetting) << c.commandLine;
        EXPECT_EQ(options.nodeNumber, c.node) << c.commandLine;
        EXPECT_EQ(options.firstWord, c.firstWord) << c.commandLine;
        EXPECT_EQ(options.dropKindOption, c.dropKind) << c.commandLine;
    }
    // NODE=AUTO in any letter case; anything else is read as a number.
    EXPECT_TRUE(ParseCommandLine("door.cfg node=Auto LOCAL").autoNode);
    // The NODE= word has been cut out with its blank, and LOCAL behind it is still found.
    EXPECT_EQ(ParseCommandLine("door.cfg node=Auto LOCAL").dropKindOption, "LOCAL");
    EXPECT_FALSE(ParseCommandLine("door.cfg NODE=2").autoNode);
    // AUTO must be the whole value; AUTOMATIC is read as a number instead and has no digits.
    EXPECT_FALSE(ParseCommandLine("door.cfg NODE=AUTOMATIC").autoNode);
}

TEST(ParseCommandLine, UnknownWordsInEveryPositionAreKeptAsTyped) {
    // Dash words are set aside before the rest, so -Q comes ahead of one and two although it
    // stands between them. A -D at the end has no word behind it, so it is not read as DROP= and
    // joins the unknown words.
    const struct {
        const char* commandLine;
        std::vector<std::string> ignored;
        const char* firstWord;
    } cases[] = {
        {"door.cfg NODE3", {"NODE3"}, "door.cfg "},
        {"door.cfg DropFile=x LOCAL", {"DropFile=x"}, "door.cfg "},
        {"-X door.cfg", {"-X"}, "door.cfg"},
        {"door.cfg -x local", {"-x"}, "door.cfg "},
        {"door.cfg LOCAL --verbose", {"--verbose"}, "door.cfg "},
        {"door.cfg one -Q two", {"-Q", "one", "two"}, "door.cfg "},
        {"door.cfg -D", {"-D"}, "door.cfg "},  // no file behind it
        {"door.cfg LINE=FD:3 NOTELNET", {}, "door.cfg "},
    };
    for (const auto& c : cases) {
        const StartupOptions options = ParseCommandLine(c.commandLine);
        EXPECT_EQ(options.ignoredWords, c.ignored) << c.commandLine;
        EXPECT_EQ(options.firstWord, c.firstWord) << c.commandLine;
    }
}

TEST(ParseCommandLine, OtherKitsShortOptionsAreDropNodeAndLocal) {
    // Cutting each option with its value leaves just door.cfg and its blank, so nothing remains to
    // be ignored.
    const StartupOptions options = ParseCommandLine("-d /bbs/Node2/DOOR.SYS door.cfg -N 2");
    EXPECT_EQ(options.dropPath, "/bbs/Node2/DOOR.SYS");
    EXPECT_EQ(options.nodeNumber, 2);
    EXPECT_EQ(options.firstWord, "door.cfg ");
    EXPECT_TRUE(options.ignoredWords.empty());
    EXPECT_EQ(ParseCommandLine("door.cfg -L").dropKindOption, "LOCAL");
    // The -L is handled before the kind words, so RBBS replaces LOCAL.
    EXPECT_EQ(ParseCommandLine("-l door.cfg RBBS").dropKindOption, "RBBS");
    // The door's own options win over the short ones.
    const StartupOptions both = ParseCommandLine("door.cfg DROP=/a -D /b NODE=4 -N 5");
    // The short options are still cut out with their values, but /b and 5 are dropped because the
    // fields are already filled.
    EXPECT_EQ(both.dropPath, "/a");
    EXPECT_EQ(both.nodeNumber, 4);
}

TEST(DropKindFromPath, EndingsChooseTheLayoutWithoutRegardToCase) {
    // DORINFO is looked for anywhere in the path, and last, so a directory of that name outweighs
    // door.sys. DOOR32.SYS does not end in DOOR.SYS, and a path that matches nothing keeps PCB14.
    const struct {
        const char* path;
        const char* kind;
    } cases[] = {
        {"/bbs/node1/PCBOARD.SYS", "PCB14"},
        {"/bbs/node1/door.sys", "DOORSYS"},
        {"C:\\BBS\\DOOR.SYS", "DOORSYS"},
        {"/bbs/callinfo.bbs", "WILDCAT"},
        {"/bbs/dorinfo1.def", "RBBS"},
        {"/bbs/DORINFO/door.sys", "RBBS"},
        {"/bbs/exitinfo.bbs", "PCB14"},
        {"/bbs/temp/node1/door32.sys", "DOOR32"},
        {"/bbs/node1/DOOR32.SYS", "DOOR32"},
        {"", "PCB14"},
    };
    for (const auto& c : cases) EXPECT_EQ(DropKindFromPath(c.path), c.kind) << c.path;
}

}  // namespace
