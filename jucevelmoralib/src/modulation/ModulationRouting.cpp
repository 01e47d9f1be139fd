/*
 * Maps routings to parameter ids and values, and times the pop-up editors that show them. Two
 * layouts are supported: slots, where each destination has a few places that each name a source,
 * and a matrix, where every source and destination pair has its own cell. Both take a few declared
 * first ids and find the rest by arithmetic, so the numbering of the plugin's parameters must
 * follow the same order. An id of -1 stands for a parameter that doesn't exist. The editors are
 * driven by their owner through SetOwner and StartHideTimer, and decide when a timer fires.
 */
#include "jucevelmoralib/src/modulation/ModulationRouting.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/actions/ModulationManager.h"

#include <cmath>
#include <limits>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;

// Selector 0 is kept for no source, so sources are shifted up by one. With 4 sources, source 0
// gives 0.25 and source 3 gives 1.0. ReadSelector undoes this, and the two must change together.
// The caller keeps source below sourceCount, or the value passes 1.
float SourceSelectorValue(std::uint32_t source, std::uint32_t sourceCount)
{
    if (sourceCount == 0)
        return 0.0f;
    return static_cast<float>(source + 1) / static_cast<float>(sourceCount);
}

// Lets one entry of the view serve many parameters: it is bound to paramId first if it holds
// another id, and stays bound afterwards. There is no test for -1 here, so the caller must pass an
// existing id.
float ReadThroughEntry(IViewControlled& view, int entry, std::int32_t paramId)
{
    if (view.GetParamIdFromIdx(entry) != paramId)
        ModulationManager::RebindEntry(view, entry, paramId);
    return view.GetParamController(paramId).GetValue();
}

void WriteThroughEntry(IViewControlled& view, int entry, std::int32_t paramId, float value)
{
    // The id lookups return -1 for a missing parameter, so such a write is dropped without a
    // message.
    if (paramId == -1)
        return;
    if (view.GetParamIdFromIdx(entry) != paramId)
        ModulationManager::RebindEntry(view, entry, paramId);
    IParameterController& controller = view.GetParamController(paramId);
    // The edit is opened and closed around the one value, so each write is a complete gesture and
    // several writes in a row are not joined here.
    controller.BeginEdit();
    controller.SetValue(value, true);
    controller.EndEdit();
}

IUndoSystem* UndoSystemOf(IViewControlled& view)
{
    // A view may have no generator, so the result can be null and must be tested.
    return view.GetGenerator() != nullptr ? view.GetGenerator()->GetUndoSystem() : nullptr;
}

IDragSource* IDragSource::From(const juce::DragAndDropTarget::SourceDetails& details)
{
    // The source is held by a weak reference. If it is deleted during the drag, get() returns
    // null, the cast passes null on, and the caller sees a drag that isn't from a source.
    return dynamic_cast<IDragSource*>(details.sourceComponent.get());
}

ModulationEditorAttributes ModulationEditorAttributes::Read(const rapidxml::xml_node<char>* node, SShared& context)
{
    const auto* style = context.GetPredefinedStyleNode(node);
    // The largest 32-bit value is exact in a double, so a count that passes this limit is not too
    // large for the cast below.
    constexpr double kMax = std::numeric_limits<std::uint32_t>::max();
    ModulationEditorAttributes record;
    const auto read = [&](const char* name) {
        return static_cast<std::uint32_t>(
            XMLUtils::GetRequiredAttributeWithMax<double>(name, node, style, context.mDoubleConstants, "", kMax));
    };
    // The required reader names the attribute alone.
    if (XMLUtils::FindAttribute("nb-src", node, style) == nullptr)
        THROW_CEXCEPTION("Attribute (nb-src) required not defined");
    if (XMLUtils::FindAttribute("nb-dest", node, style) == nullptr)
        THROW_CEXCEPTION("Attribute (nb-dest) required not defined");
    record.mSrcCount = read("nb-src");
    record.mDestCount = read("nb-dest");
    // Falls back to the source count, so it has to be read after nb-src.
    record.mSrcLimit = XMLUtils::GetOptionalAttributeWithMax<unsigned>(
        "src-limit", node, style, record.mSrcCount, context.mDoubleConstants, std::numeric_limits<unsigned>::max());
    return record;
}

// ---- Slots layout ----

ModulationSlotsParamController::Layout
ModulationSlotsParamController::MakeLayout(const SmartComponent* owner, const ParametersAttributes& parameters,
                                           std::uint32_t D, std::uint32_t S, std::uint32_t L)
{
    // The number of declared ids alone picks the variant. With 4 sources and 3 destinations, 4 + 3
    // * 3 = 13 ids mean the three-parameter form with activations, 2 * 3 = 6 mean amount and
    // source only, and any other number throws.
    Layout layout;
    const size_t declared = parameters.mParamIds.size();
    if (declared == static_cast<size_t>(S) + 3u * D)
        layout.mThreeParams = true;
    else if (declared != 2u * static_cast<size_t>(D))
        THROW_CEXCEPTION("[ModulationSlotsParamController] Must declare " + std::to_string(2u * D) + " or  " +
                         std::to_string(S + 3u * D) + " param ids");
    const bool three = layout.mThreeParams;
    const auto k = [](std::uint32_t i) { return std::to_string(i); };
    // The order in which names are added here is the order SlotEntry computes: the source
    // activations first, then the members of each destination side by side. A change in one needs
    // the same change in the other.
    if (three)
        for (std::uint32_t i = 0; i < S; ++i)
            layout.mSupported.push_back("src" + k(i) + "-activated");
    for (std::uint32_t d = 0; d < D; ++d)
    {
        layout.mSupported.push_back("dest" + k(d) + "-amount-first");
        layout.mSupported.push_back("dest" + k(d) + "-src-first");
        if (three)
            layout.mSupported.push_back("dest" + k(d) + "-activated-first");
    }
    layout.mIds = parameters.mParamIds;
    layout.mNames = parameters.mParamNames;
    // The declared list in supported order, to derive the ids of the further slots by position.
    const std::vector<std::int32_t> declaredOrder = IViewControlledWithParamList::OrderParamIdsByName(
        static_cast<int>(layout.mSupported.size()), layout.mSupported, layout.mIds, layout.mNames, owner);
    // A missing name must stop the layout here. Its -1 would otherwise enter the sums below and
    // give ids that look real, such as -1 + 1 = 0 for slot 1.
    for (size_t i = 0; i < declaredOrder.size(); ++i)
        if (declaredOrder[i] == -1)
            THROW_CEXCEPTION((owner != nullptr ? owner->GetNameUtf8() : std::string()) +
                             ": Missing required parameter " + layout.mSupported[i] + ".");
    const std::uint32_t offset = three ? S : 0;
    const std::uint32_t stride = three ? 3 : 2;
    static const char* const kKinds[] = {"-INTERNAL-amount-", "-INTERNAL-src-", "-INTERNAL-bypass-"};
    // Slot 0 is the declared one, so the loop starts at 1, and a limit of 0 or 1 adds nothing.
    // Slot is the outer loop, then destination, then member, as SlotEntry expects.
    for (std::uint32_t j = 1; j < L; ++j)
        for (std::uint32_t d = 0; d < D; ++d)
            for (std::uint32_t m = 0; m < stride; ++m)
            {
                const std::string name = "dest" + k(d) + kKinds[m] + k(j);
                layout.mSupported.push_back(name);
                layout.mNames.push_back(name);
                // Slot j of a member has the declared id plus j. If an amount is declared as 100
                // and the limit is 3, slots 1 and 2 use 101 and 102, so the declared ids must
                // leave that much room between them.
                layout.mIds.push_back(static_cast<std::int32_t>(j) + declaredOrder[offset + stride * d + m]);
            }
    return layout;
}

// The base class needs the finished lists before any member of this class exists. The layout is
// therefore built as an argument, and the private constructor hands it to the base.
ModulationSlotsParamController::ModulationSlotsParamController(IParameterControllerGenerator* generator,
                                                               SmartComponent* owner,
                                                               const ParametersAttributes& parameters, std::uint32_t D,
                                                               std::uint32_t S, std::uint32_t L)
    : ModulationSlotsParamController(generator, owner, MakeLayout(owner, parameters, D, S, L), D, S, L)
{
}

ModulationSlotsParamController::ModulationSlotsParamController(IParameterControllerGenerator* generator,
                                                               SmartComponent* owner, Layout layout, std::uint32_t D,
                                                               std::uint32_t S, std::uint32_t L)
    : IViewControlledWithParamList(generator, owner, static_cast<int>(layout.mSupported.size()), layout.mSupported,
                                   layout.mIds, layout.mNames),
      mSlotDestCount(D), mSlotSrcCount(S), mSlotLimit(L), mThreeParams(layout.mThreeParams)
{
}

// Member 0 is the amount, 1 the source and 2 the activation. With 4 sources, 3 destinations and
// three parameters, destination 2, slot 1, member 1 is 4 + 3 * (2 + 1 * 3) + 1 = 20. Nothing is
// checked: destination 3 in slot 0 would give the entry of destination 0 in slot 1.
int ModulationSlotsParamController::SlotEntry(std::uint32_t dest, std::uint32_t slot, int member) const
{
    const std::uint32_t offset = mThreeParams ? mSlotSrcCount : 0;
    const std::uint32_t stride = mThreeParams ? 3 : 2;
    return static_cast<int>(offset + stride * (dest + slot * mSlotDestCount) + static_cast<std::uint32_t>(member));
}

std::int32_t ModulationSlotsParamController::SlotParamId(std::uint32_t dest, std::uint32_t slot, int member) const
{
    // The two-parameter form has no activation. Without this test, member 2 of destination 0 would
    // be entry 2, which is the amount of destination 1.
    if (member == 2 && !mThreeParams)
        return -1;
    const int entry = SlotEntry(dest, slot, member);
    return entry < static_cast<int>(mParamIds.size()) ? mParamIds[static_cast<size_t>(entry)] : -1;
}

std::int32_t ModulationSlotsParamController::SourceActivationId(std::uint32_t source) const
{
    // Activations fill the first entries, so the source number is the entry number. Past the last
    // source the list goes on with destination members, hence the range test.
    if (!mThreeParams || source >= mSlotSrcCount)
        return -1;
    return mParamIds[source];
}

float ModulationSlotsParamController::ReadEntry(int entry)
{
    return GetParamControllerAt(entry).GetValue();
}

void ModulationSlotsParamController::WriteEntry(int entry, float value)
{
    WriteThroughEntry(*this, entry, GetParamIdFromIdx(entry), value);
}

std::uint32_t ModulationSlotsParamController::ReadSelector(std::uint32_t dest, std::uint32_t slot)
{
    IParameterController& controller = GetParamControllerAt(SlotEntry(dest, slot, 1));
    // A controller with items gives the selector directly as its item index, with a negative index
    // read as 0. Otherwise the value is scaled back: 0.5 with 4 sources gives 2, which is source
    // 1. Rounding matters because the float product can fall just below the whole number.
    if (controller.GetItemCount() > 0)
        return static_cast<std::uint32_t>(std::max(0, controller.GetItemIndex()));
    const float scaled = controller.GetValue() * static_cast<float>(mSlotSrcCount);
    return scaled <= 0.0f ? 0u : static_cast<std::uint32_t>(std::lround(scaled));
}

std::optional<std::uint32_t> ModulationSlotsParamController::SlotSource(std::uint32_t dest, std::uint32_t slot)
{
    const std::uint32_t selector = ReadSelector(dest, slot);
    // A slot is free if it names no source or if its amount is exactly kNoModulation. Testing the
    // selector for 0 also keeps the unsigned subtraction below from wrapping around.
    if (selector == 0 || ReadEntry(SlotEntry(dest, slot, 0)) == kNoModulation)
        return std::nullopt;
    return selector - 1;
}

// ---- Matrix layout ----

const std::vector<std::string>& ModulationMatrixParamController::SupportedNames()
{
    // The position of a name is its entry number, and kEntryCount is passed to the base beside
    // this list, so names, entry constants and count must change together.
    static const std::vector<std::string> names = {
        "first-amount",    "first-activated", "first-curve",    "first-source-activated",   "first-min-range",
        "first-max-range", "dest-names",      "preset-loading", "__internal-param-getter__"};
    return names;
}

ModulationMatrixParamController::ModulationMatrixParamController(IParameterControllerGenerator* generator,
                                                                 SmartComponent* owner,
                                                                 const ParametersAttributes& parameters,
                                                                 std::uint32_t D, std::uint32_t S)
    : IViewControlledWithParamList(generator, owner, kEntryCount, SupportedNames(), parameters.mParamIds,
                                   parameters.mParamNames),
      mMatrixDestCount(D), mMatrixSrcCount(S)
{
}

std::int32_t ModulationMatrixParamController::GetCellParamId(std::int32_t firstId, std::uint32_t source,
                                                             std::uint32_t dest) const
{
    // An undeclared parameter is a normal case, so it is answered before the range tests and logs
    // no error.
    if (firstId == -1)
        return -1;
    // A source past the end would silently hit another cell: with 4 sources, source 4 of
    // destination 0 has the id of source 0 of destination 1.
    if (source >= mMatrixSrcCount)
    {
        CLOG("param", LogLevel::Error, "ModulationMatrixParamController: out of range src index.");
        return -1;
    }
    if (dest >= mMatrixDestCount)
    {
        CLOG("param", LogLevel::Error, "ModulationMatrixParamController: out of range dest index.");
        return -1;
    }
    // Sources run fastest. With a first id of 200 and 4 sources, source 1 of destination 2 is 200
    // + 1 + 4 * 2 = 209.
    return firstId + static_cast<std::int32_t>(source + mMatrixSrcCount * dest);
}

void ModulationMatrixParamController::UpdateViewFromModel(std::int32_t paramId)
{
    // The preset-loading parameter is optional; the test for -1 keeps an update with id -1 from
    // matching it. OnPresetLoading is told of both states, with values above 0.5 counting as
    // loading.
    const std::int32_t loading = DeclaredId(kPresetLoading);
    if (loading != -1 && paramId == loading)
        OnPresetLoading(GetParamController(loading).GetValue() > 0.5f);
}

// ---- Editor base ----

IModulationEditor::IModulationEditor(const std::string& name, ModulationEditorAttributes attributes)
    : ModulationEditorAttributes(attributes), OpenGLRenderedSmartComponent(name),
      MouseEnterGroup(static_cast<juce::Component&>(*this))
{
}

IModulationEditor::~IModulationEditor()
{
    // Stopped before the members go, as the callback uses the owner pointer and the hover flag.
    stopTimer(kShowTimer);
    stopTimer(kHideTimer);
}

bool IModulationEditor::CreateSignal(const std::string& name)
{
    if (name == "OwnerChanged")
    {
        // Made on the first request. A repeated request still returns true but doesn't register
        // the name twice.
        if (mOwnerChanged == nullptr)
        {
            mOwnerChanged = std::make_unique<DeclarativeUI::Signal<void()>>();
            RegisterSignal<void()>(name, mOwnerChanged.get());
        }
        return true;
    }
    return OpenGLRenderedSmartComponent::CreateSignal(name);
}

// The owner is kept as a raw pointer and used again when a timer fires, so an owner that goes away
// has to be replaced or cleared with null first. Setting the same owner again leaves a visible
// editor open, but refreshes index and bounds and restarts the show delay.
void IModulationEditor::SetOwner(OwnerComp* owner)
{
    if (isTimerRunning(kHideTimer))
        stopTimer(kHideTimer);
    if (owner != mEditorOwner)
    {
        // Hiding and signalling come before the assignment below, so code called directly from
        // here still finds the old owner in mEditorOwner.
        Hide();
        if (mOwnerChanged != nullptr)
            (*mOwnerChanged)();
    }
    mEditorOwner = owner;
    if (owner != nullptr)
    {
        // These are copies taken now. If the owner moves later, the bounds stay as they were until
        // the next SetOwner call. With a null owner the old values remain.
        mOwnerIndex = owner->GetModulationIndex();
        mOwnerBounds = owner->GetBoundsInEditor();
    }
    startTimer(kShowTimer, kShowHideDelayMs);
}

void IModulationEditor::StartHideTimer()
{
    // Showing and hiding cancel each other, so the latest request wins.
    if (isTimerRunning(kShowTimer))
        stopTimer(kShowTimer);
    startTimer(kHideTimer, kShowHideDelayMs);
}

void IModulationEditor::timerCallback(int timerId)
{
    if (timerId == kShowTimer)
    {
        stopTimer(kShowTimer);
        // The pointer may have left during the delay, so hover is tested again and the editor
        // stays as it is if neither owner nor editor is under the mouse.
        if (mEditorOwner != nullptr && (mEditorOwner->IsMouseOverGroup() || mHovered))
            Refresh();
    }
    else if (timerId == kHideTimer)
    {
        stopTimer(kHideTimer);
        // The delay gives the pointer time to cross from owner to editor or back; reaching either
        // one in time keeps the editor open.
        const bool overOwner = mEditorOwner != nullptr && mEditorOwner->IsMouseOverGroup();
        if (!overOwner && !mHovered && isVisible())
            Hide();
    }
}

void IModulationEditor::MouseEnteredGroup(const juce::MouseEvent&)
{
    // A running hide timer isn't stopped here. It may still fire, but finds this flag set and
    // leaves the editor visible.
    mHovered = true;
    Show();
}

void IModulationEditor::MouseExitedGroup(const juce::MouseEvent& e)
{
    mHovered = false;
    // The event position is shifted by the editor's own position to compare it with the owner's
    // bounds. With the editor at (100, 50), an exit at (-5, 10) becomes (95, 60); if the owner
    // covers that point, the pointer went back to it and no hide is started.
    const juce::Point<int> position = e.getPosition() + getPosition();
    if (mOwnerBounds.contains(position))
        return;
    StartHideTimer();
}
} // namespace JuceVelmoraLib
