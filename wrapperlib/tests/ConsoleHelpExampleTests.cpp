// The examples of "help get" and "help set" name parameters by keys the console accepts and show its replies; the
// names the host shows are accepted too.
#include "testkit/ConsoleRig.h"

#include <gtest/gtest.h>

using namespace consoletest;

namespace
{
// A product whose filter cutoff and master volume are shown as "Cutoff" and "Master Volume" under longer keys.
class ProductKeysHost : public FakeHost
{
public:
    ProductKeysHost()
    {
        mCutoff.mName = "FilterEnv303_Cutoff";
        mCutoff.mDisplayName = "Cutoff";
        mVolume.mName = "Synth_Master_Volume";
        mVolume.mDisplayName = "Master Volume";
    }
    std::optional<ParamId> ResolveParamName(uint32_t slot, const std::string& name) override
    {
        if (slot == 0 && name == mCutoff.mName)
            return 500;
        if (slot == 0 && name == mVolume.mName)
            return 501;
        return std::nullopt;
    }
    std::vector<std::string> GetParamKeyNames(uint32_t) override { return {"Other", mCutoff.mName, mVolume.mName}; }
    const ParamDescriptor& GetParamDescriptor(ParamId id) override { return id == 500 ? mCutoff : mVolume; }

private:
    ParamDescriptor mCutoff;
    ParamDescriptor mVolume;
};

TEST(ConsoleHelp, ExamplesNameTheKeysTheConsoleAccepts)
{
    ProductKeysHost host;
    RemoteController::Options options;
    options.runner = std::make_shared<TestMessageThread>();
    RemoteController console(&host, "Zorvek.help.test", options);
    const std::string get = console.Help("get");
    EXPECT_NE(get.find("    name: mapped_value(normalized_value)\n"), std::string::npos) << get;
    EXPECT_NE(get.find("    Ex: get FilterEnv303_Cutoff \n    > FilterEnv303_Cutoff: 441.000000(0.432100)\n"),
              std::string::npos)
        << get;
    EXPECT_NE(get.find("    Ex: get FilterEnv303_Cutoff Synth_Master_Volume\n"), std::string::npos) << get;
    EXPECT_NE(get.find("    > Synth_Master_Volume: -6.000000(0.750000)\n"), std::string::npos) << get;
    const std::string set2 = console.Help("set2");
    EXPECT_NE(set2.find("    Ex: set2 FilterEnv303_Cutoff 0.5n Synth_Master_Volume -6\n"), std::string::npos) << set2;
    for (const std::string& text : {get, set2})
        EXPECT_EQ(text.find(" Cutoff "), std::string::npos) << text;

    // Where the shown names are the keys themselves, the examples read as they always did.
    ConsoleRig rig;
    EXPECT_NE(rig.console->Help("get1").find("    Ex: get1 Cutoff \"Master Volume\"\n"), std::string::npos);
}

// "get Cutoff" and "set \"Master Volume\" ..." reach the parameters the host shows under these names.
TEST(ConsoleHelp, TheNamesTheHostShowsReachTheSameParameters)
{
    ProductKeysHost host;
    RemoteController::Options options;
    options.runner = std::make_shared<TestMessageThread>();
    RemoteController console(&host, "Zorvek.names.test", options);
    EXPECT_EQ(console.ProcessCommand("set Cutoff 0.25n \"Master Volume\" 0.75n"),
              "\"Cutoff\" -> 0.250000n\n\"Master Volume\" -> 0.750000n\n");
    EXPECT_EQ(console.ProcessCommand("get Cutoff FilterEnv303_Cutoff \"Master Volume\" Synth_Master_Volume"),
              "Cutoff: 0.250000(0.250000)\nFilterEnv303_Cutoff: 0.250000(0.250000)\nMaster Volume: 0.750000(0.750000)\n"
              "Synth_Master_Volume: 0.750000(0.750000)\n");
    EXPECT_EQ(console.ProcessCommand("get cutoff Nothing"),
              "Error: invalid parameter name: cutoff\nError: invalid parameter name: Nothing\n");
}
} // namespace
