// The change guard the parameter actions share.
#include "wrapperlib/src/actions/ActionHost.h"

#include "wrapperlib/src/Params/ChangeSource.h"

#include <gtest/gtest.h>

using namespace WrapperLib;

namespace
{
struct Host : IActionHost
{
    bool IsPresetLoading() const override { return loading; }
    bool IsRestoringState() const override { return restoring; }
    bool IsInitialized() const override { return true; }
    bool IsAnySlotBusy() const override { return busy; }
    int32_t GetSlotInstrumentId(uint32_t) const override { return 0; }
    IActionPresetManager* GetPresetManager() override { return nullptr; }
    std::optional<std::string> GetUserSamplesFolder() const override { return std::nullopt; }

    bool loading = false;
    bool restoring = false;
    bool busy = false;
};
} // namespace

TEST(ActionBulkChange, OnlySilentStoresAndPresetValuesAreBulkByTheirSource)
{
    Host host;
    for (int source = -2; source <= 20; ++source)
    {
        const bool bulk = source == ParamChangeSource::Silent || source == ParamChangeSource::PresetLoad;
        EXPECT_EQ(IsBulkChange(host, source), bulk) << source;
    }
}

TEST(ActionBulkChange, AnyLoadRestoreOrGuiBuildMakesEverySourceBulk)
{
    for (int state = 0; state < 3; ++state)
    {
        Host host;
        host.loading = state == 0;
        host.restoring = state == 1;
        host.busy = state == 2;
        for (const int source :
             {int(ParamChangeSource::Host), int(ParamChangeSource::Midi), int(ParamChangeSource::Gui), 40})
            EXPECT_TRUE(IsBulkChange(host, source)) << state << " " << source;
    }
}
