// A stand-in for a running game: /bin/sleep started under another name, in
// another folder, with another environment or as another user, stopped when
// the object goes. On Windows, a program that waits (the tests' waiting game,
// copied to the game's file) started and ended the same way.
#pragma once

#ifdef _WIN32

#include <filesystem>
#include <string>

#include <windows.h>

namespace kovrel::testing {

class RunningWindowsProgram {
public:
    explicit RunningWindowsProgram(const std::filesystem::path& program)
    {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring command = L"\"" + program.wstring() + L"\"";
        // No console of its own: Wine serves a new one with a conhost.exe that
        // outlived the program when it was ended, and held the test's output open.
        started_ = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS,
                                  nullptr, nullptr, &startup, &process_);
    }
    ~RunningWindowsProgram()
    {
        if (!started_)
            return;
        TerminateProcess(process_.hProcess, 0);
        WaitForSingleObject(process_.hProcess, 30000);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    RunningWindowsProgram(const RunningWindowsProgram&) = delete;
    RunningWindowsProgram& operator=(const RunningWindowsProgram&) = delete;
    bool started() const { return started_; }

private:
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

}  // namespace kovrel::testing

#else

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kovrel::testing {

struct RunningProgramOptions {
    std::filesystem::path program = "/bin/sleep";
    std::string name;                      // argv[0]
    std::filesystem::path folder;          // its working folder; empty: this one
    std::vector<std::string> environment;  // the whole environment, "NAME=value"
    bool asNobody = false;                 // runs as user "nobody" instead of this one
};

class RunningProgram {
public:
    // Returns once the program runs (its exec closed the report pipe).
    explicit RunningProgram(const RunningProgramOptions& options)
    {
        std::vector<std::string> words{options.name, "600"};
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment = options.environment;
        std::vector<char*> envp;
        for (auto& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        const std::string program = options.program.string();
        const std::string folder = options.folder.string();
        int report[2];
        if (::pipe2(report, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            // Any failure writes a byte; a successful exec closes the pipe with none.
            if ((folder.empty() || ::chdir(folder.c_str()) == 0) &&
                (!options.asNobody ||
                 (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0)))
                ::execve(program.c_str(), argv.data(), envp.data());
            const char failed = 1;
            [[maybe_unused]] auto n = ::write(report[1], &failed, 1);
            ::_exit(127);
        }
        ::close(report[1]);
        char failed = 0;
        started_ = pid_ > 0 && ::read(report[0], &failed, 1) == 0;
        ::close(report[0]);
    }
    ~RunningProgram()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // False when the fork, the folder, the user change or the exec failed.
    bool started() const { return started_; }

private:
    pid_t pid_ = -1;
    bool started_ = false;
};

}  // namespace kovrel::testing

#endif
