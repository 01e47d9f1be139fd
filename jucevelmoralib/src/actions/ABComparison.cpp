/*
 * Keeps two snapshots of the tracked parameters and exchanges them on request. Plain values live
 * in one pair of maps and data blocks in another, with a scratch buffer per block for swapping.
 * Parameter notifications keep the current snapshot up to date, except while a switch is writing
 * to the parameters itself. Once the GUI is loaded, the current snapshot is read from the
 * parameters and copied over the other, so both sides start equal. Switching and duplicating each
 * add an undo step that calls back into this object, guarded by a token that expires with it.
 */
#include "jucevelmoralib/src/actions/ABComparison.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/ControlElements.h"
#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Undo/IUndoSystem.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;
using Node = rapidxml::xml_node<char>;

namespace
{
// Ids from here up form the internal range and have the top bit set, so they are negative once
// cast to std::int32_t: 0x80000000 becomes -2147483648.
constexpr std::uint32_t kFirstInternalId = 0x80000000u;

// Runs the function when the scope ends, however it ends.
template <class F>
class ScopeExit
{
public:
    explicit ScopeExit(F f) : mF(std::move(f)) {}
    ~ScopeExit() { mF(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F mF;
};

// Creates a controller without a view just to query it, and destroys it on return. An id with no
// controller, one that does not affect the preset, or a bypass is left out of the comparison.
bool IsTracked(IParameterControllerGenerator& generator, std::uint32_t id)
{
    const std::unique_ptr<IParameterController> probe = generator.CreateParamController(static_cast<std::int32_t>(id),
                                                                                        nullptr, nullptr);
    return probe != nullptr && probe->AffectsPreset() && !probe->IsBypass();
}
} // namespace

std::unique_ptr<ABComparison> ABComparison::Create(const Node* element, const std::string& title, SShared& context)
{
    // The listed parameters by their names as written: the main "param" and every "multiple_params" child.
    std::vector<std::pair<std::string, std::int32_t>> listed;
    if (element->first_attribute("param") != nullptr)
    {
        const ParamAttribute param = GetParamAttribute(element, title, "param", context);
        listed.emplace_back(param.mName, param.mId);
    }
    XMLUtils::ForEachExpandedChild(
        element, context, "",
        [&](const Node* child) {
            if (std::string_view(child->name(), child->name_size()) != "multiple_params")
                return;
            const ParamAttribute param = GetParamAttribute(child, title, "param", context);
            listed.emplace_back(param.mName, param.mId);
        },
        false);
    std::optional<std::uint32_t> lastVst;
    std::optional<std::uint32_t> lastInternal;
    std::optional<std::int32_t> view;
    // When a name is listed twice the later entry wins, and a later unresolved one clears an
    // earlier id, which then fails the check below.
    for (const auto& [name, id] : listed)
    {
        // An unresolved name is as good as a missing one.
        const bool known = id != -1;
        if (name == "LastVSTParam")
            lastVst = known ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(id)) : std::nullopt;
        else if (name == "LastInternalParam")
            lastInternal = known ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(id)) : std::nullopt;
        else if (name == "ABView")
            view = known ? std::optional<std::int32_t>(id) : std::nullopt;
    }
    if (!lastVst || !lastInternal || !view)
        THROW_CEXCEPTION("[AB Comparison] last VST, last Internal, AB View, and preset loading params must be "
                         "defined.");
    IParameterControllerGenerator* generator = context.mParamControllerGenerator;
    if (generator == nullptr)
        THROW_CEXCEPTION("[AB Comparison] no parameter controller generator");

    std::vector<std::int32_t> ids;
    // Counted in 64 bits so that a last id of 0xFFFFFFFF still ends the walk.
    if (*lastVst < kFirstInternalId)
        for (std::uint64_t j = 0; j <= *lastVst; ++j)
            if (IsTracked(*generator, static_cast<std::uint32_t>(j)))
                ids.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(j)));
    // Starts at the first internal id: a last id of 0x80000002 probes three ids, and one below
    // 0x80000000 probes none.
    for (std::uint64_t k = kFirstInternalId; k <= *lastInternal; ++k)
        if (IsTracked(*generator, static_cast<std::uint32_t>(k)))
            ids.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(k)));
    // The constructor takes the last id as the view parameter and keeps it out of the snapshots,
    // so it must be appended after the walks.
    ids.push_back(*view);
    return std::make_unique<ABComparison>(title, generator, ids);
}

ABComparison::ABComparison(const std::string& name, IParameterControllerGenerator* generator,
                           const std::vector<std::int32_t>& paramIds)
    : IViewControlled(generator, paramIds, nullptr), ISmartComponentListener(name)
{
    RegisterSlot<void()>("SwitchStates", [this] { SwitchStates(); });
    RegisterSlot<void()>("DuplicateState", [this] { DuplicateState(); });
    RegisterSignal<void(std::int32_t)>("StartSwitchingStates", &mStartSwitching);
    // Stops before the last id, the view parameter. Writing i + 1 < size() rather than i < size()
    // - 1 keeps an empty list from wrapping around to a huge count.
    for (size_t i = 0; i + 1 < paramIds.size(); ++i)
    {
        const auto id = static_cast<std::uint32_t>(paramIds[i]);
        IParameterController& controller = GetParamController(paramIds[i]);
        // An id goes either into the value maps or into the three data maps, never both; the other
        // methods tell the two kinds apart by which map holds the id.
        if (!controller.HasDataDefault())
        {
            mCurrentValues[id] = 0.0f;
            mOtherValues[id] = controller.GetDefaultValue();
        }
        else
        {
            // A maximum of 100 bytes still gets 5120, while one of 8000 gets 8000. The three
            // buffers of an id share this size.
            const std::size_t size = std::max(kDataBufferSize, controller.GetMaxDataSize());
            mCurrentData[id].assign(size, 0);
            mScratchData[id].assign(size, 0);
            mOtherData[id].assign(size, 0);
        }
    }
    if (!paramIds.empty())
        mViewParamId = paramIds.back();
}

ABComparison::~ABComparison()
{
    // The token goes first, so an undo step run from here on finds it expired and touches no
    // member.
    mAlive.reset();
    DisconnectAll();
}

IUndoSystem* ABComparison::GetUndoSystem() const
{
    return GetGenerator() != nullptr ? GetGenerator()->GetUndoSystem() : nullptr;
}

std::size_t ABComparison::DataLength(std::uint32_t id, std::size_t bufferSize)
{
    std::size_t length = 0;
    GetParamController(static_cast<std::int32_t>(id)).GetData(length);
    if (length <= bufferSize)
        return length;
    if (std::find(mReportedTooLong.begin(), mReportedTooLong.end(), id) == mReportedTooLong.end())
    {
        mReportedTooLong.push_back(id);
        CLOG("gui", LogLevel::Error, "[AB Comparison] data of parameter ", id, " is longer than its ", bufferSize,
             " bytes; only those are compared");
    }
    return bufferSize;
}

// Clamps to both buffers, so a length that is too large cannot write past either one. Bytes of the
// target beyond the copied length keep their old content.
void ABComparison::Copy(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& from, std::size_t length)
{
    length = std::min({length, to.size(), from.size()});
    if (length > 0)
        std::memcpy(to.data(), from.data(), length);
}

// Brings the current snapshot in line with one parameter. During a switch it does nothing: a
// notification would otherwise overwrite the current data before it was saved to the other side,
// and the old state would be lost. An id in neither kind of map, such as the view parameter, is
// ignored.
void ABComparison::UpdateViewFromModel(std::int32_t paramId)
{
    if (mSwitching)
        return;
    const auto id = static_cast<std::uint32_t>(paramId);
    if (const auto value = mCurrentValues.find(id); value != mCurrentValues.end())
    {
        value->second = GetParamController(paramId).GetValue();
        return;
    }
    const auto scratch = mScratchData.find(id);
    if (scratch == mScratchData.end())
        return;
    std::size_t length = 0;
    const void* data = GetParamController(paramId).GetData(length);
    length = DataLength(id, scratch->second.size());
    if (data == nullptr || length == 0)
        return;
    std::memcpy(scratch->second.data(), data, length);
    std::memcpy(mCurrentData[id].data(), data, length);
}

void ABComparison::onAllGUILoaded()
{
    try
    {
        // Walks a copy, since each call writes into the map itself.
        for (const auto& [id, value] : Values(mCurrentValues))
            UpdateViewFromModel(static_cast<std::int32_t>(id));
        for (const auto& entry : mScratchData)
            UpdateViewFromModel(static_cast<std::int32_t>(entry.first));
        DuplicateState();
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "[AB Comparison] ", e.what());
    }
}

// Exchanges the snapshots and writes the other one into the parameters. Swapping is its own
// inverse, so one function serves as both undo and redo. While the history replays it,
// IsPerforming() keeps the nested call from recording another step.
void ABComparison::SwitchStates()
{
    IUndoSystem* undo = GetUndoSystem();
    bool disabledRecording = false;
    if (undo != nullptr && undo->IsEnabled() && !undo->IsPerforming())
    {
        const std::weak_ptr<int> alive = mAlive;
        // A step whose comparison went with its GUI is passed over: a refusal would hold the history's walk.
        auto step = [this, alive] {
            if (alive.expired())
                return true;
            SwitchStates();
            // Only a replay flips the view parameter here, 0 to 1 or 1 to 0; a direct call leaves
            // it as it is.
            const float view = GetParamController(mViewParamId).GetValue();
            SetValueOf(mViewParamId, 1.0f - view, false);
            return true;
        };
        undo->AddLambdaChange(step, step, "Switch A / B");
        // Recording is off while the parameters are written, so the switch stays one step instead
        // of adding one per parameter.
        undo->SetEnabled(false);
        disabledRecording = true;
    }
    mStartSwitching(1);
    mSwitching = true;
    // Whatever happens below, notifications count again, the signal ends and recording is as it was.
    const ScopeExit restore([this, undo, disabledRecording] {
        mSwitching = false;
        // This runs in a destructor, where an escaping exception would end the program, so a
        // throwing listener is only logged.
        try
        {
            mStartSwitching(0);
        }
        catch (const std::exception& e)
        {
            CLOG("gui", LogLevel::Error, "[AB Comparison] ", e.what());
        }
        if (disabledRecording)
            undo->SetEnabled(true);
    });

    const Values previous = mCurrentValues;
    for (const auto& [id, value] : mOtherValues)
    {
        const auto current = previous.find(id);
        // Unchanged values are not written again. With current 0.2 and other 0.7 the parameter is
        // set to 0.7, and afterwards current holds 0.7 and other 0.2.
        if (current == previous.end() || current->second != value)
            SetValueOf(static_cast<std::int32_t>(id), value, false);
    }
    mCurrentValues = mOtherValues;
    mOtherValues = previous;

    for (auto& [id, other] : mOtherData)
    {
        auto& current = mCurrentData[id];
        auto& scratch = mScratchData[id];
        const std::size_t length = DataLength(id, other.size());
        // The parameter must receive the other block before the swap below replaces it. With
        // current X and other Y, scratch takes Y, other takes X, and current takes Y from scratch.
        SetDataOf(static_cast<std::int32_t>(id), other.data(), length, false);
        Copy(scratch, other, length);
        Copy(other, current, length);
        Copy(current, scratch, length);
    }
}

// Copies the current snapshot over the other one without touching any parameter. The undo step has
// to carry the overwritten side, because it cannot be recomputed later.
void ABComparison::DuplicateState()
{
    IUndoSystem* undo = GetUndoSystem();
    if (undo != nullptr && !undo->IsPerforming())
    {
        const std::weak_ptr<int> alive = mAlive;
        Buffers savedData;
        for (const auto& [id, other] : mOtherData)
        {
            std::vector<std::uint8_t> copy(other.size(), 0);
            Copy(copy, other, DataLength(id, other.size()));
            savedData.emplace(id, std::move(copy));
        }
        // The first function repeats the copy from whatever is current at that time; the second
        // puts back the values and data captured before the overwrite.
        undo->AddLambdaChange(
            [this, alive] {
                if (alive.expired())
                    return true;
                DuplicateState();
                return true;
            },
            [this, alive, savedValues = mOtherValues, savedData = std::move(savedData)] {
                if (alive.expired())
                    return true;
                mOtherValues = savedValues;
                for (const auto& [id, saved] : savedData)
                    if (auto other = mOtherData.find(id); other != mOtherData.end())
                        Copy(other->second, saved, DataLength(id, other->second.size()));
                return true;
            },
            "Duplicate A / B");
    }
    mOtherValues = mCurrentValues;
    for (auto& [id, other] : mOtherData)
        Copy(other, mCurrentData[id], DataLength(id, other.size()));
}
} // namespace JuceVelmoraLib
