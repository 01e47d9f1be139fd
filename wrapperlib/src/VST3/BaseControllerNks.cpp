// The controller's NKS faces: vendor queries, the parameter metadata with its performance page, groups and
// attributes, the units of the groups, and the key colours of the light guide.
#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"
#include "wrapperlib/src/VST3/NksParameterPages.h"

#include <juce_core/juce_core.h>
#include <public.sdk/source/vst/vstparameters.h>

#include <algorithm>

namespace nks
{
DEF_CLASS_IID(INKS1Plugin)
DEF_CLASS_IID(INKSMetadataPlugin)
} // namespace nks

namespace WrapperLib
{
using namespace Steinberg;

namespace
{
// The controller model whose configuration gives the performance page.
constexpr const char* kPerformanceControllerModel = "Brevik 3";
constexpr Vst::UnitID kFirstNksUnitId = 17;

void ToString128(const std::string& utf8, Vst::String128 out)
{
    const juce::String text = juce::String::fromUTF8(utf8.c_str(), static_cast<int>(utf8.size()));
    text.copyToUTF16(reinterpret_cast<juce::CharPointer_UTF16::CharType*>(out), sizeof(Vst::String128));
}
} // namespace

int32 PLUGIN_API BaseController::nksQuery(int32 code, int32 size, void* data)
{
    return mNksNotifier.HandleHostMessage(code, size, data) != 0 ? 1 : 0;
}

std::vector<nks::PerformanceEntry> BaseController::BuildNksPerformancePage() const
{
    std::vector<nks::PerformanceEntry> page;
    if (mMidiConfig == nullptr)
        return page;
    const std::map<int32_t, int32_t> assignments = mMidiConfig->GetControllerConfigAssignments(kPerformanceControllerModel);
    for (const int32_t controller : NksPages::kPerformanceControllers)
    {
        if (page.size() >= NksPages::kPerformancePageSize)
            break;
        const auto found = assignments.find(NksPages::AssignmentKey(controller, 0));
        if (found == assignments.end() || found->second < 0)
            continue;
        const ParamDescriptor& descriptor = LiveDescriptor(static_cast<ParamId>(found->second));
        page.push_back({found->second,
                        descriptor.mShortDisplayName.empty() ? descriptor.mDisplayName : descriptor.mShortDisplayName});
    }
    return page;
}

std::vector<nks::Section> BaseController::BuildNksParameterPages() const
{
    return NksPages::BuildGroupTree(static_cast<size_t>(parameters.getParameterCount()),
                                    [this](uint32_t i) { return &LiveDescriptor(MakeParamId(0, i, false)); });
}

void BaseController::StripNamePrefix(std::string& name, const std::string& prefix)
{
    NksPages::StripNamePrefix(name, prefix);
}

int32 PLUGIN_API BaseController::writeNksMetadata(IBStream* stream)
{
    if (stream == nullptr)
        return 1;
    const size_t count = static_cast<size_t>(parameters.getParameterCount());
    const NksPages::DescriptorLookup lookup = [this](uint32_t i) {
        return &LiveDescriptor(MakeParamId(0, i, false));
    };
    const nks::Metadata metadata =
        NksPages::BuildMetadata(BuildNksPerformancePage(), NksPages::BuildGroupTree(count, lookup), count, lookup);
    const std::optional<std::vector<uint8_t>> bytes = nks::SerializeMetadata(metadata);
    int32 written = 0;
    const bool ok = bytes && bytes->size() <= static_cast<size_t>(std::numeric_limits<int32>::max()) &&
                    stream->write(const_cast<uint8_t*>(bytes->data()), static_cast<int32>(bytes->size()),
                                  &written) == kResultOk &&
                    written == static_cast<int32>(bytes->size());
    if (!ok)
    {
        CLOG("parameters", LogLevel::Error, "[NKS] Failed to write");
        return 1;
    }
    return 0;
}

void BaseController::AddNksUnits()
{
    const int32 count = parameters.getParameterCount();
    auto assign = [&](int32_t index, Vst::UnitID unit) {
        if (index >= 0 && index < count)
            if (Vst::Parameter* parameter = parameters.getParameterByIndex(index))
                parameter->getInfo().unitId = unit;
    };
    Vst::UnitID next = kFirstNksUnitId;
    for (const nks::Section& section : BuildNksParameterPages())
    {
        Vst::String128 name {};
        ToString128(section.mName, name);
        const Vst::UnitID sectionUnit = next++;
        addUnit(new Vst::Unit(name, sectionUnit, Vst::kRootUnitId));
        const bool ownUnits = section.mGroups.size() >= 2;
        for (const nks::Group& group : section.mGroups)
        {
            Vst::UnitID unit = sectionUnit;
            if (ownUnits)
            {
                ToString128(group.mName, name);
                unit = next++;
                addUnit(new Vst::Unit(name, unit, sectionUnit));
            }
            for (const nks::GroupEntry& entry : group.mEntries)
                assign(entry.mIndex, unit);
        }
    }
}

void BaseController::NKSColorUpdaterTimer::timerCallback()
{
    stopTimer();
    mOwner.HandleHardwareControllerParams(kNoParamId);
}

void BaseController::StartNksColorTimer()
{
    mNksColorTimer = std::make_unique<NKSColorUpdaterTimer>(*this);
    mNksColorTimer->startTimer(kNksColorTimerMs);
}

void BaseController::HandleHardwareControllerParams(ParamId id)
{
    UpdateNksKeyLightGuide(id);
}

void BaseController::UpdateNksKeyLightGuide(ParamId id)
{
    auto read = [this](std::string_view name) -> std::optional<NksPages::KeyLayoutParam> {
        const std::optional<int> index = ReservedParamIndexOf(name);
        if (!index)
            return std::nullopt;
        const OptionalParamId param = GetReservedParamId(*index, 0);
        if (!param || *param == kNoParamId)
            return std::nullopt;
        return NksPages::KeyLayoutParam {*param, GetParamFloatValue(*param), LiveDescriptor(*param).GetItemList().Size()};
    };
    NksPages::KeyLayout layout;
    layout.mFirstPlayableNote = read("FirstPlayableNote");
    layout.mNoteColor1 = read("NoteColor1");
    layout.mSplitMode = read("Split Mode");
    layout.mSplitPoint = read("Split Point");
    layout.mBassOnOff = read("Bass On/Off");
    layout.mGreyKeys = read("Grey Keys");
    layout.mLowerSplit = read("Lower Split");
    layout.mUpperSplit = read("Upper Split");
    layout.mMidiMode = read("MIDI Mode");
    const float value = id != kNoParamId ? GetParamFloatValue(id) : 0.0f;
    const NksPages::KeyColours colours = NksPages::ComputeKeyColours(layout, id, value);
    for (size_t key = 0; key < colours.size(); ++key)
        if (colours[key])
            mNksNotifier.NotifyHostPair20(static_cast<uint8_t>(key), *colours[key]);
}
} // namespace WrapperLib
