// The sound designer's utilities page over a real indexed pack: its rows and lists, the get and set modes of
// the parameter row, and what each control starts on the controller with the values read when pressed.
#include "jucevelmoralib/src/SoundDesign/TabUtils.h"

#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "testkit/SoundDesignerLibrary.h"
#include "testkit/gui/MessagePump.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace JuceVelmoraLib;
using namespace JuceVelmoraLib::SoundDesignManager;
using sdtest::Good;
namespace fs = std::filesystem;

namespace
{
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Utilities
{
    static std::vector<PresetData> Presets()
    {
        PresetData low = Good("Low");
        low.mParamValues = {{"Cutoff", 0.25f}};
        PresetData half = Good("Half");
        half.mParamValues = {{"Cutoff", 0.5f}};
        PresetData loud = Good("LOUD BASS");
        loud.mParamValues = {{"Cutoff", 0.75f}};
        loud.mId.mSoundDesigner = "Other";
        return {low, half, loud};
    }
    Utilities() : library(Presets())
    {
        fs::create_directories(library.dir.Path() / "exports");
        library.manager.mExportFolder = (library.dir.Path() / "exports").string();
        controller.mActiveTab = 1;
        EXPECT_TRUE(controller.LoadPack("Acid Lines"));
        tab.setSize(1000, 640);
    }
    // Presses the button (or runs the action) and waits for the task it started to end.
    Status Run(const std::function<void()>& act)
    {
        act();
        EXPECT_TRUE(testkit::gui::PumpUntil([&] {
            const int state = controller.GetTaskState();
            return state == Finished || state == Idle;
        }));
        controller.DeliverFinishedTask();
        return controller.GetStatus();
    }
    Status Press(juce::Button& button)
    {
        return Run([&] { tab.buttonClicked(&button); });
    }
    sdtest::Library library;
    SoundDesignerModeController controller {&library.manager, 87};
    TabUtils tab {controller};
};
} // namespace

TEST(SoundDesignerUtilitiesPage, ItsListsComeFromTheCatalogueAndThePresetsAndItsRowsSitInPlace)
{
    Utilities page;
    TabUtils& tab = page.tab;
    int listed = 0;
    for (uint32_t id = 0; id < InstrumentCatalog::Size; ++id)
        if (!InstrumentCatalog::GetName(id).empty())
        {
            ASSERT_LT(listed, tab.mInstrumentCombo.getNumItems());
            EXPECT_EQ(tab.mInstrumentCombo.getItemId(listed), static_cast<int>(id + 1));
            EXPECT_EQ(tab.mInstrumentCombo.getItemText(listed).toStdString(), InstrumentCatalog::GetName(id));
            ++listed;
        }
    EXPECT_EQ(tab.mInstrumentCombo.getNumItems(), listed);
    EXPECT_EQ(tab.mInstrumentCombo.getTextWhenNothingSelected(), juce::String("Instrument"));

    ASSERT_EQ(tab.mDesignerCombo.getNumItems(), 3);
    EXPECT_EQ(tab.mDesignerCombo.getItemText(0), juce::String("ALL"));
    EXPECT_EQ(tab.mDesignerCombo.getItemText(1), juce::String("Other"));
    EXPECT_EQ(tab.mDesignerCombo.getItemId(2), 3);
    EXPECT_EQ(tab.mDesignerCombo.getItemText(2), juce::String("Velmora"));
    EXPECT_EQ(tab.mDesignerCombo.getSelectedId(), 0);
    EXPECT_FALSE(tab.mVariationButton.isVisible()) << "this product is no effect";
    EXPECT_EQ(TabUtils::MacroOf(0), std::nullopt);
    EXPECT_EQ(TabUtils::MacroOf(1), std::optional<unsigned>(0u));

    // 1000 by 640: c 200, f 100, q 250, t 50, d 20.
    EXPECT_EQ(tab.mAffixEditor.getBounds(), juce::Rectangle<int>(200, 0, 300, 20));
    EXPECT_EQ(tab.mAffixButton.getBounds(), juce::Rectangle<int>(900, 0, 100, 20));
    EXPECT_EQ(tab.mFormatButton.getBounds(), juce::Rectangle<int>(500, 40, 100, 20));
    EXPECT_EQ(tab.mInstrumentCombo.getBounds(), juce::Rectangle<int>(500, 80, 400, 20));
    EXPECT_EQ(tab.mResetLabel.getBounds(), juce::Rectangle<int>(10, 160, 250, 20));
    EXPECT_EQ(tab.mResetButtons[2].getBounds(), juce::Rectangle<int>(350, 160, 50, 20));
    EXPECT_EQ(tab.mReformatButton.getBounds(), juce::Rectangle<int>(550, 200, 150, 20));
    EXPECT_EQ(tab.mParameterLabel.getBounds(), juce::Rectangle<int>(0, 240, 1000, 24));
    EXPECT_EQ(tab.mParameterName.getBounds(), juce::Rectangle<int>(100, 264, 200, 20));
    EXPECT_EQ(tab.mRefreshButton.getBounds(), juce::Rectangle<int>(800, 264, 100, 20));
    EXPECT_EQ(tab.mDesignerCombo.getBounds(), juce::Rectangle<int>(200, 384, 200, 20));
    tab.setSize(1000, 10);
    EXPECT_EQ(tab.mDesignerCombo.getHeight(), 0) << "clipped to the tab";

    juce::Image image(juce::Image::ARGB, 1000, 640, true);
    tab.setSize(1000, 640);
    juce::Graphics g(image);
    tab.paint(g);
    EXPECT_EQ(image.getPixelAt(500, 80), juce::Colour(0xFFFFFFFF)) << "the line at an eighth of the height";
    EXPECT_EQ(image.getPixelAt(500, 120), juce::Colour(0xFF27272D));
}

TEST(SoundDesignerUtilitiesPage, TheOperatorDecidesTheParameterRowsModeAndGetChecksItsNumber)
{
    Utilities page;
    TabUtils& tab = page.tab;
    testkit::gui::PumpMessagesFor(20);
    EXPECT_EQ(tab.mOperatorCombo.getText(), juce::String("=="));
    EXPECT_EQ(tab.mParameterButton.getButtonText(), juce::String("GET"));
    tab.mValueEditor.insertTextAtCaret("-a1.5b-23456789012");
    EXPECT_EQ(tab.mValueEditor.getText(), juce::String("1.52345678")) << "digits and points, ten at most";
    tab.mParameterName.mEditor.setText("Cutoff");

    const struct
    {
        int op;
        const char* value;
        const char* status;
    } cases[] = {
        {1, "0.5", "1 presets match. See the result list"},
        {4, "0.3", "2 presets match. See the result list"},
        {3, "0.5", "2 presets match. See the result list"},
        {5, "5.", "3 presets match. See the result list"},
        {6, "0.5", "2 presets match. See the result list"},
        {1, "1.2.3", "Wrong value"},
        {1, ".", "Wrong value"},
        {1, "", "Wrong value"},
        {7, "0.9", "Cutoff  changed to 0.9 for 3 presets"},
        {8, "0.1", "Cutoff  changed to 0.1 for 3 presets"},
    };
    for (const auto& c : cases)
    {
        tab.mOperatorCombo.setSelectedId(c.op, juce::sendNotificationSync);
        EXPECT_EQ(tab.mParameterButton.getButtonText(), juce::String(c.op >= 7 ? "SET" : "GET")) << c.op;
        tab.mValueEditor.setText(c.value, false);
        const Status status = page.Press(tab.mParameterButton);
        EXPECT_EQ(status.mText, c.status) << c.op << " " << c.value;
        EXPECT_EQ(status.mKind, std::string(c.status) == "Wrong value" ? Error : Success) << c.value;
    }
    // Set mode takes any text; back in get mode the text stays.
    tab.mOperatorCombo.setSelectedId(7, juce::sendNotificationSync);
    tab.mValueEditor.setText({}, false);
    tab.mValueEditor.insertTextAtCaret("abc-1");
    EXPECT_NE(page.Press(tab.mParameterButton).mText, "Wrong value") << "set mode never checks the value";
    tab.mOperatorCombo.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(tab.mValueEditor.getText(), juce::String("abc-1"));
    EXPECT_EQ(page.Press(tab.mParameterButton).mText, "Wrong value");
}

TEST(SoundDesignerUtilitiesPage, EachButtonStartsItsEditWithTheValuesReadWhenPressed)
{
    Utilities page;
    TabUtils& tab = page.tab;

    tab.mAffixEditor.setText(" X");
    tab.mPositionCombo.setSelectedId(2);
    EXPECT_EQ(page.Press(tab.mAffixButton).mKind, Success);
    EXPECT_TRUE(fs::exists(page.library.File("Acid Lines", "Low X")));
    tab.mActionCombo.setSelectedId(2);
    tab.mPositionCombo.setSelectedId(1);
    page.Press(tab.mAffixButton);
    EXPECT_TRUE(fs::exists(page.library.File("Acid Lines", "Low"))) << "removal ignores the position";

    page.Press(tab.mFormatButton);
    EXPECT_TRUE(fs::exists(page.library.File("Acid Lines", "Loud Bass")));

    tab.mInstrumentCombo.setText(juce::String::fromUTF8(InstrumentCatalog::GetName(87).c_str()),
                                 juce::dontSendNotification);
    EXPECT_EQ(page.Press(tab.mInstrumentButton).mText,
              "Instrument ID changed to " + InstrumentCatalog::GetName(87) + " - Please reload the bank");

    EXPECT_EQ(page.Press(tab.mCheckButton).mText, "All presets shared the same instrument");
    EXPECT_EQ(page.Press(tab.mVariationButton).mText, "Variation is empty.");

    tab.mDesignerCombo.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(page.Run([] {}).mText, "3 presets match. See the result list") << "\"ALL\" matches everyone";

    // A macro reset runs at once on this thread; a rename is a task.
    const std::string before = ReadText(page.library.File("Acid Lines", "Low"));
    tab.buttonClicked(&tab.mResetButtons[1]);
    EXPECT_EQ(page.controller.GetTaskState(), Idle);
    // Without an instrument to load them into, the presets stay as they were.
    EXPECT_EQ(ReadText(page.library.File("Acid Lines", "Low")), before);
    EXPECT_EQ(page.Press(tab.mRenameButtons[0]).mKind, Success);

    // While a task runs nothing starts and nothing changes.
    page.controller.SetTaskState(Running);
    tab.mAffixEditor.setText("Z ");
    tab.mActionCombo.setSelectedId(1);
    tab.buttonClicked(&tab.mAffixButton);
    EXPECT_EQ(page.controller.GetStatus().mText, "A task is running. Wait or cancel it");
    page.controller.SetTaskState(Idle);
    EXPECT_TRUE(fs::exists(page.library.File("Acid Lines", "Low")));
}

TEST(SoundDesignerUtilitiesPage, WithoutABrowserControllerThePageIsNotBuilt)
{
    sdtest::Manager manager;
    SoundDesignerModeController controller(&manager, 87);
    EXPECT_THROW(TabUtils tab(controller), std::runtime_error);
}
