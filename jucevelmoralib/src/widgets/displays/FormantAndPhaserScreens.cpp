/*
 * Computes the response curves of a formant filter and a phaser from a few stored numbers. Create
 * builds a screen from its XML node and then reads the shared attributes. Later parameter changes
 * reach OnParameterChanged, which updates the stored value and raises curveDirty only when it
 * really differs. ComputeResponse then works from those members alone, so it can be called for any
 * grid without touching a controller.
 */
#include "jucevelmoralib/src/widgets/displays/FormantAndPhaserScreens.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace JuceVelmoraLib
{
using Node = rapidxml::xml_node<char>;

namespace
{
// Per vowel row, the first four formants (a fifth exists in the engine's table but is not drawn).
constexpr std::array<std::array<float, 4>, 5> kFormantFrequencies = {{{650.0f, 1080.0f, 2650.0f, 2900.0f},
                                                                      {400.0f, 1620.0f, 2400.0f, 2800.0f},
                                                                      {290.0f, 1870.0f, 2800.0f, 3250.0f},
                                                                      {400.0f, 800.0f, 2600.0f, 2800.0f},
                                                                      {202.0f, 1400.0f, 2200.0f, 3800.0f}}};
// Decibels, with the first formant of each row as the 0 dB reference. Rows and columns must stay
// parallel to the frequency table, since one pair of indices reads all three tables.
constexpr std::array<std::array<float, 4>, 5> kFormantGains = {{{0.0f, -6.0f, -7.0f, -8.0f},
                                                                {0.0f, -12.0f, -9.0f, -12.0f},
                                                                {0.0f, -15.0f, -18.0f, -20.0f},
                                                                {0.0f, -10.0f, -12.0f, -12.0f},
                                                                {0.0f, -12.0f, -19.0f, -20.0f}}};
// Bandwidths in the unit of the frequencies: centre divided by bandwidth gives the natural Q, 650
// / 80 = 8.125 for the first entry.
constexpr std::array<std::array<float, 4>, 5> kFormantBandwidths = {{{80.0f, 90.0f, 120.0f, 130.0f},
                                                                     {40.0f, 80.0f, 100.0f, 120.0f},
                                                                     {40.0f, 90.0f, 100.0f, 120.0f},
                                                                     {40.0f, 80.0f, 100.0f, 120.0f},
                                                                     {40.0f, 60.0f, 100.0f, 120.0f}}};

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// The parameter's value through its own mapping.
float PlainValue(IParameterController& controller)
{
    return controller.GetMapper().NormalizedToMapped(controller.GetValue());
}
} // namespace

FormantFilterScreen* FormantFilterScreen::Create(const Node* node, const std::string& name,
                                                 DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, name, context);
    auto screen = std::make_unique<FormantFilterScreen>(name, parameters.mGenerator, parameters.mParamIds,
                                                        parameters.mParamNames);
    // Has to follow construction, because it looks up role ids and may copy a controller's
    // mapping. The unique_ptr frees the screen if reading throws; after release the caller owns
    // it.
    screen->ReadAttributes(node, context);
    return screen.release();
}

// The names must keep the order of the Role enum, because a role is found by its position in this
// list, behind the base roles.
FormantFilterScreen::FormantFilterScreen(const std::string& name,
                                         DeclarativeUI::IParameterControllerGenerator* generator,
                                         const std::vector<std::int32_t>& paramIds,
                                         const std::vector<std::string>& declaredNames)
    : IFilterScreen(name, generator, {"FreqShift", "FreqShift_Cont", "Q", "Q_Cont", "Vowel"}, paramIds, declaredNames)
{
}

void FormantFilterScreen::OnParameterChanged(std::int32_t paramId, bool& curveDirty)
{
    // Stays null for ids this screen does not draw from, such as the two Cont roles, which serve
    // as drag targets.
    float* target = nullptr;
    float value = 0.0f;
    IParameterController& controller = GetParamController(paramId);
    if (paramId == RoleId(kFreqShift))
    {
        target = &mFrequencyShift;
        value = PlainValue(controller);
    }
    else if (paramId == RoleId(kQ))
    {
        target = &mQ;
        value = PlainValue(controller);
    }
    else if (paramId == RoleId(kVowel))
    {
        // The vowel skips the parameter's own mapping: the normalised value is spread over the
        // five rows, so 0.375 becomes 1.5, halfway between rows 1 and 2.
        target = &mVowel;
        // Past the last row the table has no partner.
        value = std::clamp(4.0f * controller.GetValue(), 0.0f, 4.0f);
    }
    // A value that is not finite is dropped and the last good one kept; an equal value causes no
    // recomputation.
    if (target == nullptr || !std::isfinite(value) || *target == value)
        return;
    *target = value;
    curveDirty = true;
}

// Blends two neighbouring vowel rows into four band-passes and adds up their magnitudes, without
// regard to phase, before converting to decibels.
void FormantFilterScreen::ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values)
{
    const float v = mVowel;
    const int a = std::clamp(static_cast<int>(std::floor(v)), 0, 4);
    // At vowel 4 the partner wraps to row 0, but t is then 0, so row 4 alone counts and the index
    // stays inside the table.
    const int b = (a + 1) % 5;
    const float t = v - static_cast<float>(a);
    std::array<double, 4> centre {};
    std::array<double, 4> gain {};
    std::array<double, 4> q {};
    for (std::size_t k = 0; k < 4; ++k)
    {
        const auto ia = static_cast<std::size_t>(a);
        const auto ib = static_cast<std::size_t>(b);
        // With vowel 1.5 the first formant lies between 400 and 290, at 345.
        const float f = Lerp(kFormantFrequencies[ia][k], kFormantFrequencies[ib][k], t);
        centre[k] = static_cast<double>(mFrequencyShift) * f;
        // Gains are blended in decibels and only then made linear: -12 and -15 at t = 0.5 give
        // -13.5 dB, a factor of about 0.21.
        gain[k] = std::pow(10.0, 0.05 * Lerp(kFormantGains[ia][k], kFormantGains[ib][k], t));
        // Uses the unshifted f, so moving the formants with the frequency shift leaves their Q,
        // and thus their width on a logarithmic axis, unchanged.
        q[k] = static_cast<double>(mQ) * f / Lerp(kFormantBandwidths[ia][k], kFormantBandwidths[ib][k], t);
    }
    for (std::size_t i = 0; i < frequencies.size() && i < values.size(); ++i)
    {
        double sum = 0.0;
        for (std::size_t k = 0; k < 4; ++k)
        {
            const double x = frequencies[i] / centre[k];
            // Magnitude of a second-order band-pass with x as frequency over centre. At x = 1, u
            // is 0 and the term equals gain[k], so the table gain is the height of the peak.
            const double u = 1.0 - x * x;
            sum += gain[k] * x / (q[k] * std::sqrt(u * u + x * x / (q[k] * q[k])));
        }
        // The constant lifts the curve by 15 dB: a single band at its centre with 0 dB gain is
        // drawn at 15 dB.
        values[i] = static_cast<float>(20.0 * std::log10(sum) + 15.0);
    }
}

PhaserFilterScreen* PhaserFilterScreen::Create(const Node* node, const std::string& name,
                                               DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, name, context);
    auto screen = std::make_unique<PhaserFilterScreen>(name, parameters.mGenerator, parameters.mParamIds,
                                                       parameters.mParamNames);
    screen->ReadAttributes(node, context);
    return screen.release();
}

PhaserFilterScreen::PhaserFilterScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                       const std::vector<std::int32_t>& paramIds,
                                       const std::vector<std::string>& declaredNames)
    : IFilterScreen(name, generator, {"Order"}, paramIds, declaredNames)
{
    // With an Order parameter the stage count comes from OnParameterChanged. The slot exists only
    // without one, so the two sources cannot compete.
    if (RoleId(kOrder) != -1)
        return;
    RegisterSlot<void(int)>("SetOrder", std::function<void(int)>([this](int stages) {
                                if (stages == mStages)
                                    return;
                                // The slot takes the stage count itself, not a list index as the
                                // parameter does. It runs outside UpdateViewFromModel, so it has
                                // to mark the curve and ask for both kinds of repaint on its own.
                                mStages = stages;
                                mCurveDirty = true;
                                repaint();
                                RepaintOpenGL();
                            }));
}

void PhaserFilterScreen::OnParameterChanged(std::int32_t paramId, bool& curveDirty)
{
    if (paramId != RoleId(kOrder))
        return;
    // Item 0 gives 2 stages, item 1 gives 4 and item 2 gives 6. The count stays even, which
    // ComputeResponse needs to return to the 0 dB level at low frequencies.
    const int stages = 2 * GetParamController(paramId).GetItemIndex() + 2;
    if (stages != mStages)
    {
        mStages = stages;
        curveDirty = true;
    }
}

void PhaserFilterScreen::ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values)
{
    const double cutoff = mCutoff;
    for (std::size_t i = 0; i < frequencies.size() && i < values.size(); ++i)
    {
        const double f = frequencies[i];
        // The phase angle of one stage runs from pi far below the cutoff through pi / 2 at the
        // cutoff to 0 far above it. atan2 copes with the zero denominator at the cutoff.
        const double theta = std::atan2(2.0 * cutoff * f, f * f - cutoff * cutoff);
        // Direct and shifted signal cancel where the cosine is -1, giving one notch per two
        // stages. With 2 stages the notch sits at the cutoff, where the logarithm tends to minus
        // infinity; RecomputeCurve puts such values below the picture. At a cosine of 1 the result
        // is 3.01 - 2.99, about 0 dB.
        values[i] = static_cast<float>(10.0 * std::log10(std::cos(mStages * theta) + 1.0) - 2.9896998);
    }
}
} // namespace JuceVelmoraLib
