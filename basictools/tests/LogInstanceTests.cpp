#include "basictools/LogInstance.h"

#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace
{
class WorkingFolder
{
public:
    explicit WorkingFolder(const fs::path& folder) : mPrevious(fs::current_path()) { fs::current_path(folder); }
    ~WorkingFolder() { fs::current_path(mPrevious); }

private:
    fs::path mPrevious;
};

bool Enabled(const char* category)
{
    return CLog::GetInstance()->IsEnabled(category, LogLevel::Debug);
}

// The process-wide lookup with its resources folder pointed at a temporary folder for the test.
class LogInstance : public ::testing::Test
{
protected:
    void SetUp() override { Velmora::Resources::GetInstance()->SetResourcesFolder(mResources.Path().string()); }
    void TearDown() override
    {
        Velmora::Resources::GetInstance()->SetResourcesFolder("");
        CLog::Destroy();
    }

    // A configuration that writes into a file of the test folder, so that categories are enabled.
    std::string Conf(const std::string& categories) const
    {
        return categories + "OutputFile " + (mResources.Path() / "out.log").string() + "\nExtendedFilename 0\n";
    }

    testkit::TempDir mResources;
};

TEST_F(LogInstance, FirstControllerReadsTheConfigurationLastOneResetsTheLogger)
{
    mResources.Write("log.conf", Conf("first debug\n"));
    EXPECT_FALSE(Enabled("first"));

    EXPECT_EQ(Velmora::AcquireLogInstance(), 1);
    EXPECT_TRUE(Enabled("first"));

    // Later controllers do not read the file again.
    mResources.Write("log.conf", Conf("second debug\n"));
    EXPECT_EQ(Velmora::AcquireLogInstance(), 2);
    EXPECT_TRUE(Enabled("first"));
    EXPECT_FALSE(Enabled("second"));

    EXPECT_EQ(Velmora::ReleaseLogInstance(), 1);
    EXPECT_TRUE(Enabled("first"));
    EXPECT_EQ(Velmora::ReleaseLogInstance(), 0);
    EXPECT_FALSE(Enabled("first"));

    // A release too many neither goes below zero nor stops the next controller from configuring.
    EXPECT_EQ(Velmora::ReleaseLogInstance(), 0);
    EXPECT_EQ(Velmora::AcquireLogInstance(), 1);
    EXPECT_TRUE(Enabled("second"));
    EXPECT_FALSE(Enabled("first"));
    EXPECT_EQ(Velmora::ReleaseLogInstance(), 0);
}

TEST_F(LogInstance, ConfigurationIsNotTakenFromTheWorkingFolder)
{
    testkit::TempDir working;
    working.Write("log.conf", Conf("working debug\n"));
    working.Write("rel/log.conf", Conf("working debug\n"));
    WorkingFolder cwd(working.Path());

    Velmora::Resources::GetInstance()->SetResourcesFolder("");
    EXPECT_EQ(Velmora::AcquireLogInstance(), 1);
    EXPECT_FALSE(Enabled("working"));
    EXPECT_EQ(Velmora::ReleaseLogInstance(), 0);

    Velmora::Resources::GetInstance()->SetResourcesFolder("rel");
    EXPECT_EQ(Velmora::AcquireLogInstance(), 1);
    EXPECT_FALSE(Enabled("working"));
    EXPECT_EQ(Velmora::ReleaseLogInstance(), 0);
}
} // namespace
