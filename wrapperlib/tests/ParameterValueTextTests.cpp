/*
 * Runs FormatParamValueText over a table of descriptors, normalised values and expected texts,
 * covering item lists, a mapped range with fixed decimals and a bare default descriptor.
 */
#include "wrapperlib/src/Params/ParameterValueText.h"

#include "wrapperlib/src/Params/ItemList.h"
#include "wrapperlib/src/Params/ParamValueText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using WrapperLib::FormatParamValueText;
using WrapperLib::ParamDescriptor;
using WrapperLib::ParamValue;

TEST(ParameterValueText, DiscreteAndContinuousTexts)
{
    // The descriptor keeps a plain pointer to this list, so the list has to stay alive until the
    // last case has been formatted.
    WrapperLib::ItemList items;
    items.mTexts = {"Saw", "Square", "Sine"};
    ParamDescriptor wave;
    wave.mItemList = &items;
    wave.mUnit = "shape";

    ParamDescriptor cutoff;
    cutoff.mMapping = MappingTools::PotardMapper(20.0f, 120.0f);
    cutoff.mMapping.SetMinDecimals(1);
    cutoff.mUnit = "Hz";

    ParamDescriptor plain; // linear 0..1, automatic precision, no unit

    struct Case
    {
        const ParamDescriptor* descriptor;
        float value;
        bool unit;
        std::string text;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Items split 0..1 into equal parts: 0.66 x 3 = 1.98 gives item 1, 0.67 x 3 = 2.01 gives item
    // 2. Values outside the range stop at the end items, and NaN takes the first one.
    const Case cases[] = {
        {&wave, 0.0f, false, "Saw"},
        {&wave, 0.34f, false, "Square"},
        {&wave, 0.66f, false, "Square"},
        {&wave, 0.67f, false, "Sine"},
        {&wave, 1.0f, false, "Sine"},
        {&wave, 1.5f, false, "Sine"},
        {&wave, -0.2f, false, "Saw"},
        {&wave, nan, false, "Saw"},
        {&wave, 0.5f, true, "Square shape"},
        {&cutoff, 0.5f, true, "70.0 Hz"},
        {&cutoff, 0.0f, false, "20.0"},
        {&cutoff, 1.0f, true, "120.0 Hz"},
        {&plain, 0.25f, true, WrapperLib::FloatToString(0.25f, -1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatParamValueText(*c.descriptor, ParamValue(c.value), c.unit), c.text);
    }
    // An empty unit never adds a trailing blank.
    EXPECT_NE(FormatParamValueText(plain, ParamValue(0.25f), true).back(), ' ');
}
