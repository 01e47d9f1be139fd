// The sound-file binding: where the library comes from and a failed build tried again, the entry points, opening
// (empty paths, text files, FIFOs, non-ASCII names) and reading by channel with and without a limit, with the
// read budget that refuses a header claiming billions of frames.
#include "jucevelmoralib/src/Samples/SndfileWrapper.h"

#include "jucevelmoralib/tests/SoundFileFixtures.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using JuceVelmoraLib::SndfileWrapper;
using testfixtures::RampValue;
using testfixtures::WriteSoundFile;

namespace
{
class SndfileWrapperTest : public testing::Test
{
protected:
    // Passing nullopt puts the binding back on its default path, so a library path installed by
    // one test cannot reach the next test in the same process.
    void TearDown() override { SndfileWrapper::ResetLibraryForTests(std::nullopt); }
    // Writes the file into the test's own folder and returns its path. The samples follow
    // RampValue(frame, channel), so a test can work out the expected value of a sample from its
    // position.
    std::string Wav(const std::string& name, int channels, std::int64_t frames)
    {
        return WriteSoundFile(mDir.Path() / name, channels, frames).string();
    }
    testkit::TempDir mDir;
};

TEST_F(SndfileWrapperTest, AFailedBuildThrowsAndTheNextCallBuildsTheBinding)
{
    // The folder "nowhere" is not created, so loading must fail. The failure belongs to open: this
    // reset stands outside the try block and has to return normally.
    SndfileWrapper::ResetLibraryForTests((mDir.Path() / "nowhere" / "libsndfile.so.1").string());
    SndfileWrapper wrapper;
    try
    {
        // Wav runs before open, so a.wav exists even though open throws; the second half of the
        // test opens that same file with the same wrapper.
        wrapper.open(Wav("a.wav", 1, 100));
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(std::string(e.what()).rfind("ERROR : unable to load libsndfile at " + mDir.Path().string(), 0), 0u)
            << e.what();
    }
    EXPECT_FALSE(wrapper.IsOpen());

    SndfileWrapper::ResetLibraryForTests(std::nullopt);
    EXPECT_TRUE(wrapper.open(mDir.Path() / "a.wav"));
    EXPECT_EQ(wrapper.GetInfo().frames, 100);
}

TEST_F(SndfileWrapperTest, ALibraryInTheWorkingFolderIsNeverLoaded)
{
    // A file that would make the build fail, were it loaded.
    mDir.Write("libsndfile.so.1", "not a library");
    mDir.Write("libsndfile-2.so", "not a library");
    mDir.Write("x64/libsndfile-2.so", "not a library");
    // The working folder belongs to the whole process. EXPECT_NO_THROW catches an exception from
    // the build, so the line that restores the folder is still reached.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(mDir.Path());
    SndfileWrapper::ResetLibraryForTests(std::nullopt);
    std::string path;
    EXPECT_NO_THROW(path = SndfileWrapper::GetLibrary().mPath);
    std::filesystem::current_path(previous);
    EXPECT_EQ(path, SndfileWrapper::kSystemLibraryPath);
}

TEST_F(SndfileWrapperTest, TheBindingHoldsTheExportedEntryPointsAndLeavesTheWideOpenEmpty)
{
    SndfileWrapper::Library& library = SndfileWrapper::GetLibrary();
    EXPECT_TRUE(library.sf_open && library.sf_close && library.sf_readf_float && library.sf_seek &&
                library.sf_strerror && library.sf_write_sync && library.sf_writef_float &&
                library.sf_get_chunk_iterator && library.sf_get_chunk_size && library.sf_get_chunk_data &&
                library.sf_open_virtual && library.sf_command && library.sf_readf_short);
    // An empty std::function reads as false and throws bad_function_call when called, so a caller
    // has to test this entry before using it.
    EXPECT_FALSE(library.sf_wchar_open);
    SF_INFO info {};
    EXPECT_THROW(library.sf_wchar_open(L"x.wav", SFM_READ, &info), std::bad_function_call);
    EXPECT_EQ(&SndfileWrapper::GetLibrary(), &library);
}

TEST_F(SndfileWrapperTest, AnEmptyPathClosesTheFileAndKeepsItsStreamInformation)
{
    SndfileWrapper wrapper;
    ASSERT_TRUE(wrapper.open(Wav("s.wav", 2, 1300)));
    EXPECT_TRUE(wrapper.IsOpen());
    // An empty path counts as success although no file is open afterwards, so the result of open
    // alone does not tell that reading is possible.
    EXPECT_TRUE(wrapper.open(""));
    EXPECT_FALSE(wrapper.IsOpen());
    EXPECT_EQ(wrapper.GetInfo().frames, 1300);
    EXPECT_EQ(wrapper.GetInfo().channels, 2);
    wrapper.close();
    wrapper.close();
}

TEST_F(SndfileWrapperTest, FilesTheLibraryCannotReadAreRefusedWithALogLine)
{
    testkit::LogCapture log("audio_engine debug\n");
    SndfileWrapper wrapper;
    const std::string text = mDir.Write("notes.wav", "this is not a sound file\n").string();
    EXPECT_FALSE(wrapper.open(text));
    EXPECT_FALSE(wrapper.IsOpen());
    // Read straight after the refused open, before another file can replace the library's last
    // error, because the log line must end with this same text.
    const std::string error = SndfileWrapper::strerror();
    EXPECT_FALSE(error.empty());
    const auto lines = log.Containing("libsndfile error: ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].category, "audio_engine");
    EXPECT_EQ(lines[0].level, "error");
    EXPECT_NE(lines[0].message.find("SndfileWrapper.cpp:"), std::string::npos) << lines[0].message;
    EXPECT_NE(lines[0].message.find(" [open_impl] "), std::string::npos);
    EXPECT_EQ(lines[0].message.substr(lines[0].message.size() - error.size()), error);

    // A FIFO and a folder are refused before the library could block on them.
    const std::string fifo = (mDir.Path() / "pipe.wav").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(wrapper.open(fifo));
    EXPECT_FALSE(wrapper.open(mDir.Path().string()));
    EXPECT_FALSE(wrapper.open((mDir.Path() / "missing.wav").string()));
}

TEST_F(SndfileWrapperTest, AFileWithANonAsciiNameOpens)
{
    SndfileWrapper wrapper;
    EXPECT_TRUE(wrapper.open(Wav("B\xC3\xA4sse \xE2\x99\xAA \xE6\x97\xA5\xE6\x9C\xAC.wav", 1, 45)));
    EXPECT_EQ(wrapper.GetInfo().frames, 45);
}

TEST_F(SndfileWrapperTest, ReadingByChannelHonoursTheMillisecondLimit)
{
    struct Case
    {
        // At 44100 frames a second, 500 ms give 22050 frames and 1 ms gives 44.1, cut to 44. Zero
        // means no limit. The largest 64-bit value must end at the file's 100000 frames instead of
        // wrapping around when it is converted to frames.
        std::uint64_t limitMs;
        size_t expected;
    };
    const std::string path = Wav("long.wav", 2, 100000);
    for (const Case c : {Case {500, 22050}, Case {0, 100000}, Case {1, 44}, Case {~std::uint64_t {0}, 100000}})
    {
        SndfileWrapper wrapper;
        ASSERT_TRUE(wrapper.open(path));
        std::vector<float> left, right;
        EXPECT_TRUE(wrapper.ReadFrames(left, right, c.limitMs)) << c.limitMs;
        ASSERT_EQ(left.size(), c.expected);
        ASSERT_EQ(right.size(), c.expected);
        // The last frame sits at index count - 1, for 500 ms at 22049. Its value shows that the
        // limit cuts the end of the file and not its start.
        EXPECT_EQ(left.back(), RampValue(static_cast<std::int64_t>(c.expected) - 1, 0));
        EXPECT_EQ(right.back(), RampValue(static_cast<std::int64_t>(c.expected) - 1, 1));
    }
}

TEST_F(SndfileWrapperTest, StereoBlocksJoinWithoutGapsAndMonoReadsInOneGo)
{
    SndfileWrapper wrapper;
    ASSERT_TRUE(wrapper.open(Wav("s.wav", 2, 1300)));
    // The old value must be replaced, not kept in front of the samples: the size afterwards is
    // 1300, not 1301.
    std::vector<float> left {9.0f}, right;
    ASSERT_TRUE(wrapper.ReadFrames(left, right, 0));
    ASSERT_EQ(left.size(), 1300u);
    // The positions are the first and last frame and both sides of 512 and 1024. Read in blocks of
    // 512, the 1300 frames make two full blocks and a short one of 276.
    for (std::int64_t i : {0, 511, 512, 1023, 1024, 1299})
    {
        EXPECT_EQ(left[static_cast<size_t>(i)], RampValue(i, 0)) << i;
        EXPECT_EQ(right[static_cast<size_t>(i)], RampValue(i, 1)) << i;
    }

    ASSERT_TRUE(wrapper.open(Wav("m.wav", 1, 777)));
    std::vector<float> untouched {1.0f, 2.0f};
    ASSERT_TRUE(wrapper.ReadFrames(left, untouched, 0));
    EXPECT_EQ(left.size(), 777u);
    EXPECT_EQ(left[776], RampValue(776, 0));
    EXPECT_EQ(untouched, (std::vector<float> {1.0f, 2.0f}));
}

TEST_F(SndfileWrapperTest, OneVectorForBothChannelsEndsWithTheSecondChannel)
{
    SndfileWrapper wrapper;
    ASSERT_TRUE(wrapper.open(Wav("s.wav", 2, 600)));
    // Both channels write to the same vector. The second replaces the first, so the size stays 600
    // instead of growing to 1200.
    std::vector<float> both;
    ASSERT_TRUE(wrapper.ReadFrames(both, both, 0));
    ASSERT_EQ(both.size(), 600u);
    EXPECT_EQ(both[0], RampValue(0, 1));
    EXPECT_EQ(both[599], RampValue(599, 1));
}

TEST_F(SndfileWrapperTest, ThreeChannelsAreRefusedAndLeaveTheVectorsAlone)
{
    SndfileWrapper wrapper;
    ASSERT_TRUE(wrapper.open(Wav("t.wav", 3, 88200)));
    std::vector<float> left {1.0f}, right {2.0f};
    EXPECT_FALSE(wrapper.ReadFrames(left, right, 0));
    EXPECT_EQ(left, std::vector<float> {1.0f});
    EXPECT_EQ(right, std::vector<float> {2.0f});
}

TEST_F(SndfileWrapperTest, AHeaderClaimingBillionsOfFramesIsReadOnlyWithinTheBudget)
{
    const std::string flac = testfixtures::WriteOverstatedFlac(mDir.Path() / "huge.flac").string();
    SndfileWrapper wrapper;
    ASSERT_TRUE(wrapper.open(flac));
    EXPECT_EQ(wrapper.GetInfo().frames, std::int64_t {1} << 35);
    // Without a limit the request would be the claimed 2^35 frames. No count comes back, and
    // ReadFrames then returns false before it touches the vectors.
    EXPECT_FALSE(wrapper.FramesToRead(0).has_value());
    std::vector<float> left {1.0f}, right;
    EXPECT_FALSE(wrapper.ReadFrames(left, right, 0));
    EXPECT_EQ(left, std::vector<float> {1.0f});

    // With a limit the request is bounded; the file ends early and the rest stays zero.
    ASSERT_EQ(wrapper.FramesToRead(1000), std::optional<std::uint64_t> {44100});
    // False does not mean untouched vectors here: 1000 ms ask for 44100 frames, the vectors get
    // that size, and the short file is what makes the result false.
    EXPECT_FALSE(wrapper.ReadFrames(left, right, 1000));
    ASSERT_EQ(left.size(), 44100u);
    EXPECT_EQ(left[44099], 0.0f);
}
} // namespace
