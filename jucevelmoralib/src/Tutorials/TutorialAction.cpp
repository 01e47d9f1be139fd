/*
 * Plays tutorials: it reads a catalogue of them from XML files and walks through the screens of
 * the one started. Create gathers the catalogue and the parameters its screens set, and
 * onAllGUILoaded must then find the views before a tutorial can be shown. LoadTuto copies the
 * screens and calls ChangeStep, which lets ExecuteAction apply a screen's preset, parameters and
 * signals and then has ShowSteps display it; CloseTuto applies the closing screen and clears the
 * state. Signals and presets can call back into this class, so the code works on copies and checks
 * mRunningIndex, mCurrentTutorial and mCurrentScreen again afterwards.
 */
#include "jucevelmoralib/src/Tutorials/TutorialAction.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/Preset/PresetPreferences.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/Tutorials/ITutoFocusView.h"
#include "jucevelmoralib/src/Tutorials/ITutoPanelViews.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/actions/MultipleStepComponentAnimator.h"
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;

namespace
{
constexpr const char* kLaunchPreference = "StartTutoOnLaunch";

// Null for an unknown name, for a name registered with a null pointer and for a component that is
// not a T. The dynamic_cast also reaches interfaces such as ITutoFocusView that the component
// implements beside its component base.
template <class T>
T* FindRegistered(const SShared& context, const std::string& name)
{
    const auto found = context.mComponents.find(name);
    if (found == context.mComponents.end() || found->second == nullptr)
        return nullptr;
    return dynamic_cast<T*>(found->second);
}
} // namespace

// The catalogue is read before the object exists because the IViewControlled base needs the
// parameter indices in its constructor.
std::unique_ptr<TutorialAction> TutorialAction::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                                       IPresetManager* presets, SShared& context)
{
    const std::string folder = Velmora::Resources::GetInstance()->GetResourcesFolder() + "gui_xml/tutorials";

    bool launchDefault = false;
    for (const auto* a = element->first_attribute(); a != nullptr; a = a->next_attribute())
        if (xml_tools::NameOf(*a) == "launch-first-time")
        {
            launchDefault = xml_tools::AttributeToBool(a, name, context.mDoubleConstants, context.mStringConstants,
                                                       context.mDollarSyntax);
            break;
        }
    if (presets != nullptr)
    {
        float stored = 0.0f;
        // The default from the element is written only when no value can be read, so a stored
        // choice is not overwritten.
        if (!GetPreferenceValue(*presets, kLaunchPreference, stored, 0))
            SetPreferenceValue(*presets, kLaunchPreference, launchDefault ? 1.0f : 0.0f, false, 0);
    }

    const bool effect = InstrumentCatalog::IsEffect(InstrumentCatalog::ProductId);
    const std::string defaultName = std::string("Explore The ") + (effect ? "Effect" : "Instrument");

    const std::string presetsRoot = GetPresetsFolder();
    std::vector<TutoFileEntry> entries;
    ListTutorialFiles(folder, entries);
    TutoCatalogue catalogue;
    GetTutosAndParams(entries, catalogue, context, presetsRoot);

    // Screens may set the same parameter many times, so the indices are sorted and made unique
    // before the element's own index goes in front. Catalogue indices 7, 3, 7 with an own index of
    // 5 give 5, 3, 7. Inserting before the sort would lose the first place.
    std::vector<std::int32_t> params = catalogue.paramIndices;
    std::sort(params.begin(), params.end());
    params.erase(std::unique(params.begin(), params.end()), params.end());
    const DeclarativeUI::ParametersAttributes own(element, name, context, "param");
    std::int32_t ownIndex = own.mParamId;
    // An element without a usable parameter has -1 here. It stays -1 for builder 0 and becomes 0
    // for other builders.
    if (ownIndex == -1 && context.mBuilderIndex != 0)
        ownIndex = 0;
    params.insert(params.begin(), ownIndex);

    return std::make_unique<TutorialAction>(name, defaultName, presets, params, std::move(catalogue), context, folder,
                                            presetsRoot);
}

TutorialAction::TutorialAction(const std::string& name, const std::string& defaultTutoName, IPresetManager* presets,
                               const std::vector<std::int32_t>& paramIndices, TutoCatalogue catalogue, SShared& context,
                               const std::string& tutorialsFolder, const std::string& presetsRoot)
    : ISmartComponentListener(name), IViewControlled(context.mParamControllerGenerator, paramIndices, nullptr),
      mTutorials(std::move(catalogue.tutorials)), mNewsTutoName(std::move(catalogue.newsTutoName)),
      mDefaultTutoName(defaultTutoName), mContext(context), mPresetManager(presets), mParamIndices(paramIndices),
      mTutorialsFolder(tutorialsFolder), mPresetsRoot(presetsRoot), mHasCategories(catalogue.hasCategories)
{
    // Either toolbar may be absent, which leaves a null pointer that HighlightedComponents skips.
    mToolbarPreset = FindRegistered<juce::Component>(context, "ToolbarPreset");
    mToolbarBottom = FindRegistered<juce::Component>(context, "Toolbar_bottom_BG");

    RegisterSignal<void(std::int32_t)>("TutoLaunched", &mTutoLaunched);
    RegisterSignal<void()>("TutoLaunchedVoid", &mTutoLaunchedVoid);
    RegisterSignal<void()>("TutoHelpLaunched", &mTutoHelpLaunched);
    RegisterSignal<void()>("TutoClosedVoid", &mTutoClosedVoid);

    // Starting the help tutorial while it already runs does nothing. Another running tutorial is
    // closed first, so that its closing screen is applied before the help begins.
    RegisterSlot<void()>("LoadTutoHelp", [this] {
        RunGuarded("LoadTutoHelp", [this] {
            const std::int32_t help = GetTutoIdFromName(mRoutingHelpName);
            if (help == -1 || help == mRunningIndex)
                return false;
            CloseTuto();
            return LoadTuto(help);
        });
    });
    RegisterSlot<void()>("CloseTutoHelp", [this] {
        RunGuarded("CloseTutoHelp", [this] {
            const std::int32_t help = GetTutoIdFromName(mRoutingHelpName);
            // The test for -1 is needed because mRunningIndex is also -1 while nothing runs; an
            // unknown help name would otherwise count as the running tutorial.
            return help != -1 && help == mRunningIndex && CloseTuto();
        });
    });
    RegisterSlot<void()>("CloseTuto", [this] {
        RunGuarded("CloseTuto", [this] { return mCurrentTutorial.has_value() && CloseTuto(); });
    });
}

// The slots capture this, so connections are cut before the members they use are destroyed.
TutorialAction::~TutorialAction()
{
    DisconnectAll();
}

// ---- views ----

ITutoFocusView* TutorialAction::Focus() const
{
    // The view is kept as a component pointer that turns null when the component is deleted, and
    // the interface is recovered at each use. Callers therefore have to test the result each time.
    return dynamic_cast<ITutoFocusView*>(mFocusView.getComponent());
}

ITutoPanelView* TutorialAction::Panel() const
{
    return dynamic_cast<ITutoPanelView*>(mPanelView.getComponent());
}

ITutoTextView* TutorialAction::TextDisplay() const
{
    return dynamic_cast<ITutoTextView*>(mTextDisplayView.getComponent());
}

// Looks the views up by names built from the listener name, such as "_Focus" and "_Main" appended
// to it, while the list and the text viewport have fixed names. For builder 0 a missing view
// throws; for other builders it stays null and ChangeStep refuses to run.
void TutorialAction::ResolveViews()
{
    const std::string& name = GetListenerName();
    const bool strict = mContext.mBuilderIndex == 0;
    const auto require = [strict](bool found, const std::string& message) {
        if (!found && strict)
            THROW_CEXCEPTION(message);
    };

    auto* focus = FindRegistered<ITutoFocusView>(mContext, name + "_Focus");
    mFocusView = focus != nullptr ? &focus->GetFocusViewComponent() : nullptr;
    require(focus != nullptr, "TutoFocusComponent " + name + "_Focus not found .");
    mMainComponent = FindRegistered<SmartComponent>(mContext, name + "_Main");
    require(mMainComponent != nullptr, "Tuto_ " + name + " not found .");
    mPanelView = dynamic_cast<juce::Component*>(FindRegistered<ITutoPanelView>(mContext, "Tuto_List"));
    require(mPanelView != nullptr, "Tuto_List not found .");
    mTextDisplayView = dynamic_cast<juce::Component*>(FindRegistered<ITutoTextView>(mContext, name + "_TextDisplay"));
    require(mTextDisplayView != nullptr, "TutoTextDisplay " + name + "_TextDisplay not found.");
    mTitleComponent = FindRegistered<SmartComponent>(mContext, name + "_Title");
    require(mTitleComponent != nullptr, "TutoTitle " + name + "_Title not found.");
    mTextViewport = FindRegistered<ZoomableComponent>(mContext, "Tuto Text Viewport");
    require(mTextViewport != nullptr, "Tuto Text Viewport from tuto-gui-generated not found.");
}

// The order matters: ReloadTutorials fills the list panel that ResolveViews has just found, and
// the popups are collected through the focus view. The animators are gathered anew, so a second
// call does not double them.
void TutorialAction::onAllGUILoaded()
{
    ResolveViews();
    mAnimators.clear();
    for (const auto& [actionName, action] : mContext.mActions)
        if (auto* animator = dynamic_cast<MultipleStepComponentAnimator*>(action))
            mAnimators.push_back(animator);
    ReloadTutorials(mContext);
    if (ITutoFocusView* focus = Focus())
        focus->CollectPopups();
    OfferInvitation();
}

// LoadTuto switches this on and CloseTuto switches it off, so the two calls have to stay paired.
void TutorialAction::SetAnimatorsImmediate(bool immediate)
{
    for (MultipleStepComponentAnimator* animator : mAnimators)
        animator->SetImmediate(immediate);
}

// ---- catalogue ----

void TutorialAction::GetTutosAndParams(std::vector<TutoFileEntry>& entries, TutoCatalogue& catalogue, SShared& context,
                                       const std::string& presetsRoot)
{
    ReadTutorialCatalogue(entries, catalogue, context, presetsRoot);
}

// Everything is read into a fresh catalogue and moved in only when reading succeeded; after an
// exception the old tutorials remain usable and the result is false. The indices in
// fresh.paramIndices are not used, since the parameter list was given to the constructor.
bool TutorialAction::ReloadTutorials(SShared& context)
{
    TutoCatalogue fresh;
    // Starting from the present name keeps it when the new reading does not set one.
    fresh.newsTutoName = mNewsTutoName;
    try
    {
        std::vector<TutoFileEntry> entries;
        ListTutorialFiles(mTutorialsFolder, entries);
        GetTutosAndParams(entries, fresh, context, mPresetsRoot);
    }
    catch (const std::exception& e)
    {
        CLOG_AT("gui", LogLevel::Error, "Tutorials - [ReloadTutorials] ", e.what());
        return false;
    }
    mTutorials = std::move(fresh.tutorials);
    mHasCategories = fresh.hasCategories;
    mNewsTutoName = std::move(fresh.newsTutoName);
    // The index referred to the old list. A running tutorial keeps its screens, which are a
    // separate copy in mScreens, but CloseTuto will then skip its closing screen.
    mCurrentTutorial.reset();
    if (ITutoPanelView* panel = Panel())
    {
        for (const auto& [category, names] : GetTutosByCategory())
            panel->SetCategory(category, names);
        panel->UpdateLayout();
    }
    return true;
}

// The first tutorial with the name wins. A miss is logged as an error and gives -1, which callers
// must test before using the result as an index.
std::int32_t TutorialAction::GetTutoIdFromName(const std::string& name) const
{
    for (size_t i = 0; i < mTutorials.size(); ++i)
        if (mTutorials[i].name == name)
            return static_cast<std::int32_t>(i);
    CLOG_AT("gui", LogLevel::Error, "Tutorials - [GetTutoIdFromName] Couldn't load Tutorial ", name);
    return -1;
}

std::string TutorialAction::GetTutoTitleFromName(const Tutorial& tutorial)
{
    return TutoTitleFromName(tutorial.name);
}

// Groups appear in the order in which their categories first occur, and names keep catalogue order
// inside them. Tutorials of categories A, B, A give A with two names, then B with one.
TutorialAction::CategoryGroups TutorialAction::GetTutosByCategory() const
{
    CategoryGroups groups;
    for (const Tutorial& tutorial : mTutorials)
    {
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& entry) { return entry.first == tutorial.category; });
        if (group == groups.end())
        {
            groups.emplace_back(tutorial.category, std::vector<std::string>());
            // emplace_back may move the vector's storage, so the iterator is taken again from the
            // new end.
            group = std::prev(groups.end());
        }
        group->second.push_back(tutorial.name);
    }
    return groups;
}

// A name's position equals the index that LoadTuto expects.
std::vector<std::string> TutorialAction::GetTutoNames() const
{
    std::vector<std::string> names;
    names.reserve(mTutorials.size());
    for (const Tutorial& tutorial : mTutorials)
        names.push_back(tutorial.name);
    return names;
}

// ---- running ----

const TutoScreen* TutorialAction::GetCurrentScreen() const
{
    // The pointer leads into mScreens, so it is valid only until a tutorial is loaded or closed.
    // Code that runs slots in between needs a copy instead.
    if (!mCurrentScreen || *mCurrentScreen >= mScreens.size())
        return nullptr;
    return &mScreens[*mCurrentScreen];
}

// Keeps standard exceptions from leaving a slot: they are logged with the operation's name and
// become false. Exceptions of other types still pass through.
bool TutorialAction::RunGuarded(const char* operation, const std::function<bool()>& body)
{
    try
    {
        return body();
    }
    catch (const std::exception& e)
    {
        CLOG_AT("gui", LogLevel::Error, "Tutorials - [", operation, "] ", e.what());
        return false;
    }
}

// A path that cannot be resolved within the presets folder gives false. If mPresetLoader is set it
// takes the place of the browser entirely; without it a missing browser controller is an
// exception, not a plain failure.
bool TutorialAction::LoadPresetText(const std::string& preset)
{
    const std::optional<std::string> path = ResolveTutoPresetPath(mPresetsRoot, preset);
    if (mPresetLoader)
        return path.has_value() && mPresetLoader(*path);
    auto* browser = mPresetManager != nullptr
                        ? dynamic_cast<PresetBrowserController*>(mPresetManager->FindPresetBrowserController())
                        : nullptr;
    if (browser == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    if (!path)
    {
        CLOG_AT("gui", LogLevel::Error, "Tutorials - Preset outside the presets folder: ", preset);
        return false;
    }
    return browser->LoadPresetFromPath(0, 0, *path, 3);
}

// The launch signals go out before any state changes, so their slots still see the previous
// tutorial. An index outside the catalogue is refused before anything is sent.
bool TutorialAction::LoadTuto(std::int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= mTutorials.size())
        return false;
    mTutoLaunched(1);
    mTutoLaunchedVoid();
    SetAnimatorsImmediate(true);
    // A slot of the signals may have read the catalogue again.
    if (static_cast<size_t>(index) >= mTutorials.size())
        return false;
    // A copy, because loading a preset or running a slot further down may replace mTutorials and
    // would leave a reference dangling.
    const Tutorial tutorial = mTutorials[static_cast<size_t>(index)];
    mCurrentTutorial = static_cast<size_t>(index);
    mRunningIndex = index;
    mScreens = tutorial.screens;
    // With no current screen, ChangeStep starts at the first one.
    mCurrentScreen.reset();

    const std::int32_t help = GetTutoIdFromName(mRoutingHelpName);
    if (help != -1 && help == mRunningIndex)
        mTutoHelpLaunched();

    // The running index is already set at this point, so the tutorial counts as started even when
    // its preset fails, and CloseTuto can still end it.
    if (!tutorial.openingPreset.empty() && !LoadPresetText(tutorial.openingPreset))
    {
        CLOG_AT("gui", LogLevel::Error, "Tutorials - [LoadTuto] Couldn't load preset ", tutorial.openingPreset);
        return false;
    }

    ITutoFocusView* focus = Focus();
    // The overlay appears only when the views are present; ChangeStep checks them again and
    // returns false if one is missing.
    if (mMainComponent != nullptr && focus != nullptr && Panel() != nullptr && mTitleComponent != nullptr)
    {
        juce::Component& overlay = focus->GetFocusViewComponent();
        overlay.setVisible(true);
        overlay.setWantsKeyboardFocus(true);
        mMainComponent->setVisible(true);
        mTitleComponent->SetText(GetTutoTitleFromName(tutorial));
        mTitleComponent->repaint();
    }
    try
    {
        return ChangeStep(1);
    }
    catch (...)
    {
        // As a failed opening preset: the tutorial runs without a screen until it is closed.
        mCurrentScreen.reset();
        throw;
    }
}

// A direction of 1 goes forward and any other value goes back. Each change scrolls the text to its
// top and hides visible popups before the new screen is applied. Stepping past either end closes
// the tutorial and returns what CloseTuto returns.
bool TutorialAction::ChangeStep(std::int32_t direction)
{
    ITutoFocusView* focus = Focus();
    ITutoPanelView* panel = Panel();
    if (focus == nullptr || mMainComponent == nullptr || panel == nullptr || mTextViewport == nullptr)
        return false;
    mTextViewport->GetViewport().setViewPosition(0, 0);
    for (juce::Component* popup : focus->GetPopups())
        if (popup != nullptr && popup->isVisible())
            popup->setVisible(false);
    if (mScreens.empty())
        return CloseTuto();

    // The index is unsigned, so one comparison covers both ends. With 3 screens, Next on index 2
    // gives 3, and Previous on index 0 wraps to the largest 64-bit value; both are at least 3 and
    // close the tutorial.
    std::uint64_t index = 0;
    if (mCurrentScreen)
        index = direction == 1 ? mScreenIndex + 1 : mScreenIndex - 1;
    mScreenIndex = index;
    if (index >= mScreens.size())
        return CloseTuto();
    // Set before the screen's action runs, so that the check after ExecuteAction can tell whether
    // a slot moved to another step.
    mCurrentScreen = static_cast<size_t>(index);
    const bool last = index + 1 == mScreens.size();
    if (SmartComponent* next = panel->GetNextButton())
        next->SetText(last ? std::string("Close") : panel->GetNextText());

    // A copy: the screen's slots may close the tutorial or read the catalogue again.
    const TutoScreen screen = mScreens[static_cast<size_t>(index)];
    if (!ExecuteAction(&screen))
        return false;
    // A slot of the screen may have closed the tutorial, which sets the running index to -1, or
    // changed the step. Showing this screen now would overwrite the newer state.
    if (mRunningIndex == -1 || mCurrentScreen != static_cast<size_t>(index))
        return false;
    ShowSteps(screen, index);
    return true;
}

// Only displays: the screen's preset, parameters and signals have been applied by ChangeStep. Each
// button or label of the panel may be missing and is then skipped.
void TutorialAction::ShowSteps(const TutoScreen& screen, std::uint64_t index)
{
    ITutoFocusView* focus = Focus();
    ITutoPanelView* panel = Panel();
    if (focus == nullptr || panel == nullptr)
        return;
    const TutoStep& step = screen.step;
    focus->SetZones(step.zones);
    focus->SetTooltips(step.tooltips);
    bool toolbarFlag = true;
    const std::set<SmartComponent*> highlighted = HighlightedComponents(step.components, toolbarFlag);
    focus->SetHighlightedComponents(highlighted, toolbarFlag);

    // Next is offered only when the step waits for it. On the last step with any other condition
    // Next is hidden, so Close stays visible.
    const bool nextShown = step.condition == kTutoConditionNext;
    if (SmartComponent* next = panel->GetNextButton())
        next->setVisible(nextShown);
    // On the last step Next reads "Close": one Close button, not two.
    if (SmartComponent* close = panel->GetCloseButton())
        close->setVisible(!(nextShown && panel->GetNextButton() != nullptr && index + 1 == mScreens.size()));
    if (SmartComponent* previous = panel->GetPreviousButton())
        previous->setVisible(index != 0);
    // The box is hidden while its texts are replaced and laid out, and shown again once they are
    // complete.
    SmartComponent* textBox = panel->GetTextBox();
    if (textBox != nullptr)
        textBox->setVisible(false);
    if (ITutoTextView* text = TextDisplay())
    {
        text->SetTexts(step.texts);
        text->UpdateTexts();
    }
    if (textBox != nullptr)
        textBox->setVisible(true);
    // The index counts from 0 and the label from 1, so the first of 5 screens reads "1/5".
    if (SmartComponent* label = panel->GetStepLabel())
        label->SetText(std::to_string(index + 1) + "/" + std::to_string(mScreens.size()));
}

// Splits the list at semicolons without trimming, so in "A; B" the second name begins with a
// space. Empty and unknown names are skipped, and a name given twice yields one entry.
std::set<SmartComponent*> TutorialAction::HighlightedComponents(const std::string& components, bool& toolbarFlag) const
{
    std::set<SmartComponent*> found;
    toolbarFlag = true;
    if (components.empty())
        return found;
    size_t start = 0;
    while (true)
    {
        const size_t end = components.find(';', start);
        const std::string name = components.substr(start, end == std::string::npos ? std::string::npos : end - start);
        SmartComponent* component = name.empty() ? nullptr : FindRegistered<SmartComponent>(mContext, name);
        if (component != nullptr)
        {
            found.insert(component);
            // The flag drops to false as soon as a highlighted component is one of the two
            // toolbars or lies anywhere inside one.
            for (const juce::Component* toolbar : {mToolbarPreset.getComponent(), mToolbarBottom.getComponent()})
                if (toolbar != nullptr && (toolbar == component || toolbar->isParentOf(component)))
                    toolbarFlag = false;
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return found;
}

// An index of -1 never counts as bound, even if the entries contain it, and an entry without a
// controller does not count either.
bool TutorialAction::IsParamBound(std::int32_t paramId) const
{
    if (paramId == -1)
        return false;
    return std::any_of(GetEntries().begin(), GetEntries().end(),
                       [paramId](const DeclarativeUI::ParamControllerEntry& entry) {
                           return entry.mParamId == paramId && entry.mController != nullptr;
                       });
}

// Turns a setting into the 0 to 1 range that SetValueOf is given. A setting that is not mapped is
// taken as already normalised. The parameter must be bound, because the mapped case asks its
// controller; ExecuteAction checks this first.
double TutorialAction::NormalisedValueOf(const TutoParamSetting& setting)
{
    double value = setting.value;
    if (setting.setToMapped)
    {
        IParameterController& controller = GetParamController(setting.paramIndex);
        const std::vector<std::string> items = controller.GetItems();
        // For a discrete parameter the value is an item's index, with any fraction cut off. With 5
        // items, 2.7 becomes 2 and then 2 / 4 = 0.5. A single item gives 0, which avoids dividing
        // by zero.
        if (controller.IsDiscrete() && !items.empty())
            value = items.size() > 1
                        ? std::trunc(static_cast<double>(setting.value)) / static_cast<double>(items.size() - 1)
                        : 0.0;
        else
            value = controller.GetMapper().ValueToNormalized(setting.value);
    }
    // Tested before the clamp, since every comparison with NaN is false and std::clamp would pass
    // it through.
    if (std::isnan(value))
        return 0.0;
    return std::clamp(value, 0.0, 1.0);
}

// Applies a screen in a fixed order: preset, parameters, signals. The preset comes first so that
// it cannot replace the values the screen sets. A failure stops the remaining steps and gives
// false, but what has been applied by then is not undone.
bool TutorialAction::ExecuteAction(const TutoScreen* screen)
{
    if (screen == nullptr)
    {
        CLOG_AT("gui", LogLevel::Error, "Tutorials - [ExecuteAction] Action is null ");
        return false;
    }
    // Nothing of the screen is applied unless every parameter it sets is bound.
    for (const TutoParamSetting& setting : screen->params)
        if (!IsParamBound(setting.paramIndex))
        {
            CLOG_AT("gui", LogLevel::Error, "Tutorials - [ExecuteAction] parameter not bound ", setting.paramIndex);
            return false;
        }
    if (!screen->preset.empty() && !LoadPresetText(screen->preset))
    {
        CLOG_AT("gui", LogLevel::Error, "Tutorials - [ExecuteAction] Couldn't load preset ", screen->preset);
        return false;
    }
    for (const TutoParamSetting& setting : screen->params)
        SetValueOf(setting.paramIndex, static_cast<float>(NormalisedValueOf(setting)), false);
    for (const TutoSignalSetting& signal : screen->signals)
        if (!SendPreSignal(signal))
            return false;
    return true;
}

// Works for a user's request as well as for stepping past either end. If the closing screen fails,
// the result is false and the tutorial stays open with its state untouched. After a catalogue
// reload there is no current tutorial, so the closing screen is skipped and the rest still runs.
bool TutorialAction::CloseTuto()
{
    if (mCurrentTutorial && *mCurrentTutorial < mTutorials.size())
    {
        // Copied because the closing screen's signals may lead to a reload that replaces
        // mTutorials while it is in use.
        const TutoScreen closing = mTutorials[*mCurrentTutorial].closingScreen;
        if (!ExecuteAction(&closing))
        {
            CLOG_AT("gui", LogLevel::Error, "Tutorials - [CloseTuto] Couldn't close tutorial");
            return false;
        }
    }
    mTutoLaunched(0);
    mTutoClosedVoid();
    SetAnimatorsImmediate(false);
    mCurrentScreen.reset();
    mScreens.clear();
    ITutoFocusView* focus = Focus();
    if (mMainComponent != nullptr && focus != nullptr)
    {
        juce::Component& overlay = focus->GetFocusViewComponent();
        overlay.setVisible(false);
        mMainComponent->setVisible(false);
        overlay.setWantsKeyboardFocus(false);
    }
    // From here on nothing counts as running; ChangeStep relies on this value to notice that a
    // slot closed the tutorial under it.
    mRunningIndex = -1;
    return true;
}
} // namespace JuceVelmoraLib
