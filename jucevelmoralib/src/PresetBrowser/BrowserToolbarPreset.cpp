/*
 * Shows the current preset's name on a toolbar and turns clicks, keys and slot calls into loading,
 * stepping, saving and marking presets. The work on the preset list goes to the
 * PresetBrowserController found through the preset manager; the manager's callbacks then refresh
 * the name, the heart and the picture and emit the signals. Stepping shows the new name at once
 * and loads it later from a timer, with mPendingPresetPath carrying the choice between the two.
 * Set-up has two stages: UpdateAfterChildrenLoading for the toolbar's own buttons, then
 * InitAfterAllGUILoaded for popups and views elsewhere in the GUI.
 */
#include "jucevelmoralib/src/PresetBrowser/BrowserToolbarPreset.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/DeclarativeUI/IGuiBuilder.h"
#include "jucevelmoralib/src/PresetBrowser/PresetBrowserView.h"
#include "jucevelmoralib/src/PresetBrowser/PresetSavePopup.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/SoundDesign/SoundDesignerWindow.h"
#include "jucevelmoralib/src/Tutorials/TutoEditor/TutoEditorWindow.h"
#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"
#include "jucevelmoralib/src/widgets/windows/TopLevelComponent.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/Resources.h"

#include <chrono>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace JuceVelmoraLib
{
namespace
{
constexpr const char* kNoController = "The preset Browser Controller hasn't been created yet";

// Emits a signal of that name and signature registered on the component; nothing when there is none.
template <class Signature, class... Args>
void EmitOn(DeclarativeUI::SmartComponent* component, const std::string& name, Args&&... args)
{
    if (component == nullptr)
        return;
    DeclarativeUI::SignalSlotEntry entry;
    if (!component->GetSignal(name, entry))
        return;
    if (auto* signal = DeclarativeUI::GetSignalObject<Signature>(entry))
        (*signal)(std::forward<Args>(args)...);
}

// Gives null both for a missing child and for a child of another class, so the null test in
// IsMandatoryButtonsDefined catches either case.
template <class T>
T* FindTyped(DeclarativeUI::SmartComponent& owner, const char* name)
{
    return dynamic_cast<T*>(owner.FindChild(name, true));
}

// 64-bit FNV-1a of the bytes.
uint64_t Fnv1a(const std::string& text)
{
    // The multiplication wraps modulo 2^64, as unsigned arithmetic does. The result depends on the
    // bytes alone, so a name hashes the same in each run, which std::hash does not promise.
    uint64_t hash = 14695981039346656037ull;
    // Read as unsigned: a signed char above 127, as in UTF-8 names, would be sign-extended and
    // flip the upper bits of the hash too.
    for (unsigned char c : text)
    {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Turns "res//images/../bmp" into "res/bmp/", so that file names can be appended directly. An
// empty folder stays empty rather than becoming "/", which would point at the root.
std::string WithTrailingSlash(std::string folder)
{
    folder = fs::path(folder).lexically_normal().generic_string();
    if (!folder.empty() && folder.back() != '/')
        folder.push_back('/');
    return folder;
}
} // namespace

BrowserToolbarPreset::BrowserToolbarPreset(const std::string& name, IPresetManager* manager, bool isStandalone,
                                           int hostFamily, int partIndex)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mPresetManager(manager),
      mVersionTooNewMessage("This preset can't be opened in this version of " +
                            InstrumentCatalog::ProductDisplayName() + ".\nPlease update to the latest version."),
      mPartIndex(partIndex), mFileDialogFolder(juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)),
      mIsStandalone(isStandalone), mPresetPopupMenu(manager, 2, true), mHostFamily(hostFamily)
{
    // Signals and slots are registered under a name together with a signature. Other components
    // look them up by both, as EmitOn does, so a changed name or argument type has to be changed
    // at the users as well.
    RegisterSignal<void(int32_t)>("CustomItemClicked", &mCustomItemClicked);
    RegisterSignal<void()>("LoadAnyPreset", &mLoadAnyPreset);
    RegisterSignal<void()>("LoadPreset", &mLoadPreset);
    RegisterSignal<void()>("LoadPresetMulti", &mLoadPresetMulti);
    RegisterSignal<void(int32_t)>("IsPlaylistPreset", &mIsPlaylistPreset);
    RegisterSignal<void(const std::string&)>("ChangeCurrentPresetName", &mChangeCurrentPresetName);
    RegisterSignal<void(const std::string&)>("ChangeCurrentPresetMultiName", &mChangeCurrentPresetMultiName);
    RegisterSignal<void()>("StartLoadPresetMulti", &mStartLoadPresetMulti);
    RegisterSignal<void()>("StopLoadPresetMulti", &mStopLoadPresetMulti);
    RegisterSignal<void()>("StartLoadPreset", &mStartLoadPreset);
    RegisterSignal<void()>("StopLoadPreset", &mStopLoadPreset);
    RegisterSignal<void()>("OpenAudioSettings", &mOpenAudioSettings);
    RegisterSignal<void()>("OpenAbout", &mOpenAbout);
    RegisterSignal<void()>("ImportSuccessful", &mImportSuccessful);
    RegisterSignal<void(int32_t)>("Save", &mSaveSignal);
    RegisterSignal<void()>("SaveDone", &mSaveDone);
    RegisterSignal<void()>("TutoClicked", &mTutoClicked);
    RegisterSignal<void()>("ZoomIn", &mZoomIn);
    RegisterSignal<void()>("ZoomOut", &mZoomOut);
    RegisterSignal<void()>("PresetLoadedAllDone", &mPresetLoadedAllDone);
    RegisterSignal<void()>("DeletePreset", &mDeletePreset);
    RegisterSignal<void()>("DeletePlaylistPreset", &mDeletePlaylistPreset);
    RegisterSignal<void(int32_t)>("IsStandalone", &mIsStandaloneSignal);
    RegisterSignal<void()>("CreateNewPlaylist", &mCreateNewPlaylist);
    RegisterSignal<void()>("PresetSelectedInToolbar", &mPresetSelectedInToolbar);
    RegisterSignal<void()>("DiscoverSimilarPresets", &mDiscoverSimilarPresets);

    RegisterSlot<void(int32_t)>("SetAudioSettingsEnabled", [this](int32_t v) { mAudioSettingsEnabled = v > 0; });
    RegisterSlot<void()>("ResultListChanged", [] {});
    RegisterSlot<void(const std::string&, int32_t)>(
        "NewPresetToLoad", [this](const std::string& path, int32_t part) { LoadPresetPath(path, part); });
    RegisterSlot<void()>("Save", [this] {
        // A named variable, because Save takes the request by reference and hands it on to
        // PrepareSave, which may change it. The first value is saveAs, the second the part.
        SaveRequest request {false, 0};
        Save(request);
    });
    RegisterSlot<void()>("SaveAs", [this] {
        SaveRequest request {true, 0};
        Save(request);
    });
    RegisterSlot<void()>("OpenSettingsMenu", [this] { ShowSettingsMenu(); });
    RegisterSlot<void()>("ConvertSingleToMulti", [this] {
        if (mPresetManager)
            mPresetManager->ConvertCurrentEditedPresetFromSingleToMulti(true);
    });
    RegisterSlot<void()>("ConvertSingleToMultiWithoutDuplicatingChild", [this] {
        if (mPresetManager)
            mPresetManager->ConvertCurrentEditedPresetFromSingleToMulti(false);
    });
    RegisterSlot<void()>("ConvertMultiToSingle", [this] {
        if (mPresetManager)
            mPresetManager->ConvertCurrentEditedPresetFromMultiToSingle();
    });
    RegisterSlot<void()>("PresetInfoMenuClicked", [this] { ShowPresetInfoMenu(); });
    // Zero steps back; any other value, negative ones included, steps forward.
    RegisterSlot<void(int32_t)>("LoadPreviousOrNextPreset", [this](int32_t v) {
        if (v != 0)
            NextPreset();
        else
            PreviousPreset();
    });
    RegisterSlot<void()>("FocusToolbar", [this] { FocusToolbar(); });

    if (mPresetManager)
        mPresetManager->AddListener(this);
}

BrowserToolbarPreset::~BrowserToolbarPreset()
{
    // Stopped first, so that no pending load starts while the members it uses are being torn down.
    stopTimer(kLoadTimer);
    // The editor's window lets go of the GUI's components while they still exist.
    mTutoEditorOpener.reset();
    mSoundDesignWindow.reset();
    for (Button* button : {mPresetNameButton, mSettingsButton, mNextButton, mPreviousButton, mFavoriteButton})
        if (button != nullptr)
            button->RemoveListener(this);
    if (mPresetManager)
    {
        mPresetManager->RemoveListener(this);
        // FindController and not Controller(): the latter throws when there is no controller, and
        // an exception leaving a destructor ends the program.
        if (PresetBrowserController* controller = FindController())
            controller->ForgetToolbar(this);
    }
    DisconnectAll();
}

PresetBrowserController* BrowserToolbarPreset::FindController() const
{
    return mPresetManager ? dynamic_cast<PresetBrowserController*>(mPresetManager->FindPresetBrowserController())
                          : nullptr;
}

// For code that cannot go on without the controller. It throws std::runtime_error where
// FindController gives null, that is without a manager or when the manager's controller is of
// another class. Use FindController where a missing controller is acceptable.
PresetBrowserController& BrowserToolbarPreset::Controller() const
{
    PresetBrowserController* controller = FindController();
    if (controller == nullptr)
        throw std::runtime_error(kNoController);
    return *controller;
}

// ---------------------------------------------------------------------------------------------------------
// Building

void BrowserToolbarPreset::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    mImagesFolder = WithTrailingSlash(Velmora::Resources::GetInstance()->GetResourcesFolder() +
                                      "/images/kx8_images/bmp/");
    // "__SIZE__" stays in this path as a placeholder, and UpdatePresetInfoImage passes it on to
    // the image component unchanged. ScanPresetBackgrounds reads the real folder instead and puts
    // the image manager's size variable in that place.
    mPresetBackgroundFolder = WithTrailingSlash(mImagesFolder + "__SIZE__/preset_bg/");
    ScanPresetBackgrounds(mImagesFolder, mBackgroundVariants);
    // Toolbars of other parts stop here: they look up no buttons and do not register with the
    // controller. Code shared by both kinds therefore has to test the button pointers before using
    // them.
    if (mPartIndex != 0)
        return;
    Controller().SetToolbar(this);
    mPresetNameButton = FindTyped<Button>(*this, kPresetNameButton);
    mSettingsButton = FindTyped<Button>(*this, kSettingsButton);
    mBanner = FindChild(kBanner, true);
    mPreviousButton = FindTyped<Button>(*this, kPreviousButton);
    mNextButton = FindTyped<Button>(*this, kNextButton);
    mFavoriteButton = FindTyped<Button>(*this, kFavoriteButton);
    // Not among the mandatory buttons checked below, so a toolbar without it still loads and
    // FocusToolbar then does nothing.
    mLibraryButton = FindTyped<Button>(*this, kLibraryButton);
    if (!IsMandatoryButtonsDefined())
    {
        // The message is followed by its source position a second time.
        CLOG_AT("internal", LogLevel::Error, "Missing mandatory button in toolbar. ", LogShortNameView(__FILE__, "/\\"),
                ':', __LINE__, " [", LogShortNameView(__func__, ":"), "] ");
        throw Velmora::CException("Missing at least one mandatory button", __FILE__, __LINE__);
    }
    for (Button* button : {mPresetNameButton, mSettingsButton, mNextButton, mPreviousButton, mFavoriteButton})
        button->AddListener(this);
    if (!mPresetNameButton->TextElement().GetEllipsize())
    {
        mPresetNameButton->TextElement().SetEllipsize(true);
        mPresetNameButton->repaint();
    }
}

// Second stage of the set-up, for things that are not children of this toolbar and exist only once
// the whole GUI is built. They are looked up by name in the build context. Part 0 needs the
// context and the save popup and throws CException without them; other parts manage without both.
void BrowserToolbarPreset::InitAfterAllGUILoaded(BasicShared& basic)
{
    SmartComponent::InitAfterAllGUILoaded(basic);
    auto* context = dynamic_cast<DeclarativeUI::SShared*>(&basic);
    const auto findBuilt = [context](const char* name) -> DeclarativeUI::SmartComponent* {
        if (context == nullptr)
            return nullptr;
        const auto found = context->mComponents.find(name);
        return found != context->mComponents.end() ? found->second : nullptr;
    };
    mPresetInfoImage = findBuilt("preset info viewer image background");
    if (mPartIndex == 0)
    {
        if (context != nullptr)
            InitPopups(*context);
        mPresetBrowser = dynamic_cast<PresetBrowser*>(Controller().GetBrowserView());
        if (context == nullptr)
            throw Velmora::CException("(in BrowserToolbarPreset) no build context", __FILE__, __LINE__);
        DeclarativeUI::SmartComponent* popup = context->GetRequiredComponent(PresetSavePopup::kComponentName,
                                                                             "BrowserToolbarPreset", "");
        mSavePopup = dynamic_cast<PresetSavePopup*>(popup);
        if (mSavePopup == nullptr)
            throw Velmora::CException("(in BrowserToolbarPreset) Mandatory component PresetSavePopup has wrong type.",
                                      __FILE__, __LINE__);
    }
    // Run once by hand, so that the banner, name, heart and picture show the current preset before
    // the manager reports a change. It also emits the signals of a loaded preset.
    OnPresetListChanged();
    PresetBrowserController* controller = FindController();
    // The warning needs a visible toolbar and a message popup. FindController is used because a
    // toolbar of another part may get here without a controller.
    if (isVisible() && mMessagePopup != nullptr && controller != nullptr &&
        !controller->GetModel().GetDatabase().IsLoaded())
    {
        ResetMessagePopup(IMessagePopup::kKindError);
        mMessagePopup->SetMessage("Some critical files are corrupted. Please reinstall your plugin.");
        mMessagePopup->Show();
    }
    mIsStandaloneSignal(mIsStandalone ? 1 : 0);
    // May stay null. OpenPresetMenu then falls back to its own popup menu.
    mPopupContainer = dynamic_cast<ATopLevelComponent*>(findBuilt("PresetToolbarPopup Container"));
}

void BrowserToolbarPreset::ResetMessagePopup(int kind)
{
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->SetType(kind);
}

bool BrowserToolbarPreset::IsMandatoryButtonsDefined() const
{
    return mPresetNameButton && mFavoriteButton && mNextButton && mSettingsButton && mPreviousButton;
}

// ---------------------------------------------------------------------------------------------------------
// Loading and stepping

void BrowserToolbarPreset::LoadPresetPath(const std::string& path, int part)
{
    PresetBrowserController& controller = Controller();
    // Part 0 stands for "this toolbar's part" on toolbars of other parts. On the toolbar of part
    // 2, a request for part 3 loads into 3, and a request for part 0 goes on below and loads into
    // 2. On the toolbar of part 0, part 0 means itself.
    if (part != 0 || part == mPartIndex)
    {
        controller.LoadPresetFromPath(1, part, path, 3);
        return;
    }
    // An empty path is ignored on this branch only; the branch above passes it on to the
    // controller.
    if (path.empty())
        return;
    CLOG("preset", LogLevel::Notice, "The preset chosen on the toolbar of part ", mPartIndex,
         " is loaded into that part: ", path);
    controller.LoadPresetFromPath(1, mPartIndex, path, 3);
}

bool BrowserToolbarPreset::LoadPresetAtIndex(int index)
{
    // Not while the save popup or its message asks the user something.
    if ((mSavePopup != nullptr && mSavePopup->isVisible()) ||
        (mSavePopup != nullptr && mSavePopup->GetMessagePopup() != nullptr &&
         mSavePopup->GetMessagePopup()->isVisible()))
        return false;
    CLOG("preset", LogLevel::Notice, "Load the listed preset ", index);
    return Controller().LoadPresetOfRow(index);
}

void BrowserToolbarPreset::NextPreset()
{
    if ((mSavePopup != nullptr && mSavePopup->isVisible()) ||
        (mSavePopup != nullptr && mSavePopup->GetMessagePopup() != nullptr &&
         mSavePopup->GetMessagePopup()->isVisible()))
        return;
    CLOG("preset", LogLevel::Notice, "Load Next Preset - val:", 1);
    // HandleNext comes first and can take over the whole step; the preset list is then left alone.
    if (HandleNext())
        return;
    // A negative result means that nothing was selected, so the shown name and a load already
    // pending stay as they are.
    if (Controller().SelectNextPreset(true) < 0)
        return;
    ShowSteppedPreset();
}

void BrowserToolbarPreset::PreviousPreset()
{
    if ((mSavePopup != nullptr && mSavePopup->isVisible()) ||
        (mSavePopup != nullptr && mSavePopup->GetMessagePopup() != nullptr &&
         mSavePopup->GetMessagePopup()->isVisible()))
        return;
    CLOG("preset", LogLevel::Notice, "Load Previous Preset - val:", 1);
    // The mirror image of NextPreset, with the same three ways out: a save popup in view, a step
    // taken over, or no preset to go to. A change to one usually belongs in both.
    if (HandlePrevious())
        return;
    if (Controller().SelectPreviousPreset(true) < 0)
        return;
    ShowSteppedPreset();
}

// Keeps the painted text and the accessibility title equal. Pass announce as false when a screen
// reader should not be told about the change now.
void BrowserToolbarPreset::SetNameButtonText(const std::string& text, bool announce)
{
    if (mPresetNameButton == nullptr)
        return;
    mPresetNameButton->SetText(text);
    mPresetNameButton->setTitle(juce::String::fromUTF8(text.c_str()));
    if (announce)
        if (auto* handler = AccessibilityHandlerOf(*mPresetNameButton))
            NotifyAccessibility(*handler, juce::AccessibilityEvent::titleChanged);
    mPresetNameButton->repaint();
}

// Functions set in mNotices replace the JUCE calls in this method and the two after it, one by
// one. The handler may be null, as JUCE gives none to a component without accessibility support,
// so callers test it.
juce::AccessibilityHandler* BrowserToolbarPreset::AccessibilityHandlerOf(juce::Component& component)
{
    return mNotices.handlerOf ? mNotices.handlerOf(component) : component.getAccessibilityHandler();
}

void BrowserToolbarPreset::NotifyAccessibility(juce::AccessibilityHandler& handler, juce::AccessibilityEvent event)
{
    if (mNotices.notify)
        mNotices.notify(handler, event);
    else
        handler.notifyAccessibilityEvent(event);
}

void BrowserToolbarPreset::AnnounceText(const std::string& text)
{
    if (mNotices.announce)
        mNotices.announce(text);
    else
        juce::AccessibilityHandler::postAnnouncement(juce::String::fromUTF8(text.c_str()),
                                                     juce::AccessibilityHandler::AnnouncementPriority::medium);
}

void BrowserToolbarPreset::ShowSelectedPreset()
{
    const PresetDataId& selected = Controller().GetModel().GetCurrentPreset();
    if (mPresetNameButton == nullptr || selected.mName.empty())
        return;
    // The loaded preset keeps its modified mark; another one shows its plain name until it loads.
    const PresetDataId shown = GetDisplayedIdentity();
    // Name, pack and instrument together decide whether the selected preset is the loaded one,
    // since two packs may both hold a "Warm Pad". If the indicator is "*", the loaded one shows as
    // "Warm Pad*" and its namesake as "Warm Pad".
    const bool loaded = selected.mName == shown.mName && selected.mPackName == shown.mPackName &&
                        selected.mInstrumentId == shown.mInstrumentId;
    const std::string text = selected.mName +
                             (loaded && mPresetManager != nullptr ? mPresetManager->GetModifiedIndicator() : "");
    // Skipping an unchanged text avoids a repaint and keeps a screen reader from reading the same
    // name again.
    if (text != mPresetNameButton->GetText())
        SetNameButtonText(text, true);
}

// Shows the model's current entry at once but leaves the load to the timer. Stepping through five
// presets faster than mPresetLoadDelayMs shows five names and loads just the fifth. The result is
// 0 in all cases.
int BrowserToolbarPreset::ShowSteppedPreset()
{
    PresetBrowserModel& model = Controller().GetModel();
    // The path is taken now, so the timer loads the preset whose name is shown, even if the
    // model's selection moves in between without another step.
    mPendingPresetPath = model.GetCurrentPath();
    const PresetDataId& current = model.GetCurrentPreset();
    CLOG("preset", LogLevel::Notice, "PreviousNextReloadTimer Selected : ", current.mPackName, ",", current.mName);
    if (mPresetNameButton != nullptr)
    {
        mPresetNameButton->SetText(current.mName);
        mPresetNameButton->setTitle(juce::String::fromUTF8(current.mName.c_str()));
        if (auto* handler = AccessibilityHandlerOf(*mPresetNameButton))
        {
            // A screen reader reads the new title of the focused button itself; elsewhere it is told the name.
            if (mPresetNameButton->hasKeyboardFocus(false))
                NotifyAccessibility(*handler, juce::AccessibilityEvent::titleChanged);
            else
                AnnounceText(current.mName);
            // Tells the next OnPresetLoaded that this name was already spoken, so that it is not
            // announced a second time when the load finishes.
            mNameAnnounced = true;
        }
        mPresetNameButton->repaint();
    }
    // Stopping and starting again restarts the wait, which is what merges quick steps into one
    // load. A negative delay counts as 0, and the load still comes from the timer callback, not
    // from this call.
    stopTimer(kLoadTimer);
    startTimer(kLoadTimer, std::max(mPresetLoadDelayMs, 0));
    return 0;
}

void BrowserToolbarPreset::timerCallback(int timerId)
{
    // Timer ids above 0 are not the load timer's and are ignored.
    if (timerId > 0)
        return;
    Guarded("timerCallback", [this] { LoadPendingPreset(); });
}

void BrowserToolbarPreset::LoadPendingPreset()
{
    // The timer would otherwise fire again after the same delay and reload the preset over and
    // over.
    stopTimer(kLoadTimer);
    PresetBrowserController& controller = Controller();
    // The picture changes before the load starts; OnPresetLoaded sets it again from the preset
    // that was really loaded. Stepped presets go into part 0.
    UpdatePresetInfoImage(controller.GetPresetDataIdByPath(mPendingPresetPath));
    controller.LoadPresetFromPath(1, 0, mPendingPresetPath, 3);
}

// ---------------------------------------------------------------------------------------------------------
// Saving

void BrowserToolbarPreset::Save(SaveRequest& request)
{
    // Read before PrepareSave, which may change the request. The save popup is given the part
    // originally asked for, while mSavePartIndex keeps the part as PrepareSave left it.
    const int requestedPart = request.partIndex;
    PresetDataId target;
    Controller().PrepareSave(target, request);
    mSavePartIndex = request.partIndex;
    // Tested after PrepareSave, so a plain save that PrepareSave turned into a "save as" also
    // opens the popup. Without a popup such a request ends here and nothing is saved.
    if (request.saveAs)
    {
        if (mSavePopup != nullptr)
        {
            mSavePopup->Open(target, this, requestedPart);
            mSavePopup->Show();
        }
        return;
    }
    // A clock function set in mClock replaces the system clock, here and in FormatTimestamp, which
    // makes the time predictable.
    const std::time_t now = mClock ? mClock() : std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    target.mSaveTime = static_cast<uint64_t>(now);
    PopupSaveOk(target, false);
}

void BrowserToolbarPreset::RequestSave()
{
    mSaveSignal(1);
}

// The common end of a plain save and of the save popup. It saves into mSavePartIndex, so Save must
// have run before to set the part. SaveDone is emitted on success only; a failure is logged and
// reported to no one else.
void BrowserToolbarPreset::PopupSaveOk(const PresetDataId& identity, bool)
{
    if (Controller().SavePreset(identity, mSavePartIndex))
    {
        mSaveDone();
        return;
    }
    CLOG_AT("preset", LogLevel::Error, "PopupSaveOk could not save preset ... ", identity.ToString());
}

void BrowserToolbarPreset::PopupClosed()
{
    for (Button* button : {mNextButton, mPreviousButton})
        if (button != nullptr)
            button->SetToggleState(false);
}

// ---------------------------------------------------------------------------------------------------------
// What the user does

void BrowserToolbarPreset::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    Guarded("onSmartComponentClicked", [&] {
        if (component == nullptr)
            return;
        if (component == mSettingsButton)
        {
            // The settings button is a toggle: the click that switches it on opens the menu, and
            // the click that switches it off must not open it again.
            if (mSettingsButton->GetToggleState())
                ShowSettingsMenu();
        }
        else if (component == mNextButton)
            NextPreset();
        else if (component == mPreviousButton)
            PreviousPreset();
        else if (component == mPresetNameButton)
            OpenPresetMenu();
        else if (component == mFavoriteButton)
        {
            if (mPresetBrowser != nullptr)
                Controller().SetCurrentPresetFavorite(mFavoriteButton->GetToggleState());
        }
    });
}

bool BrowserToolbarPreset::keyPressed(const juce::KeyPress& key)
{
    bool handled = false;
    Guarded("keyPressed", [&] {
        const juce::ModifierKeys mods = key.getModifiers();
        // On macOS the shortcuts work with Command as well as with Ctrl.
        const bool ctrl = mods.isCtrlDown() || mods.isCommandDown();
        const bool alt = mods.isAltDown();
        const int code = key.getKeyCode();
        if (code == juce::KeyPress::downKey)
        {
            // Marked as handled before the step, so the arrow key is consumed even when a visible
            // save popup keeps NextPreset from doing anything.
            handled = true;
            NextPreset();
        }
        else if (code == juce::KeyPress::upKey)
        {
            handled = true;
            PreviousPreset();
        }
        else if (ctrl && !alt && (code == 'L' || code == 'l'))
        {
            handled = true;
            // A press and a release, the button counting as hovered for the release (a button ignores a
            // release away from the pointer).
            if (mFavoriteButton != nullptr)
            {
                const juce::MouseEvent e = MakeSyntheticMouseEvent();
                // The click runs the button's listeners, which may delete the button, so the
                // pointer is tested again before each further step.
                const juce::Component::SafePointer<Button> button(mFavoriteButton);
                button->mouseDown(e);
                if (button != nullptr)
                    button->SetForcedHover(true);
                if (button != nullptr)
                    button->mouseUp(e);
                if (button != nullptr)
                    button->SetForcedHover(false);
            }
        }
        else if (ctrl && !alt && code >= '1' && code <= '9')
        {
            handled = true;
            // The digit is left to the result list to interpret. The key counts as handled here
            // even when there is no list to receive it.
            if (mPresetBrowser != nullptr && mPresetBrowser->GetResultList() != nullptr)
                mPresetBrowser->GetResultList()->keyPressed(key);
        }
    });
    // The base class sees just the keys not handled above, since || stops at the first true.
    return handled || SmartComponent::keyPressed(key);
}

void BrowserToolbarPreset::OpenPresetMenu()
{
    if (mPresetNameButton == nullptr)
        return;
    // The popup container, when the GUI has one, takes the place of the menu, and no choice then
    // comes back through ApplyPresetMenuChoice.
    if (mPopupContainer != nullptr)
    {
        mPopupContainer->Show();
        return;
    }
    PresetBrowserController& controller = Controller();
    mPresetPopupMenu.mTargetComponent = mPresetNameButton;
    mPresetPopupMenu.mSelectedPreset = controller.GetModel().GetCurrentPreset();
    mPresetNameButton->SetToggleState(true);
    const int category = controller.GetModel().mListFilter.category;
    // The filter section appears for categories 1 and 2, and for other categories while a filter
    // is active.
    mPresetPopupMenu.mShowFilterSection = category == 1 || category == 2 || controller.HasActiveFilters();
    // The menu answers later, when the toolbar may already be gone; the safe pointer is null then
    // and the choice is dropped.
    const juce::Component::SafePointer<BrowserToolbarPreset> self(this);
    try
    {
        mPresetPopupMenu.ShowPopupMenu(PresetPopupMenu::kTypesMenu, true, [self](int chosen) {
            if (BrowserToolbarPreset* toolbar = self.getComponent())
                toolbar->Guarded("OpenPresetMenu", [toolbar, chosen] { toolbar->ApplyPresetMenuChoice(chosen); });
        });
    }
    catch (...)
    {
        // The button is normally released by ApplyPresetMenuChoice. If the menu fails to open,
        // that call does not come, and the button would stay pressed.
        mPresetNameButton->SetToggleState(false);
        throw;
    }
}

void BrowserToolbarPreset::ApplyPresetMenuChoice(int chosen)
{
    // Released before the test of the choice, because a dismissed menu, which gives 0 or less, has
    // to release the button too.
    if (mPresetNameButton != nullptr)
        mPresetNameButton->SetToggleState(false);
    if (chosen <= 0)
        return;
    PresetBrowserController& controller = Controller();
    PresetBrowserModel& model = controller.GetModel();
    const PresetDataId chosenId = mPresetPopupMenu.mSelectedPreset;
    const std::string path = controller.GetPresetFilePath(chosenId, true);
    bool inList = false;
    // Looks for the chosen preset in the list as it is filtered now. With category 0 the search is
    // skipped, so the filters are cleared below even if the preset is in the list.
    if (model.mListFilter.category != 0)
        for (const PresetListEntry& entry : model.GetResultList())
            if (entry.mFilePath == path)
            {
                inList = true;
                break;
            }
    if (!inList)
    {
        controller.ClearFilters(true);
        mPresetSelectedInToolbar();
        // Menu numbers count through the filter section, then the section of all presets, then the
        // types. With 5 and 20 entries in the first two, choice 25 still belongs to all presets,
        // while 26 was picked under a type, and that type becomes the filter.
        if (chosen > mPresetPopupMenu.mFilterSectionCount + mPresetPopupMenu.mAllPresetsSectionCount)
        {
            controller.GetTypesList().ToggleItem(chosenId.mType, true, false);
            const auto& subtypeTypes = mPresetPopupMenu.mSubtypeTypes;
            // The subtype is selected too when the menu showed subtypes for all types, or for this
            // type in particular.
            if (mPresetPopupMenu.mShowSubtypes ||
                std::find(subtypeTypes.begin(), subtypeTypes.end(), chosenId.mType) != subtypeTypes.end())
                controller.GetSubtypesList().ToggleItem(chosenId.mSubtype, true, false);
            // The toggles above change the filter lists; these two calls then bring the views and
            // the preset list in line with them.
            controller.RefreshFilterViews();
            controller.RefreshPresetList(true, true);
        }
    }
    // The current entry has to be set before ShowSteppedPreset, which takes the name and path to
    // load from the model. A choice with a path but with instrument id 0 leaves the current entry
    // as it was.
    if (path.empty())
        controller.ClearCurrentEntry();
    else if (chosenId.mInstrumentId != 0)
        controller.SetCurrentEntry(chosenId, path);
    ShowSteppedPreset();
}

void BrowserToolbarPreset::HidePopupContainer()
{
    if (mPopupContainer != nullptr)
        mPopupContainer->Hide();
}

void BrowserToolbarPreset::SetFavoriteButtonState(bool liked)
{
    if (mFavoriteButton != nullptr)
        mFavoriteButton->SetToggleState(liked);
    // Sent even when this toolbar has no favorite button, as the controller's side depends on the
    // tag and not on the button.
    Controller().NotifyCurrentTagChanged();
}

void BrowserToolbarPreset::UpdateFavoriteButton()
{
    if (!mPresetManager)
        return;
    // The library knows whether the preset is liked; a state restored from a project may tell an older answer.
    const std::optional<bool> stored = Controller().IsCurrentPresetLiked();
    // Without a stored answer the preset keeps its own flag. The test for a difference avoids
    // setting a value that is already there.
    if (stored && *stored != mPresetManager->GetCurrentPreset().mId.mFavorite)
        mPresetManager->SetCurrentPresetFavorite(*stored);
    SetFavoriteButtonState(mPresetManager->GetCurrentPreset().mId.mFavorite);
}

void BrowserToolbarPreset::FocusToolbar()
{
    if (mLibraryButton != nullptr)
        mLibraryButton->grabKeyboardFocus();
}

void BrowserToolbarPreset::ShowPackInBrowser(const std::string& packName, bool closePanels)
{
    if (mPresetBrowser == nullptr)
        return;
    PresetBrowserController& controller = Controller();
    // With no pack selected in the packs list the request is ignored.
    if (controller.GetPacksList().GetSelectedItems().empty())
        return;
    mPresetBrowser->SelectPackInBrowser(packName, closePanels);
}

// ---------------------------------------------------------------------------------------------------------
// Reactions to the preset model

void BrowserToolbarPreset::OnPresetLoadResult(int code)
{
    // Code 0 reports that a load begins: the arrows are released and StartLoadPreset is emitted.
    // The matching StopLoadPreset comes from OnPresetLoaded. The other codes are failures and lead
    // to a message, provided the toolbar is visible.
    if (code == 0)
    {
        for (Button* button : {mNextButton, mPreviousButton})
            if (button != nullptr)
                button->SetToggleState(false);
        mStartLoadPreset();
        return;
    }
    if (!isVisible() || mMessagePopup == nullptr)
        return;
    ResetMessagePopup(IMessagePopup::kKindError);
    if (code == 1)
        mMessagePopup->SetMessage("The preset can't be found.");
    else if (code == 2)
    {
        // An empty message text turns this warning off altogether.
        if (mVersionTooNewMessage.empty())
            return;
        mMessagePopup->SetMessage(mVersionTooNewMessage);
    }
    mMessagePopup->Show();
}

const PresetDataId& BrowserToolbarPreset::GetDisplayedIdentity() const
{
    // Static, because the method returns a reference that has to outlive the call.
    static const PresetDataId kNone;
    if (mPresetManager == nullptr)
        return kNone;
    const PresetData& current = mPresetManager->GetCurrentPreset();
    // Parts count from 1 and children from 0: part 1 shows mChildren[0]. Part 3 of a preset with
    // two children falls through to the preset's own identity, as part 0 does.
    if (mPartIndex > 0 && static_cast<size_t>(mPartIndex) <= current.mChildren.size())
        return current.mChildren[static_cast<size_t>(mPartIndex - 1)];
    return current.mId;
}

void BrowserToolbarPreset::EmitPresetName()
{
    const PresetDataId shown = GetDisplayedIdentity();
    const std::string text = shown.mName + (mPresetManager ? mPresetManager->GetModifiedIndicator() : std::string());
    // Multi presets and the others have separate name signals, and one of the two is emitted per
    // call. The text carries the modified indicator after the name.
    if (shown.mMode == PresetDataId::eMode_Multi)
        mChangeCurrentPresetMultiName(text);
    else
        mChangeCurrentPresetName(text);
}

bool BrowserToolbarPreset::IsPlaylistPreset()
{
    return PresetBrowserController::GetPlaylistNumber(GetDisplayedIdentity()) != 0;
}

void BrowserToolbarPreset::UpdateBanner()
{
    if (mBanner != nullptr)
        mBanner->SetText(InstrumentCatalog::GetDisplayName(InstrumentCatalog::ProductId, false));
}

void BrowserToolbarPreset::OnPresetListChanged()
{
    Guarded("OnPresetListChanged", [this] {
        UpdateBanner();
        if (mPartIndex == 0)
            enablementChanged();
        // Reuses the whole refresh, so a change of the list also emits the signals of a loaded
        // preset, though no load took place. Slots must put up with that.
        OnPresetLoaded();
        UpdateFavoriteButton();
    });
}

void BrowserToolbarPreset::OnPresetLoaded()
{
    Guarded("OnPresetLoaded", [this] {
        // A copy, because the signals below run outside code that may change the current preset
        // while this identity is still in use.
        const PresetDataId shown = GetDisplayedIdentity();
        if (mPresetNameButton != nullptr)
        {
            const std::string text = shown.mName + (mPresetManager ? mPresetManager->GetModifiedIndicator() : "");
            mPresetNameButton->SetText(text);
            const bool disabled = !mPresetNameButton->isEnabled() || !isEnabled();
            // While the button or the toolbar is disabled, the name goes to the toolbar's own
            // accessibility title instead. The title leaves out the modified indicator that the
            // painted text shows.
            juce::Component* titled = disabled ? static_cast<juce::Component*>(this) : mPresetNameButton;
            titled->setTitle(juce::String::fromUTF8(shown.mName.c_str()));
            if (auto* handler = AccessibilityHandlerOf(*titled))
            {
                // A one-time mark from ShowSteppedPreset: the name was spoken at the step, so this
                // load stays silent and the next one is announced again.
                if (mNameAnnounced)
                    mNameAnnounced = false;
                else
                    NotifyAccessibility(*handler, juce::AccessibilityEvent::valueChanged);
            }
            mPresetNameButton->repaint();
        }
        if (mPartIndex == 0 && mPresetBrowser != nullptr)
        {
            mPresetBrowser->SyncResultListToCurrentPreset();
            EmitOn<void(const std::string&, int32_t)>(mPresetBrowser, "NewPresetToDisplay", std::string(), 0);
        }
        // The order is part of what slots can rely on: the end of loading, then the single or
        // multi signal, then LoadAnyPreset, then the name, then the playlist flag. For a multi
        // preset the second is LoadPresetMulti.
        mStopLoadPreset();
        if (shown.mMode == PresetDataId::eMode_Multi)
            mLoadPresetMulti();
        else
            mLoadPreset();
        mLoadAnyPreset();
        EmitPresetName();
        mIsPlaylistPreset(IsPlaylistPreset() ? 1 : 0);
        AfterPresetNameEmitted();
        for (Button* button : {mNextButton, mPreviousButton})
            if (button != nullptr)
                button->setEnabled(true);
        // Enabled again at the end, after the title above was placed according to the state during
        // the load.
        setEnabled(true);
        UpdatePresetInfoImage(shown);
        // The heart follows each preset loaded.
        UpdateFavoriteButton();
    });
}

void BrowserToolbarPreset::OnPresetLoadEnded()
{
    mPresetLoadedAllDone();
}

void BrowserToolbarPreset::OnEditedPresetChanged(const PresetDataId& id, int part, int index)
{
    Guarded("OnEditedPresetChanged", [&] {
        // During a load the name is left to OnPresetLoaded, which sets it when the load is done.
        if (mPresetManager != nullptr && mPresetManager->GetPresetLoader() != nullptr &&
            mPresetManager->GetPresetLoader()->IsLoadInProgress())
            return;
        if (mPresetNameButton != nullptr)
        {
            // The id passed in is shown for part 0 with index -1; otherwise an edit inside a part
            // has the toolbar show its own identity. Both sides are references, so nothing is
            // copied.
            const PresetDataId& shown = (part != 0 || index != -1) ? GetDisplayedIdentity() : id;
            // Compared in place: an unchanged name copies no string.
            const std::string& elided = ElideDisplayText(*mPresetNameButton, shown.mName);
            // Leaves the whole update, so for an unchanged text the name signal is not emitted
            // either.
            if (mPresetNameButton->HasText(elided))
                return;
            // A copy: setting the text may elide again.
            const std::string text = elided;
            mPresetNameButton->SetText(text);
            const bool disabled = !mPresetNameButton->isEnabled() || !isEnabled();
            juce::Component* titled = disabled ? static_cast<juce::Component*>(this) : mPresetNameButton;
            titled->setTitle(juce::String::fromUTF8(text.c_str()));
            if (auto* handler = AccessibilityHandlerOf(*titled))
                NotifyAccessibility(*handler, juce::AccessibilityEvent::valueChanged);
            mPresetNameButton->repaint();
        }
        EmitPresetName();
    });
}

// Remembers the last result, as measuring text is slow and this runs on each edit. The entry is
// keyed by all that the width depends on, so a new text property that affects it has to join the
// comparison. The returned reference is valid until a later call replaces the entry.
const std::string& BrowserToolbarPreset::ElideDisplayText(const DeclarativeUI::SmartComponent& label,
                                                          const std::string& name) const
{
    const std::string indicator = mPresetManager ? mPresetManager->GetModifiedIndicator() : std::string();
    const TextDrawable& element = label.TextElement();
    const juce::Font* stored = element.FindStoredFont();
    const float fontSize = element.GetFontSize();
    const float charSpacing = element.GetCharSpacing();
    const bool underline = element.GetUnderline();
    const int width = label.getWidth();
    // Compared in place: an unchanged label copies nothing.
    const bool sameFont = stored != nullptr ? mLastElided.rawFont.has_value() && *mLastElided.rawFont == *stored
                                            : !mLastElided.rawFont.has_value();
    if (mLastElided.width == width && mLastElided.name == name && mLastElided.indicator == indicator &&
        mLastElided.fontSize == fontSize && mLastElided.charSpacing == charSpacing &&
        mLastElided.underline == underline && sameFont)
        return mLastElided.text;
    mLastElided = {name,
                   indicator,
                   stored != nullptr ? std::optional<juce::Font>(*stored) : std::nullopt,
                   fontSize,
                   charSpacing,
                   underline,
                   width,
                   Elide(element.GetFont(), static_cast<float>(width), name, indicator)};
    return mLastElided.text;
}

std::string BrowserToolbarPreset::Elide(const juce::Font& font, float width, const std::string& name,
                                        const std::string& indicator)
{
    const auto measure = [&font](const std::string& text) {
        // Rounded to whole pixels: at a width of 100, a text of 100.4 still fits and one of 100.5
        // does not.
        return std::round(font.getStringWidthFloat(juce::String::fromUTF8(text.c_str())));
    };
    if (measure(name) <= width)
        return name + indicator;
    const juce::String whole = juce::String::fromUTF8(name.c_str());
    // Counted in characters and not in UTF-8 bytes, so that a cut cannot split an accented letter.
    const int length = whole.length();
    if (length <= 1)
        return name;
    const std::string tail = "..." + indicator;
    std::string candidate = tail;
    // Tries the longest cut first, so the first that fits is the best one. "Warm Strings" has 12
    // characters and starts with 10, "Warm Strin...", then "Warm Stri..." and so on. If even 0
    // characters are too wide, the dots and the indicator come back alone.
    for (int keep = length - 2; keep >= 0; --keep)
    {
        candidate = whole.substring(0, keep).toStdString() + tail;
        if (measure(candidate) <= width)
            return candidate;
    }
    return candidate;
}

// ---------------------------------------------------------------------------------------------------------
// The preset info viewer's background

void BrowserToolbarPreset::ScanPresetBackgrounds(const std::string& imagesFolder,
                                                 std::unordered_map<std::string, int>& variants)
{
    // Without an image manager the size level is empty, and preset_bg is looked for directly in
    // the images folder.
    const fs::path folder = fs::path(imagesFolder) /
                            (VelmoraImageManager::Exists() ? VelmoraImageManager::GetInstance()->GetSizeVariable()
                                                           : std::string()) /
                            "preset_bg";
    // Error codes in place of exceptions: a missing or unreadable folder leaves the map as it was,
    // and the pictures then fall back to "Default/".
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        if (!it->is_directory(error))
            continue;
        // A type folder counts for as many variants as it has subfolders; plain files are skipped.
        // One holding 1, 2, 3 and a text file gives 3.
        int count = 0;
        std::error_code inner;
        for (fs::directory_iterator sub(it->path(), inner), subEnd; !inner && sub != subEnd; sub.increment(inner))
            if (sub->is_directory(inner))
                ++count;
        // emplace leaves an existing entry alone, so a second scan into the same map adds new
        // types without updating old counts.
        variants.emplace(it->path().filename().string(), count);
    }
}

std::string BrowserToolbarPreset::GetBackgroundVariantKey(const PresetDataId& identity) const
{
    const auto found = mBackgroundVariants.find(identity.mType);
    // Also keeps the modulo below from dividing by zero for a type folder without subfolders.
    if (found == mBackgroundVariants.end() || found->second <= 0)
        return {};
    const uint64_t h = Fnv1a(identity.mName);
    // Picks a folder from 1 up to the count, so the subfolders need to be named by these numbers.
    // With 3 variants and a remainder of 2, type "Pad" gives "Pad/3/". The same name keeps its
    // picture until the count changes.
    return identity.mType + "/" + std::to_string(h % static_cast<uint64_t>(found->second) + 1) + "/";
}

void BrowserToolbarPreset::UpdatePresetInfoImage(const PresetDataId& identity)
{
    DeclarativeUI::SmartComponent* image = mPresetInfoImage.getComponent();
    if (image == nullptr)
        return;
    std::string key = GetBackgroundVariantKey(identity);
    // A type that is unknown or has no variants gets the default picture.
    if (key.empty())
        key = "Default/";
    const std::string file = mPresetBackgroundFolder + key + "PRESET-INFO.png";
    image->SetImagePath("bg-image", file, false);
    image->SetImagePath("bg-image-hover", file, false);
    image->repaint();
}

std::string BrowserToolbarPreset::FormatTimestamp() const
{
    const std::time_t now = mClock ? mClock() : std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    // localtime_r fills this local struct rather than a static one shared between threads. If the
    // conversion fails, the fields are reset to zero before formatting.
    std::tm local {};
    if (localtime_r(&now, &local) == nullptr)
        local = std::tm {};
    char text[64] = {};
    std::strftime(text, sizeof(text), kTimestampFormat, &local);
    return text;
}
} // namespace JuceVelmoraLib
