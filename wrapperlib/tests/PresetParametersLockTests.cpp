#include "wrapperlib/src/actions/PresetParametersLock.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"
#include "wrapperlib/tests/ActionsFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace actiontest;

namespace
{
struct LockTest : ActionTest
{
    LockTest()
    {
        lock = manager.AddFloat("Lock", Internal(1));
        a = manager.AddFloat("A", Internal(2), 0.1f);
        data = manager.AddData("D", Internal(3), 8);
    }
    std::unique_ptr<PresetParametersLock> Make()
    {
        Xml xml(
            R"(<preset_parameters_lock lock="Lock"><param name="A"/><param name="A"/><param name="D"/></preset_parameters_lock>)");
        return PresetParametersLock::Create(xml.Root(), "", resolve, &manager, &host, context);
    }
    ParamId lock, a, data;
};

TEST_F(LockTest, RestoresUserValueAfterALoadAndMarksThePreset)
{
    manager.mDescriptors[a].mSingleId = 1;
    auto action = Make();
    EXPECT_EQ(action->GetKeptFloats().size(), 1u);
    manager.Edit(lock, 1.0f);
    manager.Edit(a, 0.3f);
    host.mPresets.mLoading = true;
    manager.Edit(a, 0.8f, 2);
    host.mPresets.mLoading = false;
    manager.ClearLog();

    EXPECT_TRUE(action->RestoreLockedValues());
    EXPECT_FLOAT_EQ(manager.Get(a), 0.3f);
    ASSERT_EQ(manager.mWrites.size(), 1u);
    EXPECT_EQ(manager.mWrites[0].mSource, 4);
    ASSERT_EQ(host.mPresets.mEdited.size(), 1u);
    EXPECT_EQ(host.mPresets.mEdited[0].first, a);
    // The edit names the preset part of the parameter's descriptor.
    EXPECT_EQ(host.mPresets.mEditedParts[0], 1);

    // Equal values are not written again; with the lock off nothing is restored.
    EXPECT_FALSE(action->RestoreLockedValues());
    manager.Edit(lock, 0.5f);
    manager.Edit(a, 0.9f, 4);
    EXPECT_FALSE(action->RestoreLockedValues());
    EXPECT_FLOAT_EQ(manager.Get(a), 0.9f);
}

TEST_F(LockTest, BulkChangesLeaveKeptValuesAlone)
{
    auto action = Make();
    struct Case
    {
        const char* name;
        std::function<void()> set;
        int source;
    };
    const std::vector<Case> cases {
        {"preset loading", [&] { host.mPresets.mLoading = true; }, 11},
        {"state restore", [&] { host.mRestoring = true; }, 11},
        {"slot busy", [&] { host.mBusy = true; }, 11},
        {"source 1", [] {}, 1},
        {"source 4", [] {}, 4},
    };
    for (const Case& c : cases)
    {
        host = FakeHost {};
        manager.Edit(a, 0.2f);
        c.set();
        manager.Edit(a, 0.7f, c.source);
        manager.Edit(lock, 1.0f, c.source);
        EXPECT_FLOAT_EQ(action->GetKeptFloats().at(a), 0.2f) << c.name;
        host = FakeHost {};
        manager.Edit(lock, 0.0f);
    }
}

TEST_F(LockTest, ShortDataValueIsCopiedWithoutOverread)
{
    auto action = Make();
    const uint8_t three[3] = {1, 2, 3};
    manager.SetParamValue(11, data, ParamValue(three, 3));
    const std::vector<uint8_t> expected {1, 2, 3, 0, 0, 0, 0, 0};
    EXPECT_EQ(action->GetKeptData().at(data), expected);

    // A snapshot from the lock takes the shorter current data the same way.
    const uint8_t two[2] = {9, 9};
    manager.SetParamValue(4, data, ParamValue(two, 2));
    manager.Edit(lock, 1.0f);
    EXPECT_EQ(action->GetKeptData().at(data), (std::vector<uint8_t> {9, 9, 0, 0, 0, 0, 0, 0}));
    const uint8_t other[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    manager.SetParamValue(4, data, ParamValue(other, 8));
    EXPECT_TRUE(action->RestoreLockedValues());
    EXPECT_EQ(manager.Data(data), (std::vector<uint8_t> {9, 9, 0, 0, 0, 0, 0, 0}));
}

TEST_F(LockTest, CreationErrors)
{
    Xml noLock(R"(<preset_parameters_lock><param name="A"/></preset_parameters_lock>)");
    EXPECT_EQ(ErrorOf([&] { PresetParametersLock::Create(noLock.Root(), "", resolve, &manager, &host, context); }),
              "Attribute (lock) required not defined");
    Xml unknown(R"(<preset_parameters_lock lock="Lock"><param name="Zip"/></preset_parameters_lock>)");
    EXPECT_EQ(ErrorOf([&] { PresetParametersLock::Create(unknown.Root(), "", resolve, &manager, &host, context); }),
              "[PresetParametersLock] Lockable parameter not found: Zip");
}
} // namespace
