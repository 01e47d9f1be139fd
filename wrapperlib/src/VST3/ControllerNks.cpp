// The controller's NKS faces: vendor queries, the parameter metadata with its performance page, groups and
// attributes, the units of the groups, and the key colours of the light guide.
#include "wrapperlib/src/VST3/ControllerNks.h"

#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/VST3/ControllerParamRegistry.h"
#include "wrapperlib/src/VST3/IControllerCore.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/VST3/NksParameterPages.h"
#include "wrapperlib/src/VST3/ParamExports.h"

#include <juce_core/juce_core.h>
#include <public.sdk/source/vst/vsteditcontroller.h>
#include <public.sdk/source/vst/vstparameters.h>

#include <algorithm>
#include <stdexcept>
#include <string>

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
    // The limit is in bytes and is taken from the type, since the parameter itself decays to a
    // pointer: 256 bytes, room for 127 UTF-16 units and the terminator. Longer names are cut.
    const juce::String text = juce::String::fromUTF8(utf8.c_str(), static_cast<int>(utf8.size()));
    text.copyToUTF16(reinterpret_cast<juce::CharPointer_UTF16::CharType*>(out), sizeof(Vst::String128));
}
} // namespace

int32 ControllerNks::Query(int32 code, int32 size, void* data)
{
    // Any nonzero answer is reduced to 1, so the caller sees just handled or not handled.
    return mNotifier.HandleHostMessage(code, size, data) != 0 ? 1 : 0;
}

std::vector<nks::PerformanceEntry> ControllerNks::BuildPerformancePage() const
{
    std::vector<nks::PerformanceEntry> page;
    if (mMidiConfig == nullptr)
        return page;
    const std::map<int32_t, int32_t> assignments = mMidiConfig->GetControllerConfigAssignments(
        kPerformanceControllerModel);
    // The page follows the order of kPerformanceControllers, not that of the assignment map.
    // Unassigned controllers are skipped without leaving a gap, so later ones move up until the
    // page is full.
    for (const int32_t controller : NksPages::kPerformanceControllers)
    {
        if (page.size() >= NksPages::kPerformancePageSize)
            break;
        const auto found = assignments.find(NksPages::AssignmentKey(controller, 0));
        if (found == assignments.end() || found->second < 0)
            continue;
        const ParamDescriptor& descriptor = mRegistry.GetDescriptor(static_cast<ParamId>(found->second), false);
        // Prefers the short name and falls back to the full display name when it is empty.
        page.push_back({found->second,
                        descriptor.mShortDisplayName.empty() ? descriptor.mDisplayName : descriptor.mShortDisplayName});
    }
    return page;
}

std::vector<nks::Section> ControllerNks::BuildParameterPages() const
{
    // Indexes run over the host parameters and are turned into slot 0 ids. The lookup hands out
    // the address of the registry's descriptor, so no copy is made for each parameter.
    return NksPages::BuildGroupTree(static_cast<size_t>(mRegistry.HostParameters().Count()), [this](uint32_t i) {
        return &mRegistry.GetDescriptor(MakeParamId(0, i, false), false);
    });
}

int32 ControllerNks::WriteMetadata(IBStream* stream)
{
    // The result follows the opposite sense to Query: 0 is success and 1 is failure.
    if (stream == nullptr)
        return 1;
    const size_t count = static_cast<size_t>(mRegistry.HostParameters().Count());
    const NksPages::DescriptorLookup lookup = [this](uint32_t i) {
        return &mRegistry.GetDescriptor(MakeParamId(0, i, false), false);
    };
    // The group tree and the metadata get the same count and lookup, so their parameter indexes
    // agree.
    const nks::Metadata metadata = NksPages::BuildMetadata(BuildPerformancePage(),
                                                           NksPages::BuildGroupTree(count, lookup), count, lookup);
    const std::optional<std::vector<uint8_t>> bytes = nks::SerializeMetadata(metadata);
    int32 written = 0;
    // The size is checked before it is narrowed to int32. A short write counts as a failure even
    // when the stream answers kResultOk, as the reader would get truncated metadata.
    const bool ok = bytes && bytes->size() <= static_cast<size_t>(std::numeric_limits<int32>::max()) &&
                    stream->write(const_cast<uint8_t*>(bytes->data()), static_cast<int32>(bytes->size()), &written) ==
                        kResultOk &&
                    written == static_cast<int32>(bytes->size());
    if (!ok)
    {
        CLOG("parameters", LogLevel::Error, "[NKS] Failed to write");
        return 1;
    }
    return 0;
}

void ControllerNks::AddUnits()
{
    AddUnits(BuildParameterPages());
}

void ControllerNks::AddUnits(const std::vector<nks::Section>& pages)
{
    const int32 count = mRegistry.HostParameters().Count();
    // The pages name parameters by id, which is not their place in the host's list. An index outside the list
    // is a broken description: the controller does not start.
    auto assign = [&](int32_t index, Vst::UnitID unit) {
        if (index < 0 || index >= count)
            throw std::out_of_range("NKS page parameter " + std::to_string(index) + " outside the parameter list");
        // An index inside the range may still have no parameter under that id; it is then passed
        // over.
        if (VstParam* parameter = mRegistry.HostParameters().Find(static_cast<Vst::ParamID>(index)))
            parameter->SetUnitId(unit);
    };
    // Ids are handed out in the order of creation. A first section with two groups takes 17, its
    // groups 18 and 19, and the next section 20. Reordering the pages therefore changes the unit
    // ids.
    Vst::UnitID next = kFirstNksUnitId;
    for (const nks::Section& section : pages)
    {
        Vst::String128 name {};
        ToString128(section.mName, name);
        const Vst::UnitID sectionUnit = next++;
        // The new unit is handed over to the callback and no pointer to it is kept here. The
        // section is added before its groups because they name it as their parent.
        mAddUnit(new Vst::Unit(name, sectionUnit, Vst::kRootUnitId));
        // A lone group gets no unit of its own; its parameters go straight into the section's
        // unit, which avoids a level with a single child.
        const bool ownUnits = section.mGroups.size() >= 2;
        for (const nks::Group& group : section.mGroups)
        {
            Vst::UnitID unit = sectionUnit;
            if (ownUnits)
            {
                // The name buffer can be reused because Vst::Unit copies the text when it is
                // constructed.
                ToString128(group.mName, name);
                unit = next++;
                mAddUnit(new Vst::Unit(name, unit, sectionUnit));
            }
            for (const nks::GroupEntry& entry : group.mEntries)
                assign(entry.mIndex, unit);
        }
    }
}

void ControllerNks::SendKeyState(int note, bool pressed)
{
    mNotifier.NotifyHostPair19(static_cast<uint8_t>(note), pressed ? 1 : 0);
}

void ControllerNks::UpdateKeyLightGuide(ParamId id)
{
    // Looks a parameter up by its reserved name and bundles its id, current host value and item
    // count. An unknown name, or a parameter the instrument does not have, leaves the field empty
    // for ComputeKeyColours to deal with.
    auto read = [this](std::string_view name) -> std::optional<NksPages::KeyLayoutParam> {
        const std::optional<int> index = ReservedParamIndexOf(name);
        if (!index)
            return std::nullopt;
        const OptionalParamId param = mParams.GetReservedParamId(*index, 0);
        if (!param || *param == kNoParamId)
            return std::nullopt;
        return NksPages::KeyLayoutParam {*param, HostValueOf(*param),
                                         mRegistry.GetDescriptor(*param, false).GetItemList().Size()};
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
    // kNoParamId means that no particular parameter changed, as in the timer's call; there is no
    // value to read then, so 0 is passed.
    const float value = id != kNoParamId ? HostValueOf(id) : 0.0f;
    const NksPages::KeyColours colours = NksPages::ComputeKeyColours(layout, id, value);
    // Keys without a computed colour are left out, so nothing is sent for them.
    for (size_t key = 0; key < colours.size(); ++key)
        if (colours[key])
            mNotifier.NotifyHostPair20(static_cast<uint8_t>(key), *colours[key]);
}
bool ControllerNks::ExportParamNames(const std::string& path, uint32_t slot) const
{
    // Slots 0 to 2 are accepted.
    if (slot > 2)
        return false;
    const int32_t instrument = mRegistry.GetSlotInstrumentId(slot, mCore.UseShadowSet());
    const InstrumentParamDesc* description = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(
        instrument);
    // An empty slot or an unknown instrument has no description, and the export ends before a path
    // is worked out.
    if (description == nullptr)
        return false;
    const std::optional<std::string> target = ParamExports::ResolveExportPath(
        path,
        JuceVelmoraLib::InstrumentCatalog::GetResourceName(static_cast<uint32_t>(instrument)) + "_ParamNames.xml");
    // The text is formatted and written only once a target path was found; the result is false if
    // either the path or the write fails.
    return target && ParamExports::WriteExportFile(
                         *target, ParamExports::FormatParamNames(description->mVstParamDescriptors,
                                                                 description->mInternalParamDescriptors));
}

void ControllerNks::ExportNks2Text() const
{
    const auto instrument = static_cast<uint32_t>(mRegistry.GetSlotInstrumentId(0, mCore.UseShadowSet()));
    const std::optional<std::string> target = ParamExports::ResolveExportPath(
        {}, JuceVelmoraLib::InstrumentCatalog::GetName(instrument) + "_NKS2.txt");
    juce::PopupMenu menu;
    if (target)
    {
        juce::PopupMenu outline;
        const std::string text = ParamExports::FormatNks2(BuildPerformancePage(), BuildParameterPages(), outline);
        // The outline replaces the empty menu only after the file was written, so a filled menu
        // also tells the user that the export worked.
        if (ParamExports::WriteExportFile(*target, text))
            menu = outline;
    }
    // Captures the menu by value, because a posted call runs after this method has returned. It
    // does not capture the controller part, which may be gone by then.
    const auto show = [menu] {
        JuceVelmoraLib::DeclarativeUI::IModalRunner* runner =
            JuceVelmoraLib::DeclarativeUI::GetGuiServices().mModalRunner;
        // Without a modal runner the menu is not shown, but the file has already been written.
        if (runner == nullptr)
            return;
        // The pointer position is read when the menu opens, not when the export began, and a 1 by
        // 1 area anchors the menu there.
        const juce::Point<int> at = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
        // The chosen item is only shown, never acted on.
        runner->ShowMenu(menu, juce::PopupMenu::Options().withTargetScreenArea({at.x, at.y, 1, 1}), [](int) {});
    };
    // JUCE menus and the mouse position belong to the message thread, so a call from another
    // thread is posted there.
    if (juce::MessageManager::existsAndIsCurrentThread())
        show();
    else
        juce::MessageManager::callAsync(show);
}

// One tick, then it stops itself and sends every key colour.
class ControllerNks::NKSColorUpdaterTimer : public juce::Timer
{
public:
    explicit NKSColorUpdaterTimer(ControllerNks& part) : mPart(part) {}
    void timerCallback() override
    {
        // A JUCE timer repeats until stopped. Stopping first keeps it to one tick and makes
        // IsColorTimerRunning answer false during the update.
        stopTimer();
        mPart.UpdateKeyLightGuide(kNoParamId);
    }

private:
    // The timer is owned by the part it refers to, so the reference stays valid for as long as the
    // timer lives.
    ControllerNks& mPart;
};

ControllerNks::ControllerNks(FUnknown& identity, ControllerParamRegistry& registry, const IControllerCore& core,
                             const IParamManager& params, std::function<bool(Vst::Unit*)> addUnit)
    : mRegistry(registry), mCore(core), mParams(params), mAddUnit(std::move(addUnit)), mOwnerFace(*this, identity),
      mQueryFace(*this, identity), mMetadataFace(*this, identity)
{
}

// Defined here because NKSColorUpdaterTimer is a complete type at this point, which deleting it
// through its owning pointer requires.
ControllerNks::~ControllerNks() = default;

float ControllerNks::HostValueOf(ParamId id) const
{
    return mRegistry.GetHostFloat(id, mCore.UseShadowSet());
}

void ControllerNks::StartColorTimer()
{
    // A timer still waiting is replaced, so repeated calls push the update back and end in one
    // tick instead of several.
    mColorTimer = std::make_unique<NKSColorUpdaterTimer>(*this);
    mColorTimer->startTimer(kColorTimerMs);
}

bool ControllerNks::IsColorTimerRunning() const
{
    // After its tick the timer object still exists but no longer runs, so testing the pointer
    // alone would not be enough.
    return mColorTimer && mColorTimer->isTimerRunning();
}

void ControllerNks::StopColorTimer()
{
    // Destroying a JUCE timer also stops it, so a tick still pending is cancelled and its colours
    // are not sent.
    mColorTimer.reset();
}
} // namespace WrapperLib
