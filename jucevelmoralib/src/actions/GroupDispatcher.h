#pragma once

// Two actions that gather parameters into up to four numbered groups and move a group together. The group
// dispatcher owns the membership: each entry pairs a discrete parameter (its index is the entry's group,
// 0 for none) with the components that show it; a click toggles the entry into or out of the current group,
// and the components are outlined in their group's colour. The linked group moves every other member of a
// changed parameter's group, to the same value or by the same amount, unless a modifier key suspends it.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib::DeclarativeUI
{
class SShared;
class SmartComponent;
} // namespace JuceVelmoraLib::DeclarativeUI

namespace JuceVelmoraLib
{
class GroupDispatcher : public DeclarativeUI::ISmartComponentListener,
                        public DeclarativeUI::IViewControlled,
                        public DeclarativeUI::Signals,
                        public DeclarativeUI::Slots
{
public:
    static constexpr int kGroupCount = 5;
    static constexpr std::uint32_t kGroupColours[kGroupCount] = {0xff5e5e62, 0xff28c897, 0xffec9cf9, 0xff46c6f5,
                                                                 0xffff9187};

    struct Entry
    {
        std::int32_t mParamId = -1;
        std::vector<DeclarativeUI::SmartComponent*> mComponents;
    };

    static std::unique_ptr<GroupDispatcher> Create(const rapidxml::xml_node<char>* element, const std::string& title,
                                                   DeclarativeUI::SShared& context);
    GroupDispatcher(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                    std::vector<Entry> entries);
    ~GroupDispatcher() override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    void ClearGroup(std::int32_t group);
    void Recount();
    void RefreshOutlines();

    const std::array<int, kGroupCount>& GetGroupCounts() const { return mGroupCounts; }
    int GetCurrentGroup() const { return mCurrentGroup; }

    float mGroupedDashLength = -1.0f;
    float mUngroupedDashLength = 2.0f;

private:
    // The entry parameter's group index.
    int GroupOf(const Entry& entry);
    juce::Colour UngroupedColour() const;
    void Outline(DeclarativeUI::SmartComponent& component, int group);

    std::vector<Entry> mEntries;
    std::array<int, kGroupCount> mGroupCounts {};
    bool mRecounted = false; // set by every recount
    int mCurrentGroup = 0;
    bool mEditMode = false;
    DeclarativeUI::Signal<void(std::int32_t, std::int32_t)> mGroupChanged;
    DeclarativeUI::Signal<void(std::int32_t)> mSelectGroup;
    DeclarativeUI::Signal<void(std::int32_t)> mGroupIsEmpty;
    DeclarativeUI::Signal<void(std::int32_t)> mGroupIsNonEmpty;
};

class ViewLinkedGroup : public DeclarativeUI::ISmartComponentListener,
                        public DeclarativeUI::IViewControlled,
                        public DeclarativeUI::Slots
{
public:
    struct Link
    {
        std::int32_t mParamId = -1;
        std::int32_t mGroup = 0;
    };

    struct Snapshot
    {
        std::int32_t mParamId = -1;
        float mValue = 0.0f;
    };

    static std::unique_ptr<ViewLinkedGroup> Create(const rapidxml::xml_node<char>* element, const std::string& title,
                                                   DeclarativeUI::SShared& context);
    ViewLinkedGroup(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<std::int32_t>& paramIds);
    ~ViewLinkedGroup() override;

    void EnterOffsetMode();
    void UpdateViewFromModel(std::int32_t paramId) override;

    // 0 none, 1 Alt, 2 Ctrl, 3 Shift.
    int mSuspendModifier = 0;
    bool mLinksSuspended = false;
    // The keys held now; the toolkit's real-time state unless a test replaces it.
    std::function<juce::ModifierKeys()> mModifierSource;

    int GetMode() const { return mMode; }
    const std::vector<Snapshot>& GetSnapshot() const { return mSnapshot; }

private:
    bool SuspendKeyHeld() const;

    int mMode = 0;
    std::vector<Link> mLinks;
    std::vector<Snapshot> mSnapshot;
    bool mUpdating = false;
};
} // namespace JuceVelmoraLib
