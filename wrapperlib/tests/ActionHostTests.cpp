// The change guard the parameter actions share.
#include "wrapperlib/src/actions/ActionHost.h"

#include "wrapperlib/src/Params/ChangeSource.h"

#include <gtest/gtest.h>

using namespace WrapperLib;

namespace
{
// Reports that no preset is loading, so a bulk result in these tests comes from the source number
// or from a flag in Faces.
struct Presets : IActionPresetManager
{
    void AddListener(IListener*) override {}
    void RemoveListener(IListener*) override {}
    bool IsPresetLoading() const override { return false; }
    void SetParamEdited(ParamId, uint32_t, int32_t) override {}
    std::string GetInstrumentDisplayName(uint32_t) const override { return {}; }
    bool IsAttached() const override { return false; }
};

// Three flags, all off at the start, stand for the states that the guard asks about.
struct Faces : IControllerLifecycle, IActionSlots
{
    bool UseShadowSet() const override { return false; }
    bool IsInitialized() const override { return true; }
    bool IsPresetApplying() const override { return loading; }
    bool IsApplyingPresetData() const override { return restoring; }
    bool IsAnySlotGuiBuilding() const override { return busy; }
    int32_t GetSlotInstrumentId(uint32_t, bool) const override { return 0; }

    Presets presets;
    bool loading = false;
    bool restoring = false;
    bool busy = false;
};

// Faces has to be the first base: bases are built in the order listed, and ActionPeers is handed
// the presets object that lives in Faces.
struct Host : Faces, ActionPeers
{
    Host() : ActionPeers {*this, *this, presets, nullptr, std::nullopt} {}
};
} // namespace

TEST(ActionBulkChange, OnlySilentStoresAndPresetValuesAreBulkByTheirSource)
{
    Host host;
    // Walks through a whole range of numbers rather than the named sources, so numbers without a
    // name are checked as well.
    for (int source = -2; source <= 20; ++source)
    {
        const bool bulk = source == ParamChangeSource::Silent || source == ParamChangeSource::PresetLoad;
        EXPECT_EQ(IsBulkChange(host, source), bulk) << source;
    }
}

TEST(ActionBulkChange, AnyLoadRestoreOrGuiBuildMakesEverySourceBulk)
{
    // Turns on one flag per round, so each state must be enough by itself.
    for (int state = 0; state < 3; ++state)
    {
        Host host;
        host.loading = state == 0;
        host.restoring = state == 1;
        host.busy = state == 2;
        // None of these is Silent or PresetLoad, so the source alone would not make the change
        // bulk. The casts give the list one element type together with the plain 40.
        for (const int source :
             {int(ParamChangeSource::Host), int(ParamChangeSource::Midi), int(ParamChangeSource::Gui), 40})
            EXPECT_TRUE(IsBulkChange(host, source)) << state << " " << source;
    }
}
