// The basic UI builder: GUIs built without a plug-in controller bind their widgets to the basic parameter
// table, share the basic managers with every other basic builder, and let them go only after the GUI that
// listened to them is gone.
#include "jucevelmoralib/src/BasicUI/BasicModel.h"
#include "jucevelmoralib/src/BasicUI/BasicUIBuilder.h"
#include "jucevelmoralib/src/widgets/midi/MidiAssignmentResultList.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/GuiFromXml.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using JuceVelmoraLib::BasicMidiAssignmentManager;
using JuceVelmoraLib::BasicParameterController;
using JuceVelmoraLib::BasicParameterDescriptor;
using JuceVelmoraLib::BasicParametersDescriptors;
using JuceVelmoraLib::BasicPresetManager;
using JuceVelmoraLib::BasicServicesUse;
using JuceVelmoraLib::BasicUIBuilder;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

namespace
{
constexpr const char* kListStyle =
    R"(title-color="0xFFFFFFFF" header-color="0xFFFFFFFF" bar-color="0xFFFFFFFF" font="" fontsize-title="12" )"
    R"(fontsize="12" scrollbar-width="5" row-height="20" bg-hover-color="0xFF202020" bg-active-color="0xFF0000FF" )"
    R"(text-hover-color="0xFFFFFFFF" text-active-color="0xFFFFFF00" text-color-grey="0xFF808080" )"
    R"(slider-margin="2" slider-empty-color="0xFF000000" slider-fill-color="0xFF00FF00" )"
    R"(slider-border-color="0xFFFFFFFF" slider-text-color="0xFFFFFFFF" slider-background-transparency="0.5" )"
    R"(slider-border-thickness="1")";

// A GUI whose MIDI assignment list listens to both managers.
std::string ListGui()
{
    return std::string(R"(<gui><components>)"
                       R"(<button title="Midi Assign From List" x="0" y="0" w="20" h="10"/>)"
                       R"(<midiassignmentresultlist title="list" x="0" y="20" w="300" h="200" )") +
           kListStyle + R"(/></components></gui>)";
}

// A root with the basic builder over it.
struct BasicGui
{
    explicit BasicGui(testkit::gui::DescriptionFolder& folder) : mFolder(folder)
    {
        mRoot.setSize(400, 300);
        mBuilder = std::make_unique<BasicUIBuilder>(&mRoot);
    }
    bool Build(const std::string& text) { return mFolder.Build(*mBuilder, text); }

    testkit::gui::DescriptionFolder& mFolder;
    SmartComponent mRoot {"View Component"};
    std::unique_ptr<BasicUIBuilder> mBuilder;
};

bool ManagersExist()
{
    return CSingleton<BasicPresetManager>::Exists() && CSingleton<BasicMidiAssignmentManager>::Exists();
}
} // namespace

TEST(BasicUIBuilder, TheManagersOutliveEveryGuiBuiltOnThemAndGoWithTheLastBuilder)
{
    testkit::gui::DescriptionFolder folder;
    auto first = std::make_unique<BasicGui>(folder);
    auto second = std::make_unique<BasicGui>(folder);
    BasicPresetManager* presets = CSingleton<BasicPresetManager>::GetInstance();
    BasicMidiAssignmentManager* midi = CSingleton<BasicMidiAssignmentManager>::GetInstance();
    EXPECT_EQ(first->mBuilder->GetPresetManager(), presets);
    EXPECT_EQ(second->mBuilder->GetMidiAssignmentManager(), midi);
    ASSERT_TRUE(first->Build(ListGui())) << first->mBuilder->GetLastError();
    ASSERT_NE(first->mRoot.FindChild("list", true), nullptr);
    EXPECT_TRUE(presets->HasListeners());
    EXPECT_TRUE(midi->HasListeners());

    // The first builder goes while its root is still there: its GUI goes with it and leaves the listener
    // sets clean, and the managers stay for the second builder.
    first->mBuilder.reset();
    EXPECT_EQ(first->mRoot.FindChild("list", true), nullptr);
    EXPECT_TRUE(ManagersExist());
    EXPECT_EQ(BasicServicesUse::GetUseCount(), 1);
    EXPECT_FALSE(presets->HasListeners());
    EXPECT_FALSE(midi->HasListeners());

    // The second still builds on them.
    ASSERT_TRUE(second->Build(ListGui())) << second->mBuilder->GetLastError();
    EXPECT_NE(second->mRoot.FindChild("list", true), nullptr);
    EXPECT_TRUE(presets->HasListeners());
    EXPECT_TRUE(midi->HasListeners());

    // The last builder deletes its GUI, which leaves the listener sets, before the managers go.
    second->mBuilder.reset();
    EXPECT_FALSE(ManagersExist());
    EXPECT_EQ(BasicServicesUse::GetUseCount(), 0);
    first.reset();
    second.reset();

    // The next builder makes new managers; the table stays.
    BasicParametersDescriptors* table = BasicParametersDescriptors::GetInstance();
    BasicGui third(folder);
    EXPECT_TRUE(ManagersExist());
    EXPECT_EQ(BasicParametersDescriptors::GetInstance(), table);
}

TEST(BasicUIBuilder, WidgetsBindToTheTableByExactName)
{
    testkit::gui::DescriptionFolder folder;
    BasicParametersDescriptors& table = *BasicParametersDescriptors::GetInstance();
    BasicParameterDescriptor cutoff;
    cutoff.mId = 21;
    cutoff.mName = "Cutoff";
    table.SetDescriptor(21, cutoff);
    {
        BasicGui gui(folder);
        ASSERT_TRUE(gui.Build(R"(<gui><components><buttoncontrolled title="b" x="0" y="0" w="40" h="20" )"
                              R"(param="Cutoff"/></components></gui>)"))
            << gui.mBuilder->GetLastError();
        auto* view = dynamic_cast<JuceVelmoraLib::DeclarativeUI::IViewControlled*>(gui.mRoot.FindChild("b", true));
        ASSERT_NE(view, nullptr);
        auto* controller = dynamic_cast<BasicParameterController*>(&view->GetParamController(21));
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->GetName(), "Cutoff");
        EXPECT_EQ(table.GetDescriptor(21).mListeners.count(view), 1u);

        // Rebinding through the builder moves the registration.
        gui.mBuilder->RebindParamController(*controller, 22, view);
        EXPECT_EQ(controller->GetParamId(), 22u);
        EXPECT_TRUE(table.GetDescriptor(21).mListeners.empty());
        gui.mBuilder->RebindParamController(*controller, 21, view);

        testkit::LogCapture log("gui debug\n");
        BasicGui strict(folder);
        EXPECT_FALSE(strict.Build(R"(<gui><components><buttoncontrolled title="b" x="0" y="0" w="40" h="20" )"
                                  R"(param="cutoff"/></components></gui>)"));
        EXPECT_NE(strict.mBuilder->GetLastError().find("Param not found: cutoff"), std::string::npos)
            << strict.mBuilder->GetLastError();
    }
    // The GUI went with its builder and left the entry clean.
    EXPECT_TRUE(table.GetDescriptor(21).mListeners.empty());
    table.RemoveDescriptor(21);
}
