// A slot's listeners told the current values again (as after the editor is built): number parameters as
// numbers, data parameters as their bytes.
#include "wrapperlib/src/Params/ChangeSource.h"
#include "wrapperlib/src/Params/IParamListener.h"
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
