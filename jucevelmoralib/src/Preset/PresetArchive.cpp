/*
 * Converts preset records to and from the text of a Boost-style archive. PresetArchive's static
 * methods go through WriteObject or ReadObject, which put a stream over a string and run the
 * archive. The archive in turn calls the serialize templates here, together with the map and list
 * functions for their members. The order of the fields in serialize is the format itself, so each
 * writing branch has to match what the loading branch reads for the version written. Loading also
 * accepts older and some newer versions, and both directions keep the typed identity fields and
 * the metadata map in step.
 */
#include "jucevelmoralib/src/Preset/PresetArchive.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/Preset/PresetTextArchive.h"

#include <boost/serialization/map.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/tracking.hpp>
#include <boost/serialization/utility.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/version.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <typeinfo>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <locale.h>
#include <locale>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <streambuf>

// These are the versions the writer puts in the text. Raising one means that the matching
// serialize must write the fields its loading branch expects for the new number.
BOOST_CLASS_VERSION(JuceVelmoraLib::PresetData, 7)
BOOST_CLASS_VERSION(JuceVelmoraLib::PresetDataId, 7)
BOOST_CLASS_VERSION(JuceVelmoraLib::PresetDataFactoryModified, 7)
BOOST_CLASS_VERSION(JuceVelmoraLib::PresetDataParseHelper, 7)
BOOST_CLASS_TRACKING(JuceVelmoraLib::PresetData, boost::serialization::track_never)
BOOST_CLASS_TRACKING(JuceVelmoraLib::PresetDataId, boost::serialization::track_never)
BOOST_CLASS_TRACKING(JuceVelmoraLib::PresetDataFactoryModified, boost::serialization::track_never)
BOOST_CLASS_TRACKING(JuceVelmoraLib::PresetDataParseHelper, boost::serialization::track_never)

namespace JuceVelmoraLib
{
// Lists are read element by element, so a count never allocates more than the elements really read.
// Found by argument-dependent lookup in preference to the library's own vector reader.
template <class T, class Allocator>
void load(PresetIArchive& archive, std::vector<T, Allocator>& list, const unsigned int /*version*/)
{
    boost::serialization::collection_size_type count;
    archive >> BOOST_SERIALIZATION_NVP(count);
    // Archives of library version 3 or lower have no item version here. Reading one anyway would
    // swallow the first element's token and shift everything after it.
    if (archive.get_library_version() > boost::serialization::library_version_type(3))
    {
        boost::serialization::item_version_type itemVersion(0);
        archive >> BOOST_SERIALIZATION_NVP(itemVersion);
    }
    // The record being filled starts as a copy of the caller's target, so old elements must go
    // before the new ones are appended.
    list.clear();
    for (std::size_t i = 0; i < count; ++i)
    {
        T item {};
        archive >> boost::serialization::make_nvp("item", item);
        list.push_back(std::move(item));
    }
}

// Maps keyed by text are read pair by pair without the library's per-object dispatch and without copying
// each key into the map: the same tokens in the same order (count, item version, the pair's class header
// before the first pair of the archive, then key and value of each pair). Found by argument-dependent lookup
// in preference to the library's own map reader.
template <class V, class Compare, class Allocator>
void load(PresetIArchive& archive, std::map<std::string, V, Compare, Allocator>& map, const unsigned int /*version*/)
{
    boost::serialization::collection_size_type count;
    archive >> BOOST_SERIALIZATION_NVP(count);
    if (archive.get_library_version() > boost::serialization::library_version_type(3))
    {
        boost::serialization::item_version_type itemVersion(0);
        archive >> BOOST_SERIALIZATION_NVP(itemVersion);
    }
    map.clear();
    // The writer puts no pair header after an empty map, so the reader has to stop here before
    // asking for one.
    if (count == 0)
        return;
    using Pair = typename std::map<std::string, V, Compare, Allocator>::value_type;
    // Both directions ask this only for a map with entries, so reader and writer agree on which
    // map of the archive carries the header.
    if (archive.HeaderDue(typeid(Pair)))
    {
        boost::archive::tracking_type tracking(false);
        boost::archive::version_type version(0);
        archive >> tracking >> version;
        // A pair is tracked only by a writer that also wrote pairs through pointers: no preset writer does.
        if (tracking)
            boost::serialization::throw_exception(
                boost::archive::archive_exception(boost::archive::archive_exception::unsupported_version));
    }
    // The hint is the place just after the last insertion. Keys written from a map arrive sorted,
    // so each one goes in without a search; keys out of order are still placed correctly.
    auto hint = map.begin();
    for (std::size_t i = 0; i < count; ++i)
    {
        std::string key;
        V value {};
        archive >> boost::serialization::make_nvp("first", key);
        archive >> boost::serialization::make_nvp("second", value);
        // A key read twice keeps its first value, as the library's reader does.
        hint = std::next(map.emplace_hint(hint, std::move(key), std::move(value)));
    }
}

// Maps keyed by text are written pair by pair without the library's per-object dispatch: the tokens the
// library's writer gives (count, item version, the pair's class header before the archive's first pair of
// that type, then key and value of each pair), which the reader above reads.
template <class V, class Compare, class Allocator>
void save(PresetOArchive& archive, const std::map<std::string, V, Compare, Allocator>& map,
          const unsigned int /*version*/)
{
    using Pair = typename std::map<std::string, V, Compare, Allocator>::value_type;
    const boost::serialization::collection_size_type count(map.size());
    archive << BOOST_SERIALIZATION_NVP(count);
    const boost::serialization::item_version_type itemVersion(boost::serialization::version<Pair>::value);
    archive << BOOST_SERIALIZATION_NVP(itemVersion);
    // Leaving before HeaderDue is asked matches the reader, which also returns on a zero count
    // before it looks for a header.
    if (map.empty())
        return;
    if (archive.HeaderDue(typeid(Pair)))
    {
        // A pair is tracked only when it is also written through a pointer: no preset writer does.
        const boost::archive::tracking_type tracking(false);
        const boost::archive::version_type version(boost::serialization::version<Pair>::value);
        archive << tracking << version;
    }
    for (const auto& [key, value] : map)
    {
        archive << boost::serialization::make_nvp("first", key);
        archive << boost::serialization::make_nvp("second", value);
    }
}

namespace
{
// Higher than the version written: 8 and 9 are read but not produced here. Anything above is
// refused, because its fields would be misread.
constexpr unsigned int kHighestReadableVersion = 9;

// These texts are the keys inside stored metadata. Changing one would leave the values of existing
// presets unread, so treat them as part of the format.
const char* const kPlaylistPreset = "PlaylistPreset";
const char* const kInstrumentPart1 = "InstrumentPart1";
const char* const kInstVersionPart1 = "InstVersionPart1";
const char* const kInstrumentPart2 = "InstrumentPart2";
const char* const kInstVersionPart2 = "InstVersionPart2";
const char* const kPart1VariationIdx = "InstrumentPart1VariationIdx";
const char* const kPart2VariationIdx = "InstrumentPart2VariationIdx";
const char* const kHostVersionFirst = "TRVersionFirst";
const char* const kHostVersionLast = "TRVersionLast";
const char* const kOriginalPackName = "OriginalPackName";
const char* const kOriginalPresetName = "OriginalPresetName";
const char* const kOriginalFactory = "OriginalFactory";
const char* const kArtist = "Artist";
const char* const kSubtype = "Subtype";
const char* const kType = "Type";
const char* const kCharacteristics = "Characteristics";
const char* const kHardwareVersion = "HardwareVersion";
const char* const kIsInitPreset = "IsInitPreset";
const char* const kSampleDuration = "SampleDuration";

using Metadata = std::map<std::string, std::string>;

// Called before any field of the class is read. The exception ends up in ReadObject, which turns
// it into a CException and leaves the target as it was.
void CheckVersion(const char* className, unsigned int version)
{
    if (version > kHighestReadableVersion)
        throw std::runtime_error(std::string(className) + " version " + std::to_string(version) +
                                 " is too high. Can't read preset.");
}

// With ',' as separator, "a,,b" gives "a" and "b": the empty piece between positions 2 and 2 is
// dropped. An empty text gives no pieces.
std::vector<std::string> SplitSkippingEmpty(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size())
    {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        // Stepping past the separator also ends the loop: when none is left, end is the text's
        // size and start becomes one more than that.
        start = end + 1;
    }
    return pieces;
}

// Whether the text can stand as a key or a value of the characteristics text: not empty, and none of its
// separators (DecodeCharacteristics skips an empty piece and splits at every separator).
bool IsWritableCharacteristic(const std::string& text)
{
    return !text.empty() &&
           text.find_first_of({PresetWords::kCharacteristicsEntrySeparator, PresetWords::kCharacteristicsKeySeparator,
                               PresetWords::kCharacteristicsValueSeparator}) == std::string::npos;
}

// A key or value the text cannot carry is left out: written, it would read back as something else, and the
// text would change again with every read and write.
std::string EncodeCharacteristics(const std::map<std::string, std::vector<std::string>>& characteristics)
{
    std::string text;
    for (const auto& [key, values] : characteristics)
    {
        if (!IsWritableCharacteristic(key))
            continue;
        // A key whose values are all left out, or that has none, is still written with its key
        // separator. DecodeCharacteristics then gives it an empty list.
        text += key;
        text += PresetWords::kCharacteristicsKeySeparator;
        bool first = true;
        for (const std::string& value : values)
        {
            if (!IsWritableCharacteristic(value))
                continue;
            // The separator depends on whether a value was written, not on the position in the
            // list, so a skipped first value leaves no leading separator.
            if (!first)
                text += PresetWords::kCharacteristicsValueSeparator;
            text += value;
            first = false;
        }
        text += PresetWords::kCharacteristicsEntrySeparator;
    }
    return text;
}

void DecodeCharacteristics(const std::string& text, std::map<std::string, std::vector<std::string>>& characteristics)
{
    for (const auto& token : SplitSkippingEmpty(text, PresetWords::kCharacteristicsEntrySeparator))
    {
        // Only the first two pieces count: the key and its joined values. Further pieces are
        // ignored, and a key that comes up again replaces its earlier values.
        const auto pieces = SplitSkippingEmpty(token, PresetWords::kCharacteristicsKeySeparator);
        if (pieces.empty())
            continue;
        std::vector<std::string> values;
        if (pieces.size() > 1)
            values = SplitSkippingEmpty(pieces[1], PresetWords::kCharacteristicsValueSeparator);
        characteristics[pieces[0]] = std::move(values);
    }
}

// A field at its "not set" value has its key removed rather than stored, so a stale entry from an
// earlier read cannot come back. MirrorFromMetadata gives the same default for a missing key.
void SetOrErase(Metadata& metadata, const char* key, bool present, const std::string& value)
{
    if (present)
        metadata[key] = value;
    else
        metadata.erase(key);
}

int32_t ReadInt(const Metadata& metadata, const char* key, int32_t absent)
{
    const auto found = metadata.find(key);
    // std::stoi throws on text that does not start with a number or does not fit an int. That
    // fails the whole read instead of giving a default.
    return found == metadata.end() ? absent : std::stoi(found->second);
}

// Part instrument ids are written unsigned; values above the signed range come back as they were written.
int32_t ReadInstrumentId(const Metadata& metadata, const char* key)
{
    const auto found = metadata.find(key);
    if (found == metadata.end())
        return 0;
    // Parsed wider than 32 bits because the writer stores the unsigned form: an id of -1 is
    // written as 4294967295, which std::stoi would refuse.
    const long long value = std::stoll(found->second);
    if (value < INT32_MIN || value > static_cast<long long>(UINT32_MAX))
        throw std::out_of_range("stoi argument out of range");
    // 4294967295 becomes -1 again here. A text of "-1" also gives -1, since the mask maps it to
    // the same 32 bits.
    return static_cast<int32_t>(static_cast<uint32_t>(value & 0xFFFFFFFFLL));
}

std::string ReadText(const Metadata& metadata, const char* key)
{
    const auto found = metadata.find(key);
    return found == metadata.end() ? std::string() : found->second;
}

// Runs just before the map is written. Each condition here must be the counterpart of the default
// in MirrorFromMetadata, otherwise a dropped value would read back as something else.
void MirrorIntoMetadata(PresetDataId& id)
{
    Metadata& m = id.mMetadata;
    m.erase(PresetWords::kTags);
    SetOrErase(m, kPlaylistPreset, id.mPlaylistPreset > 0, std::to_string(id.mPlaylistPreset));
    SetOrErase(m, kInstrumentPart1, id.mInstrumentPart1 != 0,
               std::to_string(static_cast<uint32_t>(id.mInstrumentPart1)));
    // A part's version goes with its instrument id: when the id is 0, the version is removed even
    // if it holds text.
    SetOrErase(m, kInstVersionPart1, id.mInstrumentPart1 != 0, id.mInstrumentVersionPart1);
    SetOrErase(m, kInstrumentPart2, id.mInstrumentPart2 != 0,
               std::to_string(static_cast<uint32_t>(id.mInstrumentPart2)));
    SetOrErase(m, kInstVersionPart2, id.mInstrumentPart2 != 0, id.mInstrumentVersionPart2);
    // -1 means no variation, so index 0 is a real value and is stored. The hardware version and
    // init flag below use -1 in the same way.
    SetOrErase(m, kPart1VariationIdx, id.mVariationIndexPart1 != -1, std::to_string(id.mVariationIndexPart1));
    SetOrErase(m, kPart2VariationIdx, id.mVariationIndexPart2 != -1, std::to_string(id.mVariationIndexPart2));
    SetOrErase(m, kHostVersionFirst, !id.mHostVersionFirst.empty(), id.mHostVersionFirst);
    SetOrErase(m, kHostVersionLast, !id.mHostVersionLast.empty(), id.mHostVersionLast);
    SetOrErase(m, kOriginalPackName, !id.mOriginalPackName.empty(), id.mOriginalPackName);
    SetOrErase(m, kOriginalPresetName, !id.mOriginalPresetName.empty(), id.mOriginalPresetName);
    SetOrErase(m, kOriginalFactory, id.mOriginalFactory, "1");
    SetOrErase(m, kArtist, !id.mArtist.empty(), id.mArtist);
    SetOrErase(m, kSubtype, !id.mSubtype.empty(), id.mSubtype);
    SetOrErase(m, kType, !id.mType.empty(), id.mType);
    SetOrErase(m, kCharacteristics, !id.mCharacteristics.empty(), EncodeCharacteristics(id.mCharacteristics));
    SetOrErase(m, kHardwareVersion, id.mHardwareVersion != -1, std::to_string(id.mHardwareVersion));
    SetOrErase(m, kIsInitPreset, id.mIsInitPreset != -1, std::to_string(id.mIsInitPreset));
}

// The map decides: a typed field whose key is missing is reset to its default, not left at the
// value it had. Numbers that cannot be parsed throw, so the record is refused.
void MirrorFromMetadata(PresetDataId& id)
{
    const Metadata& m = id.mMetadata;
    id.mPlaylistPreset = ReadInt(m, kPlaylistPreset, 0);
    id.mInstrumentPart1 = ReadInstrumentId(m, kInstrumentPart1);
    id.mInstrumentVersionPart1 = ReadText(m, kInstVersionPart1);
    id.mInstrumentPart2 = ReadInstrumentId(m, kInstrumentPart2);
    id.mInstrumentVersionPart2 = ReadText(m, kInstVersionPart2);
    id.mVariationIndexPart1 = ReadInt(m, kPart1VariationIdx, -1);
    id.mVariationIndexPart2 = ReadInt(m, kPart2VariationIdx, -1);
    id.mHostVersionFirst = ReadText(m, kHostVersionFirst);
    id.mHostVersionLast = ReadText(m, kHostVersionLast);
    id.mOriginalPackName = ReadText(m, kOriginalPackName);
    id.mOriginalPresetName = ReadText(m, kOriginalPresetName);
    id.mOriginalFactory = ReadInt(m, kOriginalFactory, 0) > 0;
    id.mArtist = ReadText(m, kArtist);
    id.mSubtype = ReadText(m, kSubtype);
    id.mType = ReadText(m, kType);
    const auto characteristics = m.find(kCharacteristics);
    if (characteristics == m.end())
        id.mCharacteristics.clear();
    else
        DecodeCharacteristics(characteristics->second, id.mCharacteristics);
    id.mHardwareVersion = ReadInt(m, kHardwareVersion, -1);
    id.mIsInitPreset = ReadInt(m, kIsInitPreset, -1);
}

// The standard text-to-float conversion in the "C" locale: leading blanks skipped, a leading part is
// enough, a value out of float range does not convert.
bool ConvertsToFloat(const std::string& text, float& value)
{
    // Made once and kept for the life of the process. Using it instead of the global locale keeps
    // "0.5" readable where the user's decimal sign is a comma.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtof_l sets errno only on an error and does not clear it, so an old ERANGE would otherwise
    // be taken for this call's.
    errno = 0;
    const float converted = strtof_l(begin, &end, cLocale);
    if (end == begin)
        return false;
    // ERANGE is also reported for values too small for a float. Checking for infinity refuses
    // "1e50" but lets "1e-50" through as a value at or near zero.
    if (errno == ERANGE && std::isinf(converted))
        return false;
    value = converted;
    return true;
}

// The legacy head of version-0 records.
struct LegacyHead
{
    uint8_t a = 0;
    uint8_t b = 0;
    uint8_t c = 0;
    int32_t m = 0;
    bool dropped = false;

    template <class Archive>
    void Load(Archive& archive)
    {
        // The fields stand in this order ahead of the identity. The last one is read just to move
        // past it; ApplyTo does not use it.
        archive >> a >> b >> c >> m >> dropped;
    }

    void ApplyTo(PresetDataId& id) const
    {
        // The first two flags cross over: b goes to mFlag1 and a to mFlag2. This has to run after
        // the identity is read, as both callers do.
        id.mFlag1 = b;
        id.mFlag2 = a;
        id.mFlag3 = c;
        // Modes from 2 upwards are folded into 1, so 3 becomes 1, while 0 and 1 stay as they are.
        id.mMode = m >= 2 ? 1 : m;
    }
};

// Lets a stream read the caller's characters in place, without a copy. The viewed text must
// outlive the buffer.
class ViewBuffer : public std::streambuf
{
public:
    explicit ViewBuffer(std::string_view text)
    {
        // setg wants a non-const pointer. Only a get area is set and no put area, so the buffer
        // has nowhere to write into the text.
        char* data = const_cast<char*>(text.data());
        setg(data, data, data + text.size());
    }
};

template <class T>
void ReadObject(std::string_view text, T& target)
{
    try
    {
        ViewBuffer buffer(text);
        std::istream stream(&buffer);
        stream.imbue(std::locale::classic());
        // Reading into a copy gives both promises at once: fields the archive lacks keep the
        // target's values, and an exception halfway leaves the target alone.
        T read(target);
        {
            PresetIArchive archive(stream);
            archive >> read;
        }
        // Reached only after the whole object was read and the archive was closed.
        target = std::move(read);
    }
    catch (const std::exception& e)
    {
        THROW_CEXCEPTION(std::string("Can't read preset archive: ") + e.what());
    }
}

// Adds the logged, non-throwing answer to ReadObject. The target is unchanged whenever this
// returns false.
template <class T>
bool ReadLogged(std::string_view text, T& target, std::string_view source)
{
    try
    {
        ReadObject(text, target);
        return true;
    }
    catch (const std::exception& e)
    {
        CLOG("preset", LogLevel::Error, "Refused ", source, ": ", e.what());
        return false;
    }
}

template <class T>
void WriteThrough(std::streambuf& buffer, const T& object)
{
    std::ostream stream(&buffer);
    stream.imbue(std::locale::classic());
    {
        // The inner scope ends the archive before the stream is checked, so a failure while it
        // finishes is noticed too.
        PresetOArchive archive(stream);
        archive << object;
    }
    if (!stream)
        THROW_CEXCEPTION("Can't write preset archive");
}

// Writes into a text that grows as it fills, starting from the size of the last text written: a state's text
// (hundreds of kilobytes) is written once, mostly without growing.
class GrowingTextBuffer : public std::streambuf
{
public:
    // The put area lies directly over the caller's string. Until Finish is called, that string has
    // the size of the room, not of the text, and must not be touched from outside.
    explicit GrowingTextBuffer(std::string& text, size_t expected) : mText(text)
    {
        mText.resize(std::max<size_t>(expected, kFirstSize));
        setp(mText.data(), mText.data() + mText.size());
    }

    // The text as written: its size is what was written.
    void Finish()
    {
        // Written() is computed from the pointers before the resize. Without this cut the text
        // would end in unused filler characters.
        mText.resize(Written());
        setp(nullptr, nullptr);
    }

protected:
    // Called by the stream when the put area is full. An eof argument carries no character, so it
    // is answered as a success without writing.
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        Grow(1);
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }
    // Copies a run of characters in one go. Room is made for the whole run first, so memcpy stays
    // inside the string.
    std::streamsize xsputn(const char* bytes, std::streamsize count) override
    {
        if (count <= 0)
            return 0;
        const auto size = static_cast<size_t>(count);
        if (static_cast<size_t>(epptr() - pptr()) < size)
            Grow(size);
        std::memcpy(pptr(), bytes, size);
        // pbump takes an int: a long write moves in steps.
        for (size_t left = size; left > 0;)
        {
            const size_t step = std::min<size_t>(left, INT_MAX);
            pbump(static_cast<int>(step));
            left -= step;
        }
        return count;
    }

private:
    static constexpr size_t kFirstSize = 4096;

    size_t Written() const { return static_cast<size_t>(pptr() - pbase()); }

    void Grow(size_t needed)
    {
        // Taken before the resize, which may move the string and leave the old pointers dangling.
        const size_t written = Written();
        // At least doubles, so many small writes cause few moves. With a size of 4096, 4000
        // written and 10000 needed, the new size is 14000, since 8192 would not be enough.
        mText.resize(std::max(mText.size() * 2, written + needed));
        // setp puts the write position back to the start; the loop below moves it forward over
        // what was already written.
        setp(mText.data(), mText.data() + mText.size());
        for (size_t left = written; left > 0;)
        {
            const size_t step = std::min<size_t>(left, INT_MAX);
            pbump(static_cast<int>(step));
            left -= step;
        }
    }

    std::string& mText;
};

// The size of the last text written, a good first guess for the next (a state is written again and again).
std::atomic<size_t> gLastWrittenSize {0};

template <class T>
std::string WriteObject(const T& object)
{
    std::string text;
    // Relaxed order is enough, because the value is just a guess at the size: a stale one costs
    // some growth or memory but does not alter the text.
    const size_t last = gLastWrittenSize.load(std::memory_order_relaxed);
    // An eighth is added for small increases: after a text of 400000 characters the next starts
    // with room for 450000. Small guesses are raised to kFirstSize by the buffer.
    GrowingTextBuffer buffer(text, last + last / 8);
    WriteThrough(buffer, object);
    buffer.Finish();
    // Room well beyond the text is given back: a text can be kept for long (undo steps, presets).
    if (text.capacity() > text.size() + text.size() / 4 + 4096)
        text.shrink_to_fit();
    gLastWrittenSize.store(text.size(), std::memory_order_relaxed);
    return text;
}
} // namespace

// One template serves both directions. Loading adds fields by version in the order they stand in
// the text, so a new field may only go at the place where its version writes it.
template <class Archive>
void PresetDataId::serialize(Archive& archive, unsigned int version)
{
    if constexpr (Archive::is_loading::value)
    {
        CheckVersion("PresetDataId", version);
        if (version == 0)
        {
            archive >> mName >> mSoundDesigner >> mLegacyType >> mIsFactory;
            // Version 0 has no pack name, so it follows from the factory flag. The return leaves
            // the other fields alone; PresetData and the parse helper then set the flags and mode
            // from the legacy head.
            mPackName = mIsFactory ? PresetWords::kFactory : PresetWords::kUser;
            return;
        }
        archive >> mName >> mPackName >> mInstrumentId >> mSoundDesigner >> mLegacyType >> mLegacyCharacteristics;
        archive >> mIsFactory >> mFavorite >> mComment >> mSaveTime >> mInstrumentVersion;
        if (version >= 2)
            archive >> mFlag1 >> mFlag2 >> mFlag3 >> mMode;
        if (version >= 4)
            archive >> mVariationIndex;
        if (version >= 5)
            archive >> mProductIds >> mExtraText;
        if (version == 6)
        {
            // Only version 6 carries this as a number of its own. It is moved into the metadata,
            // where 0 means nothing to keep and an entry already present wins.
            uint64_t sampleDuration = 0;
            archive >> sampleDuration;
            if (sampleDuration != 0)
                mMetadata.emplace(kSampleDuration, std::to_string(sampleDuration));
        }
        if (version >= 7)
        {
            archive >> mMetadata;
            MirrorFromMetadata(*this);
        }
        if (version == 8 || version == 9)
        {
            // The list is not kept, but it must be read so that the fields after it are found at
            // the right place.
            std::vector<std::string> discarded;
            archive >> discarded;
        }
        // Comes after MirrorFromMetadata on purpose: the value stored by version 9 replaces the
        // one taken from the map.
        if (version == 9)
            archive >> mPlaylistPreset;
    }
    else
    {
        archive << mName << mPackName << mInstrumentId << mSoundDesigner << mLegacyType << mLegacyCharacteristics;
        archive << mIsFactory << mFavorite << mComment << mSaveTime << mInstrumentVersion;
        archive << mFlag1 << mFlag2 << mFlag3 << mMode << mVariationIndex << mProductIds << mExtraText;
        // Must come before the map is written, so that changes made to the typed fields since the
        // last read reach the text. This is where writing alters the object.
        MirrorIntoMetadata(*this);
        archive << mMetadata;
    }
}

template <class Archive>
void PresetData::serialize(Archive& archive, unsigned int version)
{
    if constexpr (Archive::is_loading::value)
    {
        CheckVersion("PresetData", version);
        // In version 0 the head stands before the identity in the text but belongs to it, so it is
        // held here until the identity has been read.
        LegacyHead head;
        if (version == 0)
            head.Load(archive);
        archive >> mId;
        if (version == 0)
            head.ApplyTo(mId);
        archive >> mChildren;
        if (version >= 3)
            archive >> mChildrenOfChildren;
        archive >> mParamValues >> mStringValues;
        if (version == 0)
        {
            // Version 0 keeps numbers among the text values. Those that convert move to
            // mParamValues, replacing an entry of the same name: "0.5" moves, "12 dB" moves as 12,
            // "abc" stays.
            for (auto entry = mStringValues.begin(); entry != mStringValues.end();)
            {
                float value = 0.0f;
                if (ConvertsToFloat(entry->second, value))
                {
                    mParamValues[entry->first] = value;
                    entry = mStringValues.erase(entry);
                }
                else
                    ++entry;
            }
        }
    }
    else
    {
        // Changes the record itself, not a copy, so the caller's values afterwards match the text.
        for (auto& [name, value] : mParamValues)
            if (!std::isfinite(value))
                value = 0.0f;
        archive << mId << mChildren << mChildrenOfChildren << mParamValues << mStringValues;
    }
}

template <class Archive>
void PresetDataFactoryModified::serialize(Archive& archive, unsigned int /*version*/)
{
    archive& mFavorite;
}

// Reads the beginning of a PresetData text and stops after the identity, leaving children and
// parameter values unparsed. Its steps must stay the same as the start of PresetData::serialize.
template <class Archive>
void PresetDataParseHelper::serialize(Archive& archive, unsigned int version)
{
    static_assert(Archive::is_loading::value, "a parse helper is never written");
    // The name given is that of the record whose text is being read, so a refusal reads the same
    // as for a full read.
    CheckVersion("PresetData", version);
    LegacyHead head;
    if (version == 0)
        head.Load(archive);
    archive >> mId;
    if (version == 0)
        head.ApplyTo(mId);
}

// The template bodies are in this file, so other code that calls serialize, such as ReadRecord for
// banks, links against these instances. The parse helper has no writing one because its
// static_assert forbids it.
template void PresetDataId::serialize<PresetIArchive>(PresetIArchive&, unsigned int);
template void PresetDataId::serialize<PresetOArchive>(PresetOArchive&, unsigned int);
template void PresetData::serialize<PresetIArchive>(PresetIArchive&, unsigned int);
template void PresetData::serialize<PresetOArchive>(PresetOArchive&, unsigned int);
template void PresetDataFactoryModified::serialize<PresetIArchive>(PresetIArchive&, unsigned int);
template void PresetDataFactoryModified::serialize<PresetOArchive>(PresetOArchive&, unsigned int);
template void PresetDataParseHelper::serialize<PresetIArchive>(PresetIArchive&, unsigned int);

std::string PresetArchive::Write(PresetData& record)
{
    return WriteObject(record);
}

std::string PresetArchive::Write(const PresetDataFactoryModified& flag)
{
    return WriteObject(flag);
}

void PresetArchive::ReadOrThrow(std::string_view text, PresetData& record)
{
    ReadObject(text, record);
}

void PresetArchive::ReadOrThrow(std::string_view text, PresetDataParseHelper& head)
{
    ReadObject(text, head);
}

void PresetArchive::ReadOrThrow(std::string_view text, PresetDataFactoryModified& flag)
{
    ReadObject(text, flag);
}

bool PresetArchive::Read(std::string_view text, PresetData& record, std::string_view source)
{
    return ReadLogged(text, record, source);
}

bool PresetArchive::Read(std::string_view text, PresetDataParseHelper& head, std::string_view source)
{
    return ReadLogged(text, head, source);
}

bool PresetArchive::Read(std::string_view text, PresetDataFactoryModified& flag, std::string_view source)
{
    return ReadLogged(text, flag, source);
}
} // namespace JuceVelmoraLib
