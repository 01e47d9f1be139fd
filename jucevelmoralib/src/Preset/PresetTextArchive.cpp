/*
 * Writes and reads presets as Boost text archives, with its own handling of the header, floats,
 * strings and collection sizes. The writer puts out signature and library version itself, and the
 * reader takes them in again while it is constructed, so both sides must keep the same order. On
 * reading, sizes and floats are parsed straight from the stream buffer, and uncommon forms go to
 * the standard stream reading. Lengths and counts are compared with the characters left before
 * they are used, and input that does not fit ends in an archive exception.
 */
#include "jucevelmoralib/src/Preset/PresetTextArchive.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/impl/archive_serializer_map.ipp>
#include <boost/archive/impl/basic_text_iarchive.ipp>
#include <boost/archive/impl/basic_text_oarchive.ipp>
#include <boost/archive/impl/text_iarchive_impl.ipp>
#include <boost/archive/impl/text_oarchive_impl.ipp>

#include <charconv>
#include <cmath>
#include <ios>
#include <sstream>
#include <limits>

namespace JuceVelmoraLib
{
// The no_header flag stops the base class from writing a header, so the body writes one, with a
// fixed library version in place of that of the Boost in use.
PresetOArchive::PresetOArchive(std::ostream& stream)
    : boost::archive::text_oarchive_impl<PresetOArchive>(stream, boost::archive::no_header)
{
    const std::string signature(boost::archive::BOOST_ARCHIVE_SIGNATURE());
    *this << signature;
    *this << boost::serialization::library_version_type(kLibraryVersion);
}

PresetOArchive::~PresetOArchive() = default;

void PresetOArchive::save(const float& value)
{
    // Writes the separator that is due before this value. Skipping it would run two numbers
    // together.
    newtoken();
    if (os.fail())
        boost::serialization::throw_exception(
            boost::archive::archive_exception(boost::archive::archive_exception::output_stream_error));
    // The stream's default notation at 8 digits is printf's "%.8g", which the conversion below gives without
    // the stream's locale machinery; a value that is not finite keeps the stream's own text.
    if (std::isfinite(value))
    {
        char text[32];
        // Eight significant digits with trailing zeros left out, so 0.1f is written as "0.1".
        // Sign, point and exponent fit easily into 32 characters.
        const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 8);
        if (error == std::errc())
        {
            os.write(text, end - text);
            return;
        }
    }
    os.unsetf(std::ios_base::floatfield);
    os.precision(8);
    os << value;
}

PresetIArchive::PresetIArchive(std::istream& stream)
    : boost::archive::text_iarchive_impl<PresetIArchive>(stream, boost::archive::no_header)
{
    // Reads signature and library version, the first two values in the archive, and throws if the
    // signature is not Boost's.
    init();
}

PresetIArchive::~PresetIArchive() = default;

// in_avail() counts the characters ready in the buffer, which for a string stream is all the text
// left. The size checks below rely on that; a negative answer counts as nothing left.
std::size_t PresetIArchive::Remaining()
{
    const std::streamsize available = is.rdbuf()->in_avail();
    return available > 0 ? static_cast<std::size_t>(available) : 0;
}

namespace
{
[[noreturn]] void ThrowStreamError()
{
    boost::serialization::throw_exception(
        boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error));
}
} // namespace

// Skips blanks and gathers digits without the stream's formatted input. The character after the
// last digit stays unread, which load() for strings relies on to find its separating blank.
void PresetIArchive::ReadSize(std::size_t& value)
{
    std::streambuf* buffer = is.rdbuf();
    if (buffer == nullptr || !is.good())
        ThrowStreamError();
    using Traits = std::char_traits<char>;
    Traits::int_type c = buffer->sgetc();
    while (c != Traits::eof() && (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f' || c == '\v'))
        c = buffer->snextc();
    // A sign or anything else but a digit: the stock reading decides, from the same place.
    if (c == Traits::eof() || c < '0' || c > '9')
    {
        boost::archive::basic_text_iprimitive<std::istream>::load(value);
        return;
    }
    std::size_t parsed = 0;
    while (c != Traits::eof() && c >= '0' && c <= '9')
    {
        const auto digit = static_cast<std::size_t>(c - '0');
        // Tests before multiplying, since unsigned overflow would wrap silently. With a limit of
        // 255 and 25 read so far, a 5 passes (250 / 10 = 25) and a 6 fails (249 / 10 = 24).
        if (parsed > (std::numeric_limits<std::size_t>::max() - digit) / 10)
            ThrowStreamError(); // the stock reading fails on a value out of range
        parsed = parsed * 10 + digit;
        c = buffer->snextc();
    }
    // Reading through the buffer does not touch the stream's state, so the end of input has to be
    // recorded by hand.
    if (c == Traits::eof())
        is.setstate(std::ios_base::eofbit);
    value = parsed;
}

// The form is length, blank, bytes: "5 hello". After the 5 there are 6 characters left, so a valid
// length is always smaller than what remains.
void PresetIArchive::load(std::string& text)
{
    std::size_t size = 0;
    ReadSize(size);
    // One separating blank, then the bytes.
    if (size >= Remaining())
    {
        // Only an empty string at the very end may lack its blank; any other length that reaches
        // here asks for more than there is.
        if (size != 0 || is.peek() != std::char_traits<char>::eof())
            ThrowStreamError();
        text.clear();
        return;
    }
    is.get();
    // Allocated only after the length check, so a false length cannot request a huge block.
    text.resize(size);
    if (size > 0)
    {
        is.read(text.data(), static_cast<std::streamsize>(size));
        if (is.gcount() != static_cast<std::streamsize>(size))
            ThrowStreamError();
    }
}

// Refuses a count that the remaining text cannot hold, before the caller sizes a container by it.
void PresetIArchive::load(boost::serialization::collection_size_type& count)
{
    std::size_t value = 0;
    ReadSize(value);
    // Every element takes at least one character.
    if (value > Remaining())
        ThrowStreamError();
    count = boost::serialization::collection_size_type(value);
}
// Collects one token from the buffer, converts it independently of the locale and changes value
// only on success.
void PresetIArchive::load(float& value)
{
    std::streambuf* buffer = is.rdbuf();
    if (buffer == nullptr || !is.good())
        ThrowStreamError();
    using Traits = std::char_traits<char>;
    Traits::int_type c = buffer->sgetc();
    while (c != Traits::eof() && (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f' || c == '\v'))
        c = buffer->snextc();
    // Digits, signs, point and exponent only: "nan", "inf" and hexadecimal forms stay refused.
    char token[64];
    std::size_t length = 0;
    while (c != Traits::eof() && length < sizeof token)
    {
        const char ch = Traits::to_char_type(c);
        if (!((ch >= '0' && ch <= '9') || ch == '-' || ch == '+' || ch == '.' || ch == 'e' || ch == 'E'))
            break;
        token[length++] = ch;
        c = buffer->snextc();
    }
    // A token that fills the buffer may have been cut off, so it is refused like an empty one.
    if (length == 0 || length == sizeof token)
        ThrowStreamError();
    float parsed = 0.0f;
    const auto [end, error] = std::from_chars(token, token + length, parsed);
    // The whole token must be used up: "1-2" converts to 1 but stops early and so goes to the
    // second reading, which refuses it.
    if (error != std::errc() || end != token + length)
    {
        // Rare forms (a leading plus, a value beyond the float range, a dangling exponent): the stock
        // reading decides.
        std::istringstream single(std::string(token, length));
        // Fixes the point as decimal sign, whatever the global locale says.
        single.imbue(std::locale::classic());
        single >> parsed;
        if (single.fail() || single.peek() != Traits::eof())
            ThrowStreamError();
    }
    if (c == Traits::eof())
        is.setstate(std::ios_base::eofbit);
    value = parsed;
}
} // namespace JuceVelmoraLib

// The member definitions of these Boost templates come from the .ipp headers included above, so
// they are instantiated here for both archive classes. Without these lines, other sources that use
// the archives would fail to link.
template class boost::archive::basic_text_oarchive<JuceVelmoraLib::PresetOArchive>;
template class boost::archive::text_oarchive_impl<JuceVelmoraLib::PresetOArchive>;
template class boost::archive::detail::archive_serializer_map<JuceVelmoraLib::PresetOArchive>;
template class boost::archive::basic_text_iarchive<JuceVelmoraLib::PresetIArchive>;
template class boost::archive::text_iarchive_impl<JuceVelmoraLib::PresetIArchive>;
template class boost::archive::detail::archive_serializer_map<JuceVelmoraLib::PresetIArchive>;
