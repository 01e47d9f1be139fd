// The parameter copier: its slot layout, copying selected slots and pasting them at the index parameter's
// slot, pastes that must write nothing, a failed slot that leaves the buffer aligned, data blobs and their
// limit, and undo steps that the copier opens and closes itself without touching an outer one.
#include "jucevelmoralib/src/actions/ParamCopier.h"

#include "ActionTestSupport.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "testkit/ExceptionMessage.h"
#include "testkit/gui/BuilderFakes.h"
#include "testkit/gui/NullUndoSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using JuceVelmoraLib::ParamCopier;
using namespace actiontest;

namespace
{
constexpr int kSlots = 4;
constexpr std::int32_t kFirstSelector = 90;
constexpr std::int32_t kIndex = 94;

// Transactions are counted, not flagged, so a stray close shows up in mDepth. Names are kept after
// the end, which makes mNames.back() the one opened last.
class History : public testkit::gui::NullUndoSystem
{
public:
    void BeginTransaction(const std::string& name, bool) override
    {
        ++mDepth;
        mNames.push_back(name);
    }
    void EndTransaction(bool) override { --mDepth; }
    bool IsInTransaction() const override { return mDepth > 0; }
    int mDepth = 0;
    std::vector<std::string> mNames;
};

class Copier : public ActionFixture
{
protected:
    Copier()
    {
        generator.mUndoSystem = &history;
        // Slot i: ids 50 + 5i .. 52 + 5i, values i + j / 10 scaled into [0, 1].
        for (int i = 0; i < kSlots; ++i)
        {
            for (int j = 0; j < 3; ++j)
            {
                auto& p = generator.mParameters[Id(i, j)];
                p.name = "S" + std::to_string(i) + "P" + std::to_string(j);
                p.value = static_cast<float>(i * 10 + j) / 100.0f;
                // Lies above the starting values, the highest being 0.32 in slot 3, so a pasted
                // default cannot be mistaken for a copied value.
                p.defaultValue = 0.9f;
            }
            generator.mParameters[kFirstSelector + i].name = "Sel" + std::to_string(i);
        }
        generator.mParameters[kIndex] = testkit::gui::Items({"none", "1", "2", "3", "4"}, 0);
        generator.mParameters[kIndex].name = "Target";
    }

    // Two ids are free between slots: slot 0 ends at 52 and slot 1 begins at 55. That gap is the
    // jump of 2 in Make.
    static std::int32_t Id(int slot, int j) { return 50 + slot * 5 + j; }

    // Seven declarations are enough: four selectors, the first and last parameter of slot 0, and
    // the index; the other slots follow from the jump. Extra attributes are joined directly to the
    // jump attribute, so they need a leading blank.
    std::unique_ptr<ParamCopier> Make(const std::string& attributes = "", int declared = kSlots + 3)
    {
        std::string params;
        const char* names[] = {"Sel0", "Sel1", "Sel2", "Sel3", "S0P0", "S0P2", "Target", "Target"};
        for (int i = 0; i < declared; ++i)
            params += std::string(R"(<multiple_params param=")") + names[i < 7 ? i : 7] + R"("/>)";
        auto copier = ParamCopier::Create(
            Parse(R"(<param_copier selectors_count="4" jump="2")" + attributes + ">" + params + "</param_copier>"),
            "copier", context);
        for (const char* signal : {"CopySignal", "PasteSignal"})
            SignalConnector(*copier, marks).Connect(signal, "Int");
        for (const char* signal : {"CopySignalVoid", "PasteSignalVoid"})
            SignalConnector(*copier, marks).Connect(signal, "Void");
        return copier;
    }

    void Select(int slot, float value) { generator.mParameters[kFirstSelector + slot].value = value; }
    // An item covers a fifth of the range, and 0.01 moves the value off the boundary: item 1 gives
    // 0.21, item 4 gives 0.81. Item 0 is "none", so item n means slot n - 1 by default.
    void Target(int item) { generator.mParameters[kIndex].value = static_cast<float>(item) / 5.0f + 0.01f; }
    float Value(int slot, int j) { return generator.mParameters[Id(slot, j)].value; }
    // Clears the whole generator journal, including lines it does not return. Calling it and
    // ignoring the result gives a fresh start before the step under test.
    std::vector<std::string> Writes()
    {
        std::vector<std::string> writes;
        for (const std::string& line : generator.mJournal)
            if (line.rfind("set ", 0) == 0 || line.rfind("data ", 0) == 0)
                writes.push_back(line);
        generator.mJournal.clear();
        return writes;
    }

    History history;
    Recorder marks {"marks", journal};
};
} // namespace

TEST_F(Copier, SelectedSlotsPasteOneAfterTheOtherFromTheIndexedSlot)
{
    auto copier = Make();
    const std::vector<std::int32_t>& ids = copier->GetParamIds();
    ASSERT_EQ(ids.size(), 4u + 12u + 1u);
    // The ids are ordered selectors, slots, index. Position 4 + 6 skips the selectors and two
    // slots of three, so it is slot 2's first id: 50 + 2 * 5 = 60.
    EXPECT_EQ((std::vector<std::int32_t> {ids[4 + 6], ids[4 + 7], ids[4 + 8]}),
              (std::vector<std::int32_t> {60, 61, 62}));

    Select(1, 1.0f);
    Select(3, 1.0f);
    Select(2, 0.99f); // only exactly 1 is selected for a copy
    Call<void()>(*copier, "Copy");
    EXPECT_EQ(copier->GetCount(), 6);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"marks.Int 1", "marks.Int 3", "marks.Void"}));
    Target(1); // slot 0
    Writes();
    Call<void()>(*copier, "Paste");
    EXPECT_FLOAT_EQ(Value(0, 0), 0.10f);
    EXPECT_FLOAT_EQ(Value(0, 2), 0.12f);
    EXPECT_FLOAT_EQ(Value(1, 0), 0.30f);
    EXPECT_FLOAT_EQ(Value(1, 2), 0.32f);
    EXPECT_EQ(Writes().size(), 6u);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"marks.Int 0", "marks.Int 1", "marks.Void"}));

    // From the last slot only that slot is written; "CopyAsReset" copies the defaults.
    Call<void()>(*copier, "CopyAsReset");
    // Slots 1 and 3 are still selected, so two slots are buffered, but pasting starts at slot 3
    // and the second has nowhere to go: three writes, not six.
    Target(4);
    Call<void()>(*copier, "Paste");
    EXPECT_FLOAT_EQ(Value(3, 1), 0.9f);
    EXPECT_EQ(Writes().size(), 3u);
}

TEST_F(Copier, PastesThatNameNoSlotOrHaveNothingWriteNothingAndAFailedSlotKeepsTheBufferAligned)
{
    {
        auto copier = Make();
        Select(0, 1.0f);
        Select(1, 1.0f);
        Call<void()>(*copier, "Copy"); // two slots buffered
        Target(0);                     // "none"
        Writes();
        TakeJournal();
        Call<void()>(*copier, "Paste");
        EXPECT_TRUE(Writes().empty());
        // Without a target slot there are no writes and no slot signals, yet the closing void
        // signal still goes out.
        EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"marks.Void"}));
    }
    {
        auto copier = Make(R"( paste-in-selected="1")");
        Select(0, 1.0f);
        Writes();
        Call<void(std::int32_t)>(*copier, "PasteAtIndex", 0); // empty buffer
        EXPECT_TRUE(Writes().empty());
    }
    {
        // Slot 1's middle parameter is a blob: the value copier refuses the slot, then copies slot 3.
        generator.mParameters[Id(1, 1)].dataSize = 4;
        generator.mParameters[Id(1, 1)].data = "blob";
        auto copier = Make();
        // Undoes the selection left over from the earlier blocks; otherwise slot 0 would be copied
        // too.
        Select(0, 0.0f);
        Select(1, 1.0f);
        Select(3, 1.0f);
        TakeJournal();
        Call<void()>(*copier, "Copy");
        EXPECT_EQ(copier->GetCount(), 3);
        EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"marks.Int 3", "marks.Void"}));
        Target(1);
        Writes();
        Call<void()>(*copier, "Paste");
        // Slot 3 arrives whole in slot 0. Had S1P0 stayed behind from the refused slot, S0P0 would
        // receive 0.10 and the rest would be shifted by one.
        EXPECT_EQ(Writes(), (std::vector<std::string> {"set S0P0 0.3000 notify", "set S0P1 0.3100 notify",
                                                       "set S0P2 0.3200 notify"}));
    }
}

TEST_F(Copier, PasteInSelectedWritesTheSelectedSlotsWhateverTheIndex)
{
    auto copier = Make(R"( paste-in-selected="1")");
    Select(1, 1.0f);
    Call<void()>(*copier, "Copy");
    Select(1, 0.0f);
    Select(2, 1.0f);
    // Half way is enough to be a paste target, unlike a copy source, which needs exactly 1.
    Select(3, 0.5f);
    Target(0); // "none": the index plays no part when pasting into the selected slots
    Writes();
    TakeJournal();
    Call<void()>(*copier, "Paste");
    // The single buffered slot is repeated into both targets; slot 1, no longer selected, keeps
    // its own 0.10.
    EXPECT_FLOAT_EQ(Value(2, 0), 0.10f);
    EXPECT_FLOAT_EQ(Value(3, 2), 0.12f);
    EXPECT_FLOAT_EQ(Value(1, 0), 0.10f);
    EXPECT_EQ(Writes().size(), 6u);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"marks.Int 2", "marks.Int 3", "marks.Void"}));
}

TEST_F(Copier, BlobsCopyUpToTheirLimit)
{
    for (int i = 0; i < kSlots; ++i)
        for (int j = 0; j < 3; ++j)
        {
            auto& p = generator.mParameters[Id(i, j)];
            p.dataSize = 1280;
            // One byte over 1280 in slot 2's middle blob is enough to refuse that slot whole, so
            // the count stays 0. The letter tells the source slot: slot 1 is 'b'.
            p.data = std::string(i == 2 && j == 1 ? 1281 : 1280, static_cast<char>('a' + i));
        }
    auto copier = Make(R"( is_data="1")");
    Call<void(std::int32_t)>(*copier, "CopyAtIndex", 2);
    EXPECT_EQ(copier->GetCount(), 0);
    Call<void(std::int32_t)>(*copier, "CopyAtIndex", 1);
    EXPECT_EQ(copier->GetCount(), 3);
    Call<void(std::int32_t)>(*copier, "PasteAtIndex", 3);
    EXPECT_EQ(generator.mParameters[Id(3, 2)].data, std::string(1280, 'b'));
}

TEST_F(Copier, TheCopierClosesOnlyTheTransactionItOpenedAlsoWhenItGoesAway)
{
    Select(2, 1.0f);
    {
        // With not-empty, item n means slot n itself, without the shift for "none". The @ in the
        // name becomes the slot counted from one, hence 3 for slot 2.
        auto copier = Make(R"( not-empty="1" transaction_name="Paste to slot @")");
        Call<void()>(*copier, "Copy");
        generator.mParameters[kIndex].value = 0.41f; // item 2: slot 2
        Call<void()>(*copier, "PasteFirst");
        // PasteFirst leaves its transaction open for further pastes; none follows here, and
        // destroying the copier at the end of the block closes it.
        EXPECT_TRUE(history.IsInTransaction());
        EXPECT_EQ(history.mNames, (std::vector<std::string> {"Paste to slot 3"}));
    }
    EXPECT_FALSE(history.IsInTransaction());

    auto copier = Make();
    Call<void()>(*copier, "Copy");
    history.BeginTransaction("outer", false);
    // An outer step is already open, so the copier opens none: no name follows "outer", and
    // neither PasteLast nor the destruction lowers the depth.
    Call<void()>(*copier, "PasteFirst");
    Call<void()>(*copier, "Paste");
    Call<void()>(*copier, "PasteLast");
    EXPECT_EQ(history.mDepth, 1);
    EXPECT_EQ(history.mNames.back(), "outer");
    copier.reset();
    EXPECT_EQ(history.mDepth, 1);

    // The count has to be exactly 7. Six leaves the index out and eight repeats it; both are
    // turned down, and the message carries the count received.
    for (int declared : {kSlots + 2, kSlots + 4})
        EXPECT_EQ(testkit::MessageOf([&] { Make("", declared); }),
                  "[ParamCopier] invalid number of parameters :" + std::to_string(declared));
}
