// The closed-form responses and curves of the EQ, lo-fi, multi-band EQ and circular band displays, at the
// points their descriptions quote.
#include "jucevelmoralib/src/widgets/displays/EQSpectrum.h"
#include "jucevelmoralib/src/widgets/displays/LoFiFilterScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace JuceVelmoraLib;

namespace
{
// Gives the response of the whole three-band EQ at one frequency, with the band frequencies fixed
// at 100 Hz, 1 kHz and 10 kHz so that each case varies only gains, curves and the bell's Q.
float ForceEqDb(float frequency, float lowGain, float lowCurve, float bellGain, float bellQ, float highGain,
                float highCurve)
{
    float db = 0.0f;
    // Filters in series multiply their gains, which in decibels is a sum. A section with 0 dB gain
    // adds about nothing, so a single band can be tested alone.
    for (const auto& section :
         ForceEqSections(100.0f, lowGain, lowCurve, 1000.0f, bellGain, bellQ, 10000.0f, highGain, highCurve))
        db += EqSectionDb(section, frequency);
    return db;
}
} // namespace

TEST(DisplayResponseTests, ResponsesMatchTheQuotedPoints)
{
    // Expected values follow from filter theory where possible. At its cutoff a second-order
    // low-pass has a gain equal to its Q: the argument 4 is 1/Q squared, so Q is 0.5, or -6.02 dB.
    // Beyond the cutoff it falls by 12 dB per octave, so two octaves give -24 dB.
    const struct
    {
        const char* what;
        // Stored as a function so that the value is computed inside the loop, next to the check
        // that names the case.
        std::function<float()> value;
        float expected;
        // Largest allowed deviation, in the unit of the value. It is 0 for the check at 0 Hz,
        // which yields exactly 1 or 0.
        float tolerance;
    } cases[] = {
        // Three-band EQ.
        {"flat EQ at 30 Hz", [] { return ForceEqDb(30.0f, 0, 0, 0, 0.5f, 0, 0); }, 0.0f, 1e-4f},
        {"flat EQ at 5 kHz", [] { return ForceEqDb(5000.0f, 0, 0, 0, 0.5f, 0, 0); }, 0.0f, 1e-4f},
        {"low shelf +12 well below", [] { return ForceEqDb(1.0f, 12, 0, 0, 0.5f, 0, 0); }, 12.0f, 0.01f},
        {"low shelf +12 well above", [] { return ForceEqDb(10000.0f, 12, 0, 0, 0.5f, 0, 0); }, 0.0f, 0.01f},
        {"low shelf at its frequency", [] { return ForceEqDb(100.0f, 12, 0, 0, 0.5f, 0, 0); }, 6.0f, 0.05f},
        {"curve 1 adds the bump",
         [] { return ForceEqDb(100.0f, 12, 1, 0, 0.5f, 0, 0) - ForceEqDb(100.0f, 12, 0, 0, 0.5f, 0, 0); }, -10.8f,
         0.3f},
        {"high shelf -6 well above", [] { return ForceEqDb(1e6f, 0, 0, 0, 0.5f, -6, 0); }, -6.0f, 0.01f},
        {"bell +9 at its frequency", [] { return ForceEqDb(1000.0f, 0, 0, 9, 0.5f, 0, 0); }, 9.0f, 0.05f},
        {"bell Q at 0", [] { return BellQ(0.0f); }, 0.1f, 1e-6f},
        {"bell Q at 1", [] { return BellQ(1.0f); }, 12.0f, 1e-4f},
        // Low-pass and high-pass pair.
        {"resonance 0 gives Q 0.5", [] { return 1.0f / std::sqrt(ResonanceInverseQSquared(0.0f)); }, 0.5f, 1e-5f},
        {"resonance 1 gives Q 27.5", [] { return 1.0f / std::sqrt(ResonanceInverseQSquared(1.0f)); }, 27.5f, 0.05f},
        {"low-pass Q 0.5 at its cutoff", [] { return FilterSectionDb(true, 1000.0f, 4.0f, 1000.0f); }, -6.02f, 0.01f},
        {"low-pass two octaves over", [] { return FilterSectionDb(true, 1000.0f, 2.0f, 4000.0f); }, -24.0f, 0.1f},
        {"high-pass one decade under", [] { return FilterSectionDb(false, 1000.0f, 2.0f, 100.0f); }, -40.0f, 0.01f},
        {"high-pass at 0 Hz stays finite",
         [] { return std::isfinite(FilterSectionDb(false, 1000.0f, 2.0f, 0.0f)) ? 1.0f : 0.0f; }, 1.0f, 0.0f},
        // Lo-fi filter curves: 90 % of the height in the pass band, 0.448 at the cutoff, 0 where 6 dB down.
        {"lo-fi pass band", [] { return LoFiFilterCurveY(1000.0f, 10.0f, 100.0f); }, 90.0f, 0.01f},
        {"lo-fi at its cutoff", [] { return LoFiFilterCurveY(1000.0f, 1000.0f, 1.0f); }, 0.448f, 0.001f},
        {"lo-fi at 0 Hz", [] { return LoFiFilterCurveY(1000.0f, 0.0f, 100.0f); }, 90.0f, 0.01f},
    };
    // A failing case does not stop the loop, so one run reports every point that is off.
    for (const auto& c : cases)
        EXPECT_NEAR(c.value(), c.expected, c.tolerance) << c.what;
}
