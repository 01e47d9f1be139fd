#pragma once
// Tests of the wrapper against an installed plug-in: HOME in a temporary folder with the plug-in under ~/.vst3.
#include "testkit/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fennick::testing
{
#ifdef ZORVEK3_BUNDLE
// The built bundle, or the private copy of it the test runs with ($ZORVEK_TEST_BUNDLE, see with-display.sh).
inline std::filesystem::path BuiltBundle()
{
    const char* copy = std::getenv("ZORVEK_TEST_BUNDLE");
    return copy != nullptr && *copy != '\0' ? std::filesystem::path(copy) : std::filesystem::path(ZORVEK3_BUNDLE);
}
#endif

class InstalledBundle
{
public:
#ifdef ZORVEK3_BUNDLE
    // The built bundle.
    InstalledBundle() : InstalledBundle(std::filesystem::path()) {}
#endif
    // A test module installed as the bundle's library (the built bundle when the path is empty).
    explicit InstalledBundle(const std::filesystem::path& module)
    {
        const char* old = std::getenv("HOME");
        mOld = old ? old : "";
        const std::filesystem::path bundle = mHome.Path() / ".vst3/zorvek3_vst3.vst3";
        if (module.empty())
        {
#ifdef ZORVEK3_BUNDLE
            std::filesystem::create_directories(mHome.Path() / ".vst3");
            std::filesystem::create_directory_symlink(BuiltBundle(), bundle);
#endif
        }
        else
        {
            std::filesystem::create_directories(bundle / "Contents/x86_64-linux");
            std::filesystem::create_symlink(module, bundle / "Contents/x86_64-linux/zorvek3_vst3.so");
        }
        setenv("HOME", mHome.Path().c_str(), 1);
        setenv("ZORVEK_RANDOM_SEED", "7", 1);
    }
    ~InstalledBundle()
    {
        setenv("HOME", mOld.c_str(), 1);
    }

private:
    testkit::TempDir mHome;
    std::string mOld;
};
} // namespace fennick::testing
