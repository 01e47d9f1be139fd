// Parameter sums: result = base + offset kept both ways.
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithParamSum.h"

#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>

using namespace JuceVelmoraLib;
using testkit::gui::WidgetFromXml;

namespace
{
// Main "Result" (id 5), "Base" (id 6), "Offset" (id 7).
struct SumRig
{
    // Any titles value but "no-offset" gives both entries; "both" is merely the default. The
    // attributes go into the opening tag.
    explicit SumRig(const std::string& attributes, const std::string& titles = "both")
    {
        // The result starts at 0, which is not the sum of the other two. It becomes right only
        // once a change has been reported.
        gui.AddParameter("Result", 5, 0.0f);
        gui.AddParameter("Base", 6, 0.3f);
        gui.AddParameter("Offset", 7, 0.75f);
        std::string children;
        if (titles != "no-offset")
            children += R"(<multiple_params param="Offset" title="sum-offset"/>)";
        children += R"(<multiple_params param="Base" title="sum-base"/>)";
        built = gui.Build(R"(<softbar title="p" param="Result" type="parametersum" x="0" y="0" w="20" h="100" )" +
                          attributes + ">" + children + "</softbar>");
        slider = gui.Find<ISlider>("p");
    }
    float& Value(std::int32_t id) { return gui.Parameter(id).value; }
    // The value is written first and reported second, since the slider works from the parameter's
    // value when it is told of the change.
    void Changed(std::int32_t id, float value)
    {
        Value(id) = value;
        slider->UpdateViewFromModel(id);
    }

    WidgetFromXml gui;
    bool built = false;
    ISlider* slider = nullptr;
};
} // namespace

TEST(ParamSum, KeptBothWaysForEachOffsetType)
{
    const struct
    {
        const char* type;
        float base;
        float offset;
        float result;
        float newResult;
        float newOffset;
    } cases[] = {
        {"bipolar", 0.3f, 0.75f, 0.8f, 0.5f, 0.6f},
        {"positive", 0.2f, 0.3f, 0.5f, 0.6f, 0.4f},
        {"negative", 0.7f, 0.2f, 0.5f, 0.4f, 0.3f},
        {"positive", 0.9f, 0.5f, 1.0f, 0.95f, 0.05f},
    };
    for (const auto& c : cases)
    {
        SumRig rig(std::string("sum-offset-type=\"") + c.type + "\"");
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        // The base is written without a report, so the forward result comes from the offset's
        // change alone.
        rig.Value(6) = c.base;
        rig.Changed(7, c.offset);
        // In the last row 0.9 + 0.5 = 1.4 is limited to 1.
        EXPECT_NEAR(rig.Value(5), c.result, 1e-5f) << c.type << " forward";
        rig.Changed(5, c.newResult);
        // A changed result moves the offset and not the base: for "negative", 0.7 - 0.4 = 0.3.
        EXPECT_NEAR(rig.Value(7), c.newOffset, 1e-5f) << c.type << " back";
    }
}

TEST(ParamSum, TitlesAndOffsetTypeErrors)
{
    SumRig missing("", "no-offset");
    EXPECT_FALSE(missing.built);
    EXPECT_NE(
        missing.gui.Error().find("(p) WithParamSum misses multiple-param with title \"sum-base\" or \"sum-offset\""),
        std::string::npos)
        << missing.gui.Error();
    SumRig type(R"(sum-offset-type="sideways")");
    EXPECT_FALSE(type.built);
    EXPECT_NE(type.gui.Error().find("(p) WithParamSum invalid offset type sideways"), std::string::npos);
    // Without a result title the main parameter is the result; other ids change nothing.
    SumRig rig("");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.Changed(7, 0.75f);
    // The default type is bipolar: 0.3 + 0.5 = 0.8.
    EXPECT_NEAR(rig.Value(5), 0.8f, 1e-5f);
    rig.slider->UpdateViewFromModel(42);
    EXPECT_NEAR(rig.Value(7), 0.75f, 1e-5f);
}
