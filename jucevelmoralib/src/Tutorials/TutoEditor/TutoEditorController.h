#pragma once
// The tutorial editor's controller: it owns the tutorial file being edited (its XML document and the model of
// each step), performs every file operation of the editor (load, save, create, duplicate, delete, backup,
// export, step presets), keeps the current step, picks GUI components clicked by the author, places zones
// against their parents and spell-checks texts. Its views observe it. Message thread only.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Tutorials/TutoEditor/TutoEditorLook.h"
#include "jucevelmoralib/src/Tutorials/TutoEditor/TutoSpellCheck.h"
#include "jucevelmoralib/src/Tutorials/TutoEditor/TutoStepModel.h"
#include "jucevelmoralib/src/Tutorials/TutoZoneSelection.h"
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <ctime>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class IPresetManager;
class TutorialAction;
namespace DeclarativeUI
{
class SShared;
}
} // namespace JuceVelmoraLib

namespace JuceVelmoraLib::TutoEditor
{
enum class PickMode : int
{
    None = 0,
    Components = 1,
    Zones = 2,
    SignalTarget = 3,
};

struct SignalSlot
{
    std::string name;
    int value = kSignalSwitchOn;
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> component;
};

inline constexpr int kSignalSlotCount = 6;
inline constexpr std::uint8_t kTutoNotListed = 255;

// The characters allowed in tutorial names and step titles.
inline constexpr const char* kAllowedNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
bool HasOnlyAllowedNameCharacters(const std::string& text);
// A tutorial name that may become a file name: allowed characters, not empty, not starting with ".".
bool IsAcceptableTutoName(const std::string& name);

// Runs a toolkit callback of the editor: a standard exception is logged as "Tutorials - [operation] text".
void LogEditorException(const char* operation, const std::exception& e);
template <class Body>
void GuardedEditorCall(const char* operation, Body&& body)
{
    try
    {
        body();
    }
    catch (const std::exception& e)
    {
        LogEditorException(operation, e);
    }
}

// "%d-%B_%H-%M-%S" of the local time, with English month names whatever the process locale.
std::string FormatBackupTimestamp(std::time_t time);

class TutoEditorController : public DeclarativeUI::ISmartComponentListener, public DeclarativeUI::SmartComponent
{
public:
    using Clock = std::function<std::time_t()>;

    TutoEditorController(IPresetManager* presetManager, TutorialAction* tutoAction, TutoZoneSelection* zoneOverlay,
                         DeclarativeUI::SShared* registry, bool debugMode);
    ~TutoEditorController() override;

    // ---- seams ----
    // Replaces the spell checker (null: none).
    void SetSpellChecker(std::unique_ptr<ISpellChecker> checker);
    // The time of backup and export stamps; the system clock by default.
    void SetClock(Clock clock) { mClock = std::move(clock); }
    // The presets root the step presets go under; the preset manager's root by default.
    void SetPresetsRoot(const std::string& root);

    using DeclarativeUI::SmartComponent::InitAfterAllGUILoaded;
    // ---- toolkit and builder hooks ----
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& registry);
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override { OnComponentDeleted(component); }
    void OnComponentDeleted(juce::Component* component);

    // ---- files ----
    void LoadTutoFromName(const std::string& name);
    void LoadTutoFromPath(const std::string& path);
    bool SaveTuto();
    bool CreateTuto(const std::string& name, bool duplicate);
    void DeleteTuto();
    void ExportTutos(const std::string& folder, bool all);
    void BackupTutorials();
    void SaveStateAsStepPreset();

    // ---- steps ----
    void AddStep();
    void SelectStep(int id);
    void RemoveStep(int id);
    // Moves the current step one place up (-1) or down (+1) in the list and in the document.
    void MoveCurrentStep(int direction);
    void RefreshStepComponents();

    // ---- picking and signals ----
    void ApplyPickMode();
    enum class HighlightGroup
    {
        Picked,
        Signals,
    };
    void SetHighlight(HighlightGroup group, bool on);
    void SetSignalValue(const std::string& name, int value);
    SignalSlot* GetSignalSlot(int slot) const;

    void SpellCheck(const juce::String& text);

    // ---- zones ----
    void AttachZonesToParents();
    void RewriteZoneElements(std::string& text, size_t start);

    // ---- observers ----
    void AddObserver(TutoCompObserver* observer) { mObservers.push_back(observer); }
    void RemoveObserver(TutoCompObserver* observer);
    void NotifyObservers();

    // ---- state read and set by the views ----
    StepController* CurrentStep();
    size_t CurrentStepPosition() const { return mCurrentStep; }
    bool HasCurrentStep() const { return mCurrentStep < mSteps.size(); }
    std::vector<StepController>& Steps() { return mSteps; }
    const std::string& GetTutorialPath() const { return mTutorialPath; }
    std::uint8_t GetTutorialIndex() const { return mTutorialIndex; }
    bool IsLoaded() const { return mLoaded; }
    bool IsDebugMode() const { return mDebugMode; }
    TutorialAction* GetTutoAction() const { return mTutoAction; }
    TutoZoneSelection* GetZoneOverlay() const { return mZoneOverlay.getComponent(); }
    DeclarativeUI::SShared* GetRegistry() const { return mRegistry; }
    XmlDocument& GetDocument() { return *mDocument; }
    const juce::String& GetEmptyTitle() const { return mEmptyTitle; }
    std::vector<std::string>& SpellWarnings() { return mSpellWarnings; }
    const std::string& GetStepPresetFolder() const { return mStepPresetFolder; }
    const std::string& GetStepPresetRelativeFolder() const { return mStepPresetRelativeFolder; }
    std::vector<DeclarativeUI::SmartComponent*> GetPickedComponents() const;

    PickMode mPickMode = PickMode::None;
    int mSelectedSignalSlot = 0;

private:
    void ClearTutorial();
    void ShowZonesOfCurrentStep();
    DeclarativeUI::SmartComponent* FindRegistered(const std::string& name) const;
    std::string TimeStamp() const;
    std::string TutorialsFolder() const;
    bool CopyStepPresets(const std::string& target);

    IPresetManager* mPresetManager = nullptr;
    std::unique_ptr<XmlDocument> mDocument;
    std::string mBuffer;
    XmlNode* mRootElement = nullptr;
    TutorialAction* mTutoAction = nullptr;
    juce::Component::SafePointer<TutoZoneSelection> mZoneOverlay;
    std::vector<StepController> mSteps;
    std::vector<juce::Component::SafePointer<DeclarativeUI::SmartComponent>> mPicked;
    std::map<int, std::unique_ptr<SignalSlot>> mSignalSlots;
    size_t mCurrentStep = 0;
    std::string mTutorialPath;
    std::uint8_t mTutorialIndex = 0;
    juce::String mEmptyTitle;
    std::vector<std::string> mSpellWarnings;
    std::string mStepPresetRelativeFolder;
    std::string mStepPresetFolder;
    bool mLoaded = false;
    TutoSpellChecker mSpellChecker;
    std::vector<TutoCompObserver*> mObservers;
    DeclarativeUI::SShared* mRegistry = nullptr;
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mRootComponent;
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mToolbarContainer;
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mMainViewport;
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mBottomToolbar;
    bool mDebugMode = false;
    Clock mClock;
};
} // namespace JuceVelmoraLib::TutoEditor
