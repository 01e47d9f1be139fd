#pragma once
// Tests of the wrapper against the built plug-in.
#include "testkit/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fennick::testing
{
// HOME in a temporary folder with the built bundle installed under ~/.vst3.
class InstalledBundle
{
public:
    InstalledBundle()
    {
        const char* old = std::getenv("HOME");
        mOld = old ? old : "";
        std::filesystem::create_directories(mHome.Path() / ".vst3");
        std::filesystem::create_directory_symlink(ZORVEK3_BUNDLE, mHome.Path() / ".vst3/zorvek3_vst3.vst3");
        setenv("HOME", mHome.Path().c_str(), 1);
        setenv("ZORVEK_RANDOM_SEED", "7", 1);
    }
    ~InstalledBundle() { setenv("HOME", mOld.c_str(), 1); }

private:
    testkit::TempDir mHome;
    std::string mOld;
};
} // namespace fennick::testing
