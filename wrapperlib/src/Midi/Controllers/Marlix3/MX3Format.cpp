// The third-generation keyboard's screen messages and name-to-icon tables.
#include "wrapperlib/src/Midi/Controllers/Marlix3/MX3Format.h"

#include <array>
#include <utility>

namespace WrapperLib
{
namespace MX3Format
{
namespace
{
// Joins several lambdas into one visitor; the using line makes their call operators overload each
// other, so std::visit picks one by the type of the held value. A property type that no lambda
// accepts fails to compile.
template <class... F>
struct Overloaded : F...
{
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Without a line feed, find gives npos and the whole text is kept. "Cutoff\nHz" becomes "Cutoff".
// The result is a view into the caller's text.
std::string_view UpToLineFeed(std::string_view text)
{
    return text.substr(0, text.find('\n'));
}

constexpr std::array<std::pair<std::string_view, Icon>, 8> kButtonIcons {{
    {"arrow-top", 1},
    {"arrow-bottom", 2},
    {"validate", 15},
    {"delete", 16},
    {"favorite-empty", 17},
    {"favorite-filled", 18},
    {"search", 22},
    {"edit", 24},
}};

// The position is the data: IconFromCategory returns index + 1, so inserting or reordering names
// changes the icons of the others.
constexpr std::array<std::string_view, 14> kCategoryIcons {
    "Bass", "Brass & Winds", "Drums",    "Electric Piano", "Keys",    "Lead",     "Organ",
    "Pad",  "Piano",         "Sequence", "Sound Effects",  "Strings", "Template", "Vocal"};

// The instrument icons known to the keyboard; every other instrument shows the generic one.
constexpr std::array<std::pair<int32_t, Icon>, 4> kInstrumentIcons {{{1, 18}, {5, 16}, {60, 18}, {97, 88}}};
constexpr Icon kGenericInstrumentIcon = 59;
} // namespace

// Maps 0..255 onto 1..127: 0 gives 1, 128 gives 64, 255 gives 127. The result fits seven bits and
// is never 0x00, the byte that ends a property.
uint8_t ColourChannel(uint8_t channel)
{
    return static_cast<uint8_t>(1 + channel * 126 / 255);
}

// The map is walked in ascending key order, so the order of the Set calls does not affect the
// bytes. Just the low byte of the type is sent.
Bytes Message::Serialize() const
{
    Bytes out;
    out.push_back(static_cast<uint8_t>(mType & 0xFF));
    for (const auto& [key, value] : mProperties)
    {
        out.push_back(key & 0x7F);
        std::visit(Overloaded {[&](uint8_t byte) { out.push_back(byte & 0x7F); },
                               [&](Number number) {
                                   // High seven bits first: 300 goes out as 2, 44, since 2 * 128 +
                                   // 44 = 300. Two such bytes hold at most 16383; higher bits are
                                   // dropped.
                                   out.push_back(static_cast<uint8_t>((number.value >> 7) & 0x7F));
                                   out.push_back(static_cast<uint8_t>(number.value & 0x7F));
                               },
                               [&](Colour colour) {
                                   out.push_back(ColourChannel(static_cast<uint8_t>((colour.rgb >> 16) & 0xFF)));
                                   out.push_back(ColourChannel(static_cast<uint8_t>((colour.rgb >> 8) & 0xFF)));
                                   out.push_back(ColourChannel(static_cast<uint8_t>(colour.rgb & 0xFF)));
                               },
                               [&](std::string_view text) {
                                   // A byte that reaches the keyboard as 0 would end the property early.
                                   for (const char c : text)
                                       if ((static_cast<uint8_t>(c) & 0x7F) != 0)
                                           out.push_back(static_cast<uint8_t>(c) & 0x7F);
                               }},
                   value);
        out.push_back(0x00);
    }
    return out;
}

// Takes up three keys in a row: text, colour flag, colour. With key 4 these are 4, 5 and 6, and 6
// is left out when the line has no colour. The message keeps a view of line.text, so the line must
// live until Serialize.
Message& SetTextLine(Message& message, uint8_t key, const TextLine& line)
{
    message.Set(key, std::string_view(line.text));
    message.SetFlag(static_cast<uint8_t>(key + 1), line.hasColour);
    if (line.hasColour)
        message.Set(static_cast<uint8_t>(key + 2), Colour {line.colour});
    return message;
}

Bytes MakePopupMessage(const PopupContent& content)
{
    Message message(content.type);
    message.Set(0, UpToLineFeed(content.line1));
    message.Set(1, UpToLineFeed(content.line2));
    message.Set(2, content.value);
    message.SetFlag(3, content.hasColour);
    if (content.hasColour)
        message.Set(4, Colour {content.colour});
    return message.Serialize();
}

// The type is the index plus one, as type 0 is the global colour: button 0 sends type 1. Property
// 1 counts the non-empty texts, 0 to 2. Icon and colour are left out when not given, and property
// 2 tells whether a colour follows.
Bytes MakeButtonMessage(uint8_t buttonIndex, uint8_t mode, std::string_view text1, std::string_view text2,
                        std::optional<Icon> icon, std::optional<uint32_t> colour)
{
    Message message(static_cast<uint16_t>(buttonIndex + 1));
    message.Set(0, mode);
    message.Set(1, static_cast<uint8_t>((text1.empty() ? 0 : 1) + (text2.empty() ? 0 : 1)));
    message.SetFlag(2, colour.has_value());
    if (icon)
        message.Set(3, static_cast<uint8_t>(*icon & 0xFF));
    if (colour)
        message.Set(4, Colour {*colour});
    // Cuts by bytes, not characters; a shorter text is kept whole.
    message.Set(5, text1.substr(0, 10));
    message.Set(6, text2.substr(0, 10));
    return message.Serialize();
}

std::optional<Icon> IconFromName(std::string_view name)
{
    for (const auto& [text, icon] : kButtonIcons)
        if (text == name)
            return icon;
    return std::nullopt;
}

// Exact, case-sensitive match: "Bass" gives 1 and "Vocal" 14. An unknown name gives 15, one past
// the table.
Icon IconFromCategory(std::string_view name)
{
    for (size_t i = 0; i < kCategoryIcons.size(); ++i)
        if (kCategoryIcons[i] == name)
            return static_cast<Icon>(i + 1);
    return 15;
}

// Id 0 means no icon at all, unlike an id missing from the table: 5 gives 16, 7 gives the generic
// 59.
std::optional<Icon> IconFromInstrument(int32_t instrumentId)
{
    if (instrumentId == 0)
        return std::nullopt;
    for (const auto& [id, icon] : kInstrumentIcons)
        if (id == instrumentId)
            return icon;
    return kGenericInstrumentIcon;
}

// Keeps the cursor on the fourth visible row except near the ends. With 20 rows, cursor 0 gives
// [0, 7), cursor 10 gives [7, 14) and cursor 19 gives [13, 20). Raising end to at least 7 before
// subtracting avoids unsigned wrap-around, so 5 rows give [0, 5).
Window VisibleWindow(size_t rows, size_t cursor)
{
    Window window;
    window.end = std::min(rows, std::max<size_t>(cursor, 3) + 4);
    window.first = std::max<size_t>(window.end, 7) - 7;
    return window;
}
} // namespace MX3Format
} // namespace WrapperLib
