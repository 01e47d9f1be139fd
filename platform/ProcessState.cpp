#include "platform/ProcessState.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform
{
namespace
{
// The state letter of /proc/<pid>/stat ("R", "S", "Z"...), 0 when it cannot be read.
char ProcessStateLetter(long pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return 0;
    char text[512];
    ssize_t n = 0;
    do
        n = ::read(fd, text, sizeof(text) - 1);
    while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0)
        return 0;
    text[n] = '\0';
    // "pid (command) S ...": the command may hold spaces and parentheses, the state follows the last ")".
    const char* close = std::strrchr(text, ')');
    return close != nullptr && close[1] == ' ' ? close[2] : 0;
}
} // namespace

bool ProcessRuns(long pid)
{
    if (pid <= 0 || static_cast<pid_t>(pid) != pid)
        return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    const char state = ProcessStateLetter(pid);
    return state != 'Z' && state != 'X';
}
} // namespace platform
