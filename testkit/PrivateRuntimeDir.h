#pragma once
// Points XDG_RUNTIME_DIR at a fresh 0700 folder for the life of the object, so local sockets of a test
// never meet those of another test or of a running plug-in.
#include "testkit/TempDir.h"

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace testkit
{
class PrivateRuntimeDir
{
public:
    PrivateRuntimeDir()
    {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            mOld = old;
        ::chmod(mDir.Path().c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", mDir.Path().c_str(), 1);
    }
    ~PrivateRuntimeDir()
    {
        if (mOld)
            ::setenv("XDG_RUNTIME_DIR", mOld->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    const std::filesystem::path& Path() const { return mDir.Path(); }

private:
    TempDir mDir;
    std::optional<std::string> mOld;
};
} // namespace testkit
