/*
 * Tests how a modulation matrix turns user-facing selectors and cells into engine amounts. A row
 * selector picks a source, a column selector a destination, and each cell adds its value to the
 * amount of the pair it then routes. Amounts rest at 0.5 and become 0.5 + sum / 2. Edits go
 * through the fixture's parameter manager, and the results are read back from it.
 */
#include "wrapperlib/src/actions/ModMatrixManager.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/tests/ActionsFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

using namespace actiontest;

namespace
{
struct MatrixTest : ActionTest
{
    // Must agree with engine-src and engine-dest in the XML that Make() writes.
    static constexpr uint32_t kSources = 3;
    static constexpr uint32_t kDestinations = 4;
    MatrixTest()
    {
        for (uint32_t k = 0; k < kSources * kDestinations; ++k)
            manager.AddFloat("Amount" + std::to_string(k), Internal(100 + k), 0.5f);
        // Amounts must not carry the saved-in-preset flag, or creating the matrix throws.
        for (uint32_t k = 0; k < kSources * kDestinations; ++k)
            manager.mDescriptors[Internal(100 + k)].mFlags = 0;
        for (uint32_t i = 0; i < 4; ++i)
            manager.AddFloat("RowSrc" + std::to_string(i), Internal(10 + i));
        for (uint32_t j = 0; j < 4; ++j)
            manager.AddFloat("ColDest" + std::to_string(j), Internal(20 + j));
        for (uint32_t k = 0; k < 16; ++k)
            manager.AddFloat("Cell" + std::to_string(k), Internal(30 + k));
    }
    // The XML names just the first parameter of each series; the ones after it are found from
    // there, so the fixture's consecutive ids matter.
    std::unique_ptr<ModMatrixManager> Make(uint32_t rows, uint32_t cols, const std::string& runs)
    {
        Xml xml("<modmatrixmanager nb-rows=\"" + std::to_string(rows) + "\" nb-cols=\"" + std::to_string(cols) +
                "\" engine-src=\"3\" engine-dest=\"4\"><first_amount param=\"Amount0\"/><first_gui_src "
                "param=\"RowSrc0\"/><first_gui_dest param=\"ColDest0\"/>" +
                runs + "</modmatrixmanager>");
        return ModMatrixManager::Create(xml.Root(), "", resolve, &manager, &host, context);
    }
    // Sources vary fastest: Amount(2, 1) is 100 + 1 * 3 + 2 = 105.
    ParamId Amount(uint32_t s, uint32_t d) const { return Internal(100 + d * kSources + s); }
};

TEST_F(MatrixTest, CellsRoutingOnePairAddUp)
{
    auto matrix = Make(2, 2, R"(<gui_amounts nb_amounts="4" param="Cell0"/>)");
    // Ids 30 and 32 are column 0 of rows 0 and 1. Both rows select source 2 (0.75 * 4 = 3, less
    // one for "none") and the column selects destination 1 (0.4 * 5 = 2, less one), giving 0.5 +
    // (0.2 + 0.3) / 2 = 0.75.
    manager.Edit(Internal(30), 0.2f);
    manager.Edit(Internal(32), 0.3f);
    manager.Edit(Internal(10), 0.75f);
    manager.Edit(Internal(11), 0.75f);
    manager.Edit(Internal(20), 0.4f);
    EXPECT_FLOAT_EQ(manager.Get(Amount(2, 1)), 0.75f);
    for (const Write& write : manager.Writes(2))
        EXPECT_EQ(write.mId, Amount(2, 1));

    // Position 0 routes nothing, which leaves 0.5 + 0.3 / 2 = 0.65.
    manager.Edit(Internal(10), 0.0f);
    EXPECT_FLOAT_EQ(manager.Get(Amount(2, 1)), 0.65f) << "row 1 alone";
    manager.Edit(Internal(11), 0.0f);
    // With no cell left on the pair, the amount goes back to rest instead of keeping its last sum.
    EXPECT_FLOAT_EQ(manager.Get(Amount(2, 1)), 0.5f);
}

TEST_F(MatrixTest, SelectorDecodingAndPresetRebuild)
{
    auto matrix = Make(2, 2, R"(<gui_amounts nb_amounts="4" param="Cell0"/>)");
    manager.Edit(Internal(10), 0.75f);
    struct Case
    {
        float value;
        bool selected;
        uint32_t destination;
    };
    // Five positions share the range: 0.19 * 5 stays below 1 and selects nothing, 0.2 reaches the
    // first destination, and 1.0 is held to the last one.
    for (const Case& c : {Case {0.19f, false, 0}, Case {0.2f, true, 0}, Case {1.0f, true, 3}})
    {
        manager.ClearLog();
        manager.Edit(Internal(20), c.value);
        if (c.selected)
        {
            EXPECT_EQ(manager.Writes(2).back().mId, Amount(2, c.destination)) << c.value;
        }
    }
    manager.Edit(Internal(30), 0.9f);
    // Source and cell change while a preset loads. After the notification the new pair holds 0.5 +
    // 0.1 / 2 = 0.55, and the pair routed before must be back at rest.
    host.mPresets.mLoading = true;
    manager.Edit(Internal(10), 0.25f, 2);
    manager.Edit(Internal(30), 0.1f, 2);
    host.mPresets.mLoading = false;
    host.mPresets.NotifyLoaded();
    EXPECT_FLOAT_EQ(manager.Get(Amount(0, 3)), 0.55f);
    EXPECT_FLOAT_EQ(manager.Get(Amount(2, 3)), 0.5f) << "routed by no cell";
}

TEST_F(MatrixTest, MadeBeforeThePresetManagerItJoinsItOnceItComesAndLeavesWhenDestroyed)
{
    host.mHasPresetManager = false;
    auto matrix = Make(2, 2, R"(<gui_amounts nb_amounts="4" param="Cell0"/>)");
    EXPECT_TRUE(host.mPresets.mListeners.empty());
    host.mHasPresetManager = true;
    matrix->OnPresetManagerAttached();
    EXPECT_EQ(host.mPresets.mListeners.size(), 1u);
    // Destruction has to leave the listener list, or a later load would be announced to a dead
    // object.
    matrix.reset();
    EXPECT_TRUE(host.mPresets.mListeners.empty());
}

TEST_F(MatrixTest, RunsLayoutAndErrors)
{
    auto matrix = Make(4, 4, R"(<gui_amounts nb_amounts="8" param="Cell0"/><gui_amounts nb_amounts="1" param="Cell8"/>
                                <gui_amounts nb_amounts="1" param="Cell0" source_index="3"/>)");
    // Eight cells fill rows 0 and 1, and the next run is expected at row 3, hence selector 13.
    // Cell 8 then gives 0.5 + 0.8 / 2 = 0.9.
    manager.Edit(Internal(13), 0.25f);
    manager.Edit(Internal(20), 0.2f);
    manager.Edit(Internal(38), 0.8f);
    EXPECT_FLOAT_EQ(manager.Get(Amount(0, 0)), 0.9f) << "the second run starts at row 3";

    // Twelve cells exceed the 2 * 4 places.
    EXPECT_EQ(ErrorOf([&] { Make(2, 4, R"(<gui_amounts nb_amounts="12" param="Cell0"/>)"); }),
              "[ModMatrixManager] gui_amounts outside the matrix");
    EXPECT_EQ(ErrorOf([&] { Make(2, 2, ""); }), "[ModMatrixManager] must declare at least one gui_amounts node");
    // Flags the second amount, not the one named in the XML, so the check has to cover more than
    // the first.
    manager.mDescriptors[Internal(101)].mFlags = ParamFlags::SavedInPreset;
    EXPECT_EQ(ErrorOf([&] { Make(2, 2, R"(<gui_amounts nb_amounts="4" param="Cell0"/>)"); }),
              "[ModMatrixManager] engine amounts parameter must not be saved in preset. Use notsedmodified=1");
    EXPECT_TRUE(manager.mNotifier.FindListeners(Internal(10), false) == nullptr ||
                manager.mNotifier.FindListeners(Internal(10), false)->count(nullptr) == 0);
    // Valid sources are 0 to 2, so 3 is the first one refused.
    EXPECT_EQ(ErrorOf([&] { matrix->GetEngineAmountParamId(3, 0); }), "[ModMatrixManager] out of range src index.");
}
} // namespace
