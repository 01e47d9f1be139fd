// The third-generation keyboard's screen messages and the seven-row list window.
#include "wrapperlib/src/Midi/Controllers/Marlix3/MX3Format.h"

#include <gtest/gtest.h>

namespace
{
using namespace WrapperLib::MX3Format;

TEST(MX3Format, MessagesSerialiseByteForByte)
{
    const std::string title = "TYPES";
    // Fields go out in key order, not in the order they were set. A number takes two bytes of 7
    // bits, high part first, so 12 becomes 0x00 0x0C, and a zero byte closes each field.
    EXPECT_EQ(Message(20).Set(2, Number {12}).Set(0, std::string_view(title)).Serialize(),
              (Bytes {0x14, 0x00, 0x54, 0x59, 0x50, 0x45, 0x53, 0x00, 0x02, 0x00, 0x0C, 0x00}));
    // Each colour channel is halved to fit 7 bits and 0 is raised to 1, so FF, 80, 00 become 127,
    // 64, 1.
    EXPECT_EQ(Message(0).Set(0, Colour {0xFF8000}).Serialize(), (Bytes {0x00, 0x00, 0x7F, 0x40, 0x01, 0x00}));
    EXPECT_EQ(ColourChannel(0), 1);
    EXPECT_EQ(ColourChannel(128), 64);
    EXPECT_EQ(ColourChannel(255), 127);
    // The last value of a key wins; numbers keep 14 bits; text and bytes lose bit 7.
    const std::string text = "\xC3\xA9";
    // 16385 is 0x4001, and its low 14 bits leave 1. 0x85 becomes 0x05, and C3 A9 become 43 29.
    EXPECT_EQ(Message(21)
                  .Set(3, Number {20000})
                  .Set(3, Number {16385})
                  .Set(1, uint8_t {0x85})
                  .Set(0, std::string_view(text))
                  .Serialize(),
              (Bytes {21, 0, 0x43, 0x29, 0, 1, 0x05, 0, 3, 0x00, 0x01, 0}));

    // A popup line stops at its line feed; a button text keeps 10 bytes.
    PopupContent popup {"Cutoff\nmore", "50 %", 64, 0xFFFFFF, true, 29};
    EXPECT_EQ(MakePopupMessage(popup), (Bytes {29,  0, 'C', 'u', 't', 'o', 'f', 'f', 0, 1,   '5', '0', ' ',
                                               '%', 0, 2,   64,  0,   3,   1,   0,   4, 127, 127, 127, 0}));
    // The empty second text is still sent, as key 6 with nothing but its terminator.
    const Bytes button = MakeButtonMessage(2, 4, "ABCDEFGHIJKL", "", IconFromName("edit"), std::nullopt);
    EXPECT_EQ(button, (Bytes {3,   0,   4,   0,   1,   1,   0,   2,   0,   0,   3, 24, 0, 5,
                              'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 0, 6,  0}));
    TextLine line {"Hi", 0x000000, true};
    Message twoLines(12);
    // A text line takes three consecutive keys from the one given: text at 3, flag at 4, colour at
    // 5.
    SetTextLine(twoLines, 3, line);
    EXPECT_EQ(twoLines.Serialize(), (Bytes {12, 3, 'H', 'i', 0, 4, 1, 0, 5, 1, 1, 1, 0}));

    EXPECT_EQ(IconFromName(""), std::nullopt);
    EXPECT_EQ(IconFromCategory("Vocal"), 14);
    // The category lookup is case-sensitive, so "vocal" doesn't get the icon of "Vocal".
    EXPECT_EQ(IconFromCategory("vocal"), 15);
    EXPECT_EQ(IconFromInstrument(0), std::nullopt);
    EXPECT_EQ(IconFromInstrument(60), 18);
    EXPECT_EQ(IconFromInstrument(97), 88);
    EXPECT_EQ(IconFromInstrument(87), 59);
}

// Records each message the list sends and each cursor change it signals, so tests can compare
// exact traffic. The callbacks write to members constructed after the list, so they mustn't run
// during its construction.
class ListScreenTest : public ::testing::Test
{
protected:
    ListScreenTest() : list("LIST", [this](const Bytes& bytes) { sent.push_back(bytes); })
    {
        list.mCurrentChanged.connect([this](size_t a, size_t b) { moves.emplace_back(a, b); });
    }
    // Appends rows with refreshing off, so filling doesn't send a message per row, and leaves
    // `sent` empty for the test.
    void Fill(size_t n)
    {
        list.mRefreshEnabled = false;
        for (size_t i = 0; i < n; ++i)
            list.AddItem({"R" + std::to_string(i), {}, std::nullopt});
        list.mRefreshEnabled = true;
        sent.clear();
    }
    // Builds the expected message for a row: type 21 adds it below the window, type 22 above. The
    // cursor field is present only when a cursor is given.
    Bytes Row(uint8_t type, size_t index, std::optional<uint16_t> cursor)
    {
        const std::string text = "R" + std::to_string(index);
        Message message(type);
        message.Set(0, std::string_view(text)).SetFlag(2, false);
        if (cursor)
            message.Set(3, Number {*cursor});
        return message.Serialize();
    }
    Bytes Cursor(uint16_t row) { return Message(21).Set(3, Number {row}).Serialize(); }

    ListScreen<NoPayload> list;
    std::vector<Bytes> sent;
    std::vector<std::pair<size_t, size_t>> moves;
};

TEST_F(ListScreenTest, WindowMovesWithTheCursor)
{
    struct Case
    {
        size_t rows, cursor, first, end;
    };
    // The window is seven rows with an exclusive end and keeps the cursor on its fourth row:
    // cursor 10 gives 7 to 14. It is clamped at both ends, so cursor 19 of 20 gives 13 to 20, and
    // shorter lists are shown whole.
    for (const Case& c : {Case {0, 0, 0, 0}, Case {5, 4, 0, 5}, Case {20, 2, 0, 7}, Case {20, 3, 0, 7},
                          Case {20, 10, 7, 14}, Case {20, 19, 13, 20}, Case {20000, 17000, 16997, 17004}})
    {
        const Window w = VisibleWindow(c.rows, c.cursor);
        EXPECT_EQ(w.first, c.first) << c.rows << " " << c.cursor;
        EXPECT_EQ(w.end, c.end) << c.rows << " " << c.cursor;
    }

    Fill(20);
    list.SetCurrent(2);
    sent.clear();
    list.SetCurrent(3);
    // Moving from 2 to 3 leaves the window at 0 to 7, so only the cursor is sent.
    EXPECT_EQ(sent, (std::vector<Bytes> {Cursor(3)}));
    sent.clear();
    list.SetCurrent(4);
    // The window moves to 1 to 8, so row 7 is the only new one and carries the cursor with it.
    EXPECT_EQ(sent, (std::vector<Bytes> {Row(21, 7, 4)}));
    sent.clear();
    list.SetCurrent(7);
    // From 1 to 8 the window moves to 4 to 11. Three rows are added, and only the first carries
    // the cursor.
    EXPECT_EQ(sent, (std::vector<Bytes> {Row(21, 8, 7), Row(21, 9, std::nullopt), Row(21, 10, std::nullopt)}));
    list.SetCurrent(10);
    sent.clear();
    list.SetCurrent(9);
    // Moving up shifts the window from 7 to 6, so row 6 is inserted at the top.
    EXPECT_EQ(sent, (std::vector<Bytes> {Row(22, 6, 9)}));

    // Seven rows or more: the whole window again.
    list.SetCurrent(3);
    sent.clear();
    list.SetCurrent(10);
    // The windows 0 to 7 and 7 to 14 share no row, so the title with the row count is sent first,
    // then seven rows that each carry the cursor.
    ASSERT_EQ(sent.size(), 8u);
    EXPECT_EQ(sent[0], Message(20).Set(0, std::string_view("LIST")).Set(2, Number {20}).Serialize());
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(sent[i + 1], Row(21, 7 + i, 10));

    // The same row: nothing; beyond the end: the last row, signalled even when it is already there.
    sent.clear();
    moves.clear();
    list.SetCurrent(10);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(moves.empty());
    list.SetCurrent(19);
    list.SetCurrent(50);
    EXPECT_EQ(moves.back(), (std::pair<size_t, size_t> {19, 19}));
}

TEST_F(ListScreenTest, EmptyListsIconsAndLongLists)
{
    list.FullRefresh();
    EXPECT_EQ(sent, (std::vector<Bytes> {Message(20).Set(0, std::string_view("LIST")).Set(2, Number {0}).Serialize()}));
    sent.clear();
    list.SetCurrent(2);
    // In an empty list there is no last row to clamp to, so the requested position is sent as it
    // is.
    EXPECT_EQ(sent, (std::vector<Bytes> {Cursor(2)}));
    list.Clear();

    // An item's own icon wins over the default one, and with neither the icon field is left out.
    list.mDefaultIcon = 7;
    list.AddItem({"own", {}, uint16_t {3}});
    list.AddItem({"plain", {}, std::nullopt});
    list.mDefaultIcon.reset();
    list.AddItem({"bare", {}, std::nullopt});
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back()[0], 21);
    const Bytes title = list.TitleMsg();
    // The title type is 40 instead of the 20 used for lists without icons, although the default
    // icon has just been cleared.
    EXPECT_EQ(title[0], 40);
    EXPECT_EQ(list.AppendMsg(0, list.mItems[0], std::nullopt)[1], 0);
    // After the type, key 0, "own", its terminator and key 1, byte 7 is the icon value.
    EXPECT_EQ(list.AppendMsg(0, list.mItems[0], std::nullopt)[7], 3);
    list.mDefaultIcon = 7;
    EXPECT_EQ(list.AppendMsg(1, list.mItems[1], std::nullopt),
              Message(21).Set(0, std::string_view("plain")).Set(1, uint8_t {7}).SetFlag(2, false).Serialize());
    list.mDefaultIcon.reset();
    EXPECT_EQ(list.AppendMsg(2, list.mItems[2], std::nullopt),
              Message(21).Set(0, std::string_view("bare")).SetFlag(2, false).Serialize());
    // The selection flag is the last field when no cursor is given, so it is the byte before the
    // final terminator.
    list.mSelected = 2;
    EXPECT_EQ(list.AppendMsg(2, list.mItems[2], std::nullopt).back(), 0);
    EXPECT_EQ(
        list.AppendMsg(2, list.mItems[2], std::nullopt)[list.AppendMsg(2, list.mItems[2], std::nullopt).size() - 2], 1);

    // Beyond 16,384 rows the window still follows the cursor; the count keeps its low 14 bits on the wire.
    ListScreen<NoPayload> big("BIG", [this](const Bytes& bytes) { sent.push_back(bytes); });
    // Refreshing stays off while 20,000 rows are added, which keeps the setup from sending
    // messages for each one.
    big.mRefreshEnabled = false;
    for (size_t i = 0; i < 20000; ++i)
        big.AddItem({"x", {}, std::nullopt});
    big.mRefreshEnabled = true;
    big.SetCurrent(17000);
    sent.clear();
    big.SetCurrent(17001);
    ASSERT_EQ(sent.size(), 1u);
    // 17001 & 0x3FFF is 617 on the wire, while GetCurrent() still returns the full index.
    EXPECT_EQ(sent[0],
              Message(21).Set(0, std::string_view("x")).SetFlag(2, false).Set(3, Number {17001 & 0x3FFF}).Serialize());
    EXPECT_EQ(big.GetCurrent(), 17001u);
}
} // namespace
