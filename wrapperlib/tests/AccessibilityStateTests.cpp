// The screen-reader switch kept between runs: only a first line of exactly "1" reads as on, a link is never
// followed, and a missing file is written from the parameter.
#include "wrapperlib/tests/ControllerTestHost.h"

#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
// Each test works on its own temporary folder, which the environment variable points to for as
// long as the test runs.
class AccessibilityState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctltest::EnsureJuce();
        const char* previous = std::getenv("ZORVEK_PROGRAMDATA");
        // A null result means the variable was unset. The flag keeps that apart from a variable
        // set to an empty text, since TearDown unsets in one case and writes back in the other.
        mHadPrevious = previous != nullptr;
        // The text is copied because the setenv below may invalidate the pointer that getenv
        // returned.
        mPrevious = mHadPrevious ? previous : "";
        setenv("ZORVEK_PROGRAMDATA", mData.Path().string().c_str(), 1);
        // Makes the folder but no file in it, so each test decides what a controller finds there.
        std::filesystem::create_directories(mData.Path() / "Velmora");
    }
    void TearDown() override
    {
        if (mHadPrevious)
            setenv("ZORVEK_PROGRAMDATA", mPrevious.c_str(), 1);
        else
            unsetenv("ZORVEK_PROGRAMDATA");
    }
    // A fresh controller reads the file in initialize; the switch's parameter value.
    float ReadSwitch()
    {
        auto* controller = new ctltest::TestController();
        Steinberg::Vst::HostApplication host;
        EXPECT_EQ(controller->initialize(&host), Steinberg::kResultOk);
        const float value = controller->GetParamFloatValue(controller->IdOf("EnableAccessibility"));
        controller->terminate();
        controller->release();
        ctltest::PumpMessages();
        return value;
    }
    std::filesystem::path File() const { return mData.Path() / "Velmora" / "AccessibilityState.txt"; }

    testkit::TempDir mData;
    bool mHadPrevious = false;
    std::string mPrevious;
};

// Gives the first line without its line break. A file that cannot be opened gives an empty text,
// so a comparison with "0" or "1" fails instead of throwing.
std::string Read(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}
} // namespace

TEST_F(AccessibilityState, OnlyAFirstLineOfOneReadsAsOn)
{
    struct Case
    {
        const char* content;
        float value;
    };
    // "1\n0\n" is on because the second line is not looked at, while "10" and " 1" are off: the
    // first line is neither matched by its beginning nor trimmed.
    for (const Case& c : {Case {"1", 1.0f}, Case {"1\n0\n", 1.0f}, Case {"10", 0.0f}, Case {"true", 0.0f},
                          Case {"0", 0.0f}, Case {" 1", 0.0f}})
    {
        // The unnamed stream is destroyed at the end of this statement, so the text is on disk
        // before the controller reads it.
        std::ofstream(File(), std::ios::trunc) << c.content;
        EXPECT_EQ(ReadSwitch(), c.value) << c.content;
    }
}

TEST_F(AccessibilityState, AMissingFileIsWrittenAndALinkIsNeverFollowed)
{
    std::filesystem::remove(File());
    EXPECT_EQ(ReadSwitch(), 0.0f);
    EXPECT_EQ(Read(File()), "0");

    const std::filesystem::path target = mData.Path() / "target.txt";
    // The target says "1", so a controller that followed the link would report 1.0, and one that
    // wrote its default through the link would leave "0" here.
    std::ofstream(target) << "1";
    std::filesystem::remove(File());
    std::filesystem::create_symlink(target, File());
    EXPECT_EQ(ReadSwitch(), 0.0f);
    EXPECT_EQ(Read(target), "1");
    EXPECT_TRUE(std::filesystem::is_symlink(File()));
}

TEST_F(AccessibilityState, TheControllerWritesAndReadsTheSwitch)
{
    auto* controller = new ctltest::TestController();
    Steinberg::Vst::HostApplication host;
    ASSERT_EQ(controller->initialize(&host), Steinberg::kResultOk);
    controller->WriteAccessibilityState(true);
    EXPECT_EQ(Read(File()), "1");
    // The second half of the pair tells whether a state could be read: a stored "0" gives (false,
    // true), a removed file (false, false).
    EXPECT_EQ(controller->ReadAccessibilityState(), std::make_pair(true, true));
    controller->WriteAccessibilityState(false);
    EXPECT_EQ(controller->ReadAccessibilityState(), std::make_pair(false, true));
    std::filesystem::remove(File());
    EXPECT_EQ(controller->ReadAccessibilityState(), std::make_pair(false, false));
    controller->terminate();
    controller->release();
    ctltest::PumpMessages();
}
