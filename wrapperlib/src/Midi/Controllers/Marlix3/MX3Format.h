/*
 * Builds the byte messages for the keyboard and keeps a scrolling list on it up to date. A Message
 * collects properties by key and Serialize turns them into bytes; the Make functions and
 * ListScreen are built on it. ListScreen holds all rows but sends those that VisibleWindow
 * selects: a title and the whole window on a refresh, or just the newly uncovered rows on a short
 * scroll. Its bytes leave through the Send callback given at construction.
 */
#pragma once
// The third-generation keyboard's screen messages: a type byte, then key-value properties, each ended by
// 0x00; and the list model that keeps a seven-row window of a long list in step with the keyboard.
#include "basictools/CLog.h"

#include <boost/signals2/signal.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace WrapperLib
{
namespace MX3Format
{
using Bytes = std::vector<uint8_t>;
using Icon = uint16_t;

// Message type ids.
namespace MessageType
{
inline constexpr uint16_t GlobalColour = 0;
inline constexpr uint16_t ListTitle = 20;
inline constexpr uint16_t ListAppend = 21;
inline constexpr uint16_t ListPrepend = 22;
inline constexpr uint16_t ListTitleWithIcons = 40;
} // namespace MessageType

struct Number
{
    uint16_t value = 0;
};
struct Colour
{
    uint32_t rgb = 0;
};
// Byte, number, colour or a view of text bytes (the caller's string lives until serialisation).
using PropertyValue = std::variant<uint8_t, Number, Colour, std::string_view>;

// Setting a key again replaces its earlier value, and the returned reference allows chained calls.
// Text is held as a view, so a temporary string passed to Set must not be gone by the time
// Serialize runs.
class Message
{
public:
    explicit Message(uint16_t type) : mType(type) {}
    Message& Set(uint8_t key, PropertyValue value)
    {
        mProperties[key] = value;
        return *this;
    }
    // Booleans travel as the bytes 0 and 1.
    Message& SetFlag(uint8_t key, bool value) { return Set(key, PropertyValue(static_cast<uint8_t>(value ? 1 : 0))); }
    Bytes Serialize() const;

    uint16_t mType;
    // Sorted by key, which fixes the order of the properties in the serialised message.
    std::map<uint8_t, PropertyValue> mProperties;
};

// One channel of a colour as the keyboard takes it: 1 + c * 126 / 255.
uint8_t ColourChannel(uint8_t channel);

// Owns its text, unlike PopupContent, whose lines are views and must outlive the call that builds
// the message.
struct TextLine
{
    std::string text;
    uint32_t colour = 0;
    bool hasColour = false;
};

struct PopupContent
{
    std::string_view line1;
    std::string_view line2;
    uint8_t value = 0;
    uint32_t colour = 0;
    bool hasColour = false;
    uint16_t type = 28;
};

Message& SetTextLine(Message& message, uint8_t key, const TextLine& line);
Bytes MakePopupMessage(const PopupContent& content);
Bytes MakeButtonMessage(uint8_t buttonIndex, uint8_t mode, std::string_view text1, std::string_view text2,
                        std::optional<Icon> icon, std::optional<uint32_t> colour);

std::optional<Icon> IconFromName(std::string_view name);
Icon IconFromCategory(std::string_view name);
std::optional<Icon> IconFromInstrument(int32_t instrumentId);

// The rows [first, end) of a list of n rows shown with the cursor at c.
struct Window
{
    size_t first = 0;
    size_t end = 0;
};
Window VisibleWindow(size_t rows, size_t cursor);

struct NoPayload
{};

// The payload stays on this side and is not put into row messages. A row without its own icon
// falls back to the list's mDefaultIcon.
template <class T>
struct ListItem
{
    std::string text;
    T payload {};
    std::optional<Icon> icon;
};

template <class T>
class ListScreen
{
public:
    using Item = ListItem<T>;
    using Send = std::function<void(const Bytes&)>;

    // The callback must be callable, since an empty std::function throws when a message is sent.
    ListScreen(std::string title, Send send) : mTitle(std::move(title)), mSend(std::move(send)) {}

    // Sends the title first, then the window's rows from top to bottom, each carrying the cursor.
    // An empty list sends the title alone, with a count of 0.
    void FullRefresh()
    {
        if (!mRefreshEnabled)
            return;
        const Window window = VisibleWindow(mItems.size(), mCurrent);
        CLOG_AT("controllers", LogLevel::Debug, "Visible range [", window.first, ", ", window.end, "[");
        mSend(TitleMsg());
        for (size_t i = window.first; i < window.end; ++i)
            mSend(AppendMsg(i, mItems[i], static_cast<uint16_t>(mCurrent)));
    }

    void SetCurrent(size_t index)
    {
        if (index == mCurrent)
            return;
        // An index past the end goes to the last row: with 5 rows, 9 becomes 4. If the cursor was
        // already there, nothing is sent, but listeners are still called with equal old and new
        // values.
        if (!mItems.empty())
            index = std::min(index, mItems.size() - 1);
        const size_t old = mCurrent;
        // Stored before ScrollMsg, because a long jump ends in FullRefresh, which reads mCurrent
        // rather than an argument.
        mCurrent = index;
        ScrollMsg(old, index);
        mCurrentChanged(old, index);
    }

    // Picks the smallest update for a move. A jump of seven or more rows redraws everything; a
    // shorter one sends the rows entering the window, or just the cursor when the window stays
    // put.
    void ScrollMsg(size_t from, size_t to)
    {
        if (from == to)
            return;
        if ((from > to ? from - to : to - from) >= 7)
        {
            FullRefresh();
            return;
        }
        const Window before = VisibleWindow(mItems.size(), from);
        const Window after = VisibleWindow(mItems.size(), to);
        const auto cursor = static_cast<uint16_t>(to);
        if (to > from && after.end > before.end)
        {
            // With 20 rows, moving from 2 to 6 shifts the window from [0, 7) to [3, 10), so rows
            // 7, 8 and 9 are appended and row 7 alone carries the cursor.
            for (size_t i = before.end; i < after.end; ++i)
                mSend(AppendMsg(i, mItems[i], i == before.end ? std::optional<uint16_t>(cursor) : std::nullopt));
            return;
        }
        if (to < from && after.first < before.first)
        {
            // Runs downwards so that each prepended row lands above the one before it. Moving from
            // 10 to 6 in 20 rows prepends 6, 5, 4, 3, with the cursor on row 6. The test reads j
            // before the decrement, so the loop can reach row 0 despite the unsigned type.
            for (size_t j = before.first; j-- > after.first;)
                mSend(PrependMsg(j, mItems[j], j + 1 == before.first ? std::optional<uint16_t>(cursor) : std::nullopt));
            return;
        }
        CLOG_AT("controllers", LogLevel::Debug, "");
        // The window did not move, for example from 0 to 2, so an append message without text
        // carries the cursor alone.
        mSend(Message(MessageType::ListAppend).Set(3, Number {cursor}).Serialize());
    }

    // The count is that of all rows, not of the window. One row with an icon, or a default icon,
    // switches the whole list to the title type with icons.
    Bytes TitleMsg() const
    {
        CLOG_AT("controllers", LogLevel::Debug, mTitle, "has side icon: ", mDefaultIcon ? 1 : 0);
        Message message(mHasItemIcons || mDefaultIcon ? MessageType::ListTitleWithIcons : MessageType::ListTitle);
        message.Set(0, std::string_view(mTitle));
        if (mTitleIcon)
            message.Set(1, static_cast<uint8_t>(*mTitleIcon & 0xFF));
        message.Set(2, Number {static_cast<uint16_t>(mItems.size())});
        return message.Serialize();
    }
    Bytes AppendMsg(size_t index, const Item& item, std::optional<uint16_t> cursor) const
    {
        return RowMsg(MessageType::ListAppend, index, item, cursor);
    }
    Bytes PrependMsg(size_t index, const Item& item, std::optional<uint16_t> cursor) const
    {
        return RowMsg(MessageType::ListPrepend, index, item, cursor);
    }

    // Refreshes when the new row falls inside the window: with the cursor at 0, the first seven
    // additions each redraw and the eighth does not. To fill a list in one go, turn
    // mRefreshEnabled off, add the rows, turn it on and call FullRefresh.
    void AddItem(Item item)
    {
        const size_t index = mItems.size();
        if (item.icon)
            mHasItemIcons = true;
        mItems.push_back(std::move(item));
        const Window window = VisibleWindow(mItems.size(), mCurrent);
        if (index >= window.first && index < window.end && mRefreshEnabled)
            FullRefresh();
    }

    void Clear()
    {
        mItems.clear();
        // Set directly, so mCurrentChanged does not fire for this move.
        mCurrent = 0;
        mHasItemIcons = false;
        FullRefresh();
    }

    size_t GetCurrent() const { return mCurrent; }

    std::string mTitle;
    std::optional<Icon> mTitleIcon;
    std::optional<Icon> mDefaultIcon;
    std::vector<Item> mItems;
    // Holds back FullRefresh and the redraw in AddItem; the row and cursor messages of a short
    // scroll do not consult it.
    bool mRefreshEnabled = true;
    bool mHasItemIcons = false;
    std::optional<size_t> mSelected;
    boost::signals2::signal<void(size_t, size_t)> mCurrentChanged;

private:
    // The index is not sent; it serves to compare the row with mSelected for the flag in property
    // 2. The text is viewed, not copied, which is fine because the bytes are made before
    // returning.
    Bytes RowMsg(uint16_t type, size_t index, const Item& item, std::optional<uint16_t> cursor) const
    {
        CLOG_AT("controllers", LogLevel::Debug, item.text);
        Message message(type);
        message.Set(0, std::string_view(item.text));
        if (const std::optional<Icon> icon = item.icon ? item.icon : mDefaultIcon)
            message.Set(1, static_cast<uint8_t>(*icon & 0xFF));
        message.SetFlag(2, mSelected.has_value() && *mSelected == index);
        if (cursor)
            message.Set(3, Number {*cursor});
        return message.Serialize();
    }

    size_t mCurrent = 0;
    Send mSend;
};
} // namespace MX3Format
} // namespace WrapperLib
