// A slot's listeners told the current values again (as after the editor is built): number parameters as
// numbers, data parameters as their bytes. A prepared slot made live: whose listeners hear it, who is told of a
// new instrument, which values it keeps of the live slot.
#include "wrapperlib/src/Common/PresetManagerLink.h"
#include "wrapperlib/src/GUI/IControllerGui.h"
#include "wrapperlib/src/Params/ChangeSource.h"
#include "wrapperlib/src/Params/IParamListener.h"
#include "wrapperlib/src/Params/ParameterNotifier.h"
#include "wrapperlib/tests/ControllerTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>

using namespace WrapperLib;

namespace
{
class Heard : public IParamListener
{
public:
    void ParamChangedNotification(ParamId id, const ParamValue& value, int source) override
    {
        mValues.insert_or_assign(id, value);
        mSources[id] = source;
    }
    std::map<ParamId, ParamValue> mValues;
    std::map<ParamId, int> mSources;
};

class SlotListenersTest : public ctltest::ControllerFixture
{};

// The slot-change notices a preset manager and a GUI receive.
struct PresetsHearingSlots : IPresetManagerLink
{
    bool IsPresetLoading() const override { return false; }
    void MarkPresetModified(ParamId, uint32_t, int32_t) override {}
    bool IsPresetModified() const override { return false; }
    int GetLoaderMode() const override { return 0; }
    bool IsAsyncLoading() const override { return false; }
    void EndPresetLoad(uint32_t) override {}
    void Stop() override {}
    void OnSlotChanged(uint32_t slot) override { mChanged.push_back(slot); }
    std::vector<uint32_t> mChanged;
};
struct GuiHearingSlots : IControllerGui
{
    void ShowUnsupportedSampleRate(const std::string&, const std::string&) override {}
    void HideUnsupportedSampleRate(const std::string&) override {}
    void SetNoteKeyState(int, bool) override {}
    void ShowParameterEditOnDisplay(ParamId, float) override {}
    void ClearSlotEditors() override {}
    void OnSlotChanged(uint32_t slot) override { mChanged.push_back(slot); }
    std::vector<uint32_t> mChanged;
};
} // namespace

TEST_F(SlotListenersTest, ARefreshTellsNumbersAsNumbersAndDataAsItsBytes)
{
    Initialize();
    const ParamId cutoff = mController->IdOf("Cutoff");
    const ParamId blob = mController->IdOf("Blob");
    ASSERT_NE(cutoff, kNoParamId);
    ASSERT_NE(blob, kNoParamId);
    std::array<std::uint8_t, 16> bytes {};
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
    ASSERT_TRUE(mController->GetParamManager().SetParamValue(ParamChangeSource::Gui, blob,
                                                             ParamValue(bytes.data(), bytes.size())));
    ASSERT_TRUE(mController->GetParamManager().SetParamValue(ParamChangeSource::Gui, cutoff, ParamValue(0.625f)));

    Heard heard;
    mController->GetParamManager().AddParamListener(cutoff, &heard);
    mController->GetParamManager().AddParamListener(blob, &heard);
    mController->RefreshSlotListeners(0);

    ASSERT_EQ(heard.mValues.count(cutoff), 1u);
    ASSERT_TRUE(heard.mValues.at(cutoff).IsFloat());
    EXPECT_FLOAT_EQ(heard.mValues.at(cutoff).GetFloat(), 0.625f);
    ASSERT_EQ(heard.mValues.count(blob), 1u);
    const std::uint8_t* data = nullptr;
    std::uint64_t length = 0;
    ASSERT_FALSE(heard.mValues.at(blob).IsFloat());
    heard.mValues.at(blob).GetData(data, length);
    ASSERT_EQ(length, bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), data));
    EXPECT_EQ(heard.mSources.at(blob), ParamChangeSource::PresetLoad);
}

// A part slot prepared with another instrument and swapped in: the listeners registered while it was prepared
// hear it, those of the parameters it replaced do not; the preset manager and the GUI are told of the new
// instrument, and not when the next load brings the same one.
TEST_F(SlotListenersTest, ASwappedInSlotHasThePreparedListenersAndTellsOfANewInstrument)
{
    Initialize();
    PresetsHearingSlots presets;
    GuiHearingSlots gui;
    IPresetManagerLink* const ownPresets = mController->GetPresetManagerLink();
    IControllerGui* const ownGui = mController->GetControllerGui();
    mController->SetPresetManagerLink(&presets);
    mController->SetControllerGui(&gui);

    constexpr uint32_t kSlot = 2;
    const ParamId id = MakeParamId(kSlot, 0, false);
    ParameterNotifier& notifier = *mController->GetParamManager().GetNotifier();
    Heard old, prepared;
    notifier.AddListener(id, &old, false);
    ASSERT_TRUE(mController->CreateParameters(mController->GetTableSlotView(kSlot, true),
                                              mController->GetReservedIds(true), kProductInstrumentId));
    notifier.AddListener(id, &prepared, true);
    mController->GetSlotLifecycle().SwapShadowSlot(kSlot);
    EXPECT_EQ(mController->GetSlotRecord(kSlot, false).mInstrumentId, kProductInstrumentId);
    notifier.NotifyListeners(id, ParamValue(0.5f), ParamChangeSource::Gui);
    EXPECT_EQ(prepared.mValues.count(id), 1u);
    EXPECT_EQ(old.mValues.count(id), 0u);
    EXPECT_EQ(presets.mChanged, std::vector<uint32_t> {kSlot});
    EXPECT_EQ(gui.mChanged, std::vector<uint32_t> {kSlot});

    ASSERT_TRUE(mController->CreateParameters(mController->GetTableSlotView(kSlot, true),
                                              mController->GetReservedIds(true), kProductInstrumentId));
    mController->GetSlotLifecycle().SwapShadowSlot(kSlot);
    EXPECT_EQ(presets.mChanged.size(), 1u);
    EXPECT_EQ(gui.mChanged.size(), 1u);

    mController->SetPresetManagerLink(ownPresets);
    mController->SetControllerGui(ownGui);
}

// Before a prepared slot of the same instrument is committed: an always-carried value comes over with the live
// pending flag, and a prepared value equal to a live one without a pending notification needs none.
TEST_F(SlotListenersTest, CarriedValuesKeepTheLivePendingFlagAndEqualValuesNeedNoNotification)
{
    Initialize();
    ASSERT_TRUE(mController->CreateParameters(mController->GetTableSlotView(0, true), mController->GetReservedIds(true),
                                              kProductInstrumentId));
    InstrumentParamDesc& desc = InstrumentParamDescArray::GetInstance()->GetInstrumentParamDesc(kProductInstrumentId);
    const ParamId carried = mController->IdOf("Cutoff");
    const ParamId compared = mController->IdOf("Mode");
    ASSERT_NE(carried, kNoParamId);
    ASSERT_NE(compared, kNoParamId);
    const auto stateOnly = desc.mStateOnlyParams;
    const auto optimized = desc.mOptimizeLoadParams;
    desc.mStateOnlyParams.insert(carried);
    desc.mOptimizeLoadParams.push_back(compared);

    for (const bool livePending : {false, true})
    {
        SCOPED_TRACE(livePending);
        const auto [liveCarried, shadowCarried] = mController->GetSlotLifecycle().GetParamPair(0, carried);
        const auto [liveCompared, shadowCompared] = mController->GetSlotLifecycle().GetParamPair(0, compared);
        ASSERT_TRUE(liveCarried && shadowCarried && liveCompared && shadowCompared);
        shadowCarried->SetValue(ParamValue(0.125f), ParamChangeSource::Silent, NotifyMode::Never);
        liveCarried->SetValue(ParamValue(0.75f), ParamChangeSource::Silent, NotifyMode::Never);
        liveCarried->SetPendingChange(livePending);
        liveCompared->SetValue(ParamValue(1.0f), ParamChangeSource::Silent, NotifyMode::Never);
        liveCompared->SetPendingChange(livePending);
        shadowCompared->SetValue(ParamValue(1.0f), ParamChangeSource::Silent, NotifyMode::Never);
        shadowCompared->SetPendingChange(true);

        mController->GetSlotLifecycle().CarryValuesToShadow(0);
        EXPECT_EQ(shadowCarried->GetValue(), ParamValue(0.75f));
        EXPECT_EQ(shadowCarried->HasPendingChange(), livePending);
        EXPECT_EQ(shadowCompared->HasPendingChange(), livePending);
    }
    desc.mStateOnlyParams = stateOnly;
    desc.mOptimizeLoadParams = optimized;
}
