#pragma once

// This benchmark program started again as a child process, told what to be
// by an environment variable, with its standard input and output on pipes:
// what runs in the child (a load client, a server under measure) is not
// counted in the parent's time or memory.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench_report {

class BenchChild {
public:
    BenchChild(const char *variable, const std::string &value, const char *programName)
    {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            return;
        _pid = ::fork();
        if (_pid == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::close(in[1]);
            ::close(out[0]);
            ::setenv(variable, value.c_str(), 1);
            ::execl("/proc/self/exe", programName, static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        _to = ::fdopen(in[1], "w");
        _from = ::fdopen(out[0], "r");
    }
    // Its input ends, so the child returns; then it is waited for.
    ~BenchChild()
    {
        if (_to)
            std::fclose(_to);
        if (_from)
            std::fclose(_from);
        if (_pid > 0) {
            int status = 0;
            ::waitpid(_pid, &status, 0);
        }
    }
    BenchChild(const BenchChild &) = delete;
    BenchChild &operator=(const BenchChild &) = delete;

    bool started() const { return _to && _from; }
    // Writes one line (with its newline) and flushes it.
    void send(const std::string &line)
    {
        std::fputs((line + '\n').c_str(), _to);
        std::fflush(_to);
    }
    FILE *output() const { return _from; }

private:
    pid_t _pid = -1;
    FILE *_to = nullptr;
    FILE *_from = nullptr;
};

} // namespace bench_report
