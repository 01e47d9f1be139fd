/*
 * Declares an abstract editor that does the layout, hover and drag work, and two concrete forms
 * that differ in how routings are stored. For a destination, a form answers CollectModulations
 * with ModulationInfo records; the base keeps its own Entry list, which adds colours and a pending
 * flag, beside the vectors of knobs and drop zones. Changes go the other way through virtual calls
 * such as AssignModulation, RemoveModulation and ReleaseSidechain, so the base needs no knowledge
 * of slots or matrix cells. Drag state is public on the base because drop destinations and drop
 * zones share it.
 */
#pragma once

// The source editor: the pop-up of the destination controls, one amount knob per source routed to the hovered
// destination (coloured with the source's colour), a sidechain knob under a routing that has one, and round
// drop zones that take a second dragged source as a routing's sidechain. Its two forms read and write the
// slots and the matrix layouts.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/modulation/ModulationRouting.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class ISlider;
class ModulationDragDest;
class SourceEditorBase;

// The colour of a sidechain or a source with no colour of its own.
constexpr std::uint32_t kFallbackSourceColour = 0xFF0000FFu;

// The editor base inherits this struct, so its methods use these settings as plain members. Read
// returns a complete set by value from the XML node, and fields nobody overwrites keep the
// defaults given here.
struct SourceEditorAttributes
{
    int mKnobSize = 60;
    int mSidechainKnobSize = 30;
    int mSpaceBetweenKnobs = 0;
    std::uint8_t mMaxKnobPerRow = 4;
    int mBgMargin = 15;
    int mMargin = 10;
    // Packed as alpha, red, green, blue, the order juce::Colour takes; the leading ff makes it
    // opaque.
    std::uint32_t mSidechainZoneColour = 0xff2b2b2bu;
    std::vector<std::uint32_t> mSrcColours;
    std::vector<std::string> mSrcTooltips;
    std::vector<std::uint8_t> mSrcDisplayed;
    // May be shorter than the number of sources: IsBipolar answers false for an index past the
    // end. With three elements, source 5 is reported as not bipolar and the vector is not read.
    std::vector<bool> mSrcBipolar;
    float mBgBorderThickness = 0.0f;
    float mBgCornerSize = 0.0f;

    static SourceEditorAttributes Read(const rapidxml::xml_node<char>* node, DeclarativeUI::SShared& context,
                                       std::uint32_t srcCount);
};

// A drop zone under a routing's knob: a dragged source dropped there becomes the routing's sidechain.
class SidechainDropZone : public DeclarativeUI::SmartComponent, public juce::DragAndDropTarget
{
public:
    // The zone keeps a reference to the editor, which cannot be rebound later, so the editor has
    // to outlive every zone built on it.
    SidechainDropZone(const std::string& name, SourceEditorBase& editor);

    // JUCE asks the component under the pointer first and then its parents, so a refusal here lets
    // an enclosing target be offered the same drag.
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails&) override {}
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    bool shouldDrawDragImageWhenOver() override { return true; }
    void setVisible(bool visible) override;

    // Dereferences mCircle without a test, so the circle must exist before the first call.
    SmartComponent& GetCircle() { return *mCircle; }
    void FillCircle(juce::Colour colour);

    std::uint8_t mSource = 0;

private:
    SourceEditorBase& mEditor;
    SmartComponent* mCircle = nullptr;
};

// One routing of a destination, as a form reports it. Source numbers are stored in eight bits
// although the virtual calls take 32, so they must stay within 0 to 255; 256 would be stored as 0.
struct ModulationInfo
{
    std::uint8_t mSource = 0;
    // Starts at -1 because 0 could not be told apart from an ordinary id.
    std::int32_t mAmountId = -1;
    // Empty when the routing has no separate activation parameter, so test it before reading the
    // id.
    std::optional<std::int32_t> mActivationId;
    struct Sidechain
    {
        std::uint8_t mSource = 0;
        std::int32_t mAmountId = -1;
        std::optional<std::int32_t> mActivationId;
    };
    // Empty means no sidechain at all. Entry spreads the same data over flat fields and uses
    // mHasSidechain for this distinction.
    std::optional<Sidechain> mSidechain;
};

// Combines the pop-up itself, its XML settings, the mouse listener for child components and a drop
// target in one object. It stays abstract until a form supplies the pure virtual parameter calls.
class SourceEditorBase : public IModulationEditor,
                         public SourceEditorAttributes,
                         public DeclarativeUI::ISmartComponentListener,
                         public juce::DragAndDropTarget
{
public:
    // The ids share one timerCallback, which receives just the id, so they must differ from each
    // other and from ids used by a base class. kHoverSignalDelayMs is a duration in milliseconds,
    // not a fourth id.
    static constexpr int kEnteredTimer = 2;
    static constexpr int kLeftTimer = 3;
    static constexpr int kKnobHoverTimer = 4;
    static constexpr int kHoverSignalDelayMs = 100;

    struct Entry
    {
        std::int32_t mAmountId = -1;
        std::optional<std::int32_t> mActivationId;
        // Meaningful only while mHasSidechain is true, since the default 0 is also a usable source
        // index.
        std::uint8_t mSidechainSource = 0;
        std::int32_t mSidechainAmountId = -1;
        std::optional<std::int32_t> mSidechainActivationId;
        bool mHasSidechain = false;
        std::uint8_t mSource = 0;
        std::uint32_t mColour = kFallbackSourceColour;
        std::uint32_t mSidechainColour = kFallbackSourceColour;
        bool mPending = false;
    };

    // The form part of the object does not exist yet while this runs, so the pure virtual calls
    // below must not be made from here; the same holds in the destructor, when the form is already
    // gone. Work that needs CollectModulations has to come after construction.
    SourceEditorBase(const std::string& name, const rapidxml::xml_node<char>* node, DeclarativeUI::SShared& context);
    ~SourceEditorBase() override;

    // ---- Parameter access of the forms ----
    virtual std::vector<ModulationInfo> CollectModulations(std::uint32_t dest) = 0;
    // By default every routing counts as active. The matrix form overrides this and
    // IsSidechainActive; the slot form keeps both defaults.
    virtual bool IsModulationActive(std::uint32_t, std::uint32_t) { return true; }
    virtual bool CanAssignSource(std::uint32_t source);
    virtual std::string GetSourceTooltip(std::uint32_t source, std::uint32_t dest);
    virtual bool IsSidechainActive(std::uint32_t, std::uint32_t) { return true; }
    // The result is optional so that a form can decline. Callers must test it before using the id,
    // as the slot form's AssignSidechain shows by returning an empty value for any input.
    virtual std::optional<std::int32_t> AssignModulation(std::uint32_t source, std::uint32_t dest) = 0;
    virtual std::optional<std::int32_t> AssignSidechain(std::uint32_t source, std::uint32_t dest,
                                                        std::uint32_t sidechain) = 0;
    virtual void RemoveModulation(std::int32_t amountId) = 0;
    virtual void ResetParameter(std::int32_t paramId) = 0;
    // Addressed by source and destination, unlike RemoveModulation and ResetParameter, which take
    // a parameter id.
    virtual void ReleaseSidechain(std::uint32_t source, std::uint32_t dest) = 0;
    virtual void ShowModulationOnDestination(const Entry& entry);
    virtual void ClearDestinationHighlight();

    void Refresh() override;
    void setVisible(bool visible) override;
    void UpdateAfterChildrenLoading() override;
    void Hide() override;
    void timerCallback(int timerId) override;
    void MouseEnteredGroup(const juce::MouseEvent& e) override;
    void MouseExitedGroup(const juce::MouseEvent& e) override;
    void onMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails&) override {}
    void itemDragMove(const SourceDetails&) override {}
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    bool shouldDrawDragImageWhenOver() override { return true; }

    // Several controls may stand for one destination: mDestinationControls maps each number to a
    // list, so a second control adds to the first.
    void AddDestinationControl(std::uint32_t dest, ModulationDragDest* control);
    void HighlightDestination(std::uint32_t dest, std::uint32_t source, std::int32_t amountId);
    void UnhighlightDestination(std::uint32_t dest);
    void RebuildModulationList();
    void ReleaseIdleSidechains();
    void ResetDropFeedback();
    bool IsSidechainCapable() const;
    std::uint32_t SourceColour(std::uint32_t source) const;
    // The size test must come first, because indexing the vector past its end is undefined.
    bool IsBipolar(std::uint32_t source) const { return source < mSrcBipolar.size() && mSrcBipolar[source]; }

    const std::vector<Entry>& GetModulationList() const { return mModulations; }
    const std::vector<ISlider*>& GetAmountKnobs() const { return mAmountKnobs; }
    const std::vector<ISlider*>& GetSidechainKnobs() const { return mSidechainKnobs; }
    const std::vector<SidechainDropZone*>& GetDropZones() const { return mDropZones; }

    // Drag and hover state, shared with the drop destinations and the drop zones.
    bool mDragOverDestination = false;
    bool mSidechainDropMode = false;
    // The resting value 0 is also a source index, so this field alone cannot tell that no drag is
    // running.
    std::uint8_t mDraggedSource = 0;
    std::optional<std::int32_t> mPendingAmount;
    std::optional<std::int32_t> mPendingSidechain;
    bool mBusy = false;

protected:
    struct HoveredKnob
    {
        size_t mIndex = 0;
        // Needed because mIndex 0 is the first position in a list and cannot stand for no knob.
        bool mValid = false;
        std::uint8_t mSource = 0;
        std::optional<std::uint8_t> mSidechainSource;
    };
    void EmitSourcesAssigned();
    void PlaceItem(size_t i, int x, int y, int k, int sc, const std::vector<SmartComponent*>& placeholders);
    void PlaceEntry(size_t knob, size_t entry, int x, int y, int k, int sc);
    void PositionDropZone(size_t zone, const Entry& entry, int x, int y, int k, int sc);
    void ColourKnob(ISlider* knob, std::uint32_t colour, bool active);
    // The index of the entry whose amount or sidechain knob is the component, or none.
    std::optional<size_t> KnobEntry(DeclarativeUI::SmartComponent* component) const;

    DeclarativeUI::SShared& mContext;
    std::vector<Entry> mModulations;
    std::vector<ISlider*> mAmountKnobs;
    std::vector<ISlider*> mSidechainKnobs;
    std::vector<SidechainDropZone*> mDropZones;
    std::vector<DeclarativeUI::SmartComponent*> mPlaceholders;
    DeclarativeUI::SmartComponent* mBackground = nullptr;
    // Use find for lookups: operator[] would insert an empty list for an unknown destination.
    std::map<std::uint32_t, std::vector<ModulationDragDest*>> mDestinationControls;
    HoveredKnob mHoveredKnob;

    DeclarativeUI::Signal<void(std::int32_t, std::int32_t)> mSrcAssignedToCurrentDst;
    DeclarativeUI::Signal<void(std::int32_t, std::int32_t)> mSrcIsEdited;
    DeclarativeUI::Signal<void(std::int32_t)> mOneAmountIsHovered;
    DeclarativeUI::Signal<void(std::int32_t, std::int32_t)> mEditedModAmountId;
    DeclarativeUI::Signal<void(std::int32_t, std::int32_t)> mEditedModAmountDestId;
    DeclarativeUI::Signal<void(std::int32_t)> mEditedModAmountSrc;
};

// Stores routings in modulation slots, with slot access coming from the second base class. It has
// no sidechain support: assigning one yields an empty value, and releasing one does nothing.
class SourceEditorWithSlots : public SourceEditorBase, public ModulationSlotsParamController
{
public:
    // Takes just the node, title and context, whereas the constructor expects its
    // ParametersAttributes already built.
    static SourceEditorWithSlots* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                         DeclarativeUI::SShared& context);
    SourceEditorWithSlots(const std::string& name, const rapidxml::xml_node<char>* node,
                          DeclarativeUI::SShared& context, const DeclarativeUI::ParametersAttributes& parameters);
    ~SourceEditorWithSlots() override;

    std::vector<ModulationInfo> CollectModulations(std::uint32_t dest) override;
    std::optional<std::int32_t> AssignModulation(std::uint32_t source, std::uint32_t dest) override;
    std::optional<std::int32_t> AssignSidechain(std::uint32_t, std::uint32_t, std::uint32_t) override
    {
        return std::nullopt;
    }
    void RemoveModulation(std::int32_t amountId) override;
    // Deliberately does nothing, so base code may call it on either form without checking which
    // one it has.
    void ResetParameter(std::int32_t) override {}
    void ReleaseSidechain(std::uint32_t, std::uint32_t) override {}
};

// Stores routings as cells addressed by source and destination, and overrides the activity and
// sidechain calls that the slot form leaves at their defaults or empty.
class SourceEditorWithMatrix : public SourceEditorBase, public DeclarativeUI::IViewControlledWithParamList
{
public:
    // The values are positions in mParamIds, so their order must match the order in which the
    // parameters are declared. Add a new entry before kMatrixEntryCount, which is the number of
    // entries and not an entry itself.
    enum MatrixEntry
    {
        kFirstAmount = 0,
        kFirstActivated = 1,
        kFirstSidechain = 2,
        kFirstSidechainAmount = 3,
        kFirstSidechainActivated = 4,
        kCurrentModSrc = 5,
        kCurrentModDest = 6,
        kParamGetter = 7,
        kMatrixEntryCount = 8
    };
    static const std::vector<std::string>& SupportedNames();

    static SourceEditorWithMatrix* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                          DeclarativeUI::SShared& context);
    SourceEditorWithMatrix(const std::string& name, const rapidxml::xml_node<char>* node,
                           DeclarativeUI::SShared& context, const DeclarativeUI::ParametersAttributes& parameters);
    ~SourceEditorWithMatrix() override;

    // Turns an entry kind, source and destination into the id that ReadCell and WriteCell work on.
    std::int32_t Cell(MatrixEntry kind, std::uint32_t source, std::uint32_t dest) const;
    // Goes through the single kParamGetter entry with the id as an argument, so one declared entry
    // serves whichever cell is wanted.
    float ReadCell(std::int32_t id) { return ReadThroughEntry(*this, kParamGetter, id); }
    void WriteCell(std::int32_t id, float value) { WriteThroughEntry(*this, kParamGetter, id, value); }

    std::vector<ModulationInfo> CollectModulations(std::uint32_t dest) override;
    bool IsModulationActive(std::uint32_t source, std::uint32_t dest) override;
    bool IsSidechainActive(std::uint32_t source, std::uint32_t dest) override;
    std::optional<std::int32_t> AssignModulation(std::uint32_t source, std::uint32_t dest) override;
    std::optional<std::int32_t> AssignSidechain(std::uint32_t source, std::uint32_t dest,
                                                std::uint32_t sidechain) override;
    void RemoveModulation(std::int32_t amountId) override;
    void ResetParameter(std::int32_t paramId) override;
    void ReleaseSidechain(std::uint32_t source, std::uint32_t dest) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

private:
    // No bounds check: Declared(kParamGetter) reads mParamIds[7], so the list must hold all eight
    // entries before any lookup.
    std::int32_t Declared(MatrixEntry kind) const { return mParamIds[static_cast<size_t>(kind)]; }
};
} // namespace JuceVelmoraLib
