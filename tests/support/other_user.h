#pragma once
// Runs part of a test as another user (uid and gid 65534), the way a node of
// another user of the board would, although the tests themselves run as root
// in CI. Only root can become another user: callers skip otherwise.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace other_user {

constexpr uid_t Uid = 65534;
constexpr gid_t Gid = 65534;

inline bool Possible() { return geteuid() == 0; }

// "uid:gid mode" of the file path names, the mode in octal: "0:65534 664".
inline std::string OwnerAndMode(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return "missing";
    char text[64];
    std::snprintf(text, sizeof text, "%u:%u %o", static_cast<unsigned>(st.st_uid), static_cast<unsigned>(st.st_gid),
                  static_cast<unsigned>(st.st_mode & 07777));
    return text;
}

// Runs check in a child process as Uid:Gid and returns what it reported: an
// empty text when it held, else what failed.
inline std::string Run(const std::function<std::string()>& check) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return "pipe failed";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        close(pipeEnds[0]);
        std::string report = setgroups(0, nullptr) == 0 && setgid(Gid) == 0 && setuid(Uid) == 0
                                 ? check()
                                 : std::string("cannot become user 65534");
        if (!report.empty() && write(pipeEnds[1], report.data(), report.size()) < 0) _exit(2);
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        report += " (the child did not end normally)";
    return report;
}

}  // namespace other_user
