/*
 * Computes the curves of three filter displays, one value per requested frequency.
 * OnParameterChanged or a SetMode slot stores the filter mode and marks the curve as out of date
 * when the mode has changed, and ComputeResponse then evaluates a closed formula from that mode,
 * the cutoff and the resonance. Frequencies enter the first two screens as a ratio to the cutoff,
 * and the third works with the squared frequencies themselves. Each Create builds the screen from
 * the element's parameters before it reads the remaining attributes.
 */
#include "jucevelmoralib/src/widgets/displays/FilterScreens.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <array>
#include <cmath>
#include <cstring>

namespace JuceVelmoraLib
{
using Node = rapidxml::xml_node<char>;

namespace
{
// Ties a type to the family and slope that ComputeResponse uses: families 0 to 4 are low-pass,
// high-pass, band-pass, notch and all-pass, and slopes 0 to 2 stand for one to three equal
// sections. The position in the table is the type number, so entries can't be reordered without
// changing what a type parameter selects.
struct Mode
{
    const char* name;
    int family;
    // -1: unchanged.
    int slope;
};
// Indexed by type number.
constexpr std::array<Mode, 17> kModes = {{{"eLP6", 3, -1},
                                          {"eLP12", 0, 0},
                                          {"eLP24", 0, 1},
                                          {"eLP36", 0, 2},
                                          {"eHP6", 3, -1},
                                          {"eHP12", 1, 0},
                                          {"eHP24", 1, 1},
                                          {"eHP36", 1, 2},
                                          {"eBP12", 2, 0},
                                          {"eBP24", 2, 1},
                                          {"eBP36", 2, 2},
                                          {"eNotch12", 3, 0},
                                          {"eNotch24", 3, 1},
                                          {"eNotch36", 3, 2},
                                          {"eAllPass12", 4, 0},
                                          {"eAllPass24", 4, 1},
                                          {"eAllPass36", 4, 2}}};

bool AttributeFlag(const Node* node, const char* name, DeclarativeUI::SShared& context)
{
    return XMLUtils::GetOptionalBoolAttribute(name, node, nullptr, false, context.mDoubleConstants);
}
} // namespace

// The screen stays in a unique_ptr until the end, so an unknown mode name, which throws, doesn't
// leak it. The caller owns the returned pointer.
MultiModeBiquadScreen* MultiModeBiquadScreen::Create(const Node* node, const std::string& name,
                                                     DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, name, context);
    const bool withQ = AttributeFlag(node, "with-q", context);
    const bool slotModeOnly = AttributeFlag(node, "slotModeOnly", context);
    auto screen = std::make_unique<MultiModeBiquadScreen>(name, parameters.mGenerator, parameters.mParamIds,
                                                          parameters.mParamNames, withQ, slotModeOnly);
    for (const auto* attribute = node->first_attribute(); attribute != nullptr; attribute = attribute->next_attribute())
        if (std::strcmp(attribute->name(), "mode") == 0)
        {
            // Applied even without slotModeOnly; a type parameter can still replace this mode
            // later.
            screen->SetModeByName(attribute->value());
            break;
        }
    screen->ReadAttributes(node, context);
    return screen.release();
}

MultiModeBiquadScreen::MultiModeBiquadScreen(const std::string& name,
                                             DeclarativeUI::IParameterControllerGenerator* generator,
                                             const std::vector<std::int32_t>& paramIds,
                                             const std::vector<std::string>& declaredNames, bool withQ,
                                             bool slotModeOnly)
    : IFilterScreen(name, generator, {"Type", "Family", "Slope"}, paramIds, declaredNames), mWithQ(withQ),
      mSlotModeOnly(slotModeOnly)
{
    for (std::size_t type = 0; type < kModes.size(); ++type)
        mModes.emplace(kModes[type].name, static_cast<int>(type));
    RegisterSlot<void(const std::string&)>("SetMode",
                                           std::function<void(const std::string&)>([this](const std::string& text) {
                                               // Without slotModeOnly the type parameter decides
                                               // the mode, so the slot must not compete with it.
                                               if (!mSlotModeOnly)
                                                   return;
                                               // A bad name from a connection changes nothing; the toolkit's callback must not see it.
                                               try
                                               {
                                                   SetModeByName(text);
                                                   mCurveDirty = true;
                                               }
                                               catch (const std::exception& e)
                                               {
                                                   CLOG("gui", LogLevel::Error, getName(), ": ", e.what());
                                               }
                                           }));
}

void MultiModeBiquadScreen::SetModeByName(const std::string& name)
{
    const auto found = mModes.find(name);
    if (found == mModes.end())
        THROW_CEXCEPTION("Unknown filter mode " + name);
    SetFilterType(found->second);
}

// Returns whether the type changed, which OnParameterChanged uses to mark the curve. A repeated
// type returns early and so keeps a family or slope set since by its own parameter.
bool MultiModeBiquadScreen::SetFilterType(int type)
{
    if (type == mType)
        return false;
    mType = type;
    if (mAdaptiveLevelAxis)
        mAxisNeedsAdapting = true;
    if (type >= 0 && static_cast<std::size_t>(type) < kModes.size())
    {
        mFamily = kModes[static_cast<std::size_t>(type)].family;
        // The 6 dB types have no slope of their own: going from eHP36 to eHP6 keeps slope 2, which
        // the one-pole formula ignores.
        if (kModes[static_cast<std::size_t>(type)].slope >= 0)
            mSlope = kModes[static_cast<std::size_t>(type)].slope;
    }
    else
        mFamily = 3;
    return true;
}

// A type sets family and slope together, while their own parameters replace just one of them, so
// the latest change wins. With slotModeOnly the type parameter is ignored, but family and slope
// still follow theirs.
void MultiModeBiquadScreen::OnParameterChanged(std::int32_t paramId, bool& curveDirty)
{
    const int index = GetParamController(paramId).GetItemIndex();
    if (paramId == RoleId(kType))
    {
        if (!mSlotModeOnly && SetFilterType(index))
            curveDirty = true;
        return;
    }
    int* target = paramId == RoleId(kFamily) ? &mFamily : paramId == RoleId(kSlope) ? &mSlope : nullptr;
    if (target == nullptr || *target == index)
        return;
    *target = index;
    if (mAdaptiveLevelAxis)
        mAxisNeedsAdapting = true;
    curveDirty = true;
}

// Writes decibels, or for the all-pass family a phase in radians. The caller must size values
// beforehand, as the loop stops at the shorter list, and the cutoff must not be 0.
void MultiModeBiquadScreen::ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values)
{
    mShowPhase = mFamily == 4;
    // The resonance is first normalised by its own mapping, then read as a position on the Q
    // mapping.
    const double convertedQ = mQMapping.NormalizedToMapped(mResonanceMapping.ValueToNormalized(mResonance));
    for (std::size_t i = 0; i < frequencies.size() && i < values.size(); ++i)
    {
        const double r = static_cast<double>(frequencies[i]) / mCutoff;
        const double r2 = r * r;
        double value = 0.0;
        // One-pole types are tested before the family, since the table gives them family 3, which
        // would otherwise draw a notch. At the cutoff both give 10 * log10(1 / 2), about -3 dB.
        if (mType == 0 || mType == 4)
            value = 10.0 * std::log10((mType == 4 ? r2 : 1.0) / (r2 + 1.0));
        else if (mFamily == 4)
        {
            // With p = atan(h / u) as the half phase of one section, l / m is tan(2p) and the last
            // case is tan(3p), by the tangent addition rule. For r = 0.5 and a Q of 1, u = 0.75
            // and h = 0.5, so one section gives about -1.18. As atan stays within a quarter turn,
            // the phase wraps between -pi and pi.
            const double h = r / convertedQ;
            const double u = 1.0 - r2;
            const double l = 2.0 * u * h;
            const double m = u * u - h * h;
            if (mSlope == 0)
                value = -2.0 * std::atan(h / u);
            else if (mSlope == 1)
                value = -2.0 * std::atan(l / m);
            else
                value = -2.0 * std::atan((m * h + l * u) / (m * u - l * h));
        }
        else
        {
            // with-q means that the resonance value already is the Q.
            const double q = mWithQ ? static_cast<double>(mResonance) : convertedQ;
            // The ratio below is a power ratio, so 10 gives the decibels of one section, and 20 or
            // 30 those of two or three in series.
            const double k = mSlope == 1 ? 20.0 : mSlope == 2 ? 30.0 : 10.0;
            // The squared magnitude of the two-pole denominator. At the cutoff only 1 / (q * q)
            // remains, so a low-pass with q = 2 and slope 0 peaks at 10 * log10(4), about 6 dB.
            const double d = r2 / (q * q) + (1.0 - r2) * (1.0 - r2);
            double n2 = 1.0;
            if (mFamily == 1)
                n2 = r2 * r2;
            else if (mFamily == 2)
                n2 = r2 / q;
            else if (mFamily == 3)
                n2 = (1.0 - r2) * (1.0 - r2);
            value = k * std::log10(n2 / d);
        }
        values[i] = static_cast<float>(value);
    }
}

TrellFilterScreen* TrellFilterScreen::Create(const Node* node, const std::string& name, DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, name, context);
    auto screen = std::make_unique<TrellFilterScreen>(name, parameters.mGenerator, parameters.mParamIds,
                                                      parameters.mParamNames);
    screen->ReadAttributes(node, context);
    return screen.release();
}

TrellFilterScreen::TrellFilterScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                     const std::vector<std::int32_t>& paramIds,
                                     const std::vector<std::string>& declaredNames)
    : IFilterScreen(name, generator, {"Mode"}, paramIds, declaredNames)
{
    // With a mode parameter bound, the slot isn't registered, so the mode has a single source.
    if (RoleId(kMode) != -1)
        return;
    RegisterSlot<void(const std::string&)>("SetMode",
                                           std::function<void(const std::string&)>([this](const std::string& text) {
                                               if (text == "lp" || text == "hp" || text == "notch" || text == "bp")
                                               {
                                                   mBandPass = text == "bp";
                                                   // All modes except bp are points on one morph line:
                                                   // 0 for low-pass, 0.5 for notch and 1 for high-pass.
                                                   // An unknown name skips this and leaves the mode as
                                                   // it was.
                                                   mMorph = text == "hp" ? 1.0f : text == "notch" ? 0.5f : 0.0f;
                                               }
                                               mCurveDirty = true;
                                               repaint();
                                               RepaintOpenGL();
                                           }));
}

void TrellFilterScreen::OnParameterChanged(std::int32_t paramId, bool& curveDirty)
{
    if (paramId != RoleId(kMode))
        return;
    const float n = GetParamController(paramId).GetValue();
    const bool bandPass = n < 0.175f;
    // The lowest part of the range selects band-pass, and the rest is stretched to 0 to 1: 0.5875
    // gives a morph of about 0.5, the notch, and 1 gives about 1.
    const float morph = n >= 0.175f ? (n - 0.175f) * 1.2121212f : 0.0f;
    if (bandPass != mBandPass || morph != mMorph)
    {
        mBandPass = bandPass;
        mMorph = morph;
        curveDirty = true;
    }
}

void TrellFilterScreen::ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values)
{
    // Damping falls as resonance rises, from about 2 at 0 to about 0.036 at 1. The remainder keeps
    // the denominator above 0 at the cutoff for resonances up to 1.
    const double k = (1.0 - mResonance) * 1.9636412 + 0.036358833;
    for (std::size_t i = 0; i < frequencies.size() && i < values.size(); ++i)
    {
        const double r = static_cast<double>(frequencies[i]) / mCutoff;
        // Morph 0 leaves -1, a low-pass, and morph 1 leaves r * r, a high-pass. At 0.5 it is (r *
        // r - 1) / 2, which vanishes at the cutoff. The sign doesn't matter, as n is squared.
        const double n = mBandPass ? r : mMorph * (r * r + 1.0) - 1.0;
        values[i] = static_cast<float>(10.0 * std::log10(n * n / ((1.0 - r * r) * (1.0 - r * r) + r * r * k * k)));
    }
}
// Ownership works as in the other two screens: ReadAttributes runs while the unique_ptr still
// holds the screen, and only then is it released to the caller.
VexaFilterScreen* VexaFilterScreen::Create(const Node* node, const std::string& name, DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, name, context);
    auto screen = std::make_unique<VexaFilterScreen>(name, parameters.mGenerator, parameters.mParamIds,
                                                     parameters.mParamNames);
    screen->ReadAttributes(node, context);
    return screen.release();
}

VexaFilterScreen::VexaFilterScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                   const std::vector<std::int32_t>& paramIds,
                                   const std::vector<std::string>& declaredNames)
    : IFilterScreen(name, generator, {"Type"}, paramIds, declaredNames)
{
}

void VexaFilterScreen::OnParameterChanged(std::int32_t paramId, bool& curveDirty)
{
    if (paramId != RoleId(kType))
        return;
    const int type = GetParamController(paramId).GetItemIndex();
    // An unchanged type must not mark the curve, or each notification would cause it to be
    // computed again.
    if (type != mType)
    {
        mType = type;
        curveDirty = true;
    }
}

void VexaFilterScreen::ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values)
{
    const double q = mQMapping.NormalizedToMapped(mResonanceMapping.ValueToNormalized(mResonance));
    // Feedback grows with Q and is capped at 2, so the damping d below can't turn negative. Type 0
    // reaches the cap at a lower Q, about 2.67 instead of 4.
    const double c = std::min(q * (mType == 0 ? 0.75 : 0.5), 2.0);
    const double d = 2.0 - c;
    // Keeps the cutoff above 0, so e can serve as a scale in the formulas below.
    const double b = std::max(static_cast<double>(mCutoff), 20.001);
    const double e = b * b;
    for (std::size_t i = 0; i < frequencies.size() && i < values.size(); ++i)
    {
        const double f = frequencies[i];
        const double h = f * f;
        const double den = (e - h) * (e - h) + (f * d * b) * (f * d * b);
        double magnitude = 0.0;
        // Type 0 approaches 0 dB far above the cutoff and type 1 far below it. For type 1 the
        // hypot equals e * sqrt(den), so the quotient is e / sqrt(den): with c = 1 it is 1 at the
        // cutoff, which is 0 dB.
        if (mType == 0)
            magnitude = std::hypot(((1.0 - c) * h + e) * b * f, (1.0 - c) * h * e + h * h);
        else if (mType == 1)
            magnitude = std::hypot(e * b * f * d, (h - e) * e);
        // The numerator as a magnitude over the squared denominator, as the engine's display does.
        values[i] = static_cast<float>(10.0 * std::log10(magnitude / den));
    }
}
} // namespace JuceVelmoraLib
