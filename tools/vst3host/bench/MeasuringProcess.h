#pragma once
// A benchmark case measured in a fresh process: the benchmark program started again with the case's option,
// its output read back for the one line of figures it prints.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace measuring
{
// Runs program with option (DISPLAY set to display when it is not empty; the editor's drawing path forced to
// software drawing or OpenGL), for at most timeoutMs. True with the line that starts with "figures " in figures; false with the
// reason in error: the process's own "error …" line, the time it took, or how it ended. The toolkit and the
// plug-in print notes of their own, so the figures are looked for line by line.
inline bool RunFiguresProcess(const std::string& program, const std::string& option, const std::string& display,
                              bool software, int timeoutMs, std::string& figures, std::string& error)
{
    int out[2] = {-1, -1};
    if (pipe(out) != 0)
    {
        error = "no pipe";
        return false;
    }
    // The child's environment is made before the fork: between fork and exec the child may not allocate.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text = *entry;
        if (!(!display.empty() && text.rfind("DISPLAY=", 0) == 0) && text.rfind("ZORVEK_DRAWING=", 0) != 0)
            environment.push_back(text);
    }
    if (!display.empty())
        environment.push_back("DISPLAY=" + display);
    environment.push_back(software ? "ZORVEK_DRAWING=software" : "ZORVEK_DRAWING=opengl");
    std::vector<char*> envp;
    for (std::string& text : environment)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(option.c_str()), nullptr};
    const pid_t child = fork();
    if (child == 0)
    {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execve(program.c_str(), argv, envp.data());
        _exit(127);
    }
    close(out[1]);
    if (child < 0)
    {
        close(out[0]);
        error = "cannot start the measuring process";
        return false;
    }
    std::string text;
    char buffer[512];
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd fd {out[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0)
        {
            kill(child, SIGKILL);
            error = "the measuring process took too long";
            break;
        }
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind("figures ", 0) == 0)
        {
            figures = line;
            return true;
        }
        if (line.rfind("error ", 0) == 0)
            error = line.substr(6);
    }
    if (error.empty())
        error = "the measuring process ended without figures (status " + std::to_string(status) + ")";
    return false;
}
} // namespace measuring
