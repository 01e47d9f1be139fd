/*
 * Splits the pop-up into a shared base, which owns the row handling, signals and placement, and
 * two forms that know how routing is stored. The base reaches the routing through
 * CollectModulations and GetSourceActivationParamId, so a new storage form needs to supply those
 * two. Widgets are found once after loading and reused; each Refresh replaces the data rows and
 * rebinds the widgets to them.
 */
#pragma once

// The destination editor: the pop-up of the source buttons, one row per destination the hovered source
// modulates (name, amount bar, optional on/off), a switch for the whole source, destination groups whose
// editing is signalled, and highlighting of the destinations' controls through the linked source editor.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/modulation/ModulationRouting.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class ISlider;
class SourceEditorBase;

struct DestinationEditorAttributes
{
    // Unscaled distance from the owner's left edge; Refresh multiplies it by the scale factor.
    int mOffsetXFromSource = 0;
    // Indexed by destination; its size must equal mDestCount once the children are loaded.
    std::vector<std::string> mDestNames;
    std::string mSourceEditorName;
};

class DestinationEditorBase : public IModulationEditor,
                              public DeclarativeUI::ISmartComponentListener,
                              public DestinationEditorAttributes
{
public:
    // One modulation to display. An id of -1 means that no such parameter exists.
    struct Row
    {
        std::int32_t mAmountId = -1;
        std::int32_t mActivationId = -1;
        std::uint32_t mDest = 0;
        std::string mName;
        // The slots and matrix forms both leave the sidechain ids at -1, which keeps the sidechain
        // widgets hidden.
        std::int32_t mSidechainSourceId = -1;
        std::int32_t mSidechainAmountId = -1;
    };
    // Pointers into the child tree, not owned. A stored row has a container, text and amount; the
    // other members may be null.
    struct RowWidgets
    {
        DeclarativeUI::SmartComponent* mContainer = nullptr;
        DeclarativeUI::SmartComponent* mText = nullptr;
        ISlider* mAmount = nullptr;
        DeclarativeUI::IViewControlled* mOffOn = nullptr;
        DeclarativeUI::IViewControlled* mSidechainSource = nullptr;
        ISlider* mSidechainAmount = nullptr;
        DeclarativeUI::SmartComponent* mSidechainBorder = nullptr;
    };

    DestinationEditorBase(const std::string& name, const rapidxml::xml_node<char>* node,
                          DeclarativeUI::SShared& context);
    ~DestinationEditorBase() override;

    // Returns the source's rows in display order. More rows than widgets are allowed, as Refresh
    // cuts the end.
    virtual std::vector<Row> CollectModulations(std::uint32_t source) = 0;
    // Answers -1 when the source has no switch of its own.
    virtual std::int32_t GetSourceActivationParamId(std::uint32_t source) = 0;

    void Refresh() override;
    // Also sends the edited and hover signals and updates the highlights in the source editor.
    void setVisible(bool visible) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void onMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseDoubleClick(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    const std::vector<RowWidgets>& GetRows() const { return mRows; }
    // Never longer than GetRows, and still holds the last rows after the pop-up is hidden.
    const std::vector<Row>& GetShownRows() const { return mShown; }
    const std::map<std::uint32_t, std::set<std::uint8_t>>& GetDestGroups() const { return mDestGroups; }
    SourceEditorBase* GetLinkedSourceEditor() const { return mSourceEditor; }

protected:
    void EditGroups(std::uint32_t dest);
    void AmountHover(DeclarativeUI::SmartComponent* component, int hovered);
    // The sidechain amount (and its frame) shows while the row's sidechain source is set, in that source's colour.
    void ApplySidechainDisplay(RowWidgets& row);
    // The user changed a shown row's sidechain source.
    void SidechainSourceTouched(DeclarativeUI::SmartComponent* component);
    void ReadGroups(const rapidxml::xml_node<char>* node);
    // One group element; answers the counter the next group without an id takes.
    std::uint8_t ReadGroup(const rapidxml::xml_node<char>* group, std::uint8_t counter);

    // Held by reference, so it must outlive the editor; ReadGroup and the late source editor
    // lookup use it.
    DeclarativeUI::SShared& mContext;
    // Filled in UpdateAfterChildrenLoading; while it is empty, Refresh does nothing.
    std::vector<RowWidgets> mRows;
    // Entry i describes what mRows[i] is bound to.
    std::vector<Row> mShown;
    DeclarativeUI::IViewControlled* mSourceOffOn = nullptr;
    std::vector<DeclarativeUI::SmartComponent*> mZoomables;
    // Not owned; null until InitAfterAllGUILoaded finds it, and afterwards if the name does not
    // match.
    SourceEditorBase* mSourceEditor = nullptr;
    // Its keys are also the list of groups to reset on hiding and hovering.
    std::map<std::uint8_t, std::string> mGroupNames;
    // Destination to the ids of its groups, including a group's parent when one is given.
    std::map<std::uint32_t, std::set<std::uint8_t>> mDestGroups;

    // Arguments are the hover state (1 or 0) and the destination.
    DeclarativeUI::Signal<void(std::int32_t, std::int32_t)> mAmountIsHovered;
    // Arguments are 1 or 0 for edited and the destination; the group signal below takes a group id
    // as its second argument instead.
    DeclarativeUI::Signal<void(std::int32_t, std::int32_t)> mDestIsEdited;
    DeclarativeUI::Signal<void(std::int32_t, std::int32_t)> mGroupIsEdited;
    // Arguments are the amount parameter id and the destination, so here the first one is not a
    // flag.
    DeclarativeUI::Signal<void(std::int32_t, std::int32_t)> mDestSwitchModId;
};

// Form for routing in which each destination has a limited number of slots, each naming its
// source.
class DestinationEditorWithSlots : public DestinationEditorBase, public ModulationSlotsParamController
{
public:
    static DestinationEditorWithSlots* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                              DeclarativeUI::SShared& context);
    DestinationEditorWithSlots(const std::string& name, const rapidxml::xml_node<char>* node,
                               DeclarativeUI::SShared& context, const DeclarativeUI::ParametersAttributes& parameters);
    ~DestinationEditorWithSlots() override;

    std::vector<Row> CollectModulations(std::uint32_t source) override;
    std::int32_t GetSourceActivationParamId(std::uint32_t source) override { return SourceActivationId(source); }
};

// Form for routing with one amount cell per pair of source and destination.
class DestinationEditorWithMatrix : public DestinationEditorBase, public ModulationMatrixParamController
{
public:
    static DestinationEditorWithMatrix* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                               DeclarativeUI::SShared& context);
    DestinationEditorWithMatrix(const std::string& name, const rapidxml::xml_node<char>* node,
                                DeclarativeUI::SShared& context, const DeclarativeUI::ParametersAttributes& parameters);
    ~DestinationEditorWithMatrix() override;

    std::vector<Row> CollectModulations(std::uint32_t source) override;
    std::int32_t GetSourceActivationParamId(std::uint32_t source) override;
    void HideDest(std::int32_t dest, std::int32_t hidden);

    // One flag per destination, nonzero for hidden; empty unless allow-hiding-dests is set.
    std::vector<std::uint8_t> mHiddenDests;
};
} // namespace JuceVelmoraLib
