#pragma once

// The "modulationmanager" action: the GUI side of an S x D modulation matrix. It binds the source select
// buttons, the per-source amount, sidechain and activation controls and the destination controls to the
// matrix parameters of the focused source or destination, follows focus and hover (applied 50 ms later),
// colours the source buttons, reports assignments and offers a menu that removes a destination's routings.
// Group slots and group signals reach every member of some groups through owned signal dispatchers.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"

#include <juce_events/juce_events.h>
#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace JuceVelmoraLib
{
class ButtonControlled;
class ModulationManagerDest;
class SignalDispatcher;

namespace DeclarativeUI
{
class SShared;
class SmartComponent;
} // namespace DeclarativeUI

struct ModulationManagerAttributes
{
    struct DestControl
    {
        std::uint64_t mDestIndex = 0;
        DeclarativeUI::SmartComponent* mComponent = nullptr;
        DeclarativeUI::IViewControlled* mView = nullptr;
        ModulationManagerDest* mDest = nullptr;
        bool mOnlyOneSrc = false;
        std::array<std::int32_t, 3> mGroups {0, 0, 0};
    };
    struct DestSelect
    {
        std::uint64_t mDestIndex = 0;
        DeclarativeUI::SmartComponent* mComponent = nullptr;
    };
    struct SrcSelect
    {
        std::uint64_t mSrc = 0;
        ButtonControlled* mButton = nullptr;
        std::int32_t mGroup = 0;
    };
    struct SrcAmount
    {
        std::uint64_t mSrc = 0;
        DeclarativeUI::SmartComponent* mComponent = nullptr;
        DeclarativeUI::IViewControlled* mView = nullptr;
    };
    struct SrcView
    {
        std::uint64_t mSrc = 0;
        DeclarativeUI::IViewControlled* mView = nullptr;
        std::int32_t mEntry = 0;
    };
    struct SrcGroups
    {
        std::uint64_t mSrc = 0;
        std::vector<std::int32_t> mGroups;
    };
    struct MiscComponent
    {
        std::int32_t mGroup = 0;
        DeclarativeUI::SmartComponent* mComponent = nullptr;
    };

    bool mHoverOnSrc = false;
    bool mSignalAssignedToDst = false;
    std::unordered_map<DeclarativeUI::SmartComponent*, DestControl> mDestControls;
    // The destination controls in declaration order (the map's keys).
    std::vector<DeclarativeUI::SmartComponent*> mDestOrder;
    std::unordered_map<DeclarativeUI::SmartComponent*, DestSelect> mDestSelects;
    std::uint64_t mDestCount = 0;
    std::uint64_t mSrcCount = 0;
    std::vector<SrcSelect> mSrcSelects;
    std::vector<SrcAmount> mSrcAmounts;
    std::vector<SrcView> mSrcSidechains;
    std::vector<SrcView> mSrcScAmounts;
    std::vector<SrcView> mSrcActivated;
    std::vector<SrcGroups> mSrcAllowedGroups;
    std::vector<MiscComponent> mMiscComponents;
    std::uint32_t mSrcColourAssigned = 0x00FFFFFFu;
    std::uint32_t mSrcColourDefault = 0x00FFFFFFu;
    bool mSrcColoursEnabled = false;
    bool mAllowRemovePopup = false;
};

class ModulationManager : public ModulationManagerAttributes,
                          public DeclarativeUI::ISmartComponentListener,
                          public DeclarativeUI::IViewControlledWithParamList,
                          public DeclarativeUI::Signals,
                          public DeclarativeUI::Slots,
                          public juce::MultiTimer
{
public:
    enum Entry
    {
        kFirstAmount = 0,
        kCurrentSrc = 1,
        kCurrentDest = 2,
        kFirstActivated = 3,
        kFirstDestAssigned = 4,
        kFirstSidechain = 5,
        kFirstSidechainAmount = 6,
        kFirstSidechainActivated = 7,
        kEntryCount = 8
    };
    static const std::vector<std::string>& SupportedNames();
    static constexpr int kHoverDelayMs = 50;

    // Reads the declaration and builds the manager; every declaration error throws CException.
    static std::unique_ptr<ModulationManager> Create(const rapidxml::xml_node<char>* node, const std::string& name,
                                                     DeclarativeUI::SShared& context);
    ModulationManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                      const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& paramNames,
                      ModulationManagerAttributes attributes);
    ~ModulationManager() override;

    // Block base + d x S + s; -1 for an undeclared base or an index out of range (logged).
    std::int32_t MatrixParamId(std::int32_t base, std::int64_t src, std::int64_t dest) const;
    static void RebindEntry(DeclarativeUI::IViewControlled& view, int entry, std::int32_t paramId);

    void UpdateViewFromModel(std::int32_t paramId) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;
    void timerCallback(int timerId) override;

    void ReadGroupSlot(const rapidxml::xml_node<char>* node, DeclarativeUI::SShared& context);
    void ReadGroupSignal(const rapidxml::xml_node<char>* node, DeclarativeUI::SShared& context);

    // Starts a one-shot hover timer; tests replace it and call timerCallback themselves.
    std::function<void(int timerId)> mStartTimer;

    std::int64_t GetCurrentSrc() const { return mCurrentSrc; }
    std::int64_t GetCurrentDest() const { return mCurrentDest; }
    const std::vector<DestControl*>& GetDestByIndex() const { return mDestByIndex; }
    const std::deque<std::unique_ptr<SignalDispatcher>>& GetInternalDispatchers() const { return mInternalDispatchers; }

private:
    void StartHoverTimer(int timerId);
    void ShowSrcOnDests(std::int64_t src, std::int64_t destFilter);
    void ShowSrcsForDest(std::int64_t dest);
    bool IsSrcOfferedOnDest(std::int64_t src, const DestControl& control);
    float ReadAmount(std::int64_t src, std::int64_t dest);
    float NeutralOf(std::int64_t dest) const;
    void EmitAssignedSignals(std::int64_t dest, float neutral);
    void OnAmountChanged(std::int32_t paramId, float value);
    void OnSidechainChanged(Entry block, std::int32_t paramId);
    void ColourSourceButtons(std::int64_t src, bool assigned);
    void ShowRemovePopup(const DestSelect& select);
    void ApplyRemoveChoice(std::int64_t dest, const std::vector<std::int64_t>& assigned, int choice);
    // Reads or writes the parameter through the manager's own entry of that block.
    float ReadThrough(Entry entry, std::int32_t paramId);
    void WriteThrough(Entry entry, std::int32_t paramId, float value, bool notify);
    std::int64_t FocusIndexOf(Entry entry);
    void SetFocusParamToZero(Entry entry);
    void ConnectOrThrow(DeclarativeUI::Signals& signals, const std::string& slot, const std::string& error);
    std::vector<DeclarativeUI::SmartComponent*> MembersOf(const std::vector<std::int32_t>& groups) const;
    template <class Body>
    void Guarded(Body&& body);

    std::array<std::int32_t, kEntryCount> mDeclaredIds {};
    std::int32_t mFirstAmountId = -1;
    std::int32_t mFirstActivatedId = -1;
    std::int32_t mFirstSidechainId = -1;
    std::int32_t mFirstSidechainAmountId = -1;
    std::vector<DestControl*> mDestByIndex;
    std::int64_t mCurrentSrc = -1;
    std::int64_t mCurrentDest = -1;
    std::int64_t mHoveredSrc = -1;
    std::int64_t mHoveredDest = -1;
    std::int64_t mHoverOverrideSrc = -1;
    DeclarativeUI::Signal<void(std::int32_t)> mFocusedSrc;
    DeclarativeUI::Signal<void(std::int32_t)> mHoveredDestSignal;
    DeclarativeUI::Signal<void(std::int32_t, std::int32_t)> mSrcAssignedToCurrentDst;
    DeclarativeUI::Signal<void(std::int32_t)> mAtLeastOneSrcAssigned;
    std::vector<std::uint8_t> mSrcLocked;
    bool mSrcFilteringActive = false;
    std::deque<std::unique_ptr<SignalDispatcher>> mInternalDispatchers;
    std::unordered_map<std::string, std::unique_ptr<DeclarativeUI::Signal<void(std::int32_t)>>> mGroupSignals;
    // Lets a menu answered after the manager is gone do nothing.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};
} // namespace JuceVelmoraLib
