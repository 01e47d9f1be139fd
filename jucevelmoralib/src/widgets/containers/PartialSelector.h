#pragma once

// The "partialselector" element: a list of partials, one row each, of which one is active and any may be on,
// disabled or hovered. A row shows its state by an image per partial and state or by a background colour. The
// selector is bound to a discrete parameter naming the active partial (index k: partial k - 1), one "on"
// parameter per partial and, optionally, a disable and an exclusive-enable parameter per partial. Rows can
// blink for a moment and flash through a component flasher.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/widgets/containers/SCList.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class ComponentFlasher;

class PartialSelector : public SCList, public DeclarativeUI::IViewControlled, public juce::Timer
{
public:
    // Row states as "PartialSelect_ItemStatus" sends them.
    enum Status : int
    {
        kNormal = 0,
        kSelected = 1,
        kHovered = 2,
        kActive = 3
    };
    static constexpr int kBlinkSlots = 12;

    struct Settings
    {
        bool mImageMode = false;
        std::string mImageFolder;
        std::string mDefaultSuffix;
        std::string mSelectedSuffix;
        std::string mDisabledSuffix;
        std::string mActiveSuffix;
        juce::Colour mDefaultColour {0u};
        juce::Colour mHoverColour {0u};
        juce::Colour mSelectedColour {0u};
        juce::Colour mActiveColour {0u};
        bool mFlashPartial = false;
    };

    // Throws CException on a bad description ("Partial Editor - Missing default image suffix").
    static PartialSelector* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                   DeclarativeUI::SShared& context);
    PartialSelector(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<std::int32_t>& paramIds, bool imageMode, bool usesAlphas, int nb);
    ~PartialSelector() override;

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void onMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    using DeclarativeUI::IViewControlled::CreateSignal;
    bool CreateSignal(const std::string& name) override { return IViewControlled::CreateSignal(name); }
    using DeclarativeUI::IViewControlled::CreateSlot;
    bool CreateSlot(const std::string& name) override { return IViewControlled::CreateSlot(name); }
    void timerCallback() override;

    // Recomputes and shows the state of one row; rows that do not exist are ignored.
    void UpdatePartial(int row);
    using SCList::SetLastActive;
    // Makes the partial active: emits "PartialSelect_LastActiveSignal", writes the selection parameter and the
    // "on" parameters from the list's selected rows. Nothing from nb on.
    void SetLastActive(int row);
    void Blink(int row);
    void BlinkActive();

    int GetPartialCount() const { return mNb; }
    bool AnyExclusive() const { return mAnyExclusive; }
    int GetBlinkCounter(int row) const;
    ComponentFlasher* GetFlasher() const { return mFlasher.get(); }

    Settings mSettings;

private:
    DeclarativeUI::SmartComponent* Row(int row) const;
    // The value of the parameter at that list position; 0 when the list is shorter.
    float ValueAt(size_t position) const;
    bool HasAt(size_t position) const { return position < GetEntries().size(); }
    int SelectionIndex() const;
    int DisablePosition(int partial) const { return mNb + 1 + partial; }
    int ExclusivePosition(int partial) const { return 2 * mNb + 1 + partial; }
    // Writes the parameter at that position with notification when its value differs.
    void WriteAt(size_t position, float value);
    void ShowImage(DeclarativeUI::SmartComponent& row, int partial, const std::string& suffix);
    void RefreshAnyExclusive();

    bool mUsesAlphas = false;
    int mNb = 0;
    bool mAnyExclusive = false;
    int mHoveredRow = -1;
    std::vector<juce::Colour> mForegroundColours;
    std::vector<juce::Colour> mBackgroundColours;
    std::array<int, kBlinkSlots> mBlinkCounters {};
    std::unique_ptr<ComponentFlasher> mFlasher;
    DeclarativeUI::Signal<void(std::int32_t, std::int32_t)> mItemStatus;
    DeclarativeUI::Signal<void(std::int32_t)> mLastActiveSignal;
};
} // namespace JuceVelmoraLib
