#include "ziptool/tests/ZipTestSupport.h"

#include "basictools/CException.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using ziptest::AddText;

// Python's zipfile serves as the independent reader and writer.
namespace
{
bool HavePython()
{
    return std::system("python3 -c 'import zipfile' >/dev/null 2>&1") == 0;
}

int RunQuietly(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}

std::string Quote(const std::filesystem::path& path)
{
    std::string quoted(1, '\'');
    quoted.append(path.string());
    quoted.push_back('\'');
    return quoted;
}

// Copies every entry of the first archive into a new one written by Python with the given method.
const char* kCopyScript = R"(import sys, zipfile
method = zipfile.ZIP_DEFLATED if sys.argv[3] == 'deflated' else zipfile.ZIP_STORED
with zipfile.ZipFile(sys.argv[1]) as source, zipfile.ZipFile(sys.argv[2], 'w', method) as target:
    if source.testzip() is not None:
        sys.exit(2)
    for info in source.infolist():
        name = info.orig_filename.encode('cp437').decode('utf-8')
        target.writestr(name, source.read(info))
)";
} // namespace

class ZipInteropTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!HavePython())
            GTEST_SKIP() << "python3 with zipfile is not available";
        mScript = mDir.Write("copy.py", kCopyScript);
        AddText(mArchive, "Zorvek/User/Pack/Init", "preset record");
        AddText(mArchive, "empty", "");
        AddText(mArchive, "D\xC3\xA4mon \xE2\x9C\x93", std::string("\0\x01\xFF", 3));
        AddText(mArchive, "large", std::string(1 << 20, 'z'));
        mOurs = mDir.Path() / "ours.zip";
        ASSERT_TRUE(mArchive.SaveAtomically(mOurs.string()));
    }

    testkit::TempDir mDir;
    std::filesystem::path mScript;
    std::filesystem::path mOurs;
    zip::ZipFile mArchive;
};

TEST_F(ZipInteropTest, PythonReadsOurArchiveAndWeReadItsStoredCopy)
{
    EXPECT_EQ(RunQuietly("python3 -m zipfile -t " + Quote(mOurs)), 0);

    const auto copy = mDir.Path() / "copy.zip";
    ASSERT_EQ(RunQuietly("python3 " + Quote(mScript) + " " + Quote(mOurs) + " " + Quote(copy) + " stored"), 0);
    std::ifstream in(copy, std::ios::binary);
    zip::ZipFile back;
    back.ReadFrom(in);
    EXPECT_EQ(back.GetData(), mArchive.GetData());
}

TEST_F(ZipInteropTest, ADeflatedArchiveIsRefused)
{
    const auto copy = mDir.Path() / "deflated.zip";
    ASSERT_EQ(RunQuietly("python3 " + Quote(mScript) + " " + Quote(mOurs) + " " + Quote(copy) + " deflated"), 0);
    auto log = ziptest::MakeLogCapture();
    std::ifstream in(copy, std::ios::binary);
    zip::ZipFile back;
    EXPECT_THROW(back.ReadFrom(in), Velmora::CException);
    EXPECT_EQ(log.Starting("unsupported compression method 8 for entry ").size(), 1u);
    EXPECT_TRUE(back.GetData().empty());
}
