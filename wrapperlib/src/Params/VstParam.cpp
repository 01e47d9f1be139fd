/*
 * Builds the facts a host reads of a parameter and converts values between normalised, plain and
 * text form. Facts and mappings pass through a table that returns one pointer for equal content,
 * so later code compares pointers, not contents. A parameter publishes these pointers atomically
 * and keeps replaced ones alive, because other threads read them without a lock. ShareParamFacts
 * does the same work ahead for a whole description, and parameters built from its result take
 * their facts ready-made.
 */
#include "wrapperlib/src/Params/VstParam.h"

#include "basictools/CLog.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/Utils/NumberText.h"
#include "wrapperlib/src/Params/ChangeSource.h"

#include <utf8.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace WrapperLib
{
namespace
{
namespace Vst = Steinberg::Vst;
constexpr size_t kMaxUnits = 127;

// UTF-8 into a 128-unit buffer, cut to 127 units and terminated; invalid bytes are replaced.
void CopyUtf16(const std::string& text, Vst::TChar* out)
{
    // Plain ASCII, the usual text, widens unit by unit without a conversion.
    size_t ascii = 0;
    // An ASCII text of 200 characters is cut at 127, with the terminator in out[127]. Units behind
    // the terminator keep their old content, so callers clear the buffer first.
    const size_t limit = std::min(text.size(), kMaxUnits);
    while (ascii < limit && static_cast<unsigned char>(text[ascii]) < 0x80)
    {
        out[ascii] = static_cast<Vst::TChar>(text[ascii]);
        ++ascii;
    }
    if (ascii == limit)
    {
        out[ascii] = 0;
        return;
    }
    // A byte of 0x80 or more was met: the whole text is converted from its start, over the units
    // already widened. utf8to16 throws on malformed input, hence the replacement first.
    std::string valid;
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid));
    std::u16string wide;
    utf8::utf8to16(valid.begin(), valid.end(), std::back_inserter(wide));
    const size_t count = std::min(wide.size(), kMaxUnits);
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<Vst::TChar>(wide[i]);
    out[count] = 0;
}

std::u16string_view View(const Vst::TChar* text)
{
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    return {reinterpret_cast<const char16_t*>(text), length};
}

// Facts made alike (zeroed, then filled) compare equal byte for byte.
struct InfoHash
{
    // Leaves out id and unitId, which are zero in shared facts, and shortTitle, which repeats the
    // title. Equal bytes still give equal hashes, as the table needs.
    size_t operator()(const Vst::ParameterInfo* info) const
    {
        size_t hash = std::hash<std::u16string_view> {}(View(info->title));
        const auto mix = [&hash](size_t value) { hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2); };
        mix(std::hash<std::u16string_view> {}(View(info->units)));
        mix(std::hash<double> {}(info->defaultNormalizedValue));
        mix(static_cast<size_t>(static_cast<uint32_t>(info->stepCount)));
        mix(static_cast<size_t>(static_cast<uint32_t>(info->flags)));
        return hash;
    }
};

struct InfoEqual
{
    // Units behind a terminator count too: "Abc" written over "Volume" would leave "me" there and
    // differ from fresh facts for "Abc". Texts therefore go into zeroed arrays.
    bool operator()(const Vst::ParameterInfo* a, const Vst::ParameterInfo* b) const
    {
        return std::memcmp(a, b, sizeof(Vst::ParameterInfo)) == 0;
    }
};

struct MappingHash
{
    size_t operator()(const MappingTools::PotardMapper* mapping) const
    {
        // KeyEqual compares hashes before contents, so a field mixed in here must be one that
        // operator== compares as well; otherwise equal mappings would get separate entries.
        size_t hash = static_cast<size_t>(mapping->GetTag());
        const auto mix = [&hash](size_t value) { hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2); };
        for (const float field : {mapping->GetMin(), mapping->GetMax(), mapping->GetMapping().GetFirstParameter(),
                                  mapping->GetMapping().GetSecondParameter()})
            mix(std::bit_cast<uint32_t>(field));
        mix(static_cast<size_t>(static_cast<uint32_t>(mapping->GetMinDecimals())));
        mix(static_cast<size_t>(static_cast<uint32_t>(mapping->GetMaxDecimals())));
        return hash;
    }
};

struct MappingEqual
{
    bool operator()(const MappingTools::PotardMapper* a, const MappingTools::PotardMapper* b) const { return *a == *b; }
};

// The values of a kind in use in the process, by content; each entry is kept by the value it names and goes
// with its last holder.
template <typename T, typename Hash, typename Equal>
class ContentTable : public std::enable_shared_from_this<ContentTable<T, Hash, Equal>>
{
public:
    // The process's table while anything holds it.
    static std::shared_ptr<ContentTable> Current()
    {
        static std::mutex mutex;
        static std::weak_ptr<ContentTable> current;
        std::lock_guard<std::mutex> lock(mutex);
        std::shared_ptr<ContentTable> table = current.lock();
        if (!table)
        {
            table = std::make_shared<ContentTable>();
            current = table;
        }
        return table;
    }

    // The shared value equal to this one, or this one made shared.
    std::shared_ptr<const T> Share(const T& value)
    {
        // The content is hashed once: the lookup, the entry and its removal keep the hash with the value.
        const Key key {&value, Hash {}(&value)};
        // Held from lookup to insertion, so equal values shared by two threads at once get one
        // entry. The last reference to a Holder must not be dropped under it, as ~Holder takes the
        // same mutex.
        std::lock_guard<std::mutex> lock(mMutex);
        if (auto found = mEntries.find(key); found != mEntries.end())
        {
            if (auto holder = found->second.lock())
                return holder;
            // The last holder is going: its destructor waits for the lock and then finds the entry replaced.
            mEntries.erase(found);
        }
        // One allocation holds the value and its count.
        const auto holder = std::make_shared<const Holder>(value, key.mHash, this->shared_from_this());
        // The entry's key points at the shared copy, since the caller's value may not outlive the
        // call. The returned pointer addresses mValue but counts on the Holder, so the last
        // release runs ~Holder.
        const T* owned = &holder->mValue;
        std::shared_ptr<const T> shared(holder, owned);
        mEntries.emplace(Key {owned, key.mHash}, shared);
        return shared;
    }

private:
    struct Key
    {
        const T* mValue;
        size_t mHash;
    };
    struct KeyHash
    {
        size_t operator()(const Key& key) const { return key.mHash; }
    };
    struct KeyEqual
    {
        bool operator()(const Key& a, const Key& b) const { return a.mHash == b.mHash && Equal {}(a.mValue, b.mValue); }
    };

    // A shared value with its table; it leaves the table with its last holder.
    struct Holder
    {
        Holder(const T& value, size_t hash, std::shared_ptr<ContentTable> table)
            : mValue(value), mHash(hash), mTable(std::move(table))
        {
        }
        Holder(const Holder&) = delete;
        Holder& operator=(const Holder&) = delete;
        // Members are destroyed after this body, so a lookup that gets the lock first can still
        // read mValue through the key, and the mutex outlives its guard.
        ~Holder()
        {
            // An equal value may have replaced the entry while the last holder was going.
            std::lock_guard<std::mutex> guard(mTable->mMutex);
            if (auto entry = mTable->mEntries.find(Key {&mValue, mHash});
                entry != mTable->mEntries.end() && entry->first.mValue == &mValue)
                mTable->mEntries.erase(entry);
        }

        const T mValue;
        const size_t mHash;
        const std::shared_ptr<ContentTable> mTable;
    };

    std::mutex mMutex;
    std::unordered_map<Key, std::weak_ptr<const T>, KeyHash, KeyEqual> mEntries;
};

using HostInfoTable = ContentTable<Vst::ParameterInfo, InfoHash, InfoEqual>;

std::shared_ptr<const Vst::ParameterInfo> SharedHostInfo(const Vst::ParameterInfo& facts)
{
    return HostInfoTable::Current()->Share(facts);
}

std::shared_ptr<const MappingTools::PotardMapper> SharedMapping(const MappingTools::PotardMapper& mapping)
{
    return ContentTable<MappingTools::PotardMapper, MappingHash, MappingEqual>::Current()->Share(mapping);
}
} // namespace

std::string HostUnitText(const std::string& unit)
{
    // A unit shorter than four characters, an empty one too, matches neither prefix and is
    // returned unchanged.
    if (unit.compare(0, 4, "s-ms") == 0)
        return "s";
    if (unit.compare(0, 4, "ms-s") == 0)
        return "ms";
    return unit;
}

namespace
{
// The facts a host reads of a parameter with these values, shared through the table given (the process's when
// none is).
std::shared_ptr<const Vst::ParameterInfo> HostInfoFor(const std::string& name, const std::string& unit,
                                                      float defaultValue, int32_t hostFlags, size_t itemCount,
                                                      HostInfoTable* table = nullptr)
{
    // id and unitId stay zero, so parameters that differ only there share one entry; GetHostInfo
    // fills them in.
    Vst::ParameterInfo facts {};
    CopyUtf16(name, facts.title);
    std::copy(std::begin(facts.title), std::end(facts.title), facts.shortTitle);
    // The last item's index: 5 items give 4. No items give 0, a continuous parameter in VST 3.
    facts.stepCount = itemCount > 0 ? static_cast<Steinberg::int32>(itemCount - 1) : 0;
    facts.defaultNormalizedValue = defaultValue;
    facts.flags = hostFlags;
    CopyUtf16(HostUnitText(unit), facts.units);
    return table != nullptr ? table->Share(facts) : SharedHostInfo(facts);
}
} // namespace

bool ParamFacts::Matches(const std::string& name, const std::string& unit, float defaultValue, int32_t hostFlags,
                         size_t itemCount) const
{
    // The default compared bit for bit, as the host facts keep it.
    return mName.Get() == name && mUnit.Get() == unit && std::memcmp(&mDefault, &defaultValue, sizeof(float)) == 0 &&
           mHostFlags == hostFlags && mItemCount == itemCount;
}

// The block has its full size from the start, because growing would move the facts the descriptors
// already point to. One remaining descriptor keeps the whole block alive.
void ShareParamFacts(InstrumentParamDesc& description)
{
    // One block holds every descriptor's facts; each descriptor keeps the block through its own.
    const auto all = std::make_shared<std::vector<ParamFacts>>(description.mVstParamDescriptors.size() +
                                                               description.mInternalParamDescriptors.size());
    // A few units serve many descriptors: each is looked up in the process's texts once.
    std::unordered_map<std::string_view, SharedText> units;
    const std::shared_ptr<HostInfoTable> hostInfos = HostInfoTable::Current();
    size_t next = 0;
    for (const bool host : {true, false})
        for (ParamDescriptor& d : host ? description.mVstParamDescriptors : description.mInternalParamDescriptors)
        {
            ParamFacts& facts = (*all)[next++];
            facts.mName = SharedText(d.mDisplayName);
            // The keys view the descriptors' own unit strings, which must not change while the
            // loop runs.
            auto [unit, added] = units.try_emplace(d.mUnit);
            if (added)
                unit->second = SharedText(d.mUnit);
            facts.mUnit = unit->second;
            facts.mDefault = d.mDefaultValue.IsFloat() ? d.mDefaultValue.GetFloat() : 0.0f;
            facts.mItemCount = d.GetItemList().Size();
            // Internal descriptors keep a null mHostInfo, so their facts must not be given to the
            // VstParam constructor.
            if (host)
            {
                facts.mHostFlags = static_cast<int32_t>(d.HostVstFlags());
                facts.mHostInfo = HostInfoFor(d.mDisplayName, d.mUnit, facts.mDefault, facts.mHostFlags,
                                              facts.mItemCount, hostInfos.get());
            }
            d.mSharedFacts = std::shared_ptr<const ParamFacts>(all, &facts);
        }
}

VstParam::VstParam(ParamId id, bool isList, const std::string& name, const std::string& unit, float defaultValue,
                   int32_t hostFlags, const ItemList* items, Vst::UnitID unitId,
                   const MappingTools::PotardMapper& mapping, ParameterNotifier* notifier)
    : BaseParameter(id, name, isList, items, unit, defaultValue, notifier), mUnitId(unitId)
{
    // Mapping and facts come first, as GetMapping and Facts dereference their pointers unchecked.
    // The stored value is read back after clamping: a default of 1.2 is held as 1.0 here and in
    // the base.
    SetMapping(mapping);
    TakeFacts(HostInfoFor(name, unit, defaultValue, hostFlags, GetItemCount()));
    setNormalized(defaultValue);
    StoreValue(WrapperLib::ParamValue(static_cast<float>(getNormalized())));
}

VstParam::VstParam(ParamId id, bool isList, const ParamFacts& facts, const ItemList* items, Vst::UnitID unitId,
                   const MappingTools::PotardMapper& mapping, ParameterNotifier* notifier)
    : BaseParameter(id, facts.mName, isList, items, facts.mUnit, facts.mDefault, notifier), mUnitId(unitId)
{
    SetMapping(mapping);
    // Must not be null, since Facts() would dereference it. No lookup is needed here, unlike for
    // the mapping.
    TakeFacts(facts.mHostInfo);
    setNormalized(facts.mDefault);
    StoreValue(WrapperLib::ParamValue(static_cast<float>(getNormalized())));
}

Vst::ParameterInfo VstParam::GetHostInfo() const
{
    Vst::ParameterInfo info;
    GetHostInfo(info);
    return info;
}

void VstParam::GetHostInfo(Vst::ParameterInfo& info) const
{
    info = Facts();
    info.id = mId;
    info.unitId = mUnitId;
}

bool VstParam::setNormalized(Vst::ParamValue normalized)
{
    const Vst::ParamValue clamped = normalized > 1.0 ? 1.0 : normalized < 0.0 ? 0.0 : normalized;
    // Compared after clamping: with 1.0 held, 1.2 changes nothing and returns false.
    if (clamped == mNormalized)
        return false;
    mNormalized = clamped;
    return true;
}

void VstParam::SetName(const std::string& name)
{
    const std::string text = name.empty() ? std::string("Undefined") : name;
    BaseParameter::SetName(text);
    // Other parameters may point at the shared facts, so a copy is changed and shared instead;
    // units, steps, default and flags carry over.
    Vst::ParameterInfo facts = Facts();
    std::fill(std::begin(facts.title), std::end(facts.title), Vst::TChar(0));
    std::fill(std::begin(facts.shortTitle), std::end(facts.shortTitle), Vst::TChar(0));
    CopyUtf16(text, facts.title);
    CopyUtf16(text, facts.shortTitle);
    TakeFacts(SharedHostInfo(facts));
}

void VstParam::TakeFacts(std::shared_ptr<const Vst::ParameterInfo> facts)
{
    if (facts == mFactsHolder)
        return;
    KeepEarlier(mFactsHolder);
    mFactsHolder = std::move(facts);
    mHostFlags.store(mFactsHolder != nullptr ? mFactsHolder->flags : 0, std::memory_order_relaxed);
    // Published last: the release store pairs with the acquire load in Facts(), so a reader sees
    // complete facts that the holder already owns. mFactsHolder itself is a plain member, so calls
    // to TakeFacts must not overlap.
    mFacts.store(mFactsHolder.get(), std::memory_order_release);
}

void VstParam::SetMapping(const MappingTools::PotardMapper& mapping)
{
    std::shared_ptr<const MappingTools::PotardMapper> shared = SharedMapping(mapping);
    if (shared == mMappingHolder)
        return;
    KeepEarlier(mMappingHolder);
    mMappingHolder = std::move(shared);
    mMapping.store(mMappingHolder.get(), std::memory_order_release);
}

void VstParam::KeepEarlier(std::shared_ptr<const void> holder)
{
    if (!holder)
        return;
    // Readers take plain pointers without a count, so no point is known at which an old value
    // could go; it stays until the parameter does. Changing between two mappings repeatedly leaves
    // two entries.
    if (!mEarlier)
        mEarlier = std::make_unique<std::vector<std::shared_ptr<const void>>>();
    // Interned values: one given again is the one it was, so the list grows only with new values.
    if (std::find(mEarlier->begin(), mEarlier->end(), holder) == mEarlier->end())
        mEarlier->push_back(std::move(holder));
}

void VstParam::SetData(const WrapperLib::ParamValue& value, int source)
{
    const float normalized = value.GetFloat();
    if (EditSource::Of(source).SetsNormalizedDirectly())
        mNormalized = normalized;
    else
        setNormalized(normalized);
}

Vst::ParamValue VstParam::toPlain(Vst::ParamValue normalized) const
{
    if (mIsList)
    {
        const auto count = static_cast<int64_t>(GetItemCount());
        if (count <= 0)
            return 0.0;
        // Each item has an equal share of 0..1: of 4 items, 0.3 gives 1.2 and so item 1. 1.0 gives
        // 4, past the end, and is clamped to 3.
        const auto index = static_cast<int64_t>(static_cast<double>(count) * normalized);
        return static_cast<double>(std::clamp<int64_t>(index, 0, count - 1));
    }
    return GetMapping().NormalizedToMapped(static_cast<float>(normalized));
}

Vst::ParamValue VstParam::toNormalized(Vst::ParamValue plain) const
{
    if (mIsList)
    {
        // The last item lies at 1.0: of 4 items, item 1 becomes 1/3, which toPlain scales to 1.33
        // and cuts back to 1. A single item would divide by 0, so it gives 0.0.
        const auto last = static_cast<int64_t>(GetItemCount()) - 1;
        if (last <= 0)
            return 0.0;
        return std::trunc(plain) / static_cast<double>(last);
    }
    return GetMapping().ValueToNormalized(static_cast<float>(plain));
}

void VstParam::toString(Vst::ParamValue normalized, Vst::String128 text) const
{
    // text needs room for 128 units. A list value without an item leaves it empty.
    std::fill(text, text + 128, Vst::TChar(0));
    const double plain = toPlain(normalized);
    if (mIsList)
    {
        const auto index = static_cast<size_t>(plain);
        if (mItems != nullptr && index < mItems->Size())
            CopyUtf16(mItems->mTexts[index], text);
        return;
    }
    const double magnitude = std::fabs(plain);
    // About three digits are shown: 123.4 as "123", 12.34 as "12.3", 0.1234 as "0.123". The choice
    // precedes rounding, so 9.996 becomes "10.00".
    const int decimals = magnitude >= 100.0 ? 0 : magnitude >= 10.0 ? 1 : magnitude >= 1.0 ? 2 : 3;
    // Written with a point whatever the host's locale, as fromString reads it; room for any double, cut to the
    // text's units.
    char buffer[400];
    // to_chars adds no terminator, so the returned end bounds the string; a failure gives an empty
    // text.
    const auto written = std::to_chars(buffer, buffer + sizeof(buffer), plain, std::chars_format::fixed, decimals);
    CopyUtf16(std::string(buffer, written.ec == std::errc() ? written.ptr : buffer), text);
}

bool VstParam::fromString(const Vst::TChar* text, Vst::ParamValue& normalized) const
{
    // normalized is written only on success.
    if (text == nullptr || text[0] == 0)
        return false;
    const std::u16string_view wide = View(text);
    const std::string utf8 = xml_tools::WideToUtf8(wide);
    if (!mIsList)
    {
        char* end = nullptr;
        const double value = JuceVelmoraLib::ReadLeadingDouble(utf8.c_str(), &end);
        // end at the start means no number was read; text left after one is ignored.
        if (end == utf8.c_str() || !std::isfinite(value))
        {
            CLOG("parameters", LogLevel::Warning, "Param ", mId, " (", mName.Get(), "): not a number: ", utf8);
            return false;
        }
        normalized = toNormalized(value);
        return true;
    }
    // Item texts come before indexes, so an item named "3" wins over index 3. Of two equal texts
    // the first is taken.
    for (size_t i = 0; mItems != nullptr && i < mItems->Size(); ++i)
    {
        if (mItems->mTexts[i] == utf8)
        {
            normalized = toNormalized(static_cast<double>(i));
            return true;
        }
    }
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it.
    errno = 0;
    const long long index = std::strtoll(utf8.c_str(), &end, 10);
    // stepCount is the last index: with 5 items "2" becomes 2/4 = 0.5 and "5" is refused.
    if (end == utf8.c_str() || errno == ERANGE || index < 0 || index > Facts().stepCount)
    {
        CLOG("parameters", LogLevel::Warning, "Param ", mId, " (", mName.Get(), "): no item for text: ", utf8);
        return false;
    }
    normalized = toNormalized(static_cast<double>(index));
    return true;
}
} // namespace WrapperLib
