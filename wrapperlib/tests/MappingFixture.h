/*
 * Gives each test a mapping manager that is ready for use, over fake parameters and a fake host.
 * SetUp fills the parameters first, then creates the manager on them, writes the mapping file to a
 * temporary directory, and initialises slot 0 and makes it current. A derived fixture changes the
 * file or the instrument through the two virtual methods that SetUp calls. The short helpers turn
 * names and macro numbers into parameter ids of slot 0.
 */
#pragma once
// The mapping manager over the rig's instrument, initialised with the rig's mapping file.
#include "testkit/MappingRig.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace mappingtest
{
using namespace WrapperLib;
using namespace testkit::mapping;

class MappingFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AddParameters(mParams, Instrument(), kMacros);
        mManager = std::make_unique<ParamMappingMgr>(mParams, &mHost.mUndo);
        mHost.Attach(*mManager);
        mManager->SetMappingFilePath(mDir.Write("mapping.pref.xml", MappingText()).string());
        ASSERT_TRUE(mManager->Init(Instrument()));
        ASSERT_TRUE(mManager->InitializeSlot(0, Instrument(), true));
        mManager->SwapSlotMappings(0);
    }

    virtual std::string MappingText() const { return RigMappingFile(); }
    // The instrument of slot 0; every rig instrument has the same parameters.
    virtual int32_t Instrument() const { return kInstrument; }
    void AddParam(ParamId id, float value)
    {
        mParams.mParams.emplace(id, FakeParam(id, std::to_string(id), ParamValue(value), 0));
    }

    ParamId Id(const std::string& name) const { return MakeParamId(0, EnsureInstrument()[name], false); }
    ParamId Macro(uint32_t m) const { return Id(MacroName(m)); }
    float Float(const std::string& name) { return mParams.Float(Id(name)); }
    ParamId Target(uint32_t m, uint32_t j) { return mManager->GetMappedTarget(Id(Mapping(m, j)), kAnySlot); }

    testkit::TempDir mDir;
    FakeParams mParams;
    FakeHost mHost;
    // Declared last, so it is destroyed first, while the parameters and the undo object it was
    // given still exist.
    std::unique_ptr<ParamMappingMgr> mManager;
};
} // namespace mappingtest
