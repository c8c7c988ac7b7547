#pragma once
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "export/tarvdump.h"
#include "listfile/listing_test_support.h"

// Tarvdump run in a child process of the test, its output caught in files.

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::vector<char*> Argv(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// Runs tarvdump in dir in a child process, its output going to files.
inline RunResult RunIn(const ScratchDir& dir, std::vector<std::string> args, rlim_t fileSizeLimit = RLIM_INFINITY) {
    args.insert(args.begin(), "tarvdump");
    ScratchDir capture;
    const std::string out = capture.File("out"), err = capture.File("err");
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.File("").c_str()) != 0 || !std::freopen(out.c_str(), "w", stdout) ||
            !std::freopen(err.c_str(), "w", stderr))
            _exit(99);
        if (fileSizeLimit != RLIM_INFINITY) {
            signal(SIGXFSZ, SIG_IGN);  // writes past the limit then fail with EFBIG, also for root
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char*> argv = Argv(args);
        const int status = RunTarvdump(static_cast<int>(args.size()), argv.data());
        std::fflush(nullptr);
        _exit(status);
    }
    RunResult run;
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.out = FileBytes(out);
    run.err = FileBytes(err);
    return run;
}

