#include "wrapperlib/src/VST3/ControllerEditor.h"
#include "wrapperlib/src/VST3/EntryPointLog.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/ModulePaths.h"
#include "basictools/Resources.h"
#include "basictools/stlutils.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Preset/IPresetBrowserController.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/graphics/SystemTypefaces.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"
#include "jucevelmoralib/src/graphics/AFont.h"
#include "jucevelmoralib/src/ALookAndFeel.h"
#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/actions/TabbedGroup.h"
#include "jucevelmoralib/src/widgets/MessageManager.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/misc/BlurableComponent.h"
#include "jucevelmoralib/src/widgets/dialogs/SampleMissingPopup.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"
#include "wrapperlib/src/Common/ReservedParamIds.h"
#include "wrapperlib/src/GUI/AAXJucedBaseView.h"
#include "wrapperlib/src/GUI/DrawingChoice.h"
#include "wrapperlib/src/GUI/EditorControllerGui.h"
#include "wrapperlib/src/GUI/EditorGui.h"
#include "wrapperlib/src/GUI/GuiLogLines.h"
#include "wrapperlib/src/GUI/JucedBaseView.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/Params/ChangeSource.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/VST3/ControllerStandaloneLink.h"
#include "wrapperlib/src/VST3/IControllerCore.h"
#include "wrapperlib/src/VST3/IControllerPeripherals.h"
#include "wrapperlib/src/VST3/IControllerViews.h"
#include "wrapperlib/src/VST3/IHardwareScreens.h"
#include "wrapperlib/src/VST3/INksKeys.h"
#include "wrapperlib/src/VST3/ISlotTables.h"
#include "wrapperlib/src/VST3/ModuleEntry.h"
#include "wrapperlib/src/VST3/SlotPreferences.h"
#include "wrapperlib/src/VST3/SlotRecord.h"
#include "wrapperlib/src/VST3/MessageThreadLock.h"
#include "basictools/ScopeExit.h"
#include "jucevelmoralib/src/Utils/IPerformanceManager.h"
#include "jucevelmoralib/src/Utils/ScopedTimer.h"
#include "pluginterfaces/base/funknown.h"
#include "platform/ProcessMemory.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

namespace juce
{
// The toolkit's Linux message loop step, defined by juce_events without a public declaration.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace WrapperLib
{
using JuceVelmoraLib::DeclarativeUI::SmartComponent;
using JuceVelmoraLib::DeclarativeUI::UIBuilder;

namespace
{
// When the plug-in module was loaded, and whether its first editor view is still to come (both process-wide).
const std::chrono::steady_clock::time_point kModuleLoaded = std::chrono::steady_clock::now();
std::atomic<bool> sFirstView {true};

// The instrument's GUI file stem.
std::string InstrumentGuiName(int32_t instrument)
{
    return JuceVelmoraLib::InstrumentCatalog::GetResourceName(static_cast<uint32_t>(instrument));
}

std::string SlotName(uint32_t slot, const char* suffix)
{
    return "Slot " + std::to_string(slot) + suffix;
}

// What a new editor view is set up with.
struct ViewSetup
{
    // The controller the view holds a reference on.
    Steinberg::Vst::EditController* mController = nullptr;
    // Inside the AAX wrapper the view also reports gestures on parameter widgets to it.
    bool mFennickHost = false;
    bool mVst2WrapperHost = false;
    int mHostCode = 0;
    IParamMappingMgr* mMappings = nullptr;
    // The undo history the view's keys walk; given only inside the standalone host.
    JuceVelmoraLib::IUndoSystem* mUndo = nullptr;
    // Slot 0's "Drawing" preference: "software" or "opengl" force that drawing path.
    std::string mDrawingPreference;
};

ViewSetup MakeViewSetup(const EditorPeers& peers, IParamMappingMgr* mappings)
{
    ViewSetup setup;
    setup.mController = &peers.mController;
    setup.mFennickHost = peers.mCore.IsFennickHost();
    setup.mVst2WrapperHost = peers.mCore.IsVst2WrapperHost();
    setup.mHostCode = peers.mCore.GetHostCode();
    setup.mMappings = mappings;
    setup.mUndo = peers.mCore.IsStandaloneHost() ? &peers.mUndo : nullptr;
    const auto& texts = peers.mTables.GetSlotRecord(0, false).mPreferences.mGuiTexts;
    if (const auto drawing = texts.find("Drawing"); drawing != texts.end())
        setup.mDrawingPreference = drawing->second;
    return setup;
}

// Raises the slot's GUI-build flag and restores the resource lookup's folder on every way out.
class SlotBuildScope
{
public:
    explicit SlotBuildScope(bool& building) : mBuilding(building) { mBuilding = true; }
    ~SlotBuildScope() { mBuilding = false; }
    SlotBuildScope(const SlotBuildScope&) = delete;
    SlotBuildScope& operator=(const SlotBuildScope&) = delete;

private:
    bool& mBuilding;
    const Velmora::ScopedResourcesFolder mFolder;
};

// The letter-case check of image and font paths off, with the paths it checked forgotten.
void SwitchCaseCheckOff()
{
    for (JuceVelmoraLib::CaseChecker* checker :
         {static_cast<JuceVelmoraLib::CaseChecker*>(JuceVelmoraLib::VelmoraImageManager::GetInstance()),
          static_cast<JuceVelmoraLib::CaseChecker*>(JuceVelmoraLib::AFont::GetInstance())})
    {
        checker->SetCaseCheckEnabled(false);
        checker->CaseChecker::Clear();
    }
}

// The largest right edge among the component's named children; 0 without any.
int ContentWidth(const SmartComponent& component)
{
    int width = 0;
    for (const SmartComponent::NamedChild& record : component.GetNamedChildren())
        if (record.mChild != nullptr)
            width = std::max(width, record.mChild->getRight());
    return width;
}

// Takes the part's toolbar out of its parent and places it at the right end of the holder, centred in
// its height; false when the holder is narrower than the toolbar (it moves all the same). The moved toolbar
// goes to moved when given.
bool MoveToolbar(SmartComponent& parent, const std::string& name, SmartComponent& holder, const char* what,
                 SmartComponent** moved = nullptr)
{
    std::unique_ptr<SmartComponent> toolbar = parent.TakeNamedChild(name, false);
    if (toolbar == nullptr)
        return true;
    bool fits = true;
    if (holder.getWidth() < toolbar->getWidth())
    {
        CLOG("gui", LogLevel::Error, "Error when loading ", what, " - w:", toolbar->getWidth(), " must be < ",
             holder.getWidth());
        fits = false;
    }
    const int content = ContentWidth(*toolbar);
    const int height = toolbar->getHeight();
    const int x = holder.getWidth() - height / 4 - content;
    int y = (holder.getHeight() - height) / 2;
    if (y < 1)
        y = 0;
    toolbar->setBounds(x, y, content, height);
    toolbar->setVisible(true);
    SmartComponent* placed = toolbar.release();
    holder.addAndMakeVisible(placed);
    holder.AddNamedChild(placed);
    if (moved != nullptr)
        *moved = placed;
    return fits;
}

// The part's own colours ("BROWSER_SPEC_COLOR_1" and "_2" of its colour table, 0 when missing) on the buttons
// of its moved toolbar and on the main GUI's button that closes the part.
void ColourPartButtons(UIBuilder& part, UIBuilder& main, SmartComponent& toolbar, uint32_t slot)
{
    const auto colour = [&part](const char* name) {
        const auto& table = part.GetContext().mColourConstants;
        const auto found = table.find(name);
        return juce::Colour(found != table.end() ? found->second : 0u);
    };
    try
    {
        const juce::Colour first = colour("BROWSER_SPEC_COLOR_1");
        const juce::Colour second = colour("BROWSER_SPEC_COLOR_2");
        for (const SmartComponent::NamedChild& record : toolbar.GetNamedChildren())
            if (auto* button = dynamic_cast<JuceVelmoraLib::Button*>(record.mChild.get()))
                button->SetToggledColour(second);
        const std::string closeName = "Close Instrument View " + std::to_string(slot);
        if (auto* close = dynamic_cast<JuceVelmoraLib::Button*>(main.FindComponent(closeName)))
        {
            close->SetToggledColour(first);
            close->SetUntoggledBackgroundColour(second);
            close->repaint();
        }
    }
    catch (const Velmora::CException& e)
    {
        LogSlotColourLoadError(e);
    }
}

// Moves a named child of the holder back into the part's container.
void MoveBack(SmartComponent* holder, const std::string& name, SmartComponent* container)
{
    if (holder == nullptr || container == nullptr)
        return;
    std::unique_ptr<SmartComponent> piece = holder->TakeNamedChild(name, false);
    if (piece == nullptr)
        return;
    piece->setVisible(true);
    SmartComponent* moved = piece.release();
    container->addAndMakeVisible(moved);
    container->AddNamedChild(moved);
}

// Cuts the connections from the root's signals to the part GUI's components and actions, which go with it.
void DisconnectPartReceivers(SmartComponent& root, UIBuilder& part)
{
    std::vector<const JuceVelmoraLib::DeclarativeUI::Slots*> receivers;
    for (const auto& [name, component] : part.GetContext().mComponents)
        if (component != nullptr)
            receivers.push_back(component);
    for (const auto& [name, action] : part.GetContext().mActions)
        if (auto* slots = dynamic_cast<const JuceVelmoraLib::DeclarativeUI::Slots*>(action))
            receivers.push_back(slots);
    std::vector<JuceVelmoraLib::DeclarativeUI::ConnectionKey> cut;
    for (const auto& [key, connection] : root.GetConnections())
        if (std::find(receivers.begin(), receivers.end(), key.mSlots) != receivers.end())
            cut.push_back(key);
    for (const JuceVelmoraLib::DeclarativeUI::ConnectionKey& key : cut)
    {
        auto* slots = const_cast<JuceVelmoraLib::DeclarativeUI::Slots*>(key.mSlots);
        JuceVelmoraLib::DeclarativeUI::SignalConnector(root, *slots).Disconnect(key.mSignalName, key.mSlotName);
    }
}
} // namespace

// The page each tab group of several pages shows, by group name; groups bound to a parameter follow it anyway.
std::map<std::string, int> ControllerEditor::ShownTabPages(UIBuilder* builder)
{
    std::map<std::string, int> pages;
    if (builder == nullptr)
        return pages;
    for (const auto& [name, action] : builder->GetContext().mActions)
    {
        const auto* group = dynamic_cast<const JuceVelmoraLib::TabbedGroup*>(action);
        if (group == nullptr || dynamic_cast<const JuceVelmoraLib::TabbedGroupControlled*>(action) != nullptr ||
            group->GetPages().size() < 2)
            continue;
        if (const int index = group->GetActiveButtonIndex(); index >= 0)
            pages.emplace(name, index);
    }
    return pages;
}

void ControllerEditor::ShowTabPages(UIBuilder* builder, const std::map<std::string, int>& pages)
{
    if (builder == nullptr)
        return;
    auto& actions = builder->GetContext().mActions;
    for (const auto& [name, index] : pages)
    {
        const auto found = actions.find(name);
        auto* group = found != actions.end() ? dynamic_cast<JuceVelmoraLib::TabbedGroup*>(found->second) : nullptr;
        // A description changed meanwhile may have lost the group or the page.
        if (group == nullptr || static_cast<size_t>(index) >= group->GetPages().size())
            continue;
        try
        {
            group->SetActive(index, false);
        }
        catch (const std::exception& e)
        {
            CLOG_AT("gui", LogLevel::Error, "the page of ", name, " is not shown again: ", e.what());
        }
    }
}

ControllerEditor::ControllerEditor(const EditorPeers& peers) : mPeers(peers), mViews(peers.mViews) {}

ControllerEditor::~ControllerEditor() = default;

void ControllerEditor::SetAntiAliasing(bool on)
{
    if (JucedViewComp* root = GetEditorRoot())
        root->SetMultisampling(on);
}

void ControllerEditor::SetFrameLimit(int framesPerSecond)
{
    if (JucedViewComp* root = GetEditorRoot())
        root->SetFrameRate(framesPerSecond);
}

JucedViewComp* ControllerEditor::GetEditorRoot() const
{
    return mGui != nullptr ? mGui->GetRoot() : nullptr;
}

UIBuilder* ControllerEditor::GetSlotGuiBuilder(uint32_t slot) const
{
    if (slot == 0)
        return mGui != nullptr ? mGui->GetBuilder() : nullptr;
    return slot < kControllerSlotCount ? mSlotGuis[slot].mBuilder.get() : nullptr;
}

void ControllerEditor::ReleaseGui()
{
    if (mGui == nullptr)
        return;
    const ScopedMessageThreadLock toolkitLock;
    // The next opening shows the pages shown now.
    mKeptTabPages = ShownTabPages(mGui->GetBuilder());
    // The part GUIs live in the root's holders: they go first.
    ClearSlotEditors();
    mGui.reset();
    MarkGuiReplaced();
    if (EditorGui::BuiltCount() != 0)
        return;
    if (JuceVelmoraLib::VelmoraImageManager::Exists())
        JuceVelmoraLib::VelmoraImageManager::GetInstance()->Clear();
    JuceVelmoraLib::ALookAndFeel::Destroy();
    JuceVelmoraLib::AFont::Destroy();
    JuceVelmoraLib::AColour::Destroy();
    juce::Typeface::clearTypefaceCache();
    // The GUI's memory is freed now, but the allocator keeps its pages until something asks for them.
    platform::ReturnFreedMemoryToSystem();
}

void ControllerEditor::ApplyResolution(const std::string& name, bool viewOpen)
{
    if (mGui == nullptr || mGui->GetBuilder() == nullptr)
        return;
    mGui->GetBuilder()->SetResolution(name);
    if (viewOpen && mGui->GetRoot() != nullptr)
        mGui->GetRoot()->LayoutHost();
}

bool ControllerEditor::ShowUnsupportedSampleRatePopup(const std::string& title, const std::string& text)
{
    UIBuilder* builder = GetSlotGuiBuilder(0);
    if (builder == nullptr)
        return false;
    auto* popup = dynamic_cast<JuceVelmoraLib::MessagePopup*>(
        builder->FindComponent(JuceVelmoraLib::MessagePopup::kComponentName));
    if (popup == nullptr)
        throw std::runtime_error(std::string("Mandatory component ") + JuceVelmoraLib::MessagePopup::kComponentName +
                                 " not found");
    popup->SetType(JuceVelmoraLib::MessagePopup::kKindError);
    popup->SetTitle(title);
    popup->SetMessage(text);
    popup->SetButton(
        0, "Ok",
        [this] {
            JucedViewComp* root = GetEditorRoot();
            if (mPeers.mCore.IsStandaloneHost() && root != nullptr)
                if (auto* view = dynamic_cast<JucedBaseView*>(root->GetHostView()))
                {
                    const auto [minimum, maximum] = mPeers.mCore.GetSampleRateRange();
                    view->NotifySampleRateRange(static_cast<int32_t>(minimum), static_cast<int32_t>(maximum));
                    view->Send(JuceVelmoraLib::StandaloneHostNotifier::kOpenAudioSettings, nullptr, 0);
                }
            return true;
        },
        true, true);
    popup->Show();
    return true;
}

const std::string& ControllerEditor::GetSlotGuiName(uint32_t slot) const
{
    static const std::string kNone;
    return slot > 0 && slot < kControllerSlotCount ? mSlotGuis[slot].mGuiName : kNone;
}

bool ControllerEditor::BuildSlotGui(uint32_t slot, const std::string& guiName)
{
    if (slot == 0 || slot >= kControllerSlotCount)
        return false;
    const SlotBuildScope building(SlotGuiBuilding(slot));
    JucedViewComp* root = GetEditorRoot();
    UIBuilder* mainBuilder = GetSlotGuiBuilder(0);
    const std::string file = guiName + "_gui.xml";
    std::string folder;
    if (root == nullptr || mainBuilder == nullptr || !Velmora::Resources::GetInstance()->FindFile(file, folder, true))
        return false;
    const std::string path = (std::filesystem::path(folder) / file).string();

    auto* view = dynamic_cast<SmartComponent*>(root->FindChild(SlotName(slot, " View"), true));
    if (view == nullptr)
    {
        CLOG("gui", LogLevel::Error, "The GUI file does not contain any instrument View");
        return false;
    }

    // The holder gets a fresh component that the part's own builder fills.
    view->ClearNamedChildren();
    auto content = std::make_unique<JuceVelmoraLib::BaseViewOpenGLAdapter>(SlotName(slot, " View Comp"));
    // The part's look inherits what it does not set from its holder.
    content->SetParent(view);
    const std::string resolution = mainBuilder->GetContext().mCurrentResolution;
    mSlotGuis[slot].mBuilder.reset();
    std::unique_ptr<UIBuilder> created = MakeSlotBuilder(slot, *content);
    UIBuilder& part = *created;
    mSlotGuis[slot].mBuilder = std::move(created);
    part.SetTimingListener(mPerformance);
    part.GetContext().mComponents["View Component"] = root;
    // The multi-instrument host's part GUI leaves room under its content.
    if (guiName == InstrumentGuiName(static_cast<int32_t>(JuceVelmoraLib::InstrumentCatalog::MultiHostId)))
        part.GetContext().AddDoubleConstant("TONARIUM_BOTTOM_PADDING", 30.0, true);
    part.GetContext().mSlotView = true;
    part.GetContext().mStandaloneHost = mPeers.mCore.IsStandaloneHost();
    part.GetContext().mResourcesFolder = folder;
    part.SetOptions(EditorGui::kBuilderOptions);
    SwitchCaseCheckOff();
    if (mPresets != nullptr)
        mPresets->RecordUsageEventText("GUI", "Open Instrument", guiName);

    bool result = false;
    try
    {
        result = part.BuildUI(path, guiName, std::string(), true, nullptr);
    }
    catch (const std::exception& e)
    {
        CLOG("internal", LogLevel::Error, "exception caught in BuildSlotGui :", e.what());
        result = false;
    }
    SwitchCaseCheckOff();
    if (!result)
        CLOG("gui", LogLevel::Error, "Part GUI build failed: ", part.GetLastError());

    if (result)
    {
        if (!resolution.empty())
            part.SetResolution(resolution);
        view->setSize(content->getWidth(), content->getHeight());
        content->setBounds(0, 0, view->getWidth(), view->getHeight());

        // The top toolbar.
        SmartComponent* toolbarFile = part.FindComponent("toolbarfile");
        SmartComponent* toolbar = part.FindComponent("Toolbar_Specific");
        if (toolbar == nullptr)
        {
            CLOG("gui", LogLevel::Error, "Cannot find Toolbar_Specific component on slot ", slot);
            result = false;
        }
        else
        {
            auto* parent = dynamic_cast<SmartComponent*>(toolbar->getParentComponent());
            SmartComponent* holder = mainBuilder->FindComponent(SlotName(slot, " Toolbar_Specific"));
            if (toolbarFile != nullptr && parent != nullptr && holder != nullptr)
            {
                SmartComponent* moved = nullptr;
                result = MoveToolbar(*parent, "Toolbar_Specific", *holder, "specific toolbar", &moved) && result;
                if (moved != nullptr)
                    ColourPartButtons(part, *mainBuilder, *moved, slot);
                toolbarFile->setVisible(false);
            }
        }

        // The bottom toolbar.
        SmartComponent* bottomFile = part.FindComponent("bottomtoolbarfile");
        SmartComponent* bottomParent = part.FindComponent("Toolbar_bottom_BG");
        SmartComponent* bottomHolder = mainBuilder->FindComponent(SlotName(slot, " Toolbar_bottom_Specific"));
        if (bottomFile != nullptr && bottomParent != nullptr && bottomHolder != nullptr)
        {
            result = MoveToolbar(*bottomParent, "Toolbar_bottom_Specific", *bottomHolder, "specific bottom toolbar") &&
                     result;
            bottomFile->setVisible(false);
        }

        // The settings panel takes the holder's width; the holder takes its height.
        SmartComponent* settingsParent = part.FindComponent("Settings_Content_Fixed");
        SmartComponent* settingsHolder = mainBuilder->FindComponent("Settings Slot " + std::to_string(slot) +
                                                                    " Content");
        if (settingsParent != nullptr && settingsHolder != nullptr)
            if (std::unique_ptr<SmartComponent> panel = settingsParent->TakeNamedChild("settingsPanel", false))
            {
                settingsHolder->setSize(settingsHolder->getWidth(), panel->getHeight());
                // Its parent's layout keeps the new height.
                settingsHolder->StoreBoundsInParent();
                panel->setBounds(0, 0, settingsHolder->getWidth(), panel->getHeight());
                panel->setVisible(true);
                SmartComponent* moved = panel.release();
                settingsHolder->addAndMakeVisible(moved);
                settingsHolder->AddNamedChild(moved);
                if (SmartComponent* mainSettings = mainBuilder->FindComponent("settingsPanel"))
                    mainSettings->LayoutChildren();
                settingsHolder->LayoutChildren();
            }

        // The part's message bar shows on the main GUI's.
        auto* partBar = dynamic_cast<JuceVelmoraLib::MessageManager*>(part.GetContext().mMessageManager);
        auto* mainBar = dynamic_cast<JuceVelmoraLib::MessageManager*>(mainBuilder->GetContext().mMessageManager);
        if (partBar != nullptr && mainBar != nullptr)
            partBar->SetRedirect(mainBar);
    }

    content->setVisible(true);
    SmartComponent* placed = content.release();
    view->addAndMakeVisible(placed);
    view->AddNamedChild(placed);
    mViews.RefreshSlotListeners(slot);
    view->LayoutChildren();
    SetSlotGuiShown(slot, true, true);
    return result;
}

void ControllerEditor::UnloadSlotGui(uint32_t slot, bool lowerVisibility)
{
    if (slot == 0 || slot >= kControllerSlotCount)
        return;
    mSlotGuis[slot].mGuiName.clear();
    JucedViewComp* root = GetEditorRoot();
    if (root == nullptr)
        return;
    UIBuilder* mainBuilder = GetSlotGuiBuilder(0);
    if (UIBuilder* part = mSlotGuis[slot].mBuilder.get(); part != nullptr && mainBuilder != nullptr)
    {
        MoveBack(mainBuilder->FindComponent(SlotName(slot, " Toolbar_Specific")), "Toolbar_Specific",
                 part->FindComponent("toolbarfile"));
        MoveBack(mainBuilder->FindComponent(SlotName(slot, " Toolbar_bottom_Specific")), "Toolbar_bottom_Specific",
                 part->FindComponent("bottomtoolbarfile"));
        MoveBack(mainBuilder->FindComponent("Settings Slot " + std::to_string(slot) + " Content"), "settingsPanel",
                 part->FindComponent("Settings_Content_Fixed"));
        if (auto* partBar = dynamic_cast<JuceVelmoraLib::MessageManager*>(part->GetContext().mMessageManager))
            partBar->SetRedirect(nullptr);
        DisconnectPartReceivers(*root, *part);
    }

    if (auto* view = dynamic_cast<SmartComponent*>(root->FindChild(SlotName(slot, " View"), true)))
    {
        // The part's OpenGL content lets go of its context on the thread that renders it.
        juce::OpenGLContext* context = root->GetOpenGLContext();
        if (context != nullptr && context->isAttached() && root->isShowing())
            context->executeOnGLThread([view](juce::OpenGLContext&) { view->OpenGLContextClosing(); }, true);
        else if (root->IsOpenGLRendered() && root->isShowing())
            view->OpenGLContextClosing();
        mSlotGuis[slot].mBuilder.reset();
        view->ClearNamedChildren();
    }
    // The part's images go; the main GUI's load again when next drawn.
    JuceVelmoraLib::VelmoraImageManager::GetInstance()->Clear();
    juce::ImageCache::releaseUnusedImages();

    SetSlotGuiShown(slot, false, lowerVisibility && !mPeers.mCore.IsTerminating());
}

void ControllerEditor::ClearSlotEditors()
{
    for (uint32_t slot = 1; slot < kControllerSlotCount; ++slot)
        if (mSlotGuis[slot].mBuilder != nullptr)
        {
            UnloadSlotGui(slot, true);
            mSlotGuis[slot].mBuilder.reset();
        }
}
namespace
{
// Keeps the controller alive through the messages its wait runs, which may release it.
class KeptAlive
{
public:
    explicit KeptAlive(Steinberg::FUnknown& object) : mObject(object) { mObject.addRef(); }
    ~KeptAlive() { mObject.release(); }
    KeptAlive(const KeptAlive&) = delete;
    KeptAlive& operator=(const KeptAlive&) = delete;

private:
    Steinberg::FUnknown& mObject;
};
} // namespace

void ControllerEditor::RunMessagesFor(int milliseconds)
{
    if (mNestedLoopRunner)
    {
        mNestedLoopRunner(milliseconds);
        return;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void ControllerEditor::RebuildSlotGui(uint32_t slot)
{
    if (slot == 0 || slot >= kControllerSlotCount)
        return;
    const std::optional<std::vector<int32_t>> instruments = mPresets != nullptr ? std::optional<std::vector<int32_t>>(
                                                                                      mPresets->GetPartInstrumentIds())
                                                                                : std::nullopt;
    if (!instruments)
        return;
    const std::vector<int32_t>& parts = *instruments;
    JucedViewComp* root = GetEditorRoot();
    if (slot - 1 >= parts.size() || parts[slot - 1] == 0 || root == nullptr)
        return;
    // Asked for while another rebuild waits for its splash: it follows that one.
    if (mSlotGuiRebuilding)
    {
        mQueuedSlotRebuilds.push_back(slot);
        return;
    }
    const KeptAlive kept(mPeers.mIdentity);
    const int32_t instrument = parts[slot - 1];
    const std::string name = InstrumentGuiName(instrument);
    const bool changed = mSlotGuis[slot].mGuiName != name;
    root->mCurrentSlotEdited(static_cast<int32_t>(slot));
    const std::string splash = RequireBrowserOf(mPresets).GetInstrumentSplashName(instrument);
    bool failed = false;
    if (changed)
    {
        UnloadSlotGui(slot, true);
        JucedViewComp::ShowSlotSplash(root, splash);
        const uint64_t generation = mGuiGeneration;
        {
            struct Waiting
            {
                bool& mFlag;
                explicit Waiting(bool& flag) : mFlag(flag) { mFlag = true; }
                ~Waiting() { mFlag = false; }
            } waiting(mSlotGuiRebuilding);
            // The splash gets drawn.
            RunMessagesFor(kSlotSplashMs);
        }
        // What ran meanwhile may have ended the controller or replaced the whole GUI: nothing of before is used.
        if (mPeers.mCore.IsTerminating() || generation != mGuiGeneration || GetEditorRoot() != root)
        {
            if (JucedViewComp* current = GetEditorRoot())
            {
                current->mSlotLoaded();
                JucedViewComp::ShowSlotSplash(current, std::string());
            }
            RunQueuedSlotRebuilds();
            return;
        }
        if (BuildSlotGui(slot, name))
        {
            mSlotGuis[slot].mGuiName = name;
        }
        else
        {
            CLOG("gui", LogLevel::Error, "Building gui failed for ", name);
            UnloadSlotGui(slot, true);
            failed = true;
        }
    }
    root->mSlotLoaded();
    JucedViewComp::ShowSlotSplash(root, std::string());
    if (failed)
        root->mCurrentGuiBuildInvalid();
    RunQueuedSlotRebuilds();
}

void ControllerEditor::RunQueuedSlotRebuilds()
{
    while (!mQueuedSlotRebuilds.empty() && !mSlotGuiRebuilding)
    {
        const uint32_t slot = mQueuedSlotRebuilds.front();
        mQueuedSlotRebuilds.pop_front();
        RebuildSlotGui(slot);
    }
}

namespace
{
// Raises the main GUI's build flag and, on every way out, lowers it once when a slot's record still has it.
class GuiBuildingScope
{
public:
    GuiBuildingScope(IControllerViews& views, ISlotTables& tables) : mViews(views), mTables(tables)
    {
        mViews.SetGuiBuilding(true);
    }
    ~GuiBuildingScope()
    {
        for (uint32_t slot = 0; slot < kControllerSlotCount; ++slot)
            if (mTables.GetSlotRecord(slot, false).mGuiBuilding)
            {
                mViews.SetGuiBuilding(false);
                return;
            }
    }
    GuiBuildingScope(const GuiBuildingScope&) = delete;
    GuiBuildingScope& operator=(const GuiBuildingScope&) = delete;

private:
    IControllerViews& mViews;
    ISlotTables& mTables;
};
} // namespace

std::string ControllerEditor::BuildFile()
{
    // A file not found still builds: the build fails on the missing name and the view shows its error screen.
    const std::string file = FindGuiFile();
    return file.empty() ? std::string("missing_gui.xml") : file;
}

void ControllerEditor::BuildMainGui()
{
    if (mGui->IsBuilt())
        return;
    mGui->Build(
        BuildFile(), [this](JucedViewComp& root) { return MakeSlotBuilder(0, root); }, mViews.GetPluginVersion(),
        mViews.GetResourcesVersion());
    if (mGui->IsLoaded())
        if (mPresets != nullptr)
            mPresets->SetGuiRebuildMark(false);
}

std::string ControllerEditor::GuiFile() const
{
    // Without a description file the build fails on the missing name and the view shows its error screen.
    const std::string& file = mViews.GetGuiXml();
    return file.empty() ? std::string("missing_gui.xml") : file;
}

void ControllerEditor::InstallControllerGui(bool install)
{
    if (install)
    {
        if (mControllerGui == nullptr)
            mControllerGui = std::make_unique<EditorControllerGui>(*this);
        if (mSharedGui == nullptr)
            mViews.SetControllerGui(mControllerGui.get());
    }
    else if (mSharedGui != nullptr && mSharedGui == mControllerGui.get())
    {
        mViews.SetControllerGui(nullptr);
    }
}

void ControllerEditor::QueueGuiTask(std::function<void()> task)
{
    mGuiTasks.push_back(std::move(task));
}

Steinberg::IPlugView* ControllerEditor::CreateView(const char* name)
{
    if (name == nullptr || std::strcmp(name, Steinberg::Vst::ViewType::kEditor) != 0)
        return nullptr;
    const ScopedMessageThreadLock toolkitLock;
    // The typefaces are listed on a worker while the view and its window are made; the build waits for it.
    JuceVelmoraLib::SystemTypefaces::StartListing();
    const JuceVelmoraLib::Performance::ScopedTimer timer("BaseController::createView", mPerformance, LogLevel::Notice);
    CONTROLLER_TRACE("init", LogLevel::Debug, "In : ");
    const ViewSetup setup = MakeViewSetup(mPeers, mMappings);
    JucedBaseView* view = nullptr;
    try
    {
        const bool built = mGui != nullptr && mGui->IsBuilt();
        UIBuilder* builder = built ? mGui->GetBuilder() : nullptr;
        JucedViewComp* root = built ? mGui->GetRoot() : nullptr;
        const bool loaded = built && mGui->IsLoaded();
        if (setup.mFennickHost)
            view = new AAXJucedBaseView(setup.mController, nullptr, builder, root, loaded);
        else
            view = new JucedBaseView(setup.mController, nullptr, builder, root, loaded);
        view->SetDrawingChoice(ProcessDrawingChoice(setup.mDrawingPreference));
        view->SetHostCode(static_cast<uint32_t>(setup.mHostCode));
        view->SetInVst2Wrapper(setup.mVst2WrapperHost);
        view->SetParamMappingMgr(setup.mMappings);
        view->SetGuiHost(this);
        view->SetVisibilityListener([this](bool shown) { mViews.SetGuiVisible(shown); });
        view->SetRebuilder([this](JucedBaseView& rebuilt) { return ReloadGuiInto(rebuilt); });
        view->SetUndoSystem(setup.mUndo);
        view->SetComputerKeyboard(
            [this](int note, bool pressed, bool force) { mViews.SetNoteKeyState(note, pressed, force); },
            mPeers.mCore.IsStandaloneHost());
        mView = view;
        ++mLiveViews;
        InstallControllerGui(true);
        if (built)
            BuildGuiInto(*view);
        else
        {
            // The size the GUI will open at, planned as the build will choose it.
            std::optional<EditorGui::Display> display;
            if (const juce::Displays::Display* main = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
                display = EditorGui::Display {main->userArea.getWidth(),
                                              main->userArea.getHeight() - JucedViewComp::kWindowFrameAllowance,
                                              static_cast<float>(main->scale)};
            const float current = GetGuiSize().value_or(1.0f);
            const std::pair<int, int> size = EditorGui::PlannedSize(GuiFile(), GetStoredGuiSize(), current, display);
            view->SetGuiMaker([this](JucedBaseView& waiting) { BuildGuiInto(waiting); }, size.first, size.second);
        }
        // An NKS host gets every key colour again shortly after the view is made.
        mPeers.mNks.RestartKeyColourTimer();
    }
    catch (const std::exception& e)
    {
        CLOG("internal", LogLevel::Error, "exception caught when creating view :", e.what());
    }
    catch (...)
    {
        CLOG("internal", LogLevel::Error, "non std exception caught when creating view");
    }
    if (view == nullptr)
    {
        CLOG("gui", LogLevel::Error, "gui not loaded");
        return nullptr;
    }
    CONTROLLER_TRACE("init", LogLevel::Debug, "Out : ");
    SetReservedInternalValue(ReservedInternalIndex::PluginHostType,
                             static_cast<float>(setup.mHostCode) / static_cast<float>(JucedViewComp::kLastHostCode));
    // Once per process, the time from the module's load to its first editor view (kept for later without a
    // recorder).
    if (JuceVelmoraLib::Performance::IPerformanceManager* recorder = mPerformance;
        recorder != nullptr && sFirstView.load())
    {
        const std::chrono::duration<float> elapsed = std::chrono::steady_clock::now() - kModuleLoaded;
        recorder->SetDataPoint("First CreateView finished", "s", elapsed.count());
        sFirstView.store(false);
    }
    return view;
}

void ControllerEditor::OnViewDestroyed(Steinberg::IPlugView* view, bool terminating)
{
    if (view == nullptr)
        CLOG_AT("gui", LogLevel::Error, "inView is null");
    // The last view gone, the GUI built for it goes too and the next opening builds it again: kept, a closed
    // editor would hold its 40 MB or more in every instance of a session that was ever opened.
    if (view != nullptr && mLiveViews > 0 && --mLiveViews == 0 && !terminating)
        ReleaseGui();
    // An older view going leaves the live one its place.
    if (view != nullptr && mView != nullptr && view != mView)
    {
        CLOG("gui", LogLevel::Notice, "An older editor view was destroyed; the live view stays");
        return;
    }
    if (mView != nullptr)
    {
        if (view == nullptr)
            CLOG_AT("gui", LogLevel::Warning, "mPlugView != null but inView == null -> we delete mPlugView anyway");
        mView = nullptr;
        InstallControllerGui(false);
        CONTROLLER_TRACE("exit", LogLevel::Debug, "Out : ");
    }
    else
    {
        CLOG_AT("gui", LogLevel::Error, "mPlugView already destroyed and null");
    }
}

void ControllerEditor::Close()
{
    while (mView != nullptr && mView->release() > 0)
    {
    }
    mView = nullptr;
    // The built GUI goes while the toolkit's lock is held: its timers and posted calls run on the message thread.
    mGui.reset();
    InstallControllerGui(false);
}

bool ControllerEditor::RebuildGui()
{
    auto* view = dynamic_cast<JucedBaseView*>(mView);
    if (view == nullptr)
        return false;
    const GuiBuildingScope building(mViews, mPeers.mTables);
    if (mPresets != nullptr)
        mPresets->SetGuiRebuildMark(true);
    return view->Rebuild();
}

bool ControllerEditor::OpenAboutBox()
{
    auto* view = dynamic_cast<JucedBaseView*>(mView);
    if (view == nullptr || mGui == nullptr)
        return false;
    view->OpenAboutBox();
    return true;
}

bool ControllerEditor::ForwardViewHook(int hook, int source, ParamId id, void* data)
{
    auto* view = dynamic_cast<JucedBaseView*>(mView);
    if (view == nullptr)
        return false;
    if (hook == 1)
        view->ViewHook1(source, id, data);
    else if (hook == 2)
        view->ViewHook2(source, id, data);
    else if (hook == 3)
        view->ViewHook3(source, id, data);
    else
        return false;
    return true;
}

void ControllerEditor::OnStandaloneHostAttached(JuceVelmoraLib::StandaloneHostNotifier& link)
{
    mViews.GetStandaloneLink().SendSetUp(link);
}

void ControllerEditor::FocusFirstStartMessage()
{
    if (mView == nullptr)
        return;
    JuceVelmoraLib::DeclarativeUI::UIBuilder* builder = GetSlotGuiBuilder(0);
    auto* popup = builder != nullptr ? builder->FindComponent("First Start MessagePopup") : nullptr;
    if (popup != nullptr && popup->isShowing())
        popup->grabKeyboardFocus();
}

bool ControllerEditor::ReloadGuiInto(JucedBaseView& view)
{
    if (mPresets == nullptr || mGui == nullptr)
        return false;
    JuceVelmoraLib::SystemTypefaces::Wait();
    // Raised for the rebuild unless a build runs already (whoever raised it lowers it).
    bool buildRunning = false;
    for (uint32_t slot = 0; slot < kControllerSlotCount; ++slot)
        buildRunning = buildRunning || SlotGuiBuilding(slot);
    std::optional<GuiBuildingScope> building;
    if (!buildRunning)
        building.emplace(mViews, mPeers.mTables);
    // The browser's views go with the old GUI: the browser forgets them, so that the new GUI's browser binds.
    RequireBrowserOf(mPresets).SetBrowserOpen(false);
    // The part GUIs live in the old root's holders: they go first.
    ClearSlotEditors();
    // The view forgets the old root, which goes before the new one is built.
    if (JucedViewComp* old = mGui->GetRoot())
    {
        old->mGuiWillRebuild();
        if (old->getParentComponent() == &view)
            view.removeChildComponent(old);
        old->SetBaseView(nullptr);
    }
    view.SetRootView(nullptr);
    view.SetBuilder(nullptr);
    mGui.reset();
    MarkGuiReplaced();
    auto gui = std::make_unique<EditorGui>();
    gui->SetRootFactory([this] { return mViews.CreateViewComp(); });
    mGui = std::move(gui);
    mPeers.mTables.GetSlotRecord(0, false).mPreferences.Reload();
    BuildMainGui();
    JucedViewComp* root = mGui->GetRoot();
    view.SetBuilder(mGui->GetBuilder());
    view.SetGuiLoaded(mGui->IsLoaded());
    root->SetBaseView(&view);
    view.ApplyContentScaleToRoot();
    mViews.RefreshSlotListeners(0);
    AttachSamplesManagers();
    mPeers.mScreens.FollowRebuiltGui();
    view.ResizeToRootView(true);
    root->SetScaleContextFromParent();
    root->mSetAudioSettingsEnabled(view.IsAudioSettingsEnabled() ? 1 : 0);
    return mGui->IsLoaded();
}

void ControllerEditor::AttachSamplesManagers()
{
    UIBuilder* builder = mGui != nullptr ? mGui->GetBuilder() : nullptr;
    if (builder == nullptr)
        return;
    if (JuceVelmoraLib::SampleMissingPopup* popup = builder->GetSampleMissingPopup())
        AddSamplesManagers(*popup);
}

void ControllerEditor::BuildGuiInto(JucedBaseView& view)
{
    // The build's reads of the preset library wait for another program's lock no longer than a start does.
    const JuceVelmoraLib::ScopedWaitBudget libraryWaits(JuceVelmoraLib::PresetBrowserController::StartWaitBudget());
    const ScopedMessageThreadLock toolkitLock;
    // No font is used before the typeface list a worker makes is done.
    JuceVelmoraLib::SystemTypefaces::Wait();
    // Holding the lock this thread stands for the message thread: the build's and the stored size's parameter
    // writes happen here, in order, before the view gives its size, instead of arriving later by post.
    const std::thread::id lockedBefore = mViews.GetLockedEditThread();
    if (toolkitLock.IsHeld())
        mViews.SetLockedEditThread(std::this_thread::get_id());
    const Velmora::ScopeExit unlockEdits([this, lockedBefore] { mViews.SetLockedEditThread(lockedBefore); });
    bool placed = false;
    {
        // Built at every opening after the last view went, which released the GUI for the host's memory.
        const GuiBuildingScope building(mViews, mPeers.mTables);
        try
        {
            // Read before the build, whose first resolution writes "GUI Size" and so the preference; read again
            // from the file, where another instance may have stored its size.
            if (mGui == nullptr || !mGui->IsBuilt())
                mPeers.mTables.GetSlotRecord(0, false).mPreferences.Reload();
            const std::optional<float> storedSize = GetStoredGuiSize();
            if (mGui == nullptr)
            {
                mGui = std::make_unique<EditorGui>();
                mGui->SetRootFactory([this] { return mViews.CreateViewComp(); });
            }
            else if (mGui->GetBuilder() != nullptr)
            {
                // Built again for a new view while an older one still goes: it shows the pages shown now.
                mKeptTabPages = ShownTabPages(mGui->GetBuilder());
            }
            BuildMainGui();
            JucedViewComp* root = mGui->GetRoot();
            view.SetBuilder(mGui->GetBuilder());
            view.SetGuiLoaded(mGui->IsLoaded());
            root->SetBaseView(&view);
            placed = true;
            // The size the user chose last, else the largest resolution that fits the display under the GUI;
            // either way no larger than that display takes (a stored size from a larger screen gives way).
            UIBuilder* builder = mGui->GetBuilder();
            if (builder != nullptr)
                builder->SetSizeLimitQuery([root] { return root->GetScreenSizeLimit(); });
            if (!storedSize || !SetGuiSize(*storedSize))
            {
                const std::optional<std::pair<int, int>> limit = root->GetScreenSizeLimit();
                const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(
                    root->getScreenPosition());
                if (limit && display != nullptr && builder != nullptr)
                    builder->FitResolutionToScreen(limit->first + 1, limit->second + 1,
                                                   static_cast<float>(display->scale));
            }
            if (builder != nullptr)
                builder->FitResolutionToLimit();
            view.setSize(root->getWidth(), root->getHeight());
            view.StartDecodingShownImages();
            // The new widgets show the current values, then the work queued while no GUI existed runs.
            mViews.RefreshSlotListeners(0);
            AttachSamplesManagers();
            ShowTabPages(mGui->GetBuilder(), mKeptTabPages);
            mKeptTabPages.clear();
            root->LayoutHost();
            while (!mGuiTasks.empty())
            {
                std::function<void()> task = std::move(mGuiTasks.front());
                mGuiTasks.pop_front();
                task();
            }
        }
        catch (const std::exception& e)
        {
            CLOG("internal", LogLevel::Error, "exception caught when creating view :", e.what());
        }
        catch (...)
        {
            CLOG("internal", LogLevel::Error, "non std exception caught when creating view");
        }
    }
    if (!placed)
        return;
    // A failure of the check leaves the host its view.
    try
    {
        mViews.CheckSampleRateAndComponents();
    }
    catch (const std::exception& e)
    {
        CLOG("internal", LogLevel::Error, "exception caught in createView :", e.what());
    }
}

bool ControllerEditor::OnUnsupportedSampleRateOk()
{
    return mPeers.mPeripherals.OnUnsupportedSampleRateOk();
}

std::string ControllerEditor::FindGuiFile() const
{
    const std::string& described = mViews.GetGuiXml();
    std::error_code error;
    if (!described.empty() && std::filesystem::is_regular_file(described, error))
        return described;
    std::string name = mViews.GetGuiFileName();
    if (name.empty())
        name = stlutils::RemoveExtension(ModuleNameFromPath(Velmora::GetDyLibFullPath())) + "_gui.xml";
    std::string folder;
    if (Velmora::Resources::GetInstance()->FindFile(name, folder, false))
        return (std::filesystem::path(folder) / name).string();
    CLOG("description", LogLevel::Error, "[XML] File not found ", name);
    return {};
}

std::unique_ptr<UIBuilder> ControllerEditor::MakeSlotBuilder(uint32_t slot, SmartComponent& root)
{
    std::unique_ptr<UIBuilder> builder = mViews.MakeSlotUIBuilder(slot, root);
    if (builder == nullptr || slot != 0)
        return builder;
    // The main GUI learns where it runs: its timings, the standalone host, the host family (the preset menu's
    // items and size names depend on both) and, in an NKS host, the size updater's settle delay.
    builder->SetTimingListener(mPerformance);
    builder->GetContext().mStandaloneHost = mPeers.mCore.IsStandaloneHost();
    builder->GetContext().mHostSetting = static_cast<int32_t>(mPeers.mCore.GetHostFamily());
    if (auto* juced = dynamic_cast<JucedViewComp*>(&root))
        juced->SetNksHost(mPeers.mNks.IsNksHost());
    return builder;
}

bool& ControllerEditor::SlotGuiBuilding(uint32_t slot)
{
    return mPeers.mTables.GetSlotRecord(slot, false).mGuiBuilding;
}

void ControllerEditor::SetSlotGuiShown(uint32_t slot, bool shown, bool setParameter)
{
    mPeers.mTables.GetSlotRecord(slot, false).mGuiVisible = shown;
    mPeers.mSlotGuiVisible[slot].store(shown);
    if (setParameter)
        if (const auto id = mPeers.mParams.GetReservedInternalParamId(ReservedInternalIndex::GuiVisible,
                                                                      static_cast<int>(slot)))
            mPeers.mParams.SetParamValue(ParamChangeSource::Internal, *id, ParamValue(shown ? 1.0f : 0.0f));
}

std::optional<float> ControllerEditor::GetGuiSize() const
{
    const OptionalParamId id = mPeers.mParams.GetReservedParamId(ReservedIndex::GuiSize, 0);
    if (!id)
        return std::nullopt;
    const ParamValue& value = mPeers.mParams.GetParamInterface(*id).GetValue();
    return value.IsFloat() ? std::optional<float>(value.GetFloat()) : std::nullopt;
}

std::optional<float> ControllerEditor::GetStoredGuiSize()
{
    const Preferences& preferences = mPeers.mTables.GetSlotRecord(0, false).mPreferences;
    const auto stored = std::find_if(preferences.mParamValues.begin(), preferences.mParamValues.end(),
                                     [](const Preferences::ParamEntry& entry) { return entry.mName == "GUI Size"; });
    if (stored == preferences.mParamValues.end())
        return std::nullopt;
    return stored->mValue;
}

bool ControllerEditor::SetGuiSize(float value)
{
    const OptionalParamId id = mPeers.mParams.GetReservedParamId(ReservedIndex::GuiSize, 0);
    if (!id)
        return false;
    mPeers.mParams.SetParamValue(ParamChangeSource::Internal, *id, ParamValue(value));
    return true;
}

void ControllerEditor::SetReservedInternalValue(int index, float value)
{
    if (const auto id = mPeers.mParams.GetReservedInternalParamId(index, 0))
        mPeers.mParams.SetParamValue(ParamChangeSource::Internal, *id, ParamValue(value));
}

void ControllerEditor::AddSamplesManagers(JuceVelmoraLib::SampleMissingPopup& popup)
{
    for (uint32_t slot = 0; slot < kControllerSlotCount; ++slot)
        if (SlotRecord& record = mPeers.mTables.GetSlotRecord(slot, false); record.mSamplesManager)
        {
            JuceVelmoraLib::ISamplesManager& manager = *record.mSamplesManager;
            popup.AddSamplesManager(&manager);
            // The popup, new with the GUI, learns the state of every sample, so one already missing shows.
            for (const ParamId id : manager.GetSampleParams())
            {
                std::string path;
                const JuceVelmoraLib::SampleStatus status = manager.ResolveSample(manager.GetAudioSample(id), path);
                popup.SampleChanged(id, status, path);
            }
        }
}
} // namespace WrapperLib
