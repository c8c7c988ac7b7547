// The calls of the telnet service test (service_test.sh), made from outside
// a container booted with systemd-nspawn, in which the package is installed
// and tarvell.socket enabled: the sysop's command from the guide, two telnet
// callers at once, and the sysop watching them as the service's user. The
// container is the process TARVELL_SERVICE_LEADER (its init); its files are
// under TARVELL_SERVICE_ROOT. The callers run here in the container's network
// namespace, which has only its own loopback.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness/terminal_harness.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* Prompt = "Select =>";
constexpr const char* PausePrompt = "to continue.";
constexpr const char* MenuTitle = "BBS Listing Data Base";
constexpr double Patience = 30;
constexpr size_t RecordSize = 104;

const char* const AddQuestions[] = {"What is the BBS Name?", "What is the BBS Phone Number?",
                                    "What is the highest Baud Rate?", "What Software is this BBS running?",
                                    "What are some Highlights or Comments for this BBS?",
                                    "Internet address (host or host:port, Enter for none)?"};

std::string Setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string Leader() { return Setting("TARVELL_SERVICE_LEADER"); }
fs::path Root() { return Setting("TARVELL_SERVICE_ROOT"); }

// A command run inside the container, as a login there would run it.
std::vector<std::string> InContainer(const std::vector<std::string>& command) {
    std::vector<std::string> arguments = {"-t", Leader(), "-a", "--", "env", "-i",
                                          "PATH=/usr/sbin:/usr/bin:/sbin:/bin", "TERM=xterm"};
    arguments.insert(arguments.end(), command.begin(), command.end());
    return arguments;
}

std::unique_ptr<PtyProgram> Start(const std::vector<std::string>& nsenterArguments) {
    return std::make_unique<PtyProgram>(ProgramOptions{.path = "/usr/bin/nsenter", .arguments = nsenterArguments});
}

// telnet on the container's telnet port; the "-" before the port has it
// negotiate as on the telnet port.
std::unique_ptr<PtyProgram> TelnetCaller() {
    return Start({"-t", Leader(), "-n", "--", "/usr/bin/telnet", "--", "127.0.0.1", "-2323"});
}

void AnswerOn(PtyProgram& program, std::string_view question, std::string_view text) {
    ASSERT_TRUE(program.WaitForText(question, Patience)) << question << "\n" << program.Screen().Text();
    program.Type(text);
    program.Press(Key::Enter);
}

size_t ListSize() {
    std::error_code error;
    const auto size = fs::file_size(Root() / "var/lib/tarvell/tarvell.dat", error);
    return error ? 0 : size;
}

// The uid of a user in the container's /etc/passwd; -1 when it has none.
long ContainerUid(const std::string& user) {
    std::ifstream passwd(Root() / "etc/passwd");
    std::string line;
    while (std::getline(passwd, line)) {
        std::istringstream fields(line);
        std::string name, password, uid;
        if (std::getline(fields, name, ':') && name == user && std::getline(fields, password, ':') &&
            std::getline(fields, uid, ':'))
            return std::stol(uid);
    }
    return -1;
}

// Which of the callers shows the text (their screens are read all the
// time); -1 when none does within the patience.
int ShowingCaller(const std::unique_ptr<PtyProgram> (&callers)[2], std::string_view text) {
    const auto shows = [&](int i) { return callers[i]->Screen().Text().find(text) != std::string::npos; };
    if (!callers[0]->Screen().WaitUntil([&] { return shows(0) || shows(1); }, Patience)) return -1;
    return shows(0) ? 0 : 1;
}

class ServiceCalls : public ::testing::Test {
protected:
    void SetUp() override {
        if (Leader().empty() || Root().empty()) GTEST_SKIP() << "run by service_test.sh, which boots the container";
    }
};

// Run before the first call, the sysop's local mode leaves the list the
// service's, so that callers can add to it.
TEST_F(ServiceCalls, TheGuidesSysopCommandLeavesTheListTheServices) {
    const auto sysop = Start(InContainer(
        {"sudo", "-u", "tarvell", "sh", "-c", "cd /var/lib/tarvell && tarvell /etc/tarvell/door.cfg LOCAL"}));
    AnswerOn(*sysop, "Please enter your full complete name?", "Ada Quill");
    AnswerOn(*sysop, "Do you want ANSI graphics (Y/N)?", "Y");
    AnswerOn(*sysop, Prompt, "5");
    EXPECT_EQ(sysop->WaitForExit(Patience).code, 0) << sysop->Screen().Text();
    struct stat list {};
    ASSERT_EQ(stat((Root() / "var/lib/tarvell/tarvell.dat").c_str(), &list), 0) << "local mode made no list";
    EXPECT_EQ(static_cast<long>(list.st_uid), ContainerUid("tarvell"));
}

// Two callers at once are two nodes, both watched by the sysop as the
// service's user, who also takes a shell from one; both add an entry and
// list them.
TEST_F(ServiceCalls, TwoCallersAtOnceAreTwoWatchedNodes) {
    const size_t before = ListSize();
    std::unique_ptr<PtyProgram> callers[] = {TelnetCaller(), TelnetCaller()};
    for (const auto& caller : callers) ASSERT_TRUE(caller->WaitForText(Prompt, Patience)) << caller->Screen().Text();

    const auto list = Start(InContainer({"sudo", "-u", "tarvell", "tarvell", "--watch"}));
    EXPECT_EQ(list->WaitForExit(Patience).code, 0);
    const std::string listed = list->Screen().Text();
    for (const char* node : {"   1  Guest Caller", "   2  Guest Caller"})
        EXPECT_NE(listed.find(node), std::string::npos) << node << "\n" << listed;
    // The sysop's shell (F5) runs on the watcher's side, as the guide has it:
    // the service's user logs in nowhere, so the shell is named.
    const auto watcher =
        Start(InContainer({"sudo", "-u", "tarvell", "SHELL=/bin/sh", "tarvell", "--watch", "2"}));
    ASSERT_TRUE(watcher->WaitForText(MenuTitle, Patience)) << watcher->Screen().Text();
    watcher->Press(Key::F5);
    // Either caller may be node 2: they called at once.
    const int watched = ShowingCaller(callers, "Sysop has exited to DOS, please wait...");
    ASSERT_GE(watched, 0) << "no caller was told of the sysop's shell";
    ASSERT_TRUE(watcher->WaitForText("The sysop's shell for node 2", Patience));
    watcher->Type("echo in $(pwd) as $(id -un); exit\r");
    EXPECT_TRUE(watcher->WaitForText("in /var/lib/tarvell as tarvell", Patience)) << watcher->Screen().Text();
    ASSERT_TRUE(callers[watched]->WaitForText("Thank you for waiting!", Patience))
        << callers[watched]->Screen().Text();
    watcher->Type("\x1d");  // Ctrl-] detaches
    EXPECT_EQ(watcher->WaitForExit(Patience).code, 0);

    const char* const names[] = {"Alpha Harbour", "Beta Harbour"};
    for (int i = 0; i < 2; ++i) {
        AnswerOn(*callers[i], Prompt, "2");
        AnswerOn(*callers[i], AddQuestions[0], names[i]);
        AnswerOn(*callers[i], AddQuestions[1], "555-0199");
        for (size_t question = 2; question < std::size(AddQuestions); ++question)
            AnswerOn(*callers[i], AddQuestions[question], "");
    }
    ASSERT_TRUE(callers[0]->Screen().WaitUntil([&] { return ListSize() == before + 2 * RecordSize; }, Patience))
        << "the list holds " << ListSize() << " bytes\n" << callers[0]->Screen().Text() << "\n"
        << callers[1]->Screen().Text();
    for (const auto& caller : callers) {
        AnswerOn(*caller, Prompt, "1");
        AnswerOn(*caller, "Type BBS Name to Search for", "");
        for (const char* name : names) EXPECT_TRUE(caller->WaitForText(name, Patience)) << caller->Screen().Text();
        AnswerOn(*caller, PausePrompt, "");
        AnswerOn(*caller, Prompt, "5");
        EXPECT_TRUE(caller->WaitForExit(Patience).exited);
    }
}

}  // namespace
