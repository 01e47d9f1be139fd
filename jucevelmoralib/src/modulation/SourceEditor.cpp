/*
 * Lays out and runs the pop-up that shows the routings of one destination as a grid of amount
 * knobs, with an optional sidechain knob under each. A refresh asks the slots or matrix form for
 * the routings of the current owner's index, copies them into a list, then binds and places knob i
 * for entry i; hover and drop feedback rely on that shared index. Dragging a source onto a drop
 * zone writes a sidechain at once, and a pending id lets the exit take it back. The knobs, zones
 * and background are found by name after the children load, which has to happen before the first
 * refresh.
 */
#include "jucevelmoralib/src/modulation/SourceEditor.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Undo/IUndoSystem.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/actions/ModulationManager.h"
#include "jucevelmoralib/src/modulation/ModulationDragAndDrop.h"
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;

namespace
{
// Clamps before the cast, since converting a double outside the target's range is undefined in
// C++. NaN, both infinities and negatives give 0, 300 gives 255 and 3.9 is cut to 3.
std::uint8_t ToByte(double v)
{
    if (!std::isfinite(v) || v < 0.0)
        return 0;
    return v > 255.0 ? 255 : static_cast<std::uint8_t>(v);
}

// Cuts toward zero instead of rounding: a size of 25 at scale 1.5 is 37.5 and becomes 37 pixels.
int Trunc(double v)
{
    return static_cast<int>(v);
}

// The integer value of a selector: its item index, else the normalised value times the source count.
std::uint32_t SelectorValue(IParameterController& controller, std::uint32_t sourceCount)
{
    // A controller with items reports its choice as an index; a negative index, meaning nothing
    // chosen, is read as 0, the value for no source.
    if (controller.GetItemCount() > 0)
        return static_cast<std::uint32_t>(std::max(0, controller.GetItemIndex()));
    // With 8 sources a value of 0.375 scales to 3, which names source 2 because 0 is taken by "no
    // source". Rounding absorbs small float errors that a plain cast would turn into the source
    // before.
    const float scaled = controller.GetValue() * static_cast<float>(sourceCount);
    return scaled <= 0.0f ? 0u : static_cast<std::uint32_t>(std::lround(scaled));
}
} // namespace

// The members' own initial values are handed in as the defaults, so an absent size attribute
// leaves them as they are. Colours, tooltips and flags are indexed by source later, hence the
// strict checks of their counts against S.
SourceEditorAttributes SourceEditorAttributes::Read(const rapidxml::xml_node<char>* node, SShared& context,
                                                    std::uint32_t S)
{
    const auto* style = context.GetPredefinedStyleNode(node);
    const auto& constants = context.mDoubleConstants;
    SourceEditorAttributes a;
    a.mKnobSize = XMLUtils::GetOptionalAttributeWithMax<int>("knob-size", node, style, a.mKnobSize, constants, INT_MAX);
    a.mSidechainKnobSize = XMLUtils::GetOptionalAttributeWithMax<int>("sidechain-knob-size", node, style,
                                                                      a.mSidechainKnobSize, constants, INT_MAX);
    a.mSpaceBetweenKnobs = XMLUtils::GetOptionalAttributeWithMax<int>("space-between-knobs", node, style,
                                                                      a.mSpaceBetweenKnobs, constants, INT_MAX);
    a.mMaxKnobPerRow = XMLUtils::GetOptionalAttributeWithMax<std::uint8_t>("max-knob-per-row", node, style,
                                                                           a.mMaxKnobPerRow, constants, 255);
    // Refresh divides by this number and takes remainders with it, so zero has to be refused here.
    if (a.mMaxKnobPerRow < 1)
        THROW_CEXCEPTION("[SourceEditorBase] max-knob-per-row must be at least 1");
    a.mBgMargin = XMLUtils::GetOptionalAttributeWithMax<int>("bg-margin", node, style, a.mBgMargin, constants, INT_MAX);
    a.mMargin = XMLUtils::GetOptionalAttributeWithMax<int>("margin", node, style, a.mMargin, constants, INT_MAX);
    if (const auto* zone = XMLUtils::FindAttribute("sidechain-zone-bg-color", node, style))
        a.mSidechainZoneColour = context.ParseColour(std::string(zone->value(), zone->value_size()));
    a.mSrcColours = context.GetAttributeColourList("src-colors", node, style, ",");
    if (a.mSrcColours.size() != S)
        THROW_CEXCEPTION(std::string("[SourceEditorBase] must define a color for each source through the attribute ") +
                         "src-colors");
    a.mSrcTooltips = context.GetAttributeStringList("src-tooltips", node, style, ",");
    // An empty list is allowed and turns tooltips off: PlaceEntry tests for it before it sets any
    // text.
    if (!a.mSrcTooltips.empty() && a.mSrcTooltips.size() != S)
        THROW_CEXCEPTION(std::string("[SourceEditorBase] if defined, ") + "src-tooltips" +
                         " must declare a tooltip text for each source");
    // The list order is also the order in which the matrix form shows its routings. Without the
    // attribute the sources are listed from 0 up, stopping at 256 because an index is held in a
    // byte.
    if (XMLUtils::FindAttribute("src-displayed", node, style) != nullptr)
        for (const std::string& item : context.GetAttributeStringList("src-displayed", node, style, ","))
            a.mSrcDisplayed.push_back(ToByte(ArithmeticExpression::Evaluate(item, constants)));
    else
        for (std::uint32_t s = 0; s < S && s < 256; ++s)
            a.mSrcDisplayed.push_back(static_cast<std::uint8_t>(s));
    // One flag per source exists from the start, so the SetSrcIsBipolar slot can index by any
    // source below the count.
    a.mSrcBipolar.assign(S, false);
    for (const std::string& item : context.GetAttributeStringList("src-bipolar", node, style, ","))
    {
        const double v = ArithmeticExpression::Evaluate(item, constants);
        // The range is tested on the double, before the cast. With S = 8 a value of 7.5 passes and
        // sets flag 7, while 8 throws.
        if (!std::isfinite(v) || v < 0.0 || v >= static_cast<double>(S))
            THROW_CEXCEPTION("[SourceEditorBase] source index " + item + " out of range");
        a.mSrcBipolar[static_cast<size_t>(v)] = true;
    }
    return a;
}

// ---- Drop zones ----

SidechainDropZone::SidechainDropZone(const std::string& name, SourceEditorBase& editor)
    : SmartComponent(name), mEditor(editor)
{
    // The unique_ptr holds the circle until it has been added as a child; the raw pointer taken
    // first is what the zone goes on using after the release.
    auto circle = std::make_unique<SmartComponent>(name + " Zone");
    mCircle = circle.get();
    addAndMakeVisible(mCircle);
    AddNamedChild(circle.release());
}

bool SidechainDropZone::isInterestedInDragSource(const SourceDetails& details)
{
    return IDragSource::From(details) != nullptr;
}

void SidechainDropZone::FillCircle(juce::Colour colour)
{
    mCircle->SetBgColour(colour);
    mCircle->repaint();
}

// Writes the sidechain while the source merely hovers and keeps the returned id in the editor, so
// that leaving can cancel it and dropping can keep it.
void SidechainDropZone::itemDragEnter(const SourceDetails& details)
{
    IDragSource* source = IDragSource::From(details);
    if (source == nullptr)
        return;
    const std::uint8_t c = source->GetSourceIndex();
    const auto& list = mEditor.GetModulationList();
    // A routing that already has a sidechain keeps it: nothing is written and no pending id is
    // recorded, so leaving the zone will not remove it either. The circle still takes the dragged
    // source's colour.
    const bool hasSidechain = std::any_of(list.begin(), list.end(), [this](const SourceEditorBase::Entry& e) {
        return e.mSource == mSource && e.mHasSidechain;
    });
    if (!hasSidechain)
    {
        mEditor.mDraggedSource = mSource;
        mEditor.mPendingSidechain = mEditor.AssignSidechain(mSource, static_cast<std::uint32_t>(mEditor.mOwnerIndex),
                                                            c);
    }
    // The index comes from the dragged component and may lie past the colour list. Alpha 128 of
    // 255 makes the fill about half transparent.
    if (c < mEditor.mSrcColours.size())
        FillCircle(juce::Colour(mEditor.mSrcColours[c]).withAlpha(static_cast<juce::uint8>(128)));
}

// Cancels what itemDragEnter wrote by resetting the parameter it recorded. With nothing pending,
// just the colour goes back to that of an idle zone.
void SidechainDropZone::itemDragExit(const SourceDetails&)
{
    if (mEditor.mPendingSidechain)
    {
        mEditor.ResetParameter(*mEditor.mPendingSidechain);
        mEditor.mPendingSidechain.reset();
    }
    FillCircle(juce::Colour(mEditor.mSidechainZoneColour));
}

// The parameters were written on entering, so the drop has none left to write. Refresh runs while
// the drag flags are still set; the pending id is then forgotten without a reset, which is what
// makes the sidechain stay.
void SidechainDropZone::itemDropped(const SourceDetails&)
{
    mEditor.Refresh();
    mEditor.mDragOverDestination = false;
    mEditor.ResetDropFeedback();
    mEditor.mPendingSidechain.reset();
}

// Styles and places the circle again on every showing, which picks up a changed scale factor and
// wipes the colour left by an earlier drag. The zone needs its bounds beforehand, because the
// circle is placed from its width and height.
void SidechainDropZone::setVisible(bool visible)
{
    SmartComponent::setVisible(visible);
    if (!visible)
        return;
    const float d = GetScaleFactor() * static_cast<float>(mEditor.mSidechainKnobSize);
    const juce::Colour colour(mEditor.mSidechainZoneColour);
    mCircle->SetBgColour(colour);
    mCircle->SetBorderColour(colour);
    mCircle->SetRoundedCorners(15);
    // In pixels: the setter keeps it in the circle's own unscaled units.
    mCircle->SetRoundedCornersSize(d / 2.0f);
    mCircle->SetBorder(true);
    mCircle->BorderStroke().SetThickness(0.05f * d);
    // Centred across the zone and resting on its lower edge: a zone of 60 by 100 with a circle of
    // 40 puts it at x = 10, y = 60.
    mCircle->setBounds(Trunc((static_cast<float>(getWidth()) - d) / 2.0f), Trunc(static_cast<float>(getHeight()) - d),
                       Trunc(d), Trunc(d));
}

// ---- Editor ----

SourceEditorBase::SourceEditorBase(const std::string& name, const rapidxml::xml_node<char>* node, SShared& context)
    : IModulationEditor(name, ModulationEditorAttributes::Read(node, context)),
      SourceEditorAttributes(
          SourceEditorAttributes::Read(node, context, ModulationEditorAttributes::Read(node, context).mSrcCount)),
      ISmartComponentListener(name + "_Listener"), mContext(context)
{
    // The two-argument signals pass the value or id first and the source or destination index
    // second; the slots registered below take their arguments in the same order.
    RegisterSignal<void(std::int32_t, std::int32_t)>("SrcAssignedToCurrentDst", &mSrcAssignedToCurrentDst);
    RegisterSignal<void(std::int32_t, std::int32_t)>("SrcIsEdited", &mSrcIsEdited);
    RegisterSignal<void(std::int32_t)>("OneAmountIsHovered", &mOneAmountIsHovered);
    RegisterSignal<void(std::int32_t, std::int32_t)>("EditedModAmountId", &mEditedModAmountId);
    RegisterSignal<void(std::int32_t, std::int32_t)>("EditedModAmountDestId", &mEditedModAmountDestId);
    RegisterSignal<void(std::int32_t)>("EditedModAmountSrc", &mEditedModAmountSrc);
    // The index arrives signed from outside, so negatives are refused before the cast, where -1
    // would turn into a huge unsigned number. An index out of range is ignored without a message.
    RegisterSlot<void(std::int32_t, std::int32_t)>("SetSrcIsBipolar", [this](std::int32_t source, std::int32_t on) {
        if (source >= 0 && static_cast<std::uint32_t>(source) < mSrcCount)
            mSrcBipolar[static_cast<size_t>(source)] = on != 0;
    });
    RegisterSlot<void(const std::string&, std::int32_t)>(
        "SetSrcTooltip", [this](const std::string& text, std::int32_t source) {
            // Bounded by the tooltip list and not by the source count: when no tooltips were
            // declared the list is empty and the call changes nothing.
            if (source >= 0 && static_cast<size_t>(source) < mSrcTooltips.size())
                mSrcTooltips[static_cast<size_t>(source)] = text;
        });
    RegisterSlot<void(const std::string&, std::int32_t)>(
        "SetSrcColor", [this](const std::string& text, std::int32_t source) {
            // List entries hold a copy of their colour, so a new one reaches the knobs when the
            // next Refresh rebuilds the list.
            if (source >= 0 && static_cast<std::uint32_t>(source) < mSrcCount &&
                static_cast<size_t>(source) < mSrcColours.size())
                mSrcColours[static_cast<size_t>(source)] = mContext.ParseColour(text);
        });
}

SourceEditorBase::~SourceEditorBase()
{
    // Covers the base's show and hide timers and the hover timers as one run of ids, while the
    // members read by timerCallback still exist. A timer id added after kKnobHoverTimer would be
    // missed.
    for (int id = kShowTimer; id <= kKnobHoverTimer; ++id)
        stopTimer(id);
    DisconnectAll();
}

// Child names are built from the editor's name and a number counted from 1. Missing numbers leave
// no gap in the lists: with just "Amount 1" and "Amount 3" present, these become knobs 0 and 1.
void SourceEditorBase::UpdateAfterChildrenLoading()
{
    const std::string name = GetNameUtf8();
    mBackground = FindChild(name + " Background", true);
    // The border thickness and corner size are remembered as loaded, so each Refresh starts from
    // these values and scaling does not pile up. A border thinner than 0.1 is raised to 0.1, while
    // 0 stays 0 and means no border. Without a background the outer margin is dropped.
    if (mBackground != nullptr)
    {
        mBgBorderThickness = mBackground->GetBorder() ? mBackground->BorderStroke().GetThickness() : 0.0f;
        if (mBgBorderThickness > 0.0f && mBgBorderThickness < 0.1f)
            mBgBorderThickness = 0.1f;
        mBgCornerSize = mBackground->GetRoundedCornersSize();
    }
    else
        mBgMargin = 0;
    for (std::uint32_t j = 1; j <= mSrcLimit; ++j)
    {
        const std::string n = std::to_string(j);
        if (auto* knob = dynamic_cast<ISlider*>(FindChild(name + " Amount " + n, true)))
        {
            mAmountKnobs.push_back(knob);
            knob->AddListener(this);
        }
        if (auto* knob = dynamic_cast<ISlider*>(FindChild(name + " Sidechain " + n, true)))
        {
            mSidechainKnobs.push_back(knob);
            knob->AddListener(this);
            // PositionDropZone gives a zone the same x and y as its knob, so the two line up when
            // the knobs sit in this same parent: the background, or the editor if there is none.
            SmartComponent* parent = mBackground != nullptr ? mBackground : this;
            auto zone = std::make_unique<SidechainDropZone>(name + "Drop Amount " + n, *this);
            SidechainDropZone* raw = zone.get();
            parent->addAndMakeVisible(raw);
            parent->AddNamedChild(zone.release());
            // Has to follow the adding, since the scale is taken from the parent, and to precede
            // setVisible, which sizes the circle with it.
            raw->SetScaleContextFromParent();
            const float s = GetScaleFactor();
            raw->setBounds(0, 0, Trunc(s * static_cast<float>(mKnobSize)),
                           Trunc(s * static_cast<float>(mKnobSize + mSidechainKnobSize)));
            // Showing the zone once runs the override that styles the circle; the loop after the
            // search hides the zones again.
            raw->setVisible(true);
            mDropZones.push_back(raw);
        }
        if (SmartComponent* placeholder = FindChild(name + " Fixed Modulation Placeholder " + n, true))
            mPlaceholders.push_back(placeholder);
    }
    for (SidechainDropZone* zone : mDropZones)
        zone->SmartComponent::setVisible(false);
    // Calls the base version directly, so the editor starts hidden without sending SrcIsEdited for
    // its sources as its own setVisible would.
    OpenGLRenderedSmartComponent::setVisible(false);
}

// Equal counts are what allow one index to serve an amount knob, its sidechain knob and its zone
// without further checks. If one sidechain knob is missing, zones are not offered at all.
bool SourceEditorBase::IsSidechainCapable() const
{
    return !mDropZones.empty() && mDropZones.size() == mAmountKnobs.size() &&
           mSidechainKnobs.size() == mAmountKnobs.size();
}

std::uint32_t SourceEditorBase::SourceColour(std::uint32_t source) const
{
    return source < mSrcColours.size() ? mSrcColours[source] : kFallbackSourceColour;
}

// Answers from the list of the last rebuild, not from the parameters, so it speaks of the
// destination and routings shown at that time.
bool SourceEditorBase::CanAssignSource(std::uint32_t source)
{
    return std::none_of(mModulations.begin(), mModulations.end(),
                        [source](const Entry& e) { return e.mSource == source; });
}

std::string SourceEditorBase::GetSourceTooltip(std::uint32_t source, std::uint32_t)
{
    return source < mSrcTooltips.size() ? mSrcTooltips[source] : std::string();
}

// Entries are copies with their colours resolved, so indices and references taken before a rebuild
// no longer hold afterwards. KnobEntry and the hover timer look entries up again for this reason.
void SourceEditorBase::RebuildModulationList()
{
    mModulations.clear();
    for (const ModulationInfo& info : CollectModulations(static_cast<std::uint32_t>(mOwnerIndex)))
    {
        Entry e;
        e.mAmountId = info.mAmountId;
        e.mActivationId = info.mActivationId;
        e.mSource = info.mSource;
        e.mColour = SourceColour(info.mSource);
        if (info.mSidechain)
        {
            e.mHasSidechain = true;
            e.mSidechainSource = info.mSidechain->mSource;
            e.mSidechainAmountId = info.mSidechain->mAmountId;
            e.mSidechainActivationId = info.mSidechain->mActivationId;
            // The sidechain source is a byte limited to 255 by the matrix form and can exceed the
            // source count, so the count is checked before its colour is used.
            e.mSidechainColour = e.mSidechainSource < mSrcCount ? SourceColour(e.mSidechainSource)
                                                                : kFallbackSourceColour;
        }
        // Marks the routing whose amount belongs to the source still being dragged in; PlaceEntry
        // and PlaceItem treat it differently from settled ones.
        e.mPending = mPendingAmount.has_value() && *mPendingAmount == info.mAmountId;
        mModulations.push_back(e);
    }
}

// Walks a copy because ReleaseSidechain writes parameters: should such a write lead to a rebuild
// of mModulations, the loop would otherwise run over a changed vector.
void SourceEditorBase::ReleaseIdleSidechains()
{
    const std::vector<Entry> entries = mModulations;
    for (const Entry& e : entries)
        if (e.mHasSidechain)
            ReleaseSidechain(e.mSource, static_cast<std::uint32_t>(mOwnerIndex));
}

// Inactive means the same colour at alpha 51 of 255, a fifth of full strength, so the source stays
// recognisable.
void SourceEditorBase::ColourKnob(ISlider* knob, std::uint32_t colour, bool active)
{
    if (knob == nullptr)
        return;
    juce::Colour c(colour);
    if (!active)
        c = c.withAlpha(static_cast<juce::uint8>(51));
    knob->Foreground().SetColour(c);
    knob->SetBorderColour(c);
    knob->repaint();
}

// The zone covers the amount knob and the room below it, so k = 40 and sc = 24 give 40 by 64. The
// bounds come first because setVisible places the circle from them.
void SourceEditorBase::PositionDropZone(size_t zone, const Entry& entry, int x, int y, int k, int sc)
{
    if (zone >= mDropZones.size())
        return;
    SidechainDropZone* z = mDropZones[zone];
    z->setBounds(x, y, k, k + sc);
    z->mSource = entry.mSource;
    // A zone is offered during a drag over the destination, and just for a routing that has no
    // sidechain yet.
    const bool visible = mDragOverDestination && !entry.mHasSidechain;
    z->setVisible(visible);
    z->GetCircle().SmartComponent::setVisible(visible);
    // Must come after setVisible, which paints the border in the zone's idle colour.
    z->GetCircle().SetBorderColour(juce::Colour(SourceColour(mDraggedSource)));
}

// Knobs belong to positions, not to routings: each placing binds the knob anew to the entry's
// amount parameter, which lets the same few knobs serve every destination.
void SourceEditorBase::PlaceEntry(size_t knob, size_t entryIndex, int x, int y, int k, int sc)
{
    const Entry& e = mModulations[entryIndex];
    const auto owner = static_cast<std::uint32_t>(mOwnerIndex);
    ISlider* amount = mAmountKnobs[knob];
    amount->setBounds(x, y, k, k);
    ModulationManager::RebindEntry(*amount, 0, e.mAmountId);
    if (!mSrcTooltips.empty())
        amount->mStandardTooltip = GetSourceTooltip(e.mSource, owner) + ": @";
    // While a routing is being dragged in, the others are dimmed even if active, so the new one
    // stands out.
    const bool active = IsModulationActive(e.mSource, owner) && (!mPendingAmount || e.mPending);
    ColourKnob(amount, e.mColour, active);
    amount->setVisible(true);
    if (knob < mSidechainKnobs.size())
    {
        ISlider* sidechain = mSidechainKnobs[knob];
        if (!e.mHasSidechain)
            sidechain->setVisible(false);
        else
        {
            // Centred under the amount knob: x = 10, k = 40 and sc = 24 give 18. The knob is drawn
            // bright when both the routing and its sidechain are active.
            sidechain->setBounds(x + (k - sc) / 2, y + k, sc, sc);
            ModulationManager::RebindEntry(*sidechain, 0, e.mSidechainAmountId);
            ColourKnob(sidechain, e.mSidechainColour, active && IsSidechainActive(e.mSource, owner));
            if (!mSrcTooltips.empty())
                sidechain->mStandardTooltip = GetSourceTooltip(e.mSidechainSource, owner) + " SC: @";
            sidechain->setVisible(true);
        }
    }
}

void SourceEditorBase::PlaceItem(size_t i, int x, int y, int k, int sc,
                                 const std::vector<SmartComponent*>& placeholders)
{
    const size_t n = std::min(mModulations.size(), mAmountKnobs.size());
    // Items are numbered with the knobs first and the visible placeholders after them: with 3
    // knobs, item 4 is placeholder 1.
    if (i >= n)
    {
        if (i - n < placeholders.size())
            placeholders[i - n]->setBounds(x, y, k, k);
        return;
    }
    const Entry& e = mModulations[i];
    // In sidechain drop mode the zones are left alone here, and a routing still being dragged in
    // gets none.
    if (IsSidechainCapable() && !mSidechainDropMode && !e.mPending)
        PositionDropZone(i, e, x, y, k, sc);
    PlaceEntry(i, i, x, y, k, sc);
}

// Rebuilds the list, then takes one of two paths: during a sidechain drop the knobs keep their
// places, otherwise the whole grid is measured, the editor moved to its owner and everything
// placed anew. Showing comes last, when the bindings and bounds are complete.
void SourceEditorBase::Refresh()
{
    std::vector<SmartComponent*> placeholders;
    for (SmartComponent* p : mPlaceholders)
        if (p->isVisible())
            placeholders.push_back(p);
    // mBusy is set by the matrix form while one of its current modulation selectors is above 0;
    // until then nothing is laid out or shown.
    if ((mAmountKnobs.empty() && placeholders.empty()) || mBusy)
        return;
    RebuildModulationList();
    if (mModulations.empty() && placeholders.empty())
    {
        // Hide also sends signals and may release sidechains, so it is skipped when the editor is
        // hidden already.
        if (isVisible())
            Hide();
        return;
    }
    if (mModulations.size() > mAmountKnobs.size())
        CLOG("gui", LogLevel::Warning, "[SourceEditorBase] ", GetNameUtf8(), ": ", mModulations.size(),
             " routings for ", mAmountKnobs.size(), " amount knobs; the others are not shown");
    const double s = GetScaleFactor();
    const int k = Trunc(s * mKnobSize);
    const int sc = Trunc(s * mSidechainKnobSize);
    const int g = Trunc(s * mSpaceBetweenKnobs);
    const int m = Trunc(s * mMargin);
    const int b = Trunc(s * mBgMargin);
    const int R = mMaxKnobPerRow;
    const size_t n = std::min(mModulations.size(), mAmountKnobs.size());
    const int h = static_cast<std::uint8_t>(n + placeholders.size());
    // The grid is no wider than its items need. Three knobs of 40 with gaps of 8 and a margin of 4
    // give W = 8 + 32 + 120 = 160; five items at four per row give (5 - 1) / 4 + 1 = 2 rows.
    const int c = std::min(R, h);
    const int W = 2 * m + g * (c + 1) + c * k;
    const int r = h > 0 ? (h - 1) / R + 1 : 0;
    const auto column = [&](int i) { return m + g + (i % R) * (k + g); };
    const bool capable = IsSidechainCapable();

    // True for a single routing while one is pending, or for no routing with none pending. Both
    // cases use the normal layout even in drop mode.
    const bool reduced = (n == 1 && mPendingAmount) || (n == 0 && !mPendingAmount);
    if (mSidechainDropMode && capable && !reduced)
    {
        // Taken before any knob is moved, since the loop below places knobs at positions that
        // belonged to others.
        std::vector<juce::Rectangle<int>> positions;
        for (ISlider* knob : mAmountKnobs)
            positions.push_back(knob->getBounds());
        // Finds the first knob whose bound parameter differs from the list, which marks where a
        // routing has gone. With knobs on A, B, C and a list of A, C this is 1.
        size_t first = n;
        for (size_t j = 0; j < n; ++j)
            if (mAmountKnobs[j]->GetParamIdFromIdx(0) != mModulations[j].mAmountId)
            {
                first = j;
                break;
            }
        // Hides the knob at the gap, which PlaceEntry shows again if an entry uses it, and the one
        // past the list. When nothing has gone both indices are n.
        for (size_t hide : {first, n})
            if (hide < mAmountKnobs.size())
            {
                mAmountKnobs[hide]->setVisible(false);
                mDropZones[hide]->setVisible(false);
            }
        for (size_t j = 0; j < n; ++j)
        {
            // Entries after the gap move one position on and so stay where they were seen. In the
            // example above C is now entry 1 and uses knob 1, but is drawn at position 2, leaving
            // the place of B empty.
            const size_t q = j < first ? j : j + 1;
            if (q >= positions.size())
                continue;
            const Entry& e = mModulations[j];
            PlaceEntry(j, j, positions[q].getX(), positions[q].getY(), k, sc);
            bool dimmed = false;
            if (mPendingSidechain && *mPendingSidechain == e.mSidechainAmountId)
            {
                PositionDropZone(q, e, positions[q].getX(), positions[q].getY(), k, sc);
                dimmed = true;
            }
            else
            {
                if (!e.mHasSidechain)
                    PositionDropZone(q, e, positions[q].getX(), positions[q].getY(), k, sc);
                dimmed = e.mHasSidechain;
            }
            // Overrides the colours set by PlaceEntry: routings that already have a sidechain are
            // dimmed, leaving bright those that can still receive one.
            ColourKnob(mAmountKnobs[j], e.mColour, !dimmed);
            if (j < mSidechainKnobs.size())
                ColourKnob(mSidechainKnobs[j], e.mSidechainColour, !dimmed);
        }
        Show();
        return;
    }

    const bool dragRoom = mDragOverDestination && capable;
    // One flag per row: a row becomes taller as soon as one of its knobs has a sidechain below it.
    std::vector<bool> needsRoom(static_cast<size_t>(r), false);
    for (size_t i = 0; i < n; ++i)
        if (mModulations[i].mHasSidechain)
            needsRoom[i / static_cast<size_t>(R)] = true;
    // Adds the sidechain room of the rows above. With k = 40, g = 8, m = 4 and sc = 24, row 1
    // starts at 60, or at 84 when row 0 has a sidechain. During a drag every row above counts as
    // having one.
    const auto rowY = [&](int q) {
        int before = q;
        if (!dragRoom)
            before = static_cast<int>(std::count(needsRoom.begin(), needsRoom.begin() + q, true));
        return m + g + q * (k + g) + before * sc;
    };
    // Only the routing being dragged in: no zone is offered, so no row gets room for one.
    const int T = dragRoom && !reduced ? r : static_cast<int>(std::count(needsRoom.begin(), needsRoom.end(), true));
    // Two rows, one of them with a sidechain, give 80 + 24 + 24 + 8 = 136 with the sizes above.
    const int H = r * k + (r + 1) * g + T * sc + 2 * m;
    const int outerW = W + 2 * b;
    const int outerH = H + 2 * b;
    const int parentW = getParentComponent() != nullptr ? getParentComponent()->getWidth() : outerW;
    const int parentH = getParentComponent() != nullptr ? getParentComponent()->getHeight() : outerH;
    // Centres the editor on its owner: an owner at 100 of width 60, W = 160 and b = 10 give 40, so
    // both centres lie at 130. The outer max wins over the min, so an editor wider than its parent
    // starts at 0.
    int x = mOwnerBounds.getX() - (W - mOwnerBounds.getWidth()) / 2 - b;
    x = std::max(0, std::min(x, parentW - outerW));
    // The visible background begins one pixel inside the owner's lower edge, so the mouse meets no
    // gap on its way. If the editor does not fit below, it goes above, its outer edge overlapping
    // the owner by one pixel.
    int y = mOwnerBounds.getBottom() - b - 1;
    if (y + outerH > parentH)
        y = mOwnerBounds.getY() - outerH + 1;
    setBounds(x, y, outerW, outerH);
    if (mBackground != nullptr)
    {
        mBackground->setBounds(b, b, W, H);
        mBackground->BorderStroke().SetThickness(static_cast<float>(s) * mBgBorderThickness);
        mBackground->SetRoundedCornersSize(mBgCornerSize);
    }
    const int fullRows = h / R;
    const int rest = h % R;
    for (int i = 0; i < h; ++i)
    {
        const int row = i / R;
        int ix = column(i);
        // Centres an incomplete last row. With R = 4 and 6 items, 2 remain and start = 1, so they
        // take columns 1 and 2. With 5 items, 1 remains, start = 2 and half a step is taken off,
        // which puts it at 1.5, the middle.
        if (h > R && row == fullRows && rest != 0)
        {
            const int start = (R - rest + 1) / 2;
            ix = m + g + (start + i % R) * (k + g);
            if ((rest + R) % 2 == 1)
                ix -= (k + g) / 2;
        }
        PlaceItem(static_cast<size_t>(i), ix, rowY(row), k, sc, placeholders);
    }
    // Surplus knobs may still be bound to routings of an earlier destination, so they are hidden.
    // The three lists are walked separately because their lengths can differ.
    for (size_t i = n; i < mAmountKnobs.size(); ++i)
        mAmountKnobs[i]->setVisible(false);
    for (size_t i = n; i < mDropZones.size(); ++i)
        mDropZones[i]->setVisible(false);
    for (size_t i = n; i < mSidechainKnobs.size(); ++i)
        mSidechainKnobs[i]->setVisible(false);
    Show();
}

void SourceEditorBase::ResetDropFeedback()
{
    mSidechainDropMode = false;
    // The loop indexes amount and sidechain knobs by zone number, which holds just when the three
    // lists are equally long. The mode flag is cleared before this test, so it is reset for
    // editors without sidechains too.
    if (!IsSidechainCapable())
        return;
    for (size_t i = 0; i < mModulations.size() && i < mDropZones.size(); ++i)
    {
        mDropZones[i]->setVisible(false);
        ColourKnob(mAmountKnobs[i], mModulations[i].mColour, true);
        ColourKnob(mSidechainKnobs[i], mModulations[i].mSidechainColour, true);
    }
}

// Sends a state for every source, 0 as well as 1, so listeners need not remember the previous
// destination. It relies on the list being rebuilt before the editor is shown.
void SourceEditorBase::setVisible(bool visible)
{
    for (std::uint32_t s = 0; s < mSrcCount; ++s)
    {
        const bool edited = visible && std::any_of(mModulations.begin(), mModulations.end(),
                                                   [s](const Entry& e) { return e.mSource == s; });
        mSrcIsEdited(edited ? 1 : 0, static_cast<std::int32_t>(s));
    }
    OpenGLRenderedSmartComponent::setVisible(visible);
}

void SourceEditorBase::Hide()
{
    setVisible(false);
    mDragOverDestination = false;
    mSidechainDropMode = false;
    // Releasing works on the owner's index, so it is skipped without an owner, as well as in an
    // editor that has no sidechain knobs.
    if (!mSidechainKnobs.empty() && mEditorOwner != nullptr)
        ReleaseIdleSidechains();
}

// With no valid hovered knob this sends 0 for every source, which clears earlier marks. On a knob,
// both its source and its sidechain source get 1.
void SourceEditorBase::EmitSourcesAssigned()
{
    for (std::uint32_t s = 0; s < mSrcCount; ++s)
    {
        const bool assigned = mHoveredKnob.mValid &&
                              (mHoveredKnob.mSource == s ||
                               (mHoveredKnob.mSidechainSource && *mHoveredKnob.mSidechainSource == s));
        mSrcAssignedToCurrentDst(assigned ? 1 : 0, static_cast<std::int32_t>(s));
    }
}

// The timers of a MultiTimer repeat until stopped, so each hover case stops its own first and
// thereby fires once per start.
void SourceEditorBase::timerCallback(int timerId)
{
    switch (timerId)
    {
    case kEnteredTimer:
        stopTimer(kEnteredTimer);
        EmitSourcesAssigned();
        mOneAmountIsHovered(1);
        break;
    case kLeftTimer:
        stopTimer(kLeftTimer);
        mOneAmountIsHovered(0);
        break;
    case kKnobHoverTimer:
        stopTimer(kKnobHoverTimer);
        // The list may have been rebuilt since the knob was entered, so the stored index is
        // checked again.
        if (mHoveredKnob.mValid && mHoveredKnob.mIndex < mModulations.size())
            ShowModulationOnDestination(mModulations[mHoveredKnob.mIndex]);
        break;
    default: IModulationEditor::timerCallback(timerId); break;
    }
}

void SourceEditorBase::MouseEnteredGroup(const juce::MouseEvent& e)
{
    IModulationEditor::MouseEnteredGroup(e);
    startTimer(kEnteredTimer, kHoverSignalDelayMs);
}

void SourceEditorBase::MouseExitedGroup(const juce::MouseEvent& e)
{
    IModulationEditor::MouseExitedGroup(e);
    // Cancels the delayed entry signals, so a mouse that merely crosses the editor does not set
    // them off.
    stopTimer(kEnteredTimer);
    startTimer(kLeftTimer, kHoverSignalDelayMs);
    // A sidechain or routing turned down to no modulation during the visit is cleaned up once the
    // mouse has left, not while a knob is being turned.
    ReleaseIdleSidechains();
}

// An amount knob and the sidechain knob below it lead to the same entry, so hovering either acts
// on the whole routing. Knobs past the end of the list match nothing.
std::optional<size_t> SourceEditorBase::KnobEntry(SmartComponent* component) const
{
    for (size_t i = 0; i < mModulations.size(); ++i)
    {
        if (i < mAmountKnobs.size() && mAmountKnobs[i] == component)
            return i;
        if (i < mSidechainKnobs.size() && mSidechainKnobs[i] == component)
            return i;
    }
    return std::nullopt;
}

void SourceEditorBase::onMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    if (mEditorOwner == nullptr)
        return;
    const std::optional<size_t> index = KnobEntry(component);
    if (!index)
        return;
    // The sources are copied into mHoveredKnob, which has to be filled before EmitSourcesAssigned
    // reads it. The signals go out at once; the display on the destination waits for the timer.
    const Entry& e = mModulations[*index];
    startTimer(kKnobHoverTimer, kHoverSignalDelayMs);
    mHoveredKnob.mIndex = *index;
    mHoveredKnob.mValid = true;
    mHoveredKnob.mSource = e.mSource;
    mHoveredKnob.mSidechainSource.reset();
    if (!mSidechainKnobs.empty() && e.mHasSidechain)
        mHoveredKnob.mSidechainSource = e.mSidechainSource;
    EmitSourcesAssigned();
    mOneAmountIsHovered(1);
    mEditedModAmountId(e.mAmountId, mOwnerIndex);
    mEditedModAmountDestId(1, mOwnerIndex);
    mEditedModAmountSrc(e.mSource);
}

// Stopping the timer keeps a delayed display from appearing after the mouse has gone.
// OneAmountIsHovered is not reset here but by the timer started when the mouse leaves the group,
// so moving between knobs sends no 0.
void SourceEditorBase::onMouseExit(SmartComponent* component, const juce::MouseEvent&)
{
    if (mEditorOwner == nullptr || !KnobEntry(component))
        return;
    mEditedModAmountDestId(0, mOwnerIndex);
    ClearDestinationHighlight();
    stopTimer(kKnobHoverTimer);
    mHoveredKnob.mValid = false;
    mHoveredKnob.mSidechainSource.reset();
}

void SourceEditorBase::ShowModulationOnDestination(const Entry& entry)
{
    // The cast goes from the owner interface across to the drop target interface. It gives null
    // for an owner that is no drop target, and also when there is no owner, so neither needs a
    // test of its own.
    if (auto* dest = dynamic_cast<ModulationDragDest*>(mEditorOwner))
        dest->ShowModulation(entry.mAmountId, entry.mActivationId, juce::Colour(entry.mColour),
                             IsBipolar(entry.mSource));
}

void SourceEditorBase::ClearDestinationHighlight()
{
    if (auto* dest = dynamic_cast<ModulationDragDest*>(mEditorOwner))
        dest->ClearModulationDisplay();
}

// Several controls may stand for one destination. The pointers are kept as given, without a test
// for duplicates, and have to stay valid for as long as the destination can be highlighted.
void SourceEditorBase::AddDestinationControl(std::uint32_t dest, ModulationDragDest* control)
{
    mDestinationControls[dest].push_back(control);
}

void SourceEditorBase::HighlightDestination(std::uint32_t dest, std::uint32_t source, std::int32_t amountId)
{
    // Uses find, because the index operator would add an empty list for a destination nobody
    // registered.
    const auto found = mDestinationControls.find(dest);
    if (found == mDestinationControls.end())
        return;
    for (ModulationDragDest* control : found->second)
        control->ShowModulation(amountId, amountId, juce::Colour(SourceColour(source)), IsBipolar(source));
}

void SourceEditorBase::UnhighlightDestination(std::uint32_t dest)
{
    const auto found = mDestinationControls.find(dest);
    if (found == mDestinationControls.end())
        return;
    for (ModulationDragDest* control : found->second)
        control->ClearModulationDisplay();
}

bool SourceEditorBase::isInterestedInDragSource(const SourceDetails& details)
{
    return IDragSource::From(details) != nullptr;
}

void SourceEditorBase::itemDragExit(const SourceDetails& details)
{
    IDragSource* source = IDragSource::From(details);
    // Moving onto a drop zone inside the editor also counts as leaving the editor itself, so an
    // exit with the mouse still over it is ignored.
    if (source == nullptr || source->IsOver(this))
        return;
    // Back over the owner the drag goes on, so the editor stays and is laid out without the drop
    // mode; anywhere else it is hidden.
    if (mEditorOwner != nullptr && source->IsOver(mEditorOwner->GetComponent()))
    {
        mSidechainDropMode = false;
        Refresh();
    }
    else
        Hide();
}

// Reached by a drop on the editor outside its zones: no parameter is written, the drag state is
// merely cleared.
void SourceEditorBase::itemDropped(const SourceDetails&)
{
    ResetDropFeedback();
    mDragOverDestination = false;
}

// ---- Slots form ----

SourceEditorWithSlots* SourceEditorWithSlots::Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                                     SShared& context)
{
    const ParametersAttributes parameters(node, title, context);
    return new SourceEditorWithSlots(title, node, context, parameters);
}

// The counts passed to the controller are members filled by SourceEditorBase, so that base has to
// stay ahead of the controller in the class's list of bases, which sets the order of construction.
SourceEditorWithSlots::SourceEditorWithSlots(const std::string& name, const rapidxml::xml_node<char>* node,
                                             SShared& context, const ParametersAttributes& parameters)
    : SourceEditorBase(name, node, context),
      ModulationSlotsParamController(context.mParamControllerGenerator, this, parameters, mDestCount, mSrcCount,
                                     mSrcLimit)
{
}

SourceEditorWithSlots::~SourceEditorWithSlots() = default;

// Routings come in slot order, with no sidechain and the default activation id. A destination out
// of range gives an empty list, on which Refresh hides the editor unless placeholders are visible.
std::vector<ModulationInfo> SourceEditorWithSlots::CollectModulations(std::uint32_t dest)
{
    std::vector<ModulationInfo> out;
    if (dest >= mDestCount)
        return out;
    for (std::uint32_t j = 0; j < mSrcLimit; ++j)
        if (const auto source = SlotSource(dest, j))
        {
            ModulationInfo info;
            info.mSource = static_cast<std::uint8_t>(std::min<std::uint32_t>(*source, 255));
            info.mAmountId = SlotParamId(dest, j, 0);
            out.push_back(info);
        }
    return out;
}

std::optional<std::int32_t> SourceEditorWithSlots::AssignModulation(std::uint32_t source, std::uint32_t dest)
{
    if (dest >= mDestCount)
        return std::nullopt;
    // A slot is free if it names no source or its amount is exactly 0.5, so one with a leftover
    // source is reused. The comparison can be exact because 0.5 has an exact float form.
    for (std::uint32_t j = 0; j < mSrcLimit; ++j)
        if (ReadSelector(dest, j) == 0 || ReadEntry(SlotEntry(dest, j, 0)) == kNoModulation)
        {
            // Lives to the end of the block, so both writes form one undo step. The source goes
            // first: in a slot at 0.5, the amount then rises with the right source already chosen.
            const ScopedUndoTransaction step(UndoSystemOf(*this), "Add modulation", false, false);
            WriteEntry(SlotEntry(dest, j, 1), SourceSelectorValue(source, mSrcCount));
            WriteEntry(SlotEntry(dest, j, 0), kNewRoutingAmount);
            return SlotParamId(dest, j, 0);
        }
    return std::nullopt;
}

void SourceEditorWithSlots::RemoveModulation(std::int32_t amountId)
{
    for (std::uint32_t j = 0; j < mSrcLimit; ++j)
        for (std::uint32_t k = 0; k < mDestCount; ++k)
            if (SlotParamId(k, j, 0) == amountId)
            {
                const ScopedUndoTransaction step(UndoSystemOf(*this), "Remove modulation", false, false);
                // The reverse of assigning: the amount is neutral before the source is cleared. An
                // id that belongs to no slot changes nothing.
                WriteEntry(SlotEntry(k, j, 0), kNoModulation);
                WriteEntry(SlotEntry(k, j, 1), 0.0f);
                return;
            }
}

// ---- Matrix form ----

const std::vector<std::string>& SourceEditorWithMatrix::SupportedNames()
{
    // A name's position is its entry number, so this list has to stay in step with MatrixEntry.
    static const std::vector<std::string> names = {
        "first-amount",    "first-activated",  "first-sidechain", "first-sidechain-amount", "first-sidechain-activated",
        "current-mod-src", "current-mod-dest", "__param_getter__"};
    return names;
}

SourceEditorWithMatrix* SourceEditorWithMatrix::Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                                       SShared& context)
{
    const ParametersAttributes parameters(node, title, context);
    return new SourceEditorWithMatrix(title, node, context, parameters);
}

SourceEditorWithMatrix::SourceEditorWithMatrix(const std::string& name, const rapidxml::xml_node<char>* node,
                                               SShared& context, const ParametersAttributes& parameters)
    : SourceEditorBase(name, node, context),
      IViewControlledWithParamList(context.mParamControllerGenerator, this, kMatrixEntryCount, SupportedNames(),
                                   parameters.mParamIds, parameters.mParamNames)
{
    if (Declared(kFirstAmount) == -1)
        THROW_CEXCEPTION(name + ": Missing required parameter first-amount.");
    if (Declared(kCurrentModDest) != -1)
    {
        // One item is taken off because a selector at 0 means no destination: 17 items give 16
        // destinations. The test for at least one item keeps the subtraction from going below
        // zero.
        const int count = GetParamController(Declared(kCurrentModDest)).GetItemCount();
        mDestCount = count >= 1 ? static_cast<std::uint32_t>(count - 1) : 0u;
    }
    // Gives the shared getter entry a valid parameter to begin with; ReadCell and WriteCell bind
    // it anew for each access.
    ModulationManager::RebindEntry(*this, kParamGetter, Declared(kFirstAmount));
}

SourceEditorWithMatrix::~SourceEditorWithMatrix() = default;

// Cells run through the sources of one destination before the next: with 8 sources and a first id
// of 100, source 3 of destination 2 is 100 + 3 + 16 = 119. A kind that was not declared gives -1
// before the range checks, so optional kinds log no error.
std::int32_t SourceEditorWithMatrix::Cell(MatrixEntry kind, std::uint32_t source, std::uint32_t dest) const
{
    const std::int32_t first = Declared(kind);
    if (first == -1)
        return -1;
    if (source >= mSrcCount)
    {
        CLOG("param", LogLevel::Error, "SourceEditorWithMatrix: out of range src index.");
        return -1;
    }
    if (dest >= mDestCount)
    {
        CLOG("param", LogLevel::Error, "SourceEditorWithMatrix: out of range dest index.");
        return -1;
    }
    return first + static_cast<std::int32_t>(source + mSrcCount * dest);
}

// Goes through the displayed sources in their declared order, so a routing from an unlisted source
// does not appear. An amount of exactly 0.5 counts as no routing.
std::vector<ModulationInfo> SourceEditorWithMatrix::CollectModulations(std::uint32_t dest)
{
    std::vector<ModulationInfo> out;
    for (const std::uint8_t s : mSrcDisplayed)
    {
        // Listed sources past the source count have no cells.
        if (s >= mSrcCount)
            continue;
        const std::int32_t amount = Cell(kFirstAmount, s, dest);
        if (amount == -1 || ReadCell(amount) == kNoModulation)
            continue;
        ModulationInfo info;
        info.mSource = s;
        info.mAmountId = amount;
        info.mActivationId = Cell(kFirstActivated, s, dest);
        const std::int32_t selector = Cell(kFirstSidechain, s, dest);
        const std::int32_t scAmount = Cell(kFirstSidechainAmount, s, dest);
        if (selector != -1 && scAmount != -1)
        {
            // The value is not needed; the read binds the getter entry to the selector so that its
            // controller can be asked on the next line. Reading the amount afterwards binds it
            // elsewhere, hence v is taken first.
            ReadCell(selector);
            const std::uint32_t v = SelectorValue(GetParamController(selector), mSrcCount);
            if (v != 0 && ReadCell(scAmount) != kNoModulation)
            {
                ModulationInfo::Sidechain sidechain;
                // The selector counts from 1, so a value of 3 means source 2.
                sidechain.mSource = static_cast<std::uint8_t>(std::min<std::uint32_t>(v - 1, 255));
                sidechain.mAmountId = scAmount;
                if (Declared(kFirstSidechainActivated) != -1)
                    sidechain.mActivationId = Cell(kFirstSidechainActivated, s, dest);
                info.mSidechain = sidechain;
            }
        }
        out.push_back(info);
    }
    return out;
}

// Without an activation parameter a routing counts as active; otherwise 0.5 is the threshold.
// IsSidechainActive follows the same rule.
bool SourceEditorWithMatrix::IsModulationActive(std::uint32_t source, std::uint32_t dest)
{
    const std::int32_t id = Cell(kFirstActivated, source, dest);
    return id == -1 || ReadCell(id) >= 0.5f;
}

bool SourceEditorWithMatrix::IsSidechainActive(std::uint32_t source, std::uint32_t dest)
{
    const std::int32_t id = Cell(kFirstSidechainActivated, source, dest);
    return id == -1 || ReadCell(id) >= 0.5f;
}

// Each pair of source and destination has its own cell, so there is no free place to search for,
// and an amount already set is overwritten.
std::optional<std::int32_t> SourceEditorWithMatrix::AssignModulation(std::uint32_t source, std::uint32_t dest)
{
    const std::int32_t id = Cell(kFirstAmount, source, dest);
    if (id == -1)
        return std::nullopt;
    const ScopedUndoTransaction step(UndoSystemOf(*this), "Add modulation", false, false);
    WriteCell(id, kNewRoutingAmount);
    return id;
}

std::optional<std::int32_t> SourceEditorWithMatrix::AssignSidechain(std::uint32_t source, std::uint32_t dest,
                                                                    std::uint32_t sidechain)
{
    const std::int32_t selector = Cell(kFirstSidechain, source, dest);
    const std::int32_t amount = Cell(kFirstSidechainAmount, source, dest);
    if (selector == -1 || amount == -1)
        return std::nullopt;
    const ScopedUndoTransaction step(UndoSystemOf(*this), "Add sidechain", false, false);
    // The amount is in place before the selector names a source, so the sidechain starts at its
    // intended strength. The selector's id is returned because writing 0 to it is enough to cancel
    // the sidechain.
    WriteCell(amount, kNewSidechainAmount);
    WriteCell(selector, SourceSelectorValue(sidechain, mSrcCount));
    const std::int32_t activated = Cell(kFirstSidechainActivated, source, dest);
    if (activated != -1)
        WriteCell(activated, 1.0f);
    return selector;
}

void SourceEditorWithMatrix::RemoveModulation(std::int32_t amountId)
{
    const ScopedUndoTransaction step(UndoSystemOf(*this), "Remove modulation", false, false);
    // A sidechain selector of this routing is not touched here; ReleaseSidechain counts a neutral
    // amount as idle and can clear it later.
    WriteCell(amountId, kNoModulation);
}

// Meant for the selector id returned by AssignSidechain, where 0 stands for no source.
void SourceEditorWithMatrix::ResetParameter(std::int32_t paramId)
{
    const ScopedUndoTransaction step(UndoSystemOf(*this), "Remove sidechain", false, false);
    WriteCell(paramId, 0.0f);
}

void SourceEditorWithMatrix::ReleaseSidechain(std::uint32_t source, std::uint32_t dest)
{
    const std::int32_t x = Cell(kFirstSidechain, source, dest);
    if (x == -1)
        return;
    // Binds the getter entry to the selector, so its value has to be taken before the amounts are
    // read through the same entry.
    ReadCell(x);
    const bool set = SelectorValue(GetParamController(x), mSrcCount) != 0;
    const std::int32_t scAmount = Cell(kFirstSidechainAmount, source, dest);
    const std::int32_t amount = Cell(kFirstAmount, source, dest);
    // Either a neutral sidechain amount or a neutral routing amount leaves the sidechain without
    // effect. The write below also needs a selected source, so cleared selectors add no undo step.
    const bool idle = (scAmount != -1 && ReadCell(scAmount) == kNoModulation) ||
                      (amount != -1 && ReadCell(amount) == kNoModulation);
    if (set && idle)
    {
        const ScopedUndoTransaction step(UndoSystemOf(*this), "Remove sidechain", false, false);
        WriteCell(x, 0.0f);
    }
}

void SourceEditorWithMatrix::UpdateViewFromModel(std::int32_t paramId)
{
    const std::int32_t src = Declared(kCurrentModSrc);
    const std::int32_t dest = Declared(kCurrentModDest);
    if (src == -1 || dest == -1 || (paramId != src && paramId != dest))
        return;
    const float a = GetParamController(src).GetValue();
    const float b = GetParamController(dest).GetValue();
    if (a > 0.0f || b > 0.0f)
    {
        // Set before hiding, so a Refresh arriving meanwhile does nothing. When both selectors are
        // back at 0 the flag is merely cleared; the editor reappears with the next Refresh.
        mBusy = true;
        Hide();
    }
    else
        mBusy = false;
}
} // namespace JuceVelmoraLib
