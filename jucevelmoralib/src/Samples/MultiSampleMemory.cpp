/*
 * Holds audio samples in slots, each fed by a data parameter carrying a file path, and tells
 * listeners when a slot's sample changes. Create turns the declared parameters into slots and then
 * refreshes them all. A path change goes from UpdateViewFromModel to PathChanged, which stores the
 * path, loads or clears the slot and notifies. The swappable memory has its own versions of the
 * slot methods, so that one selected slot holds audio while the others keep just their paths.
 * Memory and listeners point at each other, so whichever goes first must unhook itself.
 */
#include "jucevelmoralib/src/Samples/MultiSampleMemory.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace JuceVelmoraLib
{
namespace
{
// The number after the prefix counts from 1 and has no leading zeros: sample-path-1 feeds slot 0,
// while sample-path-01 matches nothing.
constexpr const char* kSamplePathPrefix = "sample-path-";
constexpr const char* kSelectedSlot = "selected-slot";

// Two parallel lists: the name at an index belongs to the id at the same index.
struct DeclaredParams
{
    std::vector<std::int32_t> mIds;
    std::vector<std::string> mNames;
};

// Merges the node's single parameter with its list of parameters. The single one goes to the
// front, unless its name is already listed, so it is scanned before the others when the slots are
// collected.
DeclaredParams ReadDeclaredParams(const MultiSampleMemory::Node* node, const std::string& name,
                                  DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes attributes(node, name, context);
    DeclaredParams result {attributes.mParamIds, attributes.mParamNames};
    if (!attributes.mParamName.empty() &&
        std::find(result.mNames.begin(), result.mNames.end(), attributes.mParamName) == result.mNames.end())
    {
        result.mIds.insert(result.mIds.begin(), attributes.mParamId);
        result.mNames.insert(result.mNames.begin(), attributes.mParamName);
    }
    // Keeps both lists the same length, so a name that is found has an id too. Missing names
    // become empty and match no slot.
    result.mNames.resize(result.mIds.size());
    return result;
}

// The attributes that both memory elements read in the same way; the element name passed in
// differs.
struct CommonAttributes
{
    std::string mName;
    std::int32_t mMemoryIndex = 0;
    std::uint64_t mMaxDurationMs = MultiSampleMemory::kDefaultMaxDurationMs;
};

CommonAttributes ReadCommonAttributes(const MultiSampleMemory::Node* node, const std::string& element,
                                      DeclarativeUI::SShared& context)
{
    CommonAttributes result;
    result.mName = XMLUtils::GetRequiredStringAttribute(context, "title", node, nullptr, element);
    result.mMemoryIndex = XMLUtils::GetRequiredAttributeWithMax<int>(
        "memory-index", node, nullptr, context.mDoubleConstants, element, std::numeric_limits<int>::max());
    result.mMaxDurationMs = XMLUtils::GetOptionalAttributeWithMax<std::size_t>(
        "max-duration", node, nullptr, MultiSampleMemory::kDefaultMaxDurationMs, context.mDoubleConstants,
        std::numeric_limits<std::size_t>::max());
    return result;
}
} // namespace

// ---- listener ----

MultiSampleMemory::Listener::~Listener()
{
    // The pointer is null once the memory has gone first, or when the listener was refused for a
    // slot out of range. Removal uses the slot of the registration, so mListenSlot must not change
    // while registered.
    if (mMemory != nullptr)
        mMemory->RemoveListener(this, mListenSlot);
}

// Turns the listen-slot attribute into a zero-based slot, or -1 for "all". Anything that cannot be
// a slot becomes the largest int64, which AddListener then treats as out of range. For example,
// "2.9" gives 2, while "-1" gives the largest int64 and so cannot be mistaken for "all".
std::int64_t MultiSampleMemory::Listener::ReadListenSlot(const Node* node, DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(node);
    const std::string text = XMLUtils::GetRequiredStringAttribute(context, "listen-slot", node, style, "");
    if (text == "all")
        return -1;
    const double value = ::ArithmeticExpression::Evaluate(text, context.mDoubleConstants);
    // The bound is 2 to the power 64. The test has to come before the cast, because converting a
    // NaN or an out-of-range double to an integer is undefined.
    if (!std::isfinite(value) || value < 0.0 || value >= 18446744073709551616.0)
        return std::numeric_limits<std::int64_t>::max();
    // Truncated to an unsigned index; one past every memory's slots is no slot at all.
    const auto slot = static_cast<std::uint64_t>(value);
    return slot > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : static_cast<std::int64_t>(slot);
}

// ---- memory ----

MultiSampleMemory::MultiSampleMemory(DeclarativeUI::IParameterControllerGenerator* generator,
                                     const std::vector<std::int32_t>& paramIds,
                                     const std::vector<std::int32_t>& pathParamIds, std::string name,
                                     std::int32_t memoryIndex, std::uint64_t maxDurationMs,
                                     DeclarativeUI::SmartComponent* root)
    : IViewControlled(generator, paramIds, nullptr), mSlotCount(pathParamIds.size()), mName(std::move(name)),
      mMemoryIndex(memoryIndex), mMaxDurationMs(maxDurationMs), mPathParamIds(pathParamIds), mRoot(root)
{
    // A float parameter's controller may still answer bytes: the default value's kind decides.
    for (const std::int32_t id : pathParamIds)
        if (!GetParamController(id).HasDataDefault())
            THROW_CEXCEPTION("MultiSampleMemory : sample path parameters should all be data.");
    // The three lists share the slot index and keep mSlotCount entries, which is why the methods
    // check a slot against mSlotCount alone.
    mListeners.resize(mSlotCount);
    mSamples.assign(mSlotCount, MakeEmptySample());
    mSamplePaths.resize(mSlotCount);
    RegisterSignal<void(int, int)>("HasSampleInSlot", &mHasSampleInSlot);
}

// A listener of all slots sits in every set, so the told set makes sure it hears of the end once.
// MemoryDeleted runs while mMemory is still set. It must not destroy the listener, which is
// written to right after, nor change the registrations being walked here.
MultiSampleMemory::~MultiSampleMemory()
{
    std::set<Listener*> told;
    for (const auto& listeners : mListeners)
        for (Listener* listener : listeners)
            if (told.insert(listener).second)
            {
                listener->MemoryDeleted();
                listener->mMemory = nullptr;
            }
}

std::unique_ptr<MultiSampleMemory> MultiSampleMemory::Create(const Node* node, DeclarativeUI::SShared& context)
{
    const CommonAttributes common = ReadCommonAttributes(node, "multi_sample_memory", context);
    const DeclaredParams declared = ReadDeclaredParams(node, common.mName, context);
    const std::vector<std::int32_t> paths = CollectSamplePathParams(declared.mNames, declared.mIds);
    if (paths.empty())
        THROW_CEXCEPTION(std::string("MultiSampleMemory : multi_sample_memory must declare at least one sample with a "
                                     "multiple_params titled ") +
                         kSamplePathPrefix + "N.");
    auto memory = std::make_unique<MultiSampleMemory>(context.mParamControllerGenerator, declared.mIds, paths,
                                                      common.mName, common.mMemoryIndex, common.mMaxDurationMs,
                                                      context.mRootComponent);
    // Done on the finished object, since virtual calls made during construction would not reach
    // the overrides of a derived class.
    memory->RefreshAllParams();
    return memory;
}

// Picks the path parameters in rising order; the position in the result is the slot index. The
// scan goes forward once and stops counting at a gap: sample-path-1, gain, sample-path-2,
// sample-path-4 gives two slots and leaves out the last. A list that starts with sample-path-2 and
// then sample-path-1 gives one slot, as 2 had gone by before it was expected.
std::vector<std::int32_t> MultiSampleMemory::CollectSamplePathParams(const std::vector<std::string>& names,
                                                                     const std::vector<std::int32_t>& ids)
{
    std::vector<std::int32_t> paths;
    std::uint64_t counter = 1;
    for (size_t i = 0; i < names.size() && i < ids.size(); ++i)
        if (names[i] == kSamplePathPrefix + std::to_string(counter))
        {
            // The first declared parameter of that name.
            const auto first = std::find(names.begin(), names.end(), names[i]);
            // Matters for a repeated name: with sample-path-2, sample-path-1, sample-path-2 the
            // second slot is matched at the last entry but takes the id of the first. That index
            // is not beyond i, so it is within ids as well.
            paths.push_back(ids[static_cast<size_t>(first - names.begin())]);
            ++counter;
        }
    return paths;
}

// The pointer leads into the memory's own storage. Its content is replaced when the slot is
// reloaded or cleared, so callers should fetch it again after SampleChanged.
const MultiSampleMemory::SampleData* MultiSampleMemory::GetSample(std::uint64_t slot) const
{
    return slot < mSlotCount ? &mSamples[slot] : nullptr;
}

// A slot is empty when its sample has no channels. A slot out of range answers false, so false
// alone does not mean that GetSample returns something.
bool MultiSampleMemory::IsSlotEmpty(std::uint64_t slot) const
{
    if (slot >= mSlotCount)
        return false;
    const SampleData* sample = GetSample(slot);
    return sample == nullptr || sample->mChannelCount == 0;
}

// Gives the whole stored path, not just the file name. The view points into mSamplePaths and is
// valid until that slot's path next changes.
std::string_view MultiSampleMemory::GetSampleName(std::uint64_t slot) const
{
    return slot < mSlotCount ? std::string_view(mSamplePaths[slot]) : std::string_view();
}

// Replaces the slot's sample on success. On failure the slot keeps what it held, and the message
// goes to the popup after the file has been closed.
bool MultiSampleMemory::ReloadSample(std::uint64_t slot, const std::string& path)
{
    if (slot >= mSlotCount)
        return false;
    std::string message;
    const bool loaded = LoadSampleFile(path, mSamples[slot], message);
    if (!loaded && !message.empty())
        ShowLoadError(message);
    return loaded;
}

bool MultiSampleMemory::ClearSample(std::uint64_t slot)
{
    if (slot >= mSlotCount)
        return false;
    mSamples[slot] = MakeEmptySample();
    return true;
}

// Loads into local buffers and writes to destination after the last check has passed, so a failed
// load leaves it untouched. Failures, exceptions included, come back as false with a message; the
// shared mSoundFile is closed on each path.
bool MultiSampleMemory::LoadSampleFile(const std::string& path, SampleData& destination, std::string& message)
{
    bool loaded = false;
    try
    {
        if (!mSoundFile.open(path) || !mSoundFile.IsOpen() || mSoundFile.GetInfo().frames <= 0)
        {
            message = "An error occured when trying to load the sample " + path +
                      ". The file may be missing or is not a valid audio file.";
        }
        else if (!mSoundFile.FramesToRead(mMaxDurationMs))
        {
            // A header that claims more than the read budget.
            message = "An unknown error occured when trying to load the sample " + path +
                      ". It is possible that you are trying to load a file too heavy for your system.";
        }
        else
        {
            const SF_INFO& info = mSoundFile.GetInfo();
            std::array<std::vector<float>, 2> data;
            mSoundFile.ReadFrames(data[0], data[1], mMaxDurationMs);
            // Measured from the frames actually read, not from the header's count. At 44100 Hz,
            // 22050 frames come to about 500 ms.
            const float lengthMs = 999.99994f / static_cast<float>(info.samplerate) *
                                   static_cast<float>(data[0].size());
            if (lengthMs >= static_cast<float>(mMinLengthMs))
            {
                destination.mChannelCount = info.channels;
                destination.mSampleRate = static_cast<float>(info.samplerate);
                // The count must be taken before the buffer is moved away in the next step.
                destination.mFrameCount = data[0].size();
                destination.mData[0] = std::move(data[0]);
                // The second buffer is kept for stereo files; otherwise it is left empty, so
                // readers must look at mChannelCount before using it.
                destination.mData[1] = info.channels == 2 ? std::move(data[1]) : std::vector<float>();
                loaded = true;
            }
            else
                message = path + " length is less than " + std::to_string(mMinLengthMs) + "ms.";
        }
    }
    catch (const std::exception& e)
    {
        message = "The following error occured when trying to load the sample " + path + ": " + e.what();
        loaded = false;
    }
    catch (...)
    {
        message = "An unknown error occured when trying to load the sample " + path +
                  ". It is possible that you are trying to load a file too heavy for your system.";
        loaded = false;
    }
    // Closing has its own handler so that an error here is logged without turning a finished load
    // into a failure.
    try
    {
        mSoundFile.close();
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "Closing sample ", path, ": ", e.what());
    }
    if (!loaded && !message.empty())
        CLOG("gui", LogLevel::Error, message);
    return loaded;
}

MultiSampleMemory::SampleData MultiSampleMemory::MakeEmptySample() const
{
    return SampleData {};
}

// Registers for one slot, or for each slot with -1. The sets hold a listener once, so adding it
// twice does not notify it twice.
void MultiSampleMemory::AddListener(Listener* listener, std::int64_t slot)
{
    if (slot == -1)
        for (auto& listeners : mListeners)
            listeners.insert(listener);
    else if (slot >= 0 && static_cast<std::uint64_t>(slot) < mSlotCount)
        mListeners[static_cast<size_t>(slot)].insert(listener);
    // A listener of no slot is never told the memory goes, so it must not keep pointing at it.
    else if (listener != nullptr && listener->mMemory == this)
        listener->mMemory = nullptr;
}

// Takes the same slot value as AddListener. A slot out of range or a listener that is not
// registered changes nothing.
void MultiSampleMemory::RemoveListener(Listener* listener, std::int64_t slot)
{
    if (slot == -1)
        for (auto& listeners : mListeners)
            listeners.erase(listener);
    else if (slot >= 0 && static_cast<std::uint64_t>(slot) < mSlotCount)
        mListeners[static_cast<size_t>(slot)].erase(listener);
}

std::string MultiSampleMemory::ReadPath(std::int32_t paramId)
{
    return GetParamController(paramId).GetDataAsText();
}

// Maps the parameter to its slot by its position in mPathParamIds; other parameters are ignored.
// Exceptions end here in the log and do not reach the caller.
void MultiSampleMemory::UpdateViewFromModel(std::int32_t paramId)
{
    try
    {
        const auto found = std::find(mPathParamIds.begin(), mPathParamIds.end(), paramId);
        if (found != mPathParamIds.end())
            PathChanged(static_cast<std::uint64_t>(found - mPathParamIds.begin()));
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "Sample memory ", mName, ": ", e.what());
    }
}

// Three cases: a path is stored and loaded, an empty path clears a slot that had one, and an empty
// path on a slot without one changes nothing. Listeners are told after a successful load or clear,
// whereas the signal goes out in each case, with 1 for a filled slot and 0 for an empty one.
void MultiSampleMemory::PathChanged(std::uint64_t slot)
{
    const std::string path = ReadPath(mPathParamIds[slot]);
    bool loaded = false;
    bool changed = true;
    if (!path.empty())
    {
        // Stored before loading and kept even if the load fails, because the swappable memory
        // reads it back when the slot is selected later.
        mSamplePaths[slot] = path;
        loaded = ReloadSample(slot, path);
    }
    else if (mSamplePaths[slot].empty())
        changed = false;
    else
    {
        mSamplePaths[slot].clear();
        loaded = ClearSample(slot);
    }
    if (changed && loaded)
        NotifySampleChanged(slot);
    mHasSampleInSlot(static_cast<int>(slot), IsSlotEmpty(slot) ? 0 : 1);
}

void MultiSampleMemory::NotifySampleChanged(std::uint64_t slot)
{
    // A copy: a listener may leave or join while it is told.
    const std::set<Listener*> listeners = mListeners[slot];
    for (Listener* listener : listeners)
    {
        // A listener told earlier in this loop may have removed or destroyed this one. The test
        // compares the pointer without following it, so it has to come before any access to the
        // listener. Listeners that join meanwhile wait for the next change.
        if (mListeners[slot].count(listener) == 0)
            continue;
        if (listener->mListenSlot == static_cast<std::int64_t>(slot) || listener->mListenSlot == -1)
            listener->SampleChanged(static_cast<std::int64_t>(slot));
    }
}

void MultiSampleMemory::ShowLoadError(const std::string& message)
{
    // The popup is looked up at the first error and the pointer is then kept, so the popup must
    // live as long as this memory may report errors. While none is found, each error searches
    // again and nothing is shown; LoadSampleFile has already logged the message.
    if (mMessagePopup == nullptr)
    {
        if (mRoot == nullptr)
            return;
        mMessagePopup = dynamic_cast<MessagePopup*>(mRoot->FindChild(MessagePopup::kComponentName, true));
        if (mMessagePopup == nullptr)
            return;
    }
    mMessagePopup->SetType(IMessagePopup::kKindError);
    mMessagePopup->SetMessage(message);
    mMessagePopup->FitToMessage(message);
    mMessagePopup->Show();
}

// ---- swappable ----

SwappableSampleMemory::SwappableSampleMemory(DeclarativeUI::IParameterControllerGenerator* generator,
                                             const std::vector<std::int32_t>& paramIds,
                                             const std::vector<std::int32_t>& pathParamIds, std::string name,
                                             std::int32_t memoryIndex, std::uint64_t maxDurationMs,
                                             DeclarativeUI::SmartComponent* root, std::int32_t selectedSlotParamId)
    : MultiSampleMemory(generator, paramIds, pathParamIds, std::move(name), memoryIndex, maxDurationMs, root),
      mSelectedSlotParamId(selectedSlotParamId)
{
}

// Works like the base version but also requires the parameter that selects the slot. It is checked
// by name, and a name that is found has an id, since ReadDeclaredParams evens out the lists.
std::unique_ptr<SwappableSampleMemory> SwappableSampleMemory::Create(const Node* node, DeclarativeUI::SShared& context)
{
    const CommonAttributes common = ReadCommonAttributes(node, "swappable_sample_memory", context);
    const DeclaredParams declared = ReadDeclaredParams(node, common.mName, context);
    std::int32_t selected = -1;
    const std::vector<std::int32_t> paths = CollectSamplePathParams(declared.mNames, declared.mIds, selected);
    const bool hasSelected = std::find(declared.mNames.begin(), declared.mNames.end(), kSelectedSlot) !=
                             declared.mNames.end();
    if (paths.empty())
        THROW_CEXCEPTION(std::string("SwappableSampleMemory : swappable_sample_memory must declare at least one sample "
                                     "with a multiple_params titled ") +
                         kSamplePathPrefix + "N.");
    if (!hasSelected)
        THROW_CEXCEPTION(std::string("SwappableSampleMemory : swappable_sample_memory must declare one selected slot "
                                     "param titled ") +
                         kSelectedSlot + ".");
    auto memory = std::make_unique<SwappableSampleMemory>(context.mParamControllerGenerator, declared.mIds, paths,
                                                          common.mName, common.mMemoryIndex, common.mMaxDurationMs,
                                                          context.mRootComponent, selected);
    memory->RefreshAllParams();
    return memory;
}

// Also hands back the id of the selecting parameter, or -1 if there is none. That parameter may
// stand anywhere in the list, as the scan for paths skips names it does not expect.
std::vector<std::int32_t> SwappableSampleMemory::CollectSamplePathParams(const std::vector<std::string>& names,
                                                                         const std::vector<std::int32_t>& ids,
                                                                         std::int32_t& selectedSlotParamId)
{
    const auto found = std::find(names.begin(), names.end(), kSelectedSlot);
    selectedSlotParamId = found != names.end() && static_cast<size_t>(found - names.begin()) < ids.size()
                              ? ids[static_cast<size_t>(found - names.begin())]
                              : -1;
    return MultiSampleMemory::CollectSamplePathParams(names, ids);
}

// Slots other than the selected one give null even when they have a path, so callers must handle
// null for a valid index.
const MultiSampleMemory::SampleData* SwappableSampleMemory::GetSample(std::uint64_t slot) const
{
    return slot == mCurrentSlot ? MultiSampleMemory::GetSample(slot) : nullptr;
}

// Other slots count as empty, and so does an index out of range, unlike in the base class.
bool SwappableSampleMemory::IsSlotEmpty(std::uint64_t slot) const
{
    return slot == mCurrentSlot ? MultiSampleMemory::IsSlotEmpty(slot) : true;
}

// Refuses a slot that is not selected, without a message. Its path was stored beforehand and is
// loaded once the slot is selected.
bool SwappableSampleMemory::ReloadSample(std::uint64_t slot, const std::string& path)
{
    return slot == mCurrentSlot && MultiSampleMemory::ReloadSample(slot, path);
}

bool SwappableSampleMemory::ClearSample(std::uint64_t slot)
{
    return slot == mCurrentSlot && MultiSampleMemory::ClearSample(slot);
}

// Switches slots when the selecting parameter changes and leaves the rest to the base class. The
// old audio is released before the new file is read, so two slots do not hold audio at once. If
// the new file fails to load, the slot stays empty and listeners are not told.
void SwappableSampleMemory::UpdateViewFromModel(std::int32_t paramId)
{
    if (paramId != mSelectedSlotParamId)
    {
        MultiSampleMemory::UpdateViewFromModel(paramId);
        return;
    }
    try
    {
        const float plain = GetParamController(paramId).GetPlainValue();
        // Written as a negation so that NaN is turned away along with negative values. With 4
        // slots, 3.7 selects slot 3, while 4.0 is ignored and the selection stays.
        if (!(plain >= 0.0f) || plain >= static_cast<float>(mSlotCount))
            return;
        const auto selected = static_cast<std::uint64_t>(plain);
        // Values that truncate to the same slot, such as 2.1 and then 2.9, do not load the file
        // again.
        if (selected == mCurrentSlot)
            return;
        // Must come before mCurrentSlot changes, because ClearSample refuses any slot but the
        // current one and the old audio would stay in memory.
        ClearSample(mCurrentSlot);
        mCurrentSlot = selected;
        // A slot whose path was never set stays empty and counts as loaded.
        bool loaded = true;
        if (StoredPath(selected).empty())
            ClearSample(selected);
        else
            loaded = ReloadSample(selected, StoredPath(selected));
        if (loaded)
            NotifySampleChanged(selected);
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "Sample memory ", GetName(), ": ", e.what());
    }
}

// The build context's lookup, beside the memories it finds.
MultiSampleMemory* DeclarativeUI::SShared::FindSampleMemory(std::int32_t memoryIndex) const
{
    // The first memory with the index decides: if it is not a MultiSampleMemory the cast gives
    // null and the search ends there. Null also means that no memory has the index, so callers
    // must check the result.
    for (const auto& memory : mSampleMemories)
        if (memory != nullptr && memory->GetMemoryIndex() == memoryIndex)
            return dynamic_cast<MultiSampleMemory*>(memory.get());
    return nullptr;
}
} // namespace JuceVelmoraLib
