#pragma once

// The tutorial engine, the GUI action made from the "tuto_action" element. It holds the tutorial catalogue,
// runs one tutorial at a time and shows its screens through the focus overlay, the tutorial panel and the text
// display; each screen may load a preset, set parameters and fire slots of named components. It also offers
// the first-start and update invitations, the unsaved-preset warning and the routing help of the host.
// Everything runs on the message thread.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"
#include "jucevelmoralib/src/Tutorials/TutorialCatalogue.h"
#include "jucevelmoralib/src/Tutorials/TutorialRecords.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
class IPresetManager;
class ITutoFocusView;
class ITutoPanelView;
class ITutoTextView;
class MessagePopup;
class MultipleStepComponentAnimator;
class ZoomableComponent;

namespace DeclarativeUI
{
class SShared;
class SmartComponent;
} // namespace DeclarativeUI

class TutorialAction : public DeclarativeUI::ISmartComponentListener,
                       public DeclarativeUI::IViewControlled,
                       public DeclarativeUI::Slots,
                       public DeclarativeUI::Signals
{
public:
    using CategoryGroups = std::vector<std::pair<std::string, std::vector<std::string>>>;

    static constexpr const char* kRoutingHelpCategory = "Routing Help";
    static constexpr const char* kUnknownHost = "Unknown Host";

    // Reads the catalogue and makes the engine. Errors of the GUI description or of a tutorial file that end
    // the read throw.
    static std::unique_ptr<TutorialAction> Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                                  IPresetManager* presets, DeclarativeUI::SShared& context);

    TutorialAction(const std::string& name, const std::string& defaultTutoName, IPresetManager* presets,
                   const std::vector<std::int32_t>& paramIndices, TutoCatalogue catalogue,
                   DeclarativeUI::SShared& context, const std::string& tutorialsFolder, const std::string& presetsRoot);
    ~TutorialAction() override;

    void onAllGUILoaded() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    using DeclarativeUI::IViewControlled::CreateSignal;
    // Makes the pre-signal of that name ("__Internal_PreAction" + a signature name) on first use.
    bool CreateSignal(const std::string& name) override;

    // ---- catalogue ----
    static void GetTutosAndParams(std::vector<TutoFileEntry>& entries, TutoCatalogue& catalogue,
                                  DeclarativeUI::SShared& context, const std::string& presetsRoot);
    // Reads the catalogue again and refills the panel; a read that fails keeps the catalogue as it was.
    bool ReloadTutorials(DeclarativeUI::SShared& context);
    std::int32_t GetTutoIdFromName(const std::string& name) const;
    static std::string GetTutoTitleFromName(const Tutorial& tutorial);
    CategoryGroups GetTutosByCategory() const;
    std::vector<std::string> GetTutoNames() const;

    // ---- running ----
    // The user's pick: an error pop-up for an unknown name, else LaunchTuto.
    void LaunchTutoFromName(const std::string& name);
    // Warns first when the current preset has unsaved changes; closes the running tutorial, then loads.
    void LaunchTuto(std::int32_t index);
    bool LoadTuto(std::int32_t index);
    bool CloseTuto();
    // 1 goes forward, any other value back.
    bool ChangeStep(std::int32_t direction);
    bool ExecuteAction(const TutoScreen* screen);
    bool SendPreSignal(const TutoSignalSetting& setting);

    // Runs an operation for a toolkit callback (a click, a slot, a pop-up button): a standard exception is
    // logged as "Tutorials - [operation] text" and the answer is false.
    bool RunGuarded(const char* operation, const std::function<bool()>& body);

    // ---- state ----
    const std::vector<Tutorial>& GetTutorials() const { return mTutorials; }
    bool HasCategories() const { return mHasCategories; }
    const std::string& GetDefaultTutoName() const { return mDefaultTutoName; }
    const std::string& GetRoutingHelpName() const { return mRoutingHelpName; }
    const std::string& GetTutorialsFolder() const { return mTutorialsFolder; }
    const std::vector<std::int32_t>& GetParamIndices() const { return mParamIndices; }
    std::int32_t GetRunningIndex() const { return mRunningIndex; }
    bool HasCurrentTutorial() const { return mCurrentTutorial.has_value(); }
    // The screen on show, none when no screen is current.
    const TutoScreen* GetCurrentScreen() const;
    std::uint64_t GetScreenIndex() const { return mScreenIndex; }

    // Loads a preset file (already confined to the presets root); by default through the preset browser
    // controller. Tests put their own loader here.
    std::function<bool(const std::string& path)> mPresetLoader;

private:
    template <class Signature>
    using PreSignalPtr = std::unique_ptr<DeclarativeUI::Signal<Signature>>;
    using PreSignals =
        std::tuple<PreSignalPtr<void()>, PreSignalPtr<void(std::int32_t)>,
                   PreSignalPtr<void(std::int32_t, std::int32_t)>, PreSignalPtr<void(std::int32_t, float)>,
                   PreSignalPtr<void(const std::string&)>, PreSignalPtr<void(const std::string&, const std::string&)>,
                   PreSignalPtr<void(const std::string&, std::int32_t)>,
                   PreSignalPtr<void(const std::string&, std::int32_t, std::int32_t)>, PreSignalPtr<void(double)>,
                   PreSignalPtr<void(double, double)>, PreSignalPtr<void(double, std::int32_t)>>;

    ITutoFocusView* Focus() const;
    ITutoPanelView* Panel() const;
    ITutoTextView* TextDisplay() const;
    void ResolveViews();
    void SetAnimatorsImmediate(bool immediate);
    // The preset named by a screen or a tutorial, loaded; false when it is not inside the presets root or the
    // load is refused. Throws std::runtime_error without a preset browser controller.
    bool LoadPresetText(const std::string& preset);
    bool IsParamBound(std::int32_t paramId) const;
    double NormalisedValueOf(const TutoParamSetting& setting);
    void ShowSteps(const TutoScreen& screen, std::uint64_t index);
    std::set<DeclarativeUI::SmartComponent*> HighlightedComponents(const std::string& components,
                                                                   bool& toolbarFlag) const;

    template <class Signature, class... Args>
    bool EmitPreSignal(const std::string& signatureName, DeclarativeUI::Slots& target, const std::string& slot,
                       Args... args);

    // Invitations, warnings and routing help.
    void OfferInvitation();
    void OnInvitationAccepted(bool firstStart, bool update);
    MessagePopup& RequirePopup(const std::string& name) const;
    void ReleaseLibraryButton() const;
    void UpdateRoutingHelp(std::int32_t paramId);

    std::vector<Tutorial> mTutorials;
    std::optional<size_t> mCurrentTutorial;
    std::vector<TutoScreen> mScreens;
    std::optional<size_t> mCurrentScreen;
    std::uint64_t mScreenIndex = 0;
    std::int32_t mRunningIndex = -1;
    std::string mNewsTutoName;
    std::string mDefaultTutoName;
    DeclarativeUI::SShared& mContext;
    IPresetManager* mPresetManager = nullptr;
    std::vector<std::int32_t> mParamIndices;
    std::string mTutorialsFolder;
    std::string mPresetsRoot;
    std::string mRoutingHelpName;
    bool mHasCategories = false;

    juce::Component::SafePointer<juce::Component> mFocusView;
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mMainComponent;
    juce::Component::SafePointer<juce::Component> mPanelView;
    juce::Component::SafePointer<juce::Component> mTextDisplayView;
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mTitleComponent;
    juce::Component::SafePointer<ZoomableComponent> mTextViewport;
    juce::Component::SafePointer<juce::Component> mToolbarPreset;
    juce::Component::SafePointer<juce::Component> mToolbarBottom;
    std::vector<MultipleStepComponentAnimator*> mAnimators;

    DeclarativeUI::Signal<void(std::int32_t)> mTutoLaunched;
    DeclarativeUI::Signal<void()> mTutoLaunchedVoid;
    DeclarativeUI::Signal<void()> mTutoHelpLaunched;
    DeclarativeUI::Signal<void()> mTutoClosedVoid;
    PreSignals mPreSignals;
    // Pop-up buttons outlive no engine: their actions hold this weakly.
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
};
} // namespace JuceVelmoraLib
