/*
 * Checks the MD5 text of a stream and the comparison of a file on disk with a stream of a stated
 * size.
 */
#include "jucevelmoralib/src/Utils/FileDigest.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(FileDigestTests, StreamDigestIsLowerCaseHex)
{
    std::istringstream empty("");
    EXPECT_EQ(JuceVelmoraLib::ComputeStreamMD5Hex(empty), "d41d8cd98f00b204e9800998ecf8427e");
    std::istringstream abc("abc");
    EXPECT_EQ(JuceVelmoraLib::ComputeStreamMD5Hex(abc), "900150983cd24fb0d6963f7d28e17f72");
    // More than one block.
    std::istringstream big(std::string(20000, 'a'));
    // A second stream is needed because hashing the first one consumes it. Only the agreement of
    // the two digests is checked.
    std::istringstream same(std::string(20000, 'a'));
    EXPECT_EQ(JuceVelmoraLib::ComputeStreamMD5Hex(big), JuceVelmoraLib::ComputeStreamMD5Hex(same));
}

TEST(FileDigestTests, FileMatchesStreamOnlyWithEqualSizeAndBytes)
{
    const testkit::TempDir dir;
    const std::string content(10000, 'x');
    const std::string path = dir.Write("sample.wav", content).string();

    std::istringstream equal(content);
    EXPECT_TRUE(JuceVelmoraLib::FileMatchesStream(path, equal, content.size()));

    std::string other = content;
    // One changed byte in the middle keeps the size equal, so only a comparison of the contents
    // can notice it.
    other[5000] = 'y';
    std::istringstream different(other);
    EXPECT_FALSE(JuceVelmoraLib::FileMatchesStream(path, different, other.size()));

    std::istringstream wrongSize(content);
    // Here the bytes agree and the stated size alone must cause the mismatch.
    EXPECT_FALSE(JuceVelmoraLib::FileMatchesStream(path, wrongSize, content.size() + 1));

    std::istringstream missing(content);
    EXPECT_FALSE(JuceVelmoraLib::FileMatchesStream((dir.Path() / "none.wav").string(), missing, content.size()));
}
