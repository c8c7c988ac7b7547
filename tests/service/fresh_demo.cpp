// The README's first command on a fresh machine (fresh_machine_test.sh):
// scripts/demo.sh, run on a terminal in a minimal Debian root that has
// neither a compiler nor CMake, installs what the build needs, builds the
// programs and starts the door in local mode, where the sysop logs in and
// quits. The root is TARVELL_FRESH_ROOT, its copy of the sources in /src;
// TARVELL_NSPAWN_OPTIONS holds the options systemd-nspawn needs here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness/terminal_harness.h"

namespace {

// Installing the packages and building take minutes on a slow machine.
constexpr double BuildPatience = 900;
constexpr double Patience = 30;

std::string Setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

void AnswerOn(PtyProgram& program, std::string_view question, std::string_view text, double seconds) {
    ASSERT_TRUE(program.WaitForText(question, seconds)) << question << "\n" << program.Screen().Text();
    program.Type(text);
    program.Press(Key::Enter);
}

TEST(FreshMachine, TheDemoInstallsWhatItNeedsBuildsAndStarts) {
    const std::string root = Setting("TARVELL_FRESH_ROOT");
    if (root.empty()) GTEST_SKIP() << "run by fresh_machine_test.sh, which makes the root";
    std::vector<std::string> arguments = {"-q", "-D", root, "--chdir=/src"};
    std::istringstream options(Setting("TARVELL_NSPAWN_OPTIONS"));
    for (std::string option; options >> option;) arguments.push_back(option);
    for (const char* word : {"/bin/bash", "-c", "exec scripts/demo.sh"}) arguments.push_back(word);
    PtyProgram demo({.path = "/usr/bin/systemd-nspawn", .arguments = arguments});
    AnswerOn(demo, "Please enter your full complete name?", "Ada Quill", BuildPatience);
    AnswerOn(demo, "Do you want ANSI graphics (Y/N)?", "Y", Patience);
    AnswerOn(demo, "Select =>", "5", Patience);
    EXPECT_EQ(demo.WaitForExit(Patience).code, 0) << demo.Screen().Text();
}

}  // namespace
