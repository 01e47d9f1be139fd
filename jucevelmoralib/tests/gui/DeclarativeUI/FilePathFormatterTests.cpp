// The file path formatter: the four parts of a path, missing files with and without the existence check,
// a bound data parameter followed, the slot only without a parameter, and file-system errors as empty paths.
#include "jucevelmoralib/src/DeclarativeUI/FilePathFormatter.h"

#include "testkit/ExceptionMessage.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"
#include "testkit/gui/FakeParameterController.h"

#include <gtest/gtest.h>

#include <rapidxml/rapidxml.hpp>

#include <unistd.h>

#include <array>
#include <fstream>

using JuceVelmoraLib::FilePathFormatter;
using namespace JuceVelmoraLib::DeclarativeUI;

namespace
{
using Parts = std::array<std::string, 4>;

// Gives each test two known parameters, a data one with id 9 and a plain value with id 5, and a
// Make helper that wires a formatter's four signals to last. Tests format a path and then compare
// last.
class PathFormatter : public testing::Test
{
protected:
    void SetUp() override
    {
        // The 256 matches the length to which the data test pads its text with zero bytes.
        generator.mParameters[9] = {"SamplePath", 0.0f, 0.0f, {}, "", 256};
        generator.mParameters[5] = {"Cutoff", 0.5f};
        // Names other than the two registered ones resolve to 0xFFFFFFFF, so a mistyped param
        // attribute cannot silently reach a real parameter.
        context.mParamIdLookup = [](const std::string&, const std::string& name, bool&) {
            return name == "SamplePath" ? 9u : (name == "Cutoff" ? 5u : 0xFFFFFFFFu);
        };
        context.mParamControllerGenerator = &generator;
    }

    // Builds a formatter from one XML element and subscribes to its outputs. rapidxml parses in
    // place and its nodes point into the source text, so text and document are stored in the
    // fixture. Each string sits behind its own pointer, because growing a vector of plain strings
    // could move short texts and leave the nodes dangling.
    std::unique_ptr<FilePathFormatter> Make(std::string xml)
    {
        texts.push_back(std::make_unique<std::string>(std::move(xml)));
        documents.push_back(std::make_unique<rapidxml::xml_document<char>>());
        documents.back()->parse<0>(texts.back()->data());
        auto formatter = FilePathFormatter::Create(documents.back()->first_node(), "paths", context);
        // The order fixes the indices of last: 0 is the full path, 1 the name with extension, 2
        // the name without it, 3 the parent folder.
        const char* names[] = {"FilePath", "FileNameWithExt", "FileName", "ParentFolderName"};
        for (size_t i = 0; i < 4; ++i)
        {
            SignalSlotEntry entry;
            EXPECT_TRUE(formatter->GetSignal(names[i], entry));
            // Every formatter of a test writes into the same array, so last shows the latest
            // emission whichever formatter made it.
            GetSignalObject<void(const std::string&)>(entry)->connect([this, i](const std::string& v) { last[i] = v; });
        }
        return formatter;
    }

    testkit::TempDir dir;
    SShared context;
    testkit::gui::FakeParameterControllerGenerator generator;
    // Declared before documents, so the texts are destroyed after the nodes that point into them.
    std::vector<std::unique_ptr<std::string>> texts;
    std::vector<std::unique_ptr<rapidxml::xml_document<char>>> documents;
    Parts last;
};
} // namespace

TEST_F(PathFormatter, SplitsPathsAndTreatsMissingFilesByTheExistenceCheck)
{
    const std::string folder = dir.Path().string() + "/Samples";
    std::filesystem::create_directories(folder);
    // Two dots in the name show that the short name loses just the last extension: archive.tar.gz
    // gives archive.tar.
    std::ofstream(folder + "/archive.tar.gz") << "x";
    auto checked = Make(R"(<file-path-formatter empty-path-file-name="none" empty-path-parent-folder-name="-"/>)");
    SignalSlotEntry slot;
    ASSERT_TRUE(checked->GetSlot("FormatFilePath", slot));
    // The pointer form of any_cast gives null for another type, so the slot must hold exactly this
    // std::function type.
    auto format = *std::any_cast<std::function<void(const std::string&)>>(&slot.mHolder);

    format(folder + "/archive.tar.gz");
    EXPECT_EQ(last, (Parts {folder + "/archive.tar.gz", "archive.tar.gz", "archive.tar", "Samples"}));
    format(folder + "/missing.wav");
    // Both file name parts take empty-path-file-name, the folder takes its own text, and the path
    // itself becomes empty.
    EXPECT_EQ(last, (Parts {"", "none", "none", "-"}));

    auto unchecked = Make(R"(<file-path-formatter check-if-path-exists="0"/>)");
    // With the check off the path is split as text, so a file that does not exist still yields its
    // four parts.
    unchecked->Format(folder + "/missing.wav");
    EXPECT_EQ(last, (Parts {folder + "/missing.wav", "missing.wav", "missing", "Samples"}));
}

TEST_F(PathFormatter, FollowsItsDataParameterAndOffersNoSlot)
{
    const std::string file = dir.Write("kick.wav", "RIFF").string();
    // Pads the path with zero bytes to 256, as a fixed-size data block would hold it. The
    // formatter has to stop at the first zero for the name to equal kick.wav. The path must fit in
    // 256 characters for the count to be valid.
    generator.mParameters[9].data = file + std::string(256 - file.size(), '\0');
    auto formatter = Make(R"(<file-path-formatter param="SamplePath"/>)");
    SignalSlotEntry slot;
    EXPECT_FALSE(formatter->GetSlot("FormatFilePath", slot));
    formatter->onAllGUILoaded();
    EXPECT_EQ(last[1], "kick.wav");
    generator.mParameters[9].data = "";
    // The changed data is passed on by this call with the parameter's id; the test makes the call
    // itself after editing the model.
    formatter->UpdateViewFromModel(9);
    EXPECT_EQ(last[0], "");

    // Cutoff resolves to id 5, a plain value, so creation throws inside Make, before any signal is
    // connected.
    EXPECT_EQ(testkit::MessageOf([&] { Make(R"(<file-path-formatter param="Cutoff"/>)"); }),
              "[FilePathFormatter] Parameter Cutoff is not a data.");
}

TEST_F(PathFormatter, FileSystemErrorsGiveTheEmptyTextsAndAreLogged)
{
    // A symlink pointing at itself makes every look-up below it fail.
    const std::string loop = dir.Path().string() + "/loop";
    // Resolving a path through the loop ends in an error and not in a plain "not found", which is
    // a different branch from the missing file above.
    ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
    auto formatter = Make(R"(<file-path-formatter empty-path-file-name="none"/>)");
    testkit::LogCapture log("gui debug\n");
    EXPECT_NO_THROW(formatter->Format(loop + "/file.wav"));
    // The parent folder text is empty because this element declares no
    // empty-path-parent-folder-name.
    EXPECT_EQ(last, (Parts {"", "none", "none", ""}));
    EXPECT_TRUE(log.Contains("[FilePathFormatter] paths"));
}
