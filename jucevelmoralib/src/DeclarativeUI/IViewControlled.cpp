/*
 * Keeps a list of bindings between one widget and its parameters, and routes traffic both ways.
 * Edits go either to the entries flagged active or to a single controller resolved by id; after a
 * switch or rebind, the code here calls the widget's UpdateViewFromModel, which reads the value
 * back through the same lookup. The current index is the shared state to watch: while it is -1 the
 * id passed in decides, and once SwitchToParam has set it, it overrides that id. Signals and slots
 * are created when the owner passes on a request by name, so the view registers itself as the
 * owner's delegate on construction.
 */
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <algorithm>

namespace JuceVelmoraLib::DeclarativeUI
{
namespace
{
// Requests are compared with these names exactly, and the owner registers each signal under the
// same text.
const char* const kValueChanged = "ParameterValueChanged";
const char* const kValueChangedWithParamId = "ParameterValueChangedWithParamId";
const char* const kDiscreteValueChanged = "DiscreteParameterValueChanged";

// Six decimals with a decimal point whatever the host's locale.
std::string PrintFloat(double value)
{
    return XMLUtils::FixedText(value);
}
} // namespace

// An empty id list is allowed here and leaves a view without entries, which InitParamControllers
// can fill later. Passing the same empty list to InitParamControllers directly would throw. A
// non-empty list needs a generator.
IViewControlled::IViewControlled(IParameterControllerGenerator* generator, const std::vector<std::int32_t>& paramIds,
                                 SmartComponent* owner)
    : mGenerator(generator), mOwner(owner)
{
    if (mOwner != nullptr)
        mOwner->SetSignalSlotDelegate(this);
    // The derived part of the object does not exist yet at this point, so the generator must not
    // call UpdateViewFromModel, which is pure virtual here, from inside CreateParamController.
    if (!paramIds.empty())
        InitParamControllers(paramIds);
}

// The list built here always holds one element, so the generator is required even when the id is
// -1. That id yields a single unbound entry.
IViewControlled::IViewControlled(IParameterControllerGenerator* generator, std::int32_t paramId, SmartComponent* owner)
    : IViewControlled(generator, std::vector<std::int32_t> {paramId}, owner)
{
}

IViewControlled::~IViewControlled()
{
    // The owner has to outlive the view, since it is dereferenced here. The delegate is cleared
    // only if it is still this view, so that another delegate installed in the meantime stays in
    // place.
    if (mOwner != nullptr && mOwner->GetSignalSlotDelegate() == this)
        mOwner->SetSignalSlotDelegate(nullptr);
}

std::string IViewControlled::OwnerName() const
{
    return mOwner != nullptr ? mOwner->GetNameUtf8() : std::string();
}

// ---- signals and slots ----

bool IViewControlled::CreateSignal(SmartComponent& component, const std::string& name)
{
    // A view answers for its own widget alone. False means that nothing was registered.
    if (&component != mOwner)
        return false;
    return CreateSignal(name);
}

bool IViewControlled::CreateSlot(SmartComponent& component, const std::string& name)
{
    if (&component != mOwner)
        return false;
    return CreateSlot(name);
}

bool IViewControlled::CreateSignal(const std::string& name)
{
    if (mOwner == nullptr)
        return false;
    if (name == kValueChanged)
    {
        // A repeated request succeeds without building a second signal. The owner was given a raw
        // pointer to the first one, and replacing the object would leave that pointer dangling.
        if (mValueChanged == nullptr)
        {
            mValueChanged = std::make_unique<Signal<void(double)>>();
            mOwner->RegisterSignal<void(double)>(name, mValueChanged.get());
        }
        return true;
    }
    if (name == kValueChangedWithParamId)
    {
        if (mValueChangedWithParamId == nullptr)
        {
            mValueChangedWithParamId = std::make_unique<Signal<void(std::int32_t, float)>>();
            mOwner->RegisterSignal<void(std::int32_t, float)>(name, mValueChangedWithParamId.get());
        }
        return true;
    }
    if (name == kDiscreteValueChanged)
    {
        if (mDiscreteValueChanged == nullptr)
        {
            mDiscreteValueChanged = std::make_unique<Signal<void(std::int32_t)>>();
            mOwner->RegisterSignal<void(std::int32_t)>(name, mDiscreteValueChanged.get());
        }
        return true;
    }
    return false;
}

bool IViewControlled::CreateSlot(const std::string& name)
{
    if (mOwner == nullptr)
        return false;
    using Text = const std::string&;
    // The slots capture this view and run later, so they act on the entries as they are at call
    // time. ResetParam ignores its text argument and writes one value to all active entries: the
    // default of the current parameter, or of the first entry in a plain view. With ids 12 and 15
    // both active, 15 also receives the default of 12. ResetAllToDefault gives each parameter its
    // own default instead.
    if (name == "SwitchParam")
        mOwner->RegisterSlot<void(std::int32_t)>(name, [this](std::int32_t index) { SwitchToParam(index); });
    else if (name == "ResetParam")
        mOwner->RegisterSlot<void(Text)>(name, [this](Text) { SetActiveParamsValue(GetParamDefaultValue(-1), true); });
    else if (name == "SetParamValue")
        mOwner->RegisterSlot<void(double)>(
            name, [this](double value) { SetActiveParamsValue(static_cast<float>(value), true); });
    else if (name == "Parameter_NotifyAll")
        mOwner->RegisterSlot<void()>(name, [this] {
            // Unbound entries are flagged too, which is harmless because the edit methods skip
            // entries without a controller. The current index is not touched.
            for (auto& entry : mEntries)
                entry.mActive = true;
        });
    else if (name == "Parameter_NotifyFirst")
        mOwner->RegisterSlot<void()>(name, [this] {
            // The first entry is chosen by position, whether or not it is bound.
            for (size_t i = 0; i < mEntries.size(); ++i)
                mEntries[i].mActive = i == 0;
        });
    else if (name == "Parameter_NotifyIdx")
        mOwner->RegisterSlot<void(std::int32_t, std::int32_t)>(
            name, [this](std::int32_t index, std::int32_t on) { SetParamActive(index, on); });
    else if (name == "SetParamIdForIndex")
        mOwner->RegisterSlot<void(std::int32_t, std::int32_t)>(name, [this](std::int32_t index, std::int32_t paramId) {
            // The order matters. The binding changes first, then the cached controller flag is
            // recomputed because the change may have created or dropped the last controller, then
            // the hook lets a derived class update its own id list. The refresh comes last so that
            // the widget reads through the new binding.
            SetParamIdAt(index, paramId);
            UpdateHasControllers();
            SetParamIdAtIndex(index, paramId);
            UpdateViewFromModel(paramId);
        });
    else if (name == "UnselectControllerForAssignment")
        mOwner->RegisterSlot<void()>(name, [this] {
            // The first argument is the opposite of selecting: true here, false in
            // SelectControllerForAssignment. Both slots reach all bound entries, active or not.
            for (auto& entry : mEntries)
                if (entry.mController != nullptr)
                    entry.mController->SelectForMidiAssignment(true, true);
        });
    else if (name == "SelectControllerForAssignment")
        mOwner->RegisterSlot<void()>(name, [this] {
            for (auto& entry : mEntries)
                if (entry.mController != nullptr)
                    entry.mController->SelectForMidiAssignment(false, true);
        });
    else
        return false;
    return true;
}

void IViewControlled::EmitParameterValueChanged(double value)
{
    // The signal exists only after CreateSignal was asked for it, so emitting before that does
    // nothing. The other two emitters work the same way.
    if (mValueChanged != nullptr)
        (*mValueChanged)(value);
}

void IViewControlled::EmitParameterValueChangedWithParamId(std::int32_t paramId, float value)
{
    if (mValueChangedWithParamId != nullptr)
        (*mValueChangedWithParamId)(paramId, value);
}

void IViewControlled::EmitDiscreteParameterValueChanged(int index)
{
    if (mDiscreteValueChanged != nullptr)
        (*mDiscreteValueChanged)(index);
}

// ---- bindings ----

void IViewControlled::InitParamControllers(const std::vector<std::int32_t>& paramIds)
{
    // Both checks come before the first entry is added, so a throw from them leaves the list as it
    // was. Entries are appended, which is why ResetParamIds clears the list first.
    if (mGenerator == nullptr)
        THROW_CEXCEPTION("Init failed, ParameterController Generator is null for component " + OwnerName());
    if (paramIds.empty())
        THROW_CEXCEPTION("Init failed, no param id defined for component" + OwnerName());
    bool anyBound = false;
    for (const std::int32_t id : paramIds)
    {
        // An entry is added even for -1, so that positions in mEntries match positions in the id
        // list. The ids -1, 12, 15 give three entries: the first is unbound, the second is bound
        // and active, and the third is bound but inactive.
        ParamControllerEntry& entry = mEntries.emplace_back();
        if (id == -1)
            continue;
        entry.mParamId = id;
        if (!anyBound)
            entry.mActive = true;
        anyBound = true;
        entry.mController = mGenerator->CreateParamController(id, mOwner, this);
    }
    UpdateHasControllers();
}

void IViewControlled::UpdateHasControllers()
{
    // This is a cached answer for HasControllers, so code that adds or drops a controller has to
    // call it again.
    mHasControllers = std::any_of(mEntries.begin(), mEntries.end(),
                                  [](const ParamControllerEntry& entry) { return entry.mController != nullptr; });
}

std::int32_t IViewControlled::GetParamIdFromIdx(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= mEntries.size())
    {
        CLOG_AT("gui", LogLevel::Error, "Cannot find index ", index,
                " on the parameter controller list (size:", mEntries.size(), ")");
        return -1;
    }
    return mEntries[static_cast<size_t>(index)].mParamId;
}

int IViewControlled::GetParamIdxFromId(std::int32_t paramId) const
{
    // Looking up -1 is not an error when an unbound entry exists: the ids 12, -1 give position 1
    // without a log line.
    for (size_t i = 0; i < mEntries.size(); ++i)
        if (mEntries[i].mParamId == paramId)
            return static_cast<int>(i);
    CLOG_AT("gui", LogLevel::Error, "Cannot find param id ", paramId,
            " on the parameter controller list (size:", mEntries.size(), ")");
    return -1;
}

// Nearly all the queries and single-parameter edits below resolve their target here. The returned
// reference belongs to the entry and dies when the binding is dropped or the list is reset.
IParameterController& IViewControlled::GetParamController(std::int32_t paramId)
{
    // In a switching view the caller's id is replaced. With ids 12 and 15 and current index 1,
    // asking for 12 returns the controller of 15. If the current entry is unbound its id is -1,
    // and the lookup then falls to the first entry.
    if (mCurrentIndex != -1)
        paramId = GetParamIdFromIdx(mCurrentIndex);
    ParamControllerEntry* found = nullptr;
    if (paramId == -1)
        found = mEntries.empty() ? nullptr : &mEntries.front();
    else
        for (auto& entry : mEntries)
            if (entry.mParamId == paramId)
            {
                // When an id occurs twice, the first entry is used.
                found = &entry;
                break;
            }
    if (found == nullptr || found->mController == nullptr)
        THROW_CEXCEPTION("An IViewControlled does not have its IParameterController param_id " +
                         std::to_string(paramId));
    return *found->mController;
}

IParameterController& IViewControlled::GetParamControllerAt(int index)
{
    // This lookup goes by position and ignores the current index, so it can reach any bound entry
    // of a switching view.
    if (index < 0 || static_cast<size_t>(index) >= mEntries.size())
        THROW_CEXCEPTION("IViewControlled: out of range ParameterController index " + std::to_string(index));
    auto& entry = mEntries[static_cast<size_t>(index)];
    if (entry.mController == nullptr)
        THROW_CEXCEPTION("IViewControlled: does not have a IParameterController at index " + std::to_string(index));
    return *entry.mController;
}

void IViewControlled::SwitchToParam(int index)
{
    // The active flag and the current index are handled separately. With three entries, index 5
    // leaves none active but sets the current index to 2, so the view shows the last parameter
    // while edits to active parameters reach nothing. An index of -1 becomes 0, so this call
    // cannot make the view plain again.
    for (auto& entry : mEntries)
        entry.mActive = false;
    const int size = static_cast<int>(mEntries.size());
    if (index >= 0 && index < size)
        mEntries[static_cast<size_t>(index)].mActive = true;
    // The inner max keeps the upper bound from dropping below zero on an empty list, which
    // std::clamp does not allow. In that case the index becomes 0, and the id lookup logs an error
    // and returns -1.
    mCurrentIndex = std::clamp(index, 0, std::max(0, size - 1));
    UpdateViewFromModel(GetParamIdFromIdx(mCurrentIndex));
}

void IViewControlled::SetParamActive(int index, int on)
{
    if (index < 0 || static_cast<size_t>(index) >= mEntries.size())
        return;
    // In a plain view this flag is the whole effect.
    mEntries[static_cast<size_t>(index)].mActive = on > 0;
    if (mCurrentIndex == -1)
        return;
    // A switching view follows its first active entry. With entry 2 current and active, activating
    // entry 0 moves the current index to 0, and both then receive edits. Deactivating the last
    // active entry leaves the current index where it was.
    for (size_t i = 0; i < mEntries.size(); ++i)
        if (mEntries[i].mActive)
        {
            mCurrentIndex = static_cast<int>(i);
            UpdateViewFromModel(mEntries[i].mParamId);
            return;
        }
}

// Replaces all bindings and always ends as a switching view. The new list must not be empty,
// because InitParamControllers throws on that after the old entries are gone. MIDI records are
// replaced along with the entries, so InitMidiAssignables has to fill the new ones.
void IViewControlled::ResetParamIds(const std::vector<std::int32_t>& paramIds)
{
    const bool hadEntries = !mEntries.empty();
    const std::int32_t remembered = hadEntries ? mEntries.front().mParamId : -1;
    // Each controller is rebound to -1 through the generator while it still exists; the clear
    // below destroys it.
    for (auto& entry : mEntries)
        if (entry.mController != nullptr && mGenerator != nullptr)
            mGenerator->RebindParamController(*entry.mController, -1, this);
    mEntries.clear();
    mHasControllers = false;
    InitParamControllers(paramIds);
    if (!hadEntries)
    {
        SwitchToParam(0);
        return;
    }
    // The view returns to the parameter that used to be first, wherever it now stands. Going from
    // 12, 15 to 15, 12 selects position 1. If that id is gone, the lookup logs an error and
    // position 0 is taken.
    const int position = GetParamIdxFromId(remembered);
    SwitchToParam(position < 0 ? 0 : position);
}

void IViewControlled::SetParamIdAt(int index, std::int32_t paramId)
{
    if (index < 0 || static_cast<size_t>(index) >= mEntries.size())
        return;
    // The active flag survives the change. The controller flag is not recomputed here, so a caller
    // has to do that itself, as the SetParamIdForIndex slot does.
    auto& entry = mEntries[static_cast<size_t>(index)];
    entry.mParamId = paramId;
    if (paramId == -1)
    {
        // The entry stays in the list without a controller, so the positions of later entries do
        // not shift.
        entry.mController.reset();
        return;
    }
    // An existing controller is redirected instead of replaced, so references to it stay valid.
    if (entry.mController != nullptr && mGenerator != nullptr)
        mGenerator->RebindParamController(*entry.mController, paramId, this);
    else if (mGenerator != nullptr)
        entry.mController = mGenerator->CreateParamController(paramId, mOwner, this);
    // Only the id and the controller's state are renewed. The manager and the owner of the record
    // come from InitMidiAssignables.
    entry.mMidiAssignable.mParamId = paramId;
    entry.mMidiAssignable.RefreshFromController(entry.mController.get());
}

// The current index plays no part here, unlike in GetParamController. An unknown id yields the
// first entry's record, so only an empty list throws. The reference points into the entry vector
// and must not be kept across a change of the list.
MidiAssignable& IViewControlled::GetMidiAssignable(std::int32_t paramId)
{
    if (mEntries.empty())
        THROW_CEXCEPTION("Calling GetMidiAssignable on IViewControlled \"" + OwnerName() + "\" with no parameters.");
    for (auto& entry : mEntries)
        if (entry.mParamId == paramId)
            return entry.mMidiAssignable;
    return mEntries.front().mMidiAssignable;
}

void IViewControlled::InitMidiAssignables(IMidiConfigManager* configManager, SmartComponent* parent)
{
    for (auto& entry : mEntries)
    {
        if (entry.mController == nullptr)
            continue;
        // A parent is needed only once a bound entry is met, so a view with no controllers accepts
        // null.
        if (parent == nullptr)
            THROW_CEXCEPTION("Cannot have a parent null");
        entry.mMidiAssignable.mManager = configManager;
        entry.mMidiAssignable.mOwner = parent;
        entry.mMidiAssignable.mParamId = entry.mParamId;
        entry.mMidiAssignable.RefreshFromController(entry.mController.get());
    }
}

int IViewControlled::CheckParamIsDiscrete(std::int32_t paramId)
{
    // The item count decides, not IsDiscrete: a parameter without items throws even if its
    // controller calls itself discrete.
    IParameterController& controller = GetParamController(paramId);
    const int count = controller.GetItemCount();
    if (count != 0)
        return count;
    THROW_CEXCEPTION("IViewControlled - The parameter " + controller.GetName() + "(attached to " +
                     (mOwner != nullptr ? OwnerName() : std::string("None")) +
                     ") should be discrete but isn't, maybe you forgot to assign an item list for this parameter.");
}

void IViewControlled::CheckDiscreteValueCount(std::int32_t paramId, int count)
{
    // A parameter with no items already throws in this call, so the comparison below sees a real
    // count. Four items against a widget with three values throw as well.
    const int items = CheckParamIsDiscrete(paramId);
    if (items == count)
        return;
    THROW_CEXCEPTION("IViewControlled - The parameter " + GetParamController(paramId).GetName() + "(attached to " +
                     (mOwner != nullptr ? OwnerName() : std::string("None")) + ") have " + std::to_string(items) +
                     " discrete values but this not match to the component nb values (" + std::to_string(count) + ")");
}

void IViewControlled::RefreshAllParams()
{
    std::vector<std::int32_t> ids;
    // All ids are handed to the hook before any refresh starts, so a widget refreshing for one
    // parameter already sees the full list.
    for (size_t i = 0; i < mEntries.size(); ++i)
    {
        if (mEntries[i].mParamId != -1)
            SetParamIdAtIndex(static_cast<int>(i), mEntries[i].mParamId);
        ids.push_back(mEntries[i].mParamId);
    }
    // Refreshes run in ascending id order on a copy, so an override that alters the entries does
    // not disturb the loop. The ids 15, -1, 12 refresh 12 and then 15, and a duplicate id is
    // refreshed twice.
    std::sort(ids.begin(), ids.end());
    for (const std::int32_t id : ids)
        if (id != -1)
            UpdateViewFromModel(id);
}

// ---- queries and edits ----

void IViewControlled::UpdateViewFromValue(std::int32_t, float) {}

// This and the following getters go through GetParamController: they follow the current index,
// take -1 for the main entry and throw when no controller is found.
int IViewControlled::GetEngineParamId(std::int32_t paramId)
{
    return GetParamController(paramId).GetEngineParamId();
}
std::string IViewControlled::GetParamName(std::int32_t paramId)
{
    return GetParamController(paramId).GetName();
}
std::string IViewControlled::GetParamDisplayName(std::int32_t paramId)
{
    return GetParamController(paramId).GetDisplayName();
}
std::string IViewControlled::GetParamValueText(std::int32_t paramId)
{
    return GetParamController(paramId).GetValueText();
}
std::string IViewControlled::GetEngineParamName(std::int32_t paramId)
{
    return GetParamController(paramId).GetEngineParamName();
}
std::vector<std::string> IViewControlled::GetParamItems(std::int32_t paramId)
{
    return GetParamController(paramId).GetItems();
}
std::string IViewControlled::GetParamValueString(std::int32_t paramId)
{
    return PrintFloat(GetParamController(paramId).GetValue());
}
float IViewControlled::GetParamDefaultValue(std::int32_t paramId)
{
    return GetParamController(paramId).GetDefaultValue();
}
float IViewControlled::GetParamResetValue(std::int32_t paramId)
{
    return GetParamController(paramId).GetResetValue();
}
bool IViewControlled::IsParamDiscrete(std::int32_t paramId)
{
    return GetParamController(paramId).IsDiscrete();
}
int IViewControlled::GetParamItemCount(std::int32_t paramId)
{
    return GetParamController(paramId).GetItemCount();
}

std::vector<std::string> IViewControlled::GetActiveParamNames()
{
    std::vector<std::string> names;
    // Unbound entries are skipped, so a position in the result is not an index into mEntries. The
    // three active lists use the same filter and therefore line up with each other.
    for (const auto& entry : mEntries)
        if (entry.mActive && entry.mController != nullptr)
            names.push_back(entry.mController->GetName());
    return names;
}

std::vector<std::string> IViewControlled::GetActiveParamValueTexts()
{
    std::vector<std::string> texts;
    for (const auto& entry : mEntries)
        if (entry.mActive && entry.mController != nullptr)
            texts.push_back(entry.mController->GetValueText());
    return texts;
}

std::vector<float> IViewControlled::GetActiveParamValues()
{
    std::vector<float> values;
    for (const auto& entry : mEntries)
        if (entry.mActive && entry.mController != nullptr)
            values.push_back(entry.mController->GetValue());
    return values;
}

std::string IViewControlled::GetParamTooltipName(std::int32_t paramId)
{
    // A tooltip name that is set replaces the display name of all parameters of the view.
    return mTooltipName.empty() ? GetParamDisplayName(paramId) : mTooltipName;
}

std::int32_t IViewControlled::GetCurrentParamId()
{
    // An override can name a specific parameter for the info methods below; -1 leaves the choice
    // to GetParamController.
    return -1;
}

void IViewControlled::GetParamDisplayInfos(std::vector<ParamDisplayInfo>& infos)
{
    ParamDisplayInfo info;
    const std::int32_t current = GetCurrentParamId();
    // The id is worked out by hand because GetCurrentParamId may return just -1. The calls below
    // throw if no controller can be resolved, so a view without bindings reports nothing this way.
    info.mParamId = mCurrentIndex != -1 ? GetParamIdFromIdx(mCurrentIndex)
                                        : (mEntries.empty() ? -1 : mEntries.front().mParamId);
    info.mDisplayName = GetParamTooltipName(-1);
    // The parameter's own value text: the view's text with the parameter's unit.
    info.mValueText = GetParamController(current).GetValueText();
    info.mColour = mTooltipColour;
    info.mNormalisedValueText = GetParamValueString(-1);
    info.mParamName = GetParamName(-1);
    infos.push_back(std::move(info));
}

void IViewControlled::GetParamDescriptionInfos(std::vector<ParamDisplayInfo>& infos)
{
    // The caller's vector may already hold entries, and those before this position keep their
    // value text.
    const std::size_t first = infos.size();
    GetParamDisplayInfos(infos);
    for (std::size_t i = first; i < infos.size(); ++i)
    {
        std::string description;
        // The entry is searched directly, because GetParamController would swap the id for the
        // current one in a switching view and throw on a miss. Here a miss just gives an empty
        // text.
        for (const auto& entry : mEntries)
            if (entry.mParamId == infos[i].mParamId && entry.mController != nullptr)
            {
                description = entry.mController->GetDescriptionText();
                break;
            }
        infos[i].mValueText = std::move(description);
    }
}

void IViewControlled::GetParamEngineInfos(std::vector<ParamDisplayInfo>& infos)
{
    ParamDisplayInfo info;
    const std::int32_t current = GetCurrentParamId();
    // This is the id as GetCurrentParamId returns it, so it stays -1 unless that method is
    // overridden.
    info.mParamId = current;
    info.mDisplayName = GetParamTooltipName(-1);
    info.mValueText = GetEngineParamName(current);
    info.mColour = juce::Colour(SmartComponent::kUnsetColour);
    infos.push_back(std::move(info));
}

// Hook for classes that keep their own copy of the ids, such as IViewControlledWithParamList.
void IViewControlled::SetParamIdAtIndex(int, std::int32_t) {}

void IViewControlled::SetActiveParamsData(const void* data, std::size_t length, bool notify)
{
    for (auto& entry : mEntries)
        if (entry.mActive && entry.mController != nullptr)
            entry.mController->SetData(data, length, notify);
}

float IViewControlled::SetActiveParamsValue(float value, bool notify)
{
    for (auto& entry : mEntries)
        if (entry.mActive && entry.mController != nullptr)
            entry.mController->SetValue(value, notify);
    // The argument comes back unchanged; the controllers are not asked what they stored.
    return value;
}

void IViewControlled::SetDataOf(std::int32_t paramId, const void* data, std::size_t length, bool notify)
{
    GetParamController(paramId).SetData(data, length, notify);
}

void IViewControlled::SetValueOf(std::int32_t paramId, float value, bool notify)
{
    GetParamController(paramId).SetValue(value, notify);
}

void IViewControlled::SetTextOf(std::int32_t paramId, const std::string& text, bool notify)
{
    IParameterController& controller = GetParamController(paramId);
    // The buffer has the full data size and is sent whole, so the remains of a longer earlier text
    // are overwritten. With a size of 8, "Filter" is followed by two zeros, while "Resonance" is
    // cut to "Resonanc" and has no terminating zero.
    std::string data(controller.GetMaxDataSize(), '\0');
    std::copy_n(text.begin(), std::min(text.size(), data.size()), data.begin());
    controller.SetData(data.data(), data.size(), notify);
}

void IViewControlled::SetItemIndexOf(std::int32_t paramId, int index, bool notify)
{
    // Items are spread evenly over 0 to 1: index 2 of 5 items gives 2 / 4 = 0.5. The index is not
    // clamped, so callers must keep it between 0 and the count minus one.
    const int count = GetParamController(paramId).GetItemCount();
    // Fewer than two items leave no step to divide by.
    const float value = count < 2 ? 0.0f : static_cast<float>(index) / static_cast<float>(count - 1);
    SetValueOf(paramId, value, notify);
}

void IViewControlled::ResetAllToDefault(bool notify)
{
    // Inactive entries are reset as well.
    for (auto& entry : mEntries)
        if (entry.mController != nullptr)
            entry.mController->SetValue(entry.mController->GetDefaultValue(), notify);
}

// ---- parameter lists ----

IViewControlledWithParamList::IViewControlledWithParamList(IParameterControllerGenerator* generator,
                                                           SmartComponent* owner, int count,
                                                           const std::vector<std::string>& supportedNames,
                                                           const std::vector<std::int32_t>& paramIds,
                                                           const std::vector<std::string>& declaredNames)
    : ParamList(OrderParamIdsByName(count, supportedNames, paramIds, declaredNames, owner)),
      IViewControlled(generator, mParamIds, owner)
{
}

void IViewControlledWithParamList::SetParamIdAtIndex(int index, std::int32_t paramId)
{
    // The entries were built from mParamIds, so the same index means the same role in both lists.
    if (index >= 0 && static_cast<size_t>(index) < mParamIds.size())
        mParamIds[static_cast<size_t>(index)] = paramId;
}

// Static, because the constructor runs it before any base exists. ParamList is the first base, so
// mParamIds is already filled when IViewControlled receives it.
std::vector<std::int32_t> IViewControlledWithParamList::OrderParamIdsByName(
    int count, const std::vector<std::string>& supportedNames, const std::vector<std::int32_t>& paramIds,
    const std::vector<std::string>& declaredNames, const SmartComponent* owner)
{
    const std::string who = owner != nullptr ? owner->GetNameUtf8() : std::string("IViewControlledWithParamList");
    // This also rules out a negative count before it is cast to a size below.
    if (count != static_cast<int>(supportedNames.size()))
        THROW_CEXCEPTION(who + " : param count and param name incompatible");
    std::vector<std::int32_t> ordered(static_cast<size_t>(count), -1);
    for (size_t i = 0; i < declaredNames.size(); ++i)
    {
        // With supported names attack, decay, release, declared names release, attack and ids 7,
        // 9, the result is 9, -1, 7. A name declared twice keeps the later id.
        const auto found = std::find(supportedNames.begin(), supportedNames.end(), declaredNames[i]);
        if (found == supportedNames.end())
            THROW_CEXCEPTION(who + " : unsupported parameter " + declaredNames[i]);
        // A declared name without a matching id leaves its role at -1, and ids beyond the declared
        // names are ignored.
        if (i < paramIds.size())
            ordered[static_cast<size_t>(found - supportedNames.begin())] = paramIds[i];
    }
    return ordered;
}
} // namespace JuceVelmoraLib::DeclarativeUI
