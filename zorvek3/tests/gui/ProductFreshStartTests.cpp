// A first start of the product with its preset database: no error line, and a MIDI program change in an
// instance whose browser was never shown loads the preset at its number.
#include "ProductEditorRig.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "testkit/LogCapture.h"
#include "testkit/gui/MessagePump.h"
#include "wrapperlib/src/Common/ReservedParamIds.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace
{
class ProductFreshStart : public producttest::ProductEditorTest
{
protected:
    void SetUp() override
    {
        mLog = std::make_unique<testkit::LogCapture>("description warning\n");
        ProductEditorTest::SetUp();
    }
    void TearDown() override
    {
        ProductEditorTest::TearDown();
        mLog.reset();
    }

    std::unique_ptr<testkit::LogCapture> mLog;
};

// Error lines this start still gives for reasons outside it: the rig's controller first looks for its
// description files where the module would be, and the featured list names its presets by a path the database
// does not hold yet.
bool KnownElsewhere(const testkit::LoggedLine& line)
{
    for (const char* text : {"Condition failed  => fileStatus", "from presets.featured.xml not found in db."})
        if (line.message.find(text) != std::string::npos)
            return true;
    return false;
}

TEST_F(ProductFreshStart, AStartWithItsDatabaseLogsNoError)
{
    ASSERT_FALSE(mLog->Lines().empty());
    for (const auto& line : mLog->Lines())
        if ((line.level == "error" || line.level == "except" || line.level == "assert") && !KnownElsewhere(line))
            ADD_FAILURE() << line.category << " " << line.level << ": " << line.message;
}

TEST_F(ProductFreshStart, AProgramChangeInAnInstanceWhoseBrowserWasNeverShownLoadsThatPreset)
{
    using namespace Steinberg;
    // A second instance on the indexed database, as a host adds one to a track: no editor, no message handled.
    auto* second = new producttest::ProductController(Product());
    ASSERT_EQ(second->initialize(&mHost), kResultOk);
    auto* presets = dynamic_cast<JuceVelmoraLib::IPresetManager*>(second->GetPluginPresetManager());
    ASSERT_NE(presets, nullptr);
    auto* browser = dynamic_cast<JuceVelmoraLib::PresetBrowserController*>(presets->FindPresetBrowserController());
    ASSERT_NE(browser, nullptr);
    // The programs are the factory presets by name, letter case ignored, but the template a new preset starts
    // from, whatever order the browser lists them in.
    std::vector<JuceVelmoraLib::PresetListEntry> rows;
    for (const auto& row : browser->GetModel().GetResultList())
        if (row.mId.mName != "Default")
            rows.push_back(row);
    const auto folded = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const auto& a, const auto& b) { return folded(a.mId.mName) < folded(b.mId.mName); });
    const auto factory = producttest::FactoryPresetNames(Product());
    EXPECT_EQ(rows.size() + 1, factory.size());

    const auto programChange = second->GetParamManager().GetReservedVstParamId(
        WrapperLib::ReservedVstIndex::ProgramChange0, 0);
    ASSERT_TRUE(programChange.has_value());
    // The controller refuses host values while its loader runs, and the loader still runs for a while after the
    // preset became current: each change waits until the loader is done (a load on a busy machine can take
    // seconds; the waits end as soon as it is).
    WrapperLib::IPluginPresetManager* loader = second->GetPluginPresetManager();
    const auto idle = [&] { return !loader->IsAsyncLoading(); };
    for (int program : {2, 0, 5})
    {
        if (program >= static_cast<int>(rows.size()))
            break;
        const std::string expected = rows[static_cast<size_t>(program)].mId.mName;
        EXPECT_EQ(factory.count(expected), 1u) << expected;
        EXPECT_TRUE(testkit::gui::PumpUntil(idle, 30000)) << "the loader still runs before program " << program;
        EXPECT_EQ(second->setParamNormalized(*programChange, program / 127.0), kResultOk);
        EXPECT_TRUE(
            testkit::gui::PumpUntil([&] { return presets->GetCurrentPreset().mId.mName == expected && idle(); }, 30000))
            << "program " << program << " left " << presets->GetCurrentPreset().mId.mName << ", not " << expected;
    }
    second->terminate();
    second->release();
}
} // namespace
