// Life cycle, the mapping file and the slot tables.
#include "wrapperlib/src/Macros/ParamMappingMgr.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/CTiming.h"
#include "basictools/Resources.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"
#include "wrapperlib/src/Macros/MappingIds.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <stdexcept>

namespace WrapperLib
{
namespace
{
using xml_tools::Node;
namespace Data = ParamMappingInstrumentData;

// A block repeats its children at most this often, and blocks nest at most this deep.
constexpr uint32_t kMaxBlockRepetitions = 1024;
// LoadMappedParams calls itself once for each nested block, so this limit bounds its use of the
// stack. The root's children are read at depth 0, depth 16 is still accepted and depth 17 throws.
constexpr int kMaxBlockDepth = 16;

// The catalogue id an `instrument` element names, by code name first, then by display name; 0 when neither.
int32_t FindInstrumentId(const std::string& name)
{
    using JuceVelmoraLib::InstrumentCatalog;
    // Id 0 is the answer for "not found", so it is not accepted as a match, and the upper bound
    // keeps the id inside the catalogue.
    const auto known = [](uint32_t id) { return id >= 1 && id < InstrumentCatalog::Size; };
    if (const uint32_t id = InstrumentCatalog::FindIdByName(name); known(id))
        return static_cast<int32_t>(id);
    if (const uint32_t id = InstrumentCatalog::FindIdByDisplayName(name); known(id))
        return static_cast<int32_t>(id);
    return 0;
}

std::string InstrumentCodeName(int32_t id)
{
    // A negative id would become a huge index in the cast to unsigned, so it gives an empty name
    // instead.
    return id < 0 ? std::string() : JuceVelmoraLib::InstrumentCatalog::Get(static_cast<uint32_t>(id)).codeName;
}

bool CanOpen(const std::string& path)
{
    // Opens the file for reading and closes it again at once, so a file that exists but cannot be
    // read counts as missing.
    return std::ifstream(path, std::ios::binary).is_open();
}

// For these ids LoadConfig also reads the files of the hosted instruments, and does not add the
// generated macro families.
bool IsMultiInstrument(int32_t id)
{
    return id == 1 || id == 50 || id == 60;
}

// The source owns the mapping parameter: by name, or by stem and a number within its range.
bool OwnsMappingParam(const MappableInfo& source, const std::string& mappingName)
{
    // An exact name is enough, whatever the count. Otherwise the source must have at least two
    // mappings and share the name's stem. With a first parameter "map1" and a count of 4, "map3"
    // has offset 2 and belongs to the source, while "map5" has offset 4 and does not.
    if (source.mMappingParam == mappingName)
        return true;
    if (source.mMappingCount < 2 || StripTrailingDigits(source.mMappingParam) != StripTrailingDigits(mappingName))
        return false;
    const int64_t first = TrailingNumber(source.mMappingParam);
    const int64_t own = TrailingNumber(mappingName);
    // Both names need a number at the end, since without one there is no offset to compare.
    if (first < 0 || own < 0)
        return false;
    const int64_t offset = own - first;
    return offset >= 0 && static_cast<uint64_t>(offset) < source.mMappingCount;
}

// Visits the VST parameters first, then the internal ones, whose index carries kInternalParamBit
// so the two ranges cannot be confused. The order of the visits becomes the order of the lists
// built from it, such as macros, mapping parameters and envelope points.
template <class Visit>
void ForEachDescriptor(InstrumentParamDesc& desc, Visit&& visit)
{
    for (size_t i = 0; i < desc.mVstParamDescriptors.size(); ++i)
        visit(static_cast<uint32_t>(i), desc.mVstParamDescriptors[i]);
    for (size_t i = 0; i < desc.mInternalParamDescriptors.size(); ++i)
        visit(static_cast<uint32_t>(i) | kInternalParamBit, desc.mInternalParamDescriptors[i]);
}

ParamId IdInSlot(uint32_t slot, uint32_t index)
{
    // Takes the internal bit out of the index and passes it on as a separate flag, the reverse of
    // what ForEachDescriptor put together.
    return MakeParamId(slot, index & ~kInternalParamBit, (index & kInternalParamBit) != 0);
}
} // namespace

ParamMappingMgr::ParamMappingMgr(IParamManager& params, JuceVelmoraLib::IUndoSystem* undo)
    : mParams(params), mUndo(undo)
{
    // kControllerSlotCount is one past the last valid slot and marks tables that belong to no slot
    // yet; Init gives each its real number.
    for (SlotMapping& tables : mCurrent)
        tables.mSlot = kControllerSlotCount;
    for (SlotMapping& tables : mStaged)
        tables.mSlot = kControllerSlotCount;
    mBaseValues.reserve(100);
}

ParamMappingMgr::~ParamMappingMgr() = default;

// Runs the body inside an Operation scope and turns a standard exception into a log entry. The
// caller gets no sign of the failure, and steps the body took before the throw stay in effect.
void ParamMappingMgr::Guarded(const char* operation, const std::function<void()>& body)
{
    Operation scope(*this);
    try
    {
        body();
    }
    catch (const std::exception& error)
    {
        CLOG("parameters", LogLevel::Error, "[ParamMappingMgr] ", operation, ": ", error.what());
    }
}

// ---- parameter access ----

const ParamDescriptor* ParamMappingMgr::Descriptor(ParamId id) const
{
    if (id == kNoParamId)
        return nullptr;
    try
    {
        return &mParams.GetParamDescriptor(id);
    }
    catch (const std::exception&)
    {
        // An id the manager does not know gives a null pointer instead of an exception, so callers
        // can test the result.
        return nullptr;
    }
}

ParamInterface* ParamMappingMgr::Param(ParamId id) const
{
    if (id == kNoParamId)
        return nullptr;
    try
    {
        return &mParams.GetParamInterface(id);
    }
    catch (const std::out_of_range&)
    {
        return nullptr;
    }
}

float ParamMappingMgr::Value(ParamId id, float fallback) const
{
    const ParamInterface* parameter = Param(id);
    // A missing parameter and one that does not hold a float both give the fallback, so a caller
    // that must tell them apart should call Param.
    if (parameter == nullptr || !parameter->GetValue().IsFloat())
        return fallback;
    return parameter->GetValue().GetFloat();
}

void ParamMappingMgr::Write(int source, ParamId id, float value)
{
    if (id == kNoParamId || Param(id) == nullptr)
        return;
    // The scope is opened before the value is set and closes when the function returns, so the
    // entire SetParamValue call, with whatever it triggers directly, runs while mOwnWrites is held
    // by it.
    OwnWrite scope(mOwnWrites);
    mParams.SetParamValue(source, id, ParamValue(value));
}

void ParamMappingMgr::WriteData(int source, ParamId id, const void* bytes, size_t length)
{
    if (id == kNoParamId || Param(id) == nullptr)
        return;
    OwnWrite scope(mOwnWrites);
    mParams.SetParamValue(source, id, ParamValue(bytes, length));
}

std::optional<ParamId> ParamMappingMgr::Reserved(int index) const
{
    return mParams.GetReservedParamId(index, 0);
}

std::optional<ParamId> ParamMappingMgr::ReservedInternal(int index) const
{
    return mParams.GetReservedInternalParamId(index, 0);
}

std::optional<float> ParamMappingMgr::GetReservedValue(int index) const
{
    const auto id = Reserved(index);
    const ParamInterface* parameter = id ? Param(*id) : nullptr;
    // An empty result stands for an unknown index, a missing parameter or a value that is not a
    // float, which keeps these cases apart from a real 0.
    if (parameter == nullptr || !parameter->GetValue().IsFloat())
        return std::nullopt;
    return parameter->GetValue().GetFloat();
}

std::optional<float> ParamMappingMgr::GetReservedInternalValue(int index) const
{
    const auto id = ReservedInternal(index);
    const ParamInterface* parameter = id ? Param(*id) : nullptr;
    if (parameter == nullptr || !parameter->GetValue().IsFloat())
        return std::nullopt;
    return parameter->GetValue().GetFloat();
}

int32_t ParamMappingMgr::SlotInstrument(uint32_t slot) const
{
    // Reads the live tables, so after InitializeSlot the old instrument is still reported until
    // SwapSlotMappings runs. A slot out of range gives 0.
    return slot < kControllerSlotCount ? mCurrent[slot].mInstrument : 0;
}

// Looks the name up in the instrument's descriptors and moves the index found into the given slot.
// It does not check that this instrument is the one loaded in the slot.
std::optional<ParamId> ParamMappingMgr::ResolveName(int32_t instrumentId, uint32_t slot, const std::string& name) const
{
    if (name.empty() || slot >= kControllerSlotCount)
        return std::nullopt;
    const auto index = InstrumentParamDescArray::GetInstance()->FindParamIndexByName(instrumentId, name);
    if (!index)
        return std::nullopt;
    return IdInSlot(slot, *index);
}

uint64_t ParamMappingMgr::MappingCount(ParamId id) const
{
    const ParamDescriptor* descriptor = Descriptor(id);
    return descriptor == nullptr ? 0 : descriptor->mMappingCount;
}

void ParamMappingMgr::Listen(ParamId id)
{
    // The set ensures that an id is registered once, however often the tables are rebuilt. It is
    // updated after the registration, so an exception there does not leave an id marked as
    // listened to.
    if (mListening.count(id) != 0)
        return;
    mParams.RegisterController(id, this);
    mListening.insert(id);
}

void ParamMappingMgr::Unlisten(ParamId id)
{
    // erase returns 0 when this object was not listening, so an id is unregistered only if Listen
    // had registered it.
    if (mListening.erase(id) == 0)
        return;
    mParams.UnregisterController(id, this);
}

// ---- the presets ----

bool ParamMappingMgr::IsPresetLoading() const
{
    // The link to the preset manager is optional; without one, the functions in this section
    // answer false or do nothing.
    return mLink != nullptr && mLink->IsPresetLoading();
}

bool ParamMappingMgr::HasPresetBrowser() const
{
    return mLink != nullptr && mLink->GetBrowserController() != nullptr;
}

void ParamMappingMgr::MarkPresetEdited(ParamId id, uint32_t slot, int32_t singleId)
{
    if (mLink != nullptr)
        mLink->MarkPresetModified(id, slot, singleId);
}

void ParamMappingMgr::StorePresetValue(ParamId id, float value)
{
    if (mLink != nullptr && id != kNoParamId)
        mLink->StoreCurrentPresetValue(id, value);
}

// ---- initialisation ----

bool ParamMappingMgr::Init(int32_t instrumentId)
{
    // Runs once. A later call returns true without looking at its instrument or at the result of
    // the first call, and because the flag is set before the work, a failed load is not tried
    // again.
    if (mInitialised)
        return true;
    Operation scope(*this);
    mInitialised = true;
    mInitInstrument = instrumentId;
    for (uint32_t slot = 0; slot < kControllerSlotCount; ++slot)
    {
        mCurrent[slot].mSlot = slot;
        mStaged[slot].mSlot = slot;
    }
    // The start instrument goes into the live and the staged tables of slot 0, but the lists below
    // are built only in the staged ones.
    mCurrent[0].mInstrument = instrumentId;
    mStaged[0].mInstrument = instrumentId;

    // Stays 0 when the Macro Edited parameter is missing, so an instrument with macros then gets
    // the mismatch log from InitMacroParameters.
    size_t expected = 0;
    if (const auto edited = Reserved(kMacroEdited))
        if (const ParamInterface* parameter = Param(*edited))
            expected = parameter->GetItemCount();
    // These three steps depend on each other. LoadConfig makes one family for each macro in
    // mStaged[0], so the macros must be listed first. InitMappableParameters looks its entries up
    // in mFamilies, which LoadConfig fills; run earlier, it would find none and skip the sources.
    // Only the result of LoadConfig is returned.
    InitMacroParameters(mStaged[0], 0, instrumentId, expected);
    const bool loaded = LoadConfig();
    InitMappableParameters(mStaged[0], 0, instrumentId);

    const std::optional<ParamId> reserved[] = {ReservedInternal(kMidiAssign), ReservedInternal(kMidiControllerName),
                                               Reserved(kMapAssignModeOn),    Reserved(kMapControllerTab),
                                               Reserved(kMacroEdited),        Reserved(kCurrentMapAssignTarget)};
    for (const auto& id : reserved)
        if (id && Param(*id) != nullptr)
        {
            Listen(*id);
            mRegisteredReserved.push_back(*id);
        }
    if (const auto first = Reserved(kControllerTabSelect1))
        for (ParamId button = *first; button < *first + kControllerSlotCount; ++button)
            if (Param(button) != nullptr)
            {
                Listen(button);
                mRegisteredReserved.push_back(button);
            }
    MarkAudioViewDirty();
    return loaded;
}

// Builds the three parallel macro lists of one slot, where index i means the same macro in each. A
// return of false reports a mismatch of counts; the lists are consistent and usable even then.
bool ParamMappingMgr::InitMacroParameters(SlotMapping& tables, uint32_t slot, int32_t instrumentId, size_t expected)
{
    tables.mMacros.clear();
    tables.mMacroNames.clear();
    tables.mMacroTexts.clear();
    InstrumentParamDesc* desc = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(instrumentId);
    if (desc != nullptr)
        ForEachDescriptor(*desc, [&](uint32_t index, const ParamDescriptor& d) {
            const uint32_t roles = d.mMappingRoles.Load();
            // A mappable parameter with more than one mapping is what counts as a macro; one with
            // a single mapping is a source but not a macro.
            if ((roles & MappingRole::Mappable) && d.mMappingCount > 1)
                tables.mMacros.push_back(IdInSlot(slot, index));
            if (roles & MappingRole::MacroName)
                tables.mMacroNames.push_back(IdInSlot(slot, index));
        });
    bool result = true;
    // Declaring no name parameters at all is permitted: each macro gets kNoParamId and no error is
    // logged.
    if (tables.mMacroNames.empty())
        tables.mMacroNames.assign(tables.mMacros.size(), kNoParamId);
    if (tables.mMacroNames.size() != tables.mMacros.size())
    {
        CLOG("parameters", LogLevel::Error, "There is ", tables.mMacros.size(), " macro parameters, but there is ",
             tables.mMacroNames.size(), " parameters to give the name of these macros. These numbers should be equal.");
        // The list is brought to the length of the macro list, so indexing one by the other stays
        // valid. With 8 macros and 6 names, the last two entries become kNoParamId; with 10 names,
        // the last two are cut.
        tables.mMacroNames.resize(tables.mMacros.size(), kNoParamId);
        result = false;
    }
    tables.mMacroTexts.assign(tables.mMacros.size(), std::string());
    // The count from the Macro Edited parameter is only compared; the lists follow the number of
    // macros actually found.
    if (expected != tables.mMacros.size())
    {
        CLOG("parameters", LogLevel::Error, "The parameter ", "Macro Edited", " has ", expected,
             " macros, but there are actually ", tables.mMacros.size(),
             " macro parameters defined in the XML.\n[LOG] ## (A macro is a param with mappable=\"1\" and "
             "nb_mapping=\"X\", X > 1)");
        return false;
    }
    return result;
}

// Builds the table of mapping sources for one slot. It needs mFamilies to be loaded already, since
// each source is tied to its family entry by name.
void ParamMappingMgr::InitMappableParameters(SlotMapping& tables, uint32_t slot, int32_t instrumentId)
{
    tables.mSources.clear();
    tables.mWidgets.clear();
    InstrumentParamDesc* desc = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(instrumentId);
    if (desc == nullptr)
        return;
    // Whether the instrument's own parameters wait for sources: a mapping parameter, a companion or a macro
    // name it declares (the reserved blocks the reader appends to every instrument do not count).
    constexpr uint32_t kWaitsForSource = MappingRole::MappingParam | MappingRole::MappingAmount |
                                         MappingRole::MappingAmountEnv | MappingRole::MappingBaseValue |
                                         MappingRole::MappingTotalValue | MappingRole::MappingMinValue |
                                         MappingRole::MappingMaxValue | MappingRole::MacroName;
    bool sourcesExpected = false;
    ForEachDescriptor(*desc, [&](uint32_t index, const ParamDescriptor& d) {
        const uint32_t roles = d.mMappingRoles.Load();
        // Only the instrument's own parameters set the flag; at the end it decides whether an
        // empty source table is an error or just information.
        if ((roles & kWaitsForSource) && !desc->IsReservedParamIndex(index))
            sourcesExpected = true;
        if (!(roles & MappingRole::Mappable))
            return;
        // The family goes by the name without its number, so a source whose first mapping
        // parameter is "map1" looks for the entry "map". Without such an entry the parameter is
        // logged and left out of the table.
        const std::string stem = StripTrailingDigits(d.mMappingParamName);
        const MappingEntry* entry = FindEntry(stem);
        if (entry == nullptr)
        {
            CLOG("parameters", LogLevel::Error, "Couldn't find parameter ", stem,
                 " in the list of mapped parameters for instrument ", InstrumentCodeName(instrumentId), ".");
            return;
        }
        const ParamId id = IdInSlot(slot, index);
        MappableInfo info;
        // This points into mFamilies, so the entries must stay where they are for as long as a
        // source table refers to them.
        info.mEntry = entry;
        info.mName = d.mName;
        info.mMappingParam = d.mMappingParamName;
        info.mMappingCount = d.mMappingCount;
        // Sources in slots 1 and 2 are tied to their own slot, whatever the descriptor says.
        // Elsewhere the descriptor's value is used, and a negative one means the source may serve
        // any slot, as InitializeSlot reads it.
        info.mMappedSlot = slot == 1 || slot == 2 ? static_cast<int32_t>(slot) : d.mMappedSlot;
        tables.mSources[id] = std::move(info);
        // The subscript creates an empty widget entry, so each source in mSources has a
        // counterpart here.
        tables.mWidgets[id];
    });
    // An instrument that declares nothing to map (no macro yet) is told at info level; effects have none to map.
    if (tables.mSources.empty() && !JuceVelmoraLib::InstrumentCatalog::IsEffect(static_cast<uint32_t>(instrumentId)))
        CLOG("parameters", sourcesExpected ? LogLevel::Error : LogLevel::Info,
             "InitMappableParameters : Couldn't find any mappable parameters.");
}

// Searches from the start, so the first of two entries with the same name wins. The pointer is
// good only while mFamilies is unchanged.
const MappingEntry* ParamMappingMgr::FindEntry(const std::string& name) const
{
    for (const MappingEntry& entry : mFamilies)
        if (entry.mName == name)
            return &entry;
    return nullptr;
}

std::pair<uint32_t, int32_t>
ParamMappingMgr::GetFamilyType(const std::string& name, uint32_t slot,
                               std::map<std::string, std::pair<uint32_t, int32_t>>& cache) const
{
    // These two families do not come from the mapping file, so they are answered before the
    // lookup, which would throw for a name it cannot find.
    if (name == kPlainFamilyName || name == kHardwareFamilyName)
        return {kSpecialFamilyType, 0};
    // The cache is keyed by name alone although the result can depend on the slot, so a cache must
    // not be shared between slots. InitializeSlot creates a new one for each call.
    if (const auto it = cache.find(name); it != cache.end())
        return it->second;
    const MappingEntry* entry = FindEntry(name);
    if (entry == nullptr)
        THROW_CEXCEPTION("Can't find mapping family " + name);
    // An entry meant for the current slot is turned into the actual slot number here; other
    // values, kAnySlot included, are passed on as they are.
    const std::pair<uint32_t, int32_t> type {static_cast<uint32_t>(entry->mKind), entry->mDestSlot == kCurrentSlot
                                                                                      ? static_cast<int32_t>(slot)
                                                                                      : entry->mDestSlot};
    cache[name] = type;
    return type;
}

void ParamMappingMgr::InitializeSlot(uint32_t slot, int32_t instrumentId)
{
    // Drops the result, so a caller that needs to hear about mismatched macro counts has to use
    // the overload below.
    InitializeSlot(slot, instrumentId, true);
}

// Prepares the staged tables for an instrument while the live ones stay in use; SwapSlotMappings
// puts them in place. Along the way it registers this object for the mapping parameters it finds.
// It can throw on an unknown family or inconsistent envelopes, and the staged tables are then only
// partly filled.
bool ParamMappingMgr::InitializeSlot(uint32_t slot, int32_t instrumentId, bool)
{
    Velmora::CTiming timing("ParamMappingMgr::InitializeSlot", LogLevel::Info, "timing");
    if (slot >= kControllerSlotCount)
        return false;
    Operation scope(*this);
    // Slot 0 is never left empty: instrument 0 stands for the product itself there. In the other
    // slots it means no instrument, and the families stay cleared.
    if (slot == 0 && instrumentId == 0)
        instrumentId = kProductInstrumentId;
    // Must be set before any page lookup for this slot, since GetCurrentMappingPage returns this
    // number for entries with one page per slot.
    mWorkingSlot = slot;
    SlotMapping& staged = mStaged[slot];
    staged.mFamilies.clear();
    staged.mMappingIndex.clear();
    bool result = true;
    if (instrumentId != 0)
    {
        // The macros and sources of slot 0 were built by Init and are kept; the other slots get
        // theirs here with each instrument.
        if (slot != 0)
        {
            size_t expected = 0;
            if (const auto edited = Reserved(kMacroEdited))
                if (const ParamInterface* parameter = Param(*edited))
                    expected = parameter->GetItemCount();
            result = InitMacroParameters(staged, slot, instrumentId, expected);
            InitMappableParameters(staged, slot, instrumentId);
        }
        std::map<std::string, std::pair<uint32_t, int32_t>> cache;
        InstrumentParamDesc* desc = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(instrumentId);
        // Searches the staged sources of this slot first, then the live sources of the others. For
        // a match in another slot only the id is returned and the info is null, which the
        // companion code below uses to tell the two cases apart. A source tied to a different slot
        // is passed over.
        auto findSource = [&](auto&& matches) -> std::pair<ParamId, const MappableInfo*> {
            for (const auto& [id, info] : staged.mSources)
                if ((info.mMappedSlot < 0 || info.mMappedSlot == static_cast<int32_t>(slot)) && matches(info))
                    return {id, &info};
            for (uint32_t other = 0; other < kControllerSlotCount; ++other)
                if (other != slot)
                    for (const auto& [id, info] : mCurrent[other].mSources)
                        if ((info.mMappedSlot < 0 || info.mMappedSlot == static_cast<int32_t>(slot)) && matches(info))
                            return {id, nullptr};
            return {kNoParamId, nullptr};
        };
        if (desc != nullptr)
            ForEachDescriptor(*desc, [&](uint32_t index, const ParamDescriptor& d) {
                const uint32_t roles = d.mMappingRoles.Load();
                const ParamId p = IdInSlot(slot, index);
                if (roles & MappingRole::MappingParam)
                {
                    // Mapping parameters that differ only in their final number form one family:
                    // "map1" and "map2" both go into "map".
                    const std::string name = StripTrailingDigits(d.mName);
                    MappingFamily& family = staged.mFamilies[name];
                    family.mMappingParams.push_back(p);
                    const auto [type, destSlot] = GetFamilyType(name, slot, cache);
                    family.mType = type;
                    family.mDestSlot = destSlot;
                    // Special families have no entry in the mapping file, so their parameters are
                    // neither listened to nor entered in the index.
                    if (type != kSpecialFamilyType)
                    {
                        Listen(p);
                        // The parameter has just been appended, so size minus one is its own
                        // position: the third parameter of a family gets index 2.
                        staged.mMappingIndex[p] = {name, family.mMappingParams.size() - 1, slot, destSlot};
                    }
                    const auto [owner, info] = findSource(
                        [&](const MappableInfo& source) { return OwnsMappingParam(source, d.mName); });
                    (void)info;
                    // Stored even when no owner was found, as kNoParamId, so that mSources keeps
                    // the same length and order as mMappingParams.
                    family.mSources.push_back(owner);
                    return;
                }
                constexpr uint32_t kCompanions = MappingRole::MappingAmount | MappingRole::MappingAmountEnv |
                                                 MappingRole::MappingBaseValue | MappingRole::MappingTotalValue |
                                                 MappingRole::MappingMinValue | MappingRole::MappingMaxValue;
                if (!(roles & kCompanions))
                    return;
                const auto [owner, info] = findSource(
                    [&](const MappableInfo& source) { return source.mName == d.mMappableParamName; });
                // A companion without a matching source in any slot is skipped without a log
                // entry.
                if (owner == kNoParamId)
                    return;
                // The family name comes from the source's entry, which is not at hand for a source
                // of another slot, so the companion cannot be placed.
                if (info == nullptr)
                {
                    CLOG("parameters", LogLevel::Warning, "Companion ", d.mName, " of ", d.mMappableParamName,
                         " belongs to another slot's source; ignored");
                    return;
                }
                const std::string& familyName = info->mEntry->mName;
                MappingFamily& family = staged.mFamilies[familyName];
                family.mType = GetFamilyType(familyName, slot, cache).first;
                if (roles & MappingRole::MappingAmount)
                    family.mAmounts.push_back(p);
                else if (roles & MappingRole::MappingAmountEnv)
                {
                    // The first envelope parameter of a family sets the number of points, from the
                    // size of its item list, and the later envelopes use the same number.
                    if (family.mEnvelopes.empty())
                        family.mEnvelopeSteps = d.mItemList != nullptr ? static_cast<int64_t>(d.GetItemList().Size())
                                                                       : 0;
                    const uint64_t steps = static_cast<uint64_t>(family.mEnvelopeSteps);
                    // A new envelope begins when there is none yet or the last one is full, so the
                    // parameters must be declared envelope by envelope, without mixing.
                    if (family.mEnvelopes.empty() || family.mEnvelopes.back().IsComplete())
                    {
                        MappingEnvelope envelope;
                        envelope.mSteps = steps;
                        family.mEnvelopes.push_back(envelope);
                    }
                    MappingEnvelope& envelope = family.mEnvelopes.back();
                    // The role of a parameter follows from its position alone. With 4 steps, the
                    // first is the point count, the next four are X values and the four after them
                    // Y values, so changing the order of declaration changes the meaning.
                    if (envelope.mPointCount == kNoParamId)
                        envelope.mPointCount = p;
                    else if (envelope.mXCount < steps)
                    {
                        // The step count comes from an item list and can exceed the fixed arrays,
                        // so the limit is tested before each write.
                        if (envelope.mXCount == kMaxEnvelopePoints)
                            THROW_CEXCEPTION("Envelope of " + familyName + " holds more than 32 points");
                        envelope.mX[envelope.mXCount++] = p;
                    }
                    else if (envelope.mYCount < steps)
                    {
                        if (envelope.mYCount == kMaxEnvelopePoints)
                            THROW_CEXCEPTION("Envelope of " + familyName + " holds more than 32 points");
                        envelope.mY[envelope.mYCount++] = p;
                    }
                    ++envelope.mTotal;
                }
                else if (roles & MappingRole::MappingBaseValue)
                    family.mBaseValues.push_back(p);
                else if (roles & MappingRole::MappingTotalValue)
                    family.mTotalValues.push_back(p);
                else if (roles & MappingRole::MappingMinValue)
                    family.mMinimums.push_back(p);
                else if (roles & MappingRole::MappingMaxValue)
                    family.mMaximums.push_back(p);
            });
        if (slot != 0)
        {
            MappingFamily& hardware = staged.mFamilies[kHardwareFamilyName];
            // Taken from the live tables of slot 0, not the staged ones, so slot 0 has to be
            // swapped in before another slot is initialised. Otherwise there is nothing to copy.
            if (const auto it = mCurrent[0].mFamilies.find(kHardwareFamilyName); it != mCurrent[0].mFamilies.end())
            {
                hardware.mTotalValues = it->second.mTotalValues;
                hardware.mMinimums = it->second.mMinimums;
                hardware.mMaximums = it->second.mMaximums;
            }
        }
        for (auto& [name, family] : staged.mFamilies)
        {
            // This must come before the resizing below, which gives both lists the same length and
            // would hide the mismatch.
            if (family.mAmounts.size() != family.mEnvelopes.size())
                THROW_CEXCEPTION("Inconsistency between macro amount and envelopes size");
            // The mapping parameters set the length, and missing companions become kNoParamId. One
            // mapping index can then be used in each of the resized lists without a bounds check
            // for each.
            const size_t count = family.mMappingParams.size();
            family.mAmounts.resize(count, kNoParamId);
            family.mTargets.resize(count, kNoParamId);
            family.mBaseValues.resize(count, kNoParamId);
            family.mTotalValues.resize(count, kNoParamId);
            family.mEnvelopes.resize(count);
        }
    }
    staged.mInstrument = instrumentId;
    MarkAudioViewDirty();
    return result;
}

// The live and staged tables change places, so the staged side then holds the previous mapping. A
// second swap without an InitializeSlot in between brings that one back.
void ParamMappingMgr::SwapSlotMappings(uint32_t slot)
{
    if (slot >= kControllerSlotCount)
        return;
    Operation scope(*this);
    std::swap(mCurrent[slot], mStaged[slot]);
    mMappingsChanged.store(true);
    MarkAudioViewDirty();
}

void ParamMappingMgr::ResetForPresetLoad()
{
    Operation scope(*this);
    // Only the remembered base values are dropped; the slot tables stay, and the two marks
    // announce that the mappings need to be looked at again.
    mBaseValues.clear();
    mMappingsChanged.store(true);
    MarkAudioViewDirty();
}

// ---- the mapping file ----

bool ParamMappingMgr::LoadConfig()
{
    // A path set in mMappingFile takes precedence over the file in the resources folder.
    const std::string path = !mMappingFile.empty()
                                 ? mMappingFile
                                 : Velmora::Resources::GetInstance()->GetResourcesFolder() + "/mapping.pref.xml";
    if (!CanOpen(path))
    {
        CLOG_AT("parameters", LogLevel::Info, " No param mapping file : ", path);
        // A product without a mapping file is a normal case and counts as success. No families are
        // created then, not even those for the macros.
        return true;
    }
    try
    {
        if (IsMultiInstrument(mInitInstrument))
            LoadInstrumentMappingFiles(path.substr(0, path.find_last_of('/') + 1));
        xml_tools::Document document;
        std::string buffer;
        const Node* root = xml_tools::LoadRootNode(path, document, buffer);
        if (root == nullptr)
            THROW_CEXCEPTION("Error on opening mapping XML file : " + path);
        // At the top level there is no prefix, the index is 0 and the nesting depth starts at 0.
        if (!LoadMappedParams(*root, std::string(), 0, 0))
            THROW_CEXCEPTION("Load mapped parameter failed on file : " + path);
        // Each macro of slot 0 gets a family of its own with a single page that is still empty.
        // These families are added after the file's entries, so an entry of the same name in the
        // file is found first by FindEntry.
        if (!IsMultiInstrument(mInitInstrument))
            for (size_t i = 0; i < mStaged[0].mMacros.size(); ++i)
            {
                MappingEntry entry;
                entry.mName = MacroFamilyName(i);
                entry.mKind = MappingEntry::Direct;
                entry.mPages.resize(1);
                entry.mDefaultMapping = false;
                entry.mIndex = static_cast<int32_t>(i);
                entry.mDestSlot = kAnySlot;
                mFamilies.push_back(std::move(entry));
            }
        // The set removes repeated layout names, so each is checked once against mControllerNames.
        // That list must be filled before this function runs, or the first layout name found ends
        // the load with an error.
        std::set<std::string> names;
        auto collect = [&](const std::vector<MappingDestination>& destinations) {
            for (const MappingDestination& destination : destinations)
                for (const ControllerLayout& layout : destination.mLayouts)
                    names.insert(layout.mName);
        };
        for (const auto& list : mDefaultMacros)
            for (const DefaultMacro& macro : list)
                collect(macro.mDestinations);
        for (const MappingEntry& entry : mFamilies)
            for (const MappingPage& page : entry.mPages)
                collect(page);
        for (const std::string& name : names)
            if (std::find(mControllerNames.begin(), mControllerNames.end(), name) == mControllerNames.end())
                THROW_CEXCEPTION("Midi Controller name " + name +
                                 " used in mapping.pref.xml not existing in controllers.pref.xml");
        return true;
    }
    catch (const std::exception& error)
    {
        CLOG("parameters", LogLevel::Error, "[XML] Error on parse mapping file ", path, " : ", error.what());
    }
    catch (...)
    {
        CLOG("parameters", LogLevel::Error, "[XML] Error on parse mapping file ", path);
    }
    return false;
}

void ParamMappingMgr::LoadInstrumentMappingFiles(const std::string& resourcesFolder)
{
    // A host instrument offers the default macros each hosted instrument declares in its own resources.
    for (uint32_t q = 0; q < kMappingInstrumentCount; ++q)
    {
        // The display name becomes one folder of the path: it passes the path-component helper.
        const std::string name = JuceVelmoraLib::InstrumentCatalog::GetDisplayName(q, true);
        const std::string path = resourcesFolder + (name.empty() ? name : JuceVelmoraLib::SanitizePathComponent(name)) +
                                 "/resources//mapping.pref.xml";
        // An instrument without a readable file of its own is skipped, and its list of default
        // macros is left as it is.
        if (!CanOpen(path))
            continue;
        xml_tools::Document document;
        std::string buffer;
        const Node* root = xml_tools::LoadRootNode(path, document, buffer);
        if (root == nullptr)
            THROW_CEXCEPTION("Error on opening mapping XML file : " + path);
        // If the root has no such element, first_node gives null and the instrument's list is
        // emptied.
        Data::LoadDefaultMacros(root->first_node(MappingFileWords::kDefaultMappingMacro), mDefaultMacros,
                                mInstrumentData, static_cast<int32_t>(q));
    }
}

// Reads params, blocks and default macros, calling itself for the content of each block
// repetition. Names are joined on the way down: a block "osc" repeated twice with a param "map"
// gives "osc1_map" with index 0 and "osc2_map" with index 1. A false result passes up through all
// levels, and LoadConfig turns it into an error.
bool ParamMappingMgr::LoadMappedParams(const xml_tools::Node& node, const std::string& prefix, int32_t index, int depth)
{
    if (depth > kMaxBlockDepth)
        THROW_CEXCEPTION("[XML] Mapping : block nesting too deep");
    for (const Node* child = node.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        // The name is asked for before the tag is known, so it applies to each child element,
        // whatever its kind. An empty name adds neither text nor underscore to the prefix.
        const std::string name = xml_tools::GetRequiredAttribute(child, MappingFileWords::kName);
        const std::string full = prefix.empty() ? name : (name.empty() ? prefix : prefix + "_" + name);
        const std::string_view tag = xml_tools::NameOf(*child);
        if (tag == MappingFileWords::kBlock)
        {
            const uint32_t repetitions = Data::ParseUnsigned(
                xml_tools::GetRequiredAttribute(child, MappingFileWords::kNbBlock));
            if (repetitions > kMaxBlockRepetitions)
                THROW_CEXCEPTION("[XML] Mapping : nbblock " + std::to_string(repetitions) + " of block " + full +
                                 " is above " + std::to_string(kMaxBlockRepetitions));
            // A count of 0 leaves the block's content out altogether.
            for (uint32_t k = 0; k < repetitions; ++k)
            {
                // A block used once gets no number, so "osc" stays "osc"; with more repetitions
                // the numbers in the names start at 1 while the index passed down starts at 0.
                const std::string inner = repetitions == 1 ? full : full + std::to_string(k + 1);
                if (!LoadMappedParams(*child, inner, static_cast<int32_t>(k), depth + 1))
                    return false;
            }
        }
        else if (tag == MappingFileWords::kParam)
        {
            const int kinds = (child->first_node(MappingFileWords::kInstrument) != nullptr ? 1 : 0) +
                              (child->first_node(MappingFileWords::kSlot) != nullptr ? 1 : 0) +
                              (child->first_node(MappingFileWords::kDest) != nullptr ? 1 : 0);
            // The kind of the children decides how the pages are laid out, so mixing kinds, or
            // having none, is refused.
            if (kinds != 1)
            {
                CLOG_AT("parameters", LogLevel::Error, "param ", full,
                        " must have exactly one kind of destination children (instrument, slot or dest)");
                return false;
            }
            MappingEntry entry;
            entry.mName = full;
            if (const auto text = Data::FindAttribute(*child, MappingFileWords::kDefaultMapping))
                entry.mDefaultMapping = xml_tools::ParseBool(*text, full, MappingFileWords::kDefaultMapping);
            const std::string destSlot = xml_tools::GetRequiredAttribute(child, MappingFileWords::kDestSlot);
            // Two words stand for special slots; any other text must be a number, and ParseInt
            // throws when it is not.
            const int32_t dest = destSlot == MappingFileWords::kCurrent ? kCurrentSlot
                                 : destSlot == MappingFileWords::kAny   ? kAnySlot
                                                                        : Data::ParseInt(destSlot);
            for (uint32_t slot = 0; slot < kControllerSlotCount; ++slot)
            {
                // The attribute name is the prefix word followed by the slot number, one for each
                // controller slot; an absent one leaves an empty string.
                const std::string attribute = MappingFileWords::kPrefixSlot + std::to_string(slot);
                entry.mPrefixSlot[slot] = Data::FindAttribute(*child, attribute.c_str()).value_or(std::string());
            }
            bool ok = true;
            if (child->first_node(MappingFileWords::kInstrument) != nullptr)
            {
                entry.mKind = MappingEntry::PerInstrument;
                // The index of the repetition is kept for direct entries only; -1 marks that an
                // entry has none.
                entry.mIndex = -1;
                entry.mDestSlot = dest;
                ok = LoadInstrumentPages(*child, entry);
            }
            else if (child->first_node(MappingFileWords::kSlot) != nullptr)
            {
                entry.mKind = MappingEntry::PerSlot;
                entry.mIndex = -1;
                entry.mDestSlot = dest;
                ok = LoadSlotPages(*child, entry);
            }
            else
            {
                entry.mKind = MappingEntry::Direct;
                entry.mIndex = index;
                // A direct entry always targets the current slot, so the value parsed above is not
                // used for it, though the attribute is still read.
                entry.mDestSlot = kCurrentSlot;
                // One page is enough, as GetCurrentMappingPage returns 0 for direct entries.
                entry.mPages.resize(1);
                ok = Data::LoadDefaultParams(*child, entry.mPages[0], mInstrumentData[0]);
            }
            // Nothing may use the local entry after the move. It is added even when its pages
            // failed to load, as the result is checked only afterwards.
            mFamilies.push_back(std::move(entry));
            if (!ok)
                return false;
        }
        else if (tag == MappingFileWords::kDefaultMappingMacro)
        {
            Data::LoadDefaultMacros(child, mDefaultMacros, mInstrumentData,
                                    static_cast<int32_t>(MappingListIndex(mInitInstrument)));
        }
    }
    return true;
}

// Goes through the slot elements twice: the first pass checks the ids and finds the largest, the
// second fills the pages.
bool ParamMappingMgr::LoadSlotPages(const xml_tools::Node& param, MappingEntry& entry)
{
    uint32_t largest = 0;
    bool any = false;
    for (const Node* slot = param.first_node(MappingFileWords::kSlot); slot != nullptr;
         slot = slot->next_sibling(MappingFileWords::kSlot))
    {
        const uint32_t id = Data::ParseUnsigned(xml_tools::GetRequiredAttribute(slot, MappingFileWords::kId));
        if (id >= kControllerSlotCount)
            THROW_CEXCEPTION("[XML] Mapping : slot id " + std::to_string(id) + " out of range");
        largest = std::max(largest, id);
        any = true;
    }
    // Pages are addressed by slot id, so gaps are kept: ids 0 and 2 give three pages, of which
    // page 1 stays empty.
    entry.mPages.resize(any ? largest + 1 : 0);
    for (const Node* slot = param.first_node(MappingFileWords::kSlot); slot != nullptr;
         slot = slot->next_sibling(MappingFileWords::kSlot))
    {
        const uint32_t id = Data::ParseUnsigned(xml_tools::GetRequiredAttribute(slot, MappingFileWords::kId));
        // The first pass has already checked the id against the page count. A repeated id replaces
        // the earlier page, since LoadDefaultParams empties the list first, and a slot without any
        // dest fails the load.
        if (!Data::LoadDefaultParams(*slot, entry.mPages[id], mInstrumentData[0]))
            return false;
    }
    return true;
}

bool ParamMappingMgr::LoadInstrumentPages(const xml_tools::Node& param, MappingEntry& entry)
{
    // One page for each possible instrument lets the id serve directly as the page number;
    // instruments the file does not name keep an empty page.
    entry.mPages.resize(kMappingInstrumentCount);
    for (const Node* element = param.first_node(MappingFileWords::kInstrument); element != nullptr;
         element = element->next_sibling(MappingFileWords::kInstrument))
    {
        const std::string name = xml_tools::GetRequiredAttribute(element, MappingFileWords::kName);
        const int32_t id = FindInstrumentId(name);
        // 0 is the answer of FindInstrumentId for an unknown name. The upper test is needed as
        // well, because the id is checked there against the catalogue and not against the size of
        // this table.
        if (id <= 0 || static_cast<size_t>(id) >= kMappingInstrumentCount)
        {
            CLOG("parameters", LogLevel::Error, "[XML] Mapping : bad instrument name found : ", name);
            return false;
        }
        if (Data::LoadDefaultParams(*element, entry.mPages[static_cast<size_t>(id)],
                                    mInstrumentData[static_cast<size_t>(id)]))
        {
            if (const Node* macros = element->first_node(MappingFileWords::kDefaultMappingMacro))
            {
                // LoadDefaultMacros also refills the record it is given. The scratch copy takes
                // that data, so the record just read from the instrument's own destinations is not
                // overwritten.
                Data::InstrumentRecords scratch;
                Data::LoadDefaultMacros(macros, mDefaultMacros, scratch, id);
            }
            continue;
        }
        // The multi host may have no destinations of its own: this ends the function with success,
        // while for other instruments the lack is an error that stops the load.
        if (id == static_cast<int32_t>(JuceVelmoraLib::InstrumentCatalog::MultiHostId))
            return true;
        CLOG("parameters", LogLevel::Error, "[XML] Mapping : instrument ", InstrumentCodeName(id), " not found.");
        return false;
    }
    return true;
}

// Gives the page to use for the slot being worked on, by the same layout the loaders built. The
// number is not compared with the size of mPages, and an entry with slot pages has only as many as
// its largest id needs, so the caller has to check it.
uint32_t ParamMappingMgr::GetCurrentMappingPage(int32_t kind) const
{
    switch (kind)
    {
    case MappingEntry::Direct: return 0;
    // A negative instrument id is raised to 0, because the cast to unsigned would otherwise make
    // it a huge page number.
    case MappingEntry::PerInstrument: return static_cast<uint32_t>(std::max(0, Working().mInstrument));
    case MappingEntry::PerSlot: return mWorkingSlot;
    default:
        CLOG_AT("parameters", LogLevel::Error, "unknown param mapping type", kind);
        throw std::out_of_range("unknown param mapping type" + std::to_string(kind));
    }
}
} // namespace WrapperLib
