/*
 * Draws filter response curves, the fills between them and their handles over a spectrum, and lets
 * the mouse edit the filter parameters. Feedback mode copies finished curves out of parameter
 * data, ForceEq and ForceFilter compute theirs from the parameters, and SimpleHpLp draws an
 * outline through two handles. In the computed modes a parameter change sets mDirty, the timer
 * rebuilds the curve while the view is showing, and drawing accepts it only if it has one value
 * for each pixel column. Handle positions count y upwards from the bottom while mouse positions
 * count downwards, so picking and dragging convert between them. Slots and attributes number
 * filters from 1, mFilters from 0.
 */
#include "jucevelmoralib/src/widgets/displays/EQSpectrum.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/Easing.h"
#include "jucevelmoralib/src/graphics/Canvas.h"
#include "jucevelmoralib/src/graphics/OpenGLHelpers.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/buttons/ButtonControlled.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace JuceVelmoraLib
{
using Node = rapidxml::xml_node<char>;

namespace
{
constexpr float kTwoPi = 6.2831853f;
// The smallest power ratio passed to the logarithm: 1e-24 is -240 dB, so a response of zero stays
// a finite number.
constexpr float kFloorPower = 1e-24f;
// Far outside any view, yet small enough for JUCE's rasteriser, which turns coordinates into 24.8 fixed point.
constexpr float kFarOutside = 1.0e5f;

// A drawn coordinate within kFarOutside of the view's extent; one that is not finite becomes 0.
float Drawable(float value, float extent)
{
    // With an extent of 400 the result lies between -100000 and 100400. The finiteness test comes
    // first because std::clamp would pass a NaN through.
    return std::isfinite(value) ? std::clamp(value, -kFarOutside, extent + kFarOutside) : 0.0f;
}

juce::Point<float> Drawable(juce::Point<float> point, float width, float height)
{
    return {Drawable(point.x, width), Drawable(point.y, height)};
}

// The order is a contract: FrequencyId, LevelId and ShapeId compute positions in these lists,
// three for each EQ band, two for each filter and one for each simple handle. Create matches
// parameter names against the same lists.
const std::vector<std::string> kForceEqNames = {"Low Shelf Frequency",  "Low Shelf Gain",  "Low Shelf Curve",
                                                "Bell Frequency",       "Bell Gain",       "Bell Q",
                                                "High Shelf Frequency", "High Shelf Gain", "High Shelf Curve"};
const std::vector<std::string> kForceFilterNames = {"Low Pass Frequency", "Low Pass Resonance", "High Pass Frequency",
                                                    "High Pass Resonance"};
const std::vector<std::string> kSimpleNames = {"High Pass Frequency", "Low Pass Frequency"};
const std::string kStreamPrefix = "Spectrum Stream";

float PowerDb(double numerator, double denominator)
{
    // Takes power ratios, hence 10 and not 20 times the logarithm. A denominator of 0 ends at the
    // floor of -240 dB instead of dividing.
    const double ratio = denominator > 0.0 ? numerator / denominator : 0.0;
    return static_cast<float>(10.0 * std::log10(std::max(ratio, static_cast<double>(kFloorPower))));
}
} // namespace

float EqSectionDb(const EqBandSection& section, float frequency)
{
    // Written as negated comparisons so that a NaN frequency or Q also gives a flat 0 dB.
    if (!(section.mFrequency > 0.0f) || !(section.mQ > 0.0f))
        return 0.0f;
    const double ratio = static_cast<double>(frequency) / section.mFrequency;
    const double w = ratio * ratio;
    // The gain in dB divided by 40, as a power of ten, so that the fourth power of a is the full
    // gain as a power ratio. For 6 dB a is about 1.41, and its fourth power, 3.98, is 6 dB again.
    const double a = std::pow(10.0, section.mGain * 0.025);
    const double q = 1.0 / (static_cast<double>(section.mQ) * section.mQ);
    switch (section.mType)
    {
    // Low shelf. Far below the corner w is near 0 and the ratio is a to the fourth, the full gain;
    // at the corner it is a squared, half the gain in dB; far above it tends to 1, which is 0 dB.
    case 6: return PowerDb(((a - w) * (a - w) + a * q * w) * a * a, (1.0 - a * w) * (1.0 - a * w) + a * q * w);
    // High shelf, the mirror image of the low one: numerator and denominator swap their brackets,
    // so 0 dB is reached far below the corner and the full gain far above it.
    case 5: return PowerDb(((1.0 - a * w) * (1.0 - a * w) + a * q * w) * a * a, (a - w) * (a - w) + a * q * w);
    // Bell. At the centre w is 1 and the (1 - w) terms vanish, which leaves a to the fourth, the
    // full gain; far away on both sides the ratio tends to 1.
    case 4: return PowerDb(a * a * q * w + (1.0 - w) * (1.0 - w), q * w / (a * a) + (1.0 - w) * (1.0 - w));
    default: return 0.0f;
    }
}

float BellQ(float normalised)
{
    // An exponential scale from 0.1 at 0 to 12 at 1, finer at the low end: the middle position,
    // 0.5, gives a Q of about 1.
    return 0.1f + 11.9f * (std::exp(5.0f * normalised) - 1.0f) / (std::exp(5.0f) - 1.0f);
}

std::array<EqBandSection, 5> ForceEqSections(float lowFrequency, float lowGain, float lowCurve, float bellFrequency,
                                             float bellGain, float bellQ, float highFrequency, float highGain,
                                             float highCurve)
{
    // Five sections stand for three bands. Each shelf is paired with a bell at its own corner
    // whose gain is opposite and grows with the curve value, while the shelf's Q goes from 0.4 to
    // about 0.707. With a low gain of 10 dB and a curve of 1, the shelf gives 5 dB at the corner
    // and the bell -9 dB, so the response dips to -4 dB there. With a curve of 0 the bell has no
    // gain and adds nothing.
    return {EqBandSection {6, lowFrequency, 0.307f * lowCurve + 0.4f, lowGain},
            EqBandSection {4, lowFrequency, 0.70710677f, -0.9f * lowCurve * lowGain},
            EqBandSection {4, bellFrequency, BellQ(bellQ), bellGain},
            EqBandSection {5, highFrequency, 0.307f * highCurve + 0.4f, highGain},
            EqBandSection {4, highFrequency, 0.70710677f, -0.9f * highCurve * highGain}};
}

float ResonanceInverseQSquared(float normalised)
{
    // r runs from 0 to 1 along an exponential. At 0 the inverse Q is 2, so 4 is returned; at 1 it
    // is about 0.036, a Q near 27.5 and a peak of almost 29 dB at the cutoff.
    const float r = (std::exp(-2.26f * normalised) - 1.0f) / (std::exp(-2.26f) - 1.0f);
    const float inverseQ = (1.0f - r) * 1.9636412f + 0.036358833f;
    return inverseQ * inverseQ;
}

float FilterSectionDb(bool lowPass, float cutoff, float inverseQSquared, float frequency)
{
    if (!(cutoff > 0.0f))
        return 0.0f;
    const double ratio = static_cast<double>(frequency) / cutoff;
    const double w = ratio * ratio;
    // A second-order filter: well past the cutoff it falls by about 12 dB an octave. At the cutoff
    // itself w is 1 and only the resonance term is left, so a value of 4 gives about -6 dB.
    return PowerDb(lowPass ? 1.0 : w * w, (1.0 - w) * (1.0 - w) + w * inverseQSquared);
}

// ---- fades ----

void EQSpectrum::ColourFade::Reset(juce::Colour colour)
{
    // Ends any fade: a step of -1 means that none is running and that mCurrent is the colour to
    // show.
    mFrom = mCurrent = mTarget = colour;
    mStep = -1;
}

void EQSpectrum::ColourFade::Start(juce::Colour colour)
{
    // A fade towards a new colour that interrupts another goes on from the colour shown now, not
    // from where the old one began, which avoids a jump.
    if (mStep != -1)
        mFrom = mCurrent;
    // Nothing starts when the colour is already the target. A caller that wants a fade-in
    // therefore resets to a transparent colour beforehand, as the DisplayFilter slot does when it
    // hides a filter.
    if (colour != mTarget)
    {
        mTarget = colour;
        mStep = 0;
    }
}

juce::Colour EQSpectrum::ColourFade::Step()
{
    if (mStep == -1)
        return mCurrent;
    // Both ends are included, so a fade of 4 steps takes 5 calls, at 0, 0.25, 0.5, 0.75 and 1. The
    // max guards the division against a step count of 0, and the clamp below holds an easing curve
    // that overshoots.
    const float t = ApplyEasing(static_cast<float>(mStep) / static_cast<float>(std::max(mStepCount, 1)), mEasing);
    mCurrent = mFrom.interpolatedWith(mTarget, std::clamp(t, 0.0f, 1.0f));
    ++mStep;
    if (mStep > mStepCount)
    {
        // The target becomes the start of the next fade, so Start need not set mFrom when no fade
        // is running.
        mFrom = mTarget;
        mStep = -1;
    }
    return mCurrent;
}

// ---- creation ----

EQSpectrum* EQSpectrum::Create(const Node* node, const std::string& name, DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, name, context);
    const Node* style = context.GetPredefinedStyleNode(node);
    const auto& constants = context.mDoubleConstants;
    const auto streams = XMLUtils::GetRequiredAttributeWithMax<std::size_t>("nb-spectrum-streams", node, style,
                                                                            constants, name, 4096);
    // Says whether an "Edited_Band" parameter is expected; it then counts towards the number
    // needed, except in the simple mode.
    const bool edited = XMLUtils::GetOptionalBoolAttribute("edited-band-param", node, style, false, constants);
    const std::size_t e = edited ? 1 : 0;
    const std::string type = XMLUtils::GetRequiredStringAttribute(context, "filter-curve-type", node, style, name);

    // An element with one parameter may carry it as a single id instead of a list; both forms are
    // brought to a list here.
    std::vector<std::int32_t> ids = parameters.mParamIds;
    if (ids.empty() && parameters.mParamId != -1)
        ids.push_back(parameters.mParamId);
    const std::vector<std::string>& names = parameters.mParamNames;
    const std::size_t n = ids.size();

    std::unique_ptr<EQSpectrum> widget;
    if (type == "feedback")
    {
        const auto feedbacks = XMLUtils::GetRequiredAttributeWithMax<std::size_t>("nb-filter-feedbacks", node, style,
                                                                                  constants, name, 4096);
        // Feedback parameters go by position: the streams, then the feedback curves, and the width
        // as the last id. With 2 streams and 3 curves at least 6 ids are needed.
        if (n < streams + feedbacks + 1)
            THROW_CEXCEPTION(name + ": not enough stream/feedback parameters provided. nb-spectrum-streams = " +
                             std::to_string(streams) + " . nb-filter-feedbacks = " + std::to_string(feedbacks));
        // Ids past the feedback curves and before the width are not used.
        const std::vector<std::int32_t> streamIds(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(streams));
        const std::vector<std::int32_t> feedbackIds(ids.begin() + static_cast<std::ptrdiff_t>(streams),
                                                    ids.begin() + static_cast<std::ptrdiff_t>(streams + feedbacks));
        widget = std::make_unique<EQSpectrum>(name, parameters.mGenerator, Feedback, streamIds, feedbackIds, ids.back(),
                                              -1);
    }
    else if (type == "force-eq" || type == "force-filter" || type == "simple-hp-lp")
    {
        const FilterCurveType mode = type == "force-eq" ? ForceEq : (type == "force-filter" ? ForceFilter : SimpleHpLp);
        const std::vector<std::string>& roles = mode == ForceEq
                                                    ? kForceEqNames
                                                    : (mode == ForceFilter ? kForceFilterNames : kSimpleNames);
        const std::string missing = mode == ForceEq ? ": not enough spectrum stream + force EQ parameters provided."
                                    : mode == ForceFilter
                                        ? ": not enough spectrum stream + force Filter parameters provided."
                                        : ": not enough spectrum stream + Hp Lp parameters provided.";
        // A first check on the number alone. The names are checked one by one below, so the
        // parameters may come in any order.
        const std::size_t needed = streams + roles.size() + (mode == SimpleHpLp ? 0 : e);
        if (n < needed)
            THROW_CEXCEPTION(name + missing);
        if (names.size() != n)
            THROW_CEXCEPTION(name + ": Each parameter must be named.");
        const std::string unknown = name + ": unknown parameter for " + type + " mode.";
        // Each place starts as -1, unbound. Streams left at -1 are rejected after the loop, while
        // an unbound role is kept, since Normalised and Plain fall back to a default for it.
        std::vector<std::int32_t> streamIds(streams, -1);
        std::vector<std::int32_t> roleIds(roles.size(), -1);
        std::int32_t editedId = -1;
        for (std::size_t i = 0; i < n; ++i)
        {
            const std::string& title = names[i];
            const auto role = std::find(roles.begin(), roles.end(), title);
            if (role != roles.end())
            {
                roleIds[static_cast<std::size_t>(role - roles.begin())] = ids[i];
                continue;
            }
            if (title == "Edited_Band" && mode != SimpleHpLp)
            {
                // The parameter is accepted but left unused when the element does not ask for it
                // with "edited-band-param".
                if (edited)
                    editedId = ids[i];
                continue;
            }
            if (title.rfind(kStreamPrefix, 0) == 0 && title.size() > kStreamPrefix.size() + 1)
            {
                // The number starts one separator after the prefix and counts from 1: "Spectrum
                // Stream 2" fills streamIds[1]. A number of 0 or beyond the stream count falls
                // through to the exception.
                const std::int32_t number = DeclarativeUI::LeadingInteger(title.substr(kStreamPrefix.size() + 1));
                if (number >= 1 && static_cast<std::size_t>(number) <= streams)
                {
                    streamIds[static_cast<std::size_t>(number - 1)] = ids[i];
                    continue;
                }
            }
            THROW_CEXCEPTION(unknown);
        }
        // A stream number named twice leaves another without its parameter.
        if (std::find(streamIds.begin(), streamIds.end(), -1) != streamIds.end())
            THROW_CEXCEPTION(name + missing);
        widget = std::make_unique<EQSpectrum>(name, parameters.mGenerator, mode, streamIds, roleIds, -1, editedId);
    }
    else
        return nullptr;

    // Comes after the construction because the constructor sizes mFilters, and the attribute names
    // and the range check of the fill pairs depend on that size.
    widget->ReadAttributes(node, name, context, streams);
    if (widget->mType == SimpleHpLp)
        DeclarativeUI::ApplyParametersAttributes(*widget, *widget, context.mParamTooltipManager, parameters);
    return widget.release();
}

EQSpectrum::EQSpectrum(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       FilterCurveType type, const std::vector<std::int32_t>& streamIds,
                       const std::vector<std::int32_t>& roleIds, std::int32_t widthId, std::int32_t editedBandId)
    : Spectrum(name, generator, streamIds, 4.0f), mType(type), mRoleIds(roleIds), mWidthId(widthId),
      mEditedBandId(type == Feedback || type == SimpleHpLp ? -1 : editedBandId)
{
    // The stream ids went to the base constructor; the remaining ids are bound here in one call,
    // which is left out if none of them is set.
    std::vector<std::int32_t> extra = mRoleIds;
    if (mWidthId != -1)
        extra.push_back(mWidthId);
    if (mEditedBandId != -1)
        extra.push_back(mEditedBandId);
    if (std::any_of(extra.begin(), extra.end(), [](std::int32_t id) { return id != -1; }))
        InitParamControllers(extra);
    // There is at least one filter in every mode: SimpleHpLp has no curve but takes the thickness
    // and colour of its outline from mFilters[0].
    mFilters.resize(mType == Feedback ? std::max<std::size_t>(mRoleIds.size(), 1) : 1);
    RegisterEqSlots();
}

EQSpectrum::~EQSpectrum()
{
    // Stopped before the members go, since the timer calls timerCallback on this object.
    stopTimer();
}

void EQSpectrum::RegisterEqSlots()
{
    // The callbacks capture this and take filter numbers from 1. Each one asks for a repaint of
    // both the component and the OpenGL view, as either may be the one that draws the curves.
    RegisterSlot<void(std::int32_t, std::int32_t)>(
        "DisplayFilter",
        std::function<void(std::int32_t, std::int32_t)>([this](std::int32_t number, std::int32_t show) {
            std::size_t index = 0;
            if (FilterFromSlot(number, index))
            {
                Filter& filter = mFilters[index];
                // Showing fades in while hiding is immediate: Reset leaves a transparent colour
                // with no fade running, so DrawFilters skips the curve at once, and the next Start
                // has a transparent colour to come from.
                filter.mDisplayed = show > 0;
                if (filter.mDisplayed)
                    filter.mFade.Start(filter.mColour);
                else
                    filter.mFade.Reset(filter.mColour.withAlpha(juce::uint8(0)));
            }
            repaint();
            RepaintOpenGL();
        }));
    RegisterSlot<void(std::int32_t)>("SetFilterMindB", std::function<void(std::int32_t)>([this](std::int32_t value) {
                                         mFilterMinDb = static_cast<float>(value);
                                         repaint();
                                         RepaintOpenGL();
                                     }));
    RegisterSlot<void(std::int32_t)>("SetFilterMaxdB", std::function<void(std::int32_t)>([this](std::int32_t value) {
                                         mFilterMaxDb = static_cast<float>(value);
                                         repaint();
                                         RepaintOpenGL();
                                     }));
    RegisterSlot<void(const std::string&, std::int32_t)>(
        "FillBetweenFilters",
        std::function<void(const std::string&, std::int32_t)>([this](const std::string& text, std::int32_t on) {
            std::pair<int, int> pair;
            if (!ParsePair(text, pair, false))
                return;
            // A pair has no direction: "1,2" and "2,1" name the same fill.
            const auto found = std::find_if(mFillPairs.begin(), mFillPairs.end(), [&](const std::pair<int, int>& p) {
                return (p.first == pair.first && p.second == pair.second) ||
                       (p.first == pair.second && p.second == pair.first);
            });
            if (on == 0)
            {
                if (found != mFillPairs.end())
                {
                    mFillPairs.erase(found);
                    mFillFade.Reset(mFillColour.withAlpha(juce::uint8(0)));
                }
            }
            else
            {
                // A pair already listed is not added again, because DrawFilters would blend its
                // fill twice and make it denser.
                if (found == mFillPairs.end())
                    mFillPairs.push_back(pair);
                mFillFade.Start(mFillColour);
            }
            repaint();
            RepaintOpenGL();
        }));
    RegisterSlot<void(const std::string&)>("SetFillBetweenFiltersColor",
                                           std::function<void(const std::string&)>([this](const std::string& text) {
                                               mFillColour = AColour::FromHexString(text);
                                               mFillFade.Start(mFillColour);
                                               repaint();
                                               RepaintOpenGL();
                                           }));
    RegisterSlot<void(const std::string&, std::int32_t)>(
        "SetFilterColor",
        std::function<void(const std::string&, std::int32_t)>([this](const std::string& text, std::int32_t number) {
            std::size_t index = 0;
            if (FilterFromSlot(number, index))
            {
                mFilters[index].mColour = AColour::FromHexString(text);
                mFilters[index].mFade.Start(mFilters[index].mColour);
            }
            repaint();
            RepaintOpenGL();
        }));
    RegisterSlot<void(const std::string&)>("SetControlPointsColor",
                                           std::function<void(const std::string&)>([this](const std::string& text) {
                                               mControlPointsColour = AColour::FromHexString(text);
                                               repaint();
                                               RepaintOpenGL();
                                           }));
    RegisterSlot<void(const std::string&)>("SetFilterControlSelectedPointBorderColor",
                                           std::function<void(const std::string&)>([this](const std::string& text) {
                                               mSelectedBorderColour = AColour::FromHexString(text);
                                               repaint();
                                               RepaintOpenGL();
                                           }));
}

bool EQSpectrum::FilterFromSlot(int number, std::size_t& filter) const
{
    // Reports an unknown number in the log and leaves the output as it was, so a caller must test
    // the result before using the index.
    if (number < 1 || static_cast<std::size_t>(number) > mFilters.size())
    {
        CLOG("gui", LogLevel::Warning, getName(), ": no filter ", number);
        return false;
    }
    filter = static_cast<std::size_t>(number - 1);
    return true;
}

bool EQSpectrum::ParsePair(const std::string& text, std::pair<int, int>& pair, bool throwOnError) const
{
    const std::size_t comma = text.find(',');
    try
    {
        // Thrown inside the try so that a missing comma takes the same way out as a part that is
        // not a number.
        if (comma == std::string::npos)
            throw std::invalid_argument("invalid stoi argument");
        pair = {ParseDecimalInt(text.substr(0, comma)), ParseDecimalInt(text.substr(comma + 1))};
    }
    catch (const std::exception& error)
    {
        if (throwOnError)
            THROW_CEXCEPTION(error.what());
        CLOG("gui", LogLevel::Warning, getName(), ": filter pair ", text, ": ", error.what());
        return false;
    }
    // A well-formed pair that names an absent filter is logged and refused whatever throwOnError
    // says: with 2 filters "1,3" returns false, while "1" alone throws if throwOnError is set.
    // DrawFilters indexes with these numbers, so the pair has to be in range; it may have been
    // written to even when false is returned.
    const auto inRange = [this](int number) {
        return number >= 1 && static_cast<std::size_t>(number) <= mFilters.size();
    };
    if (!inRange(pair.first) || !inRange(pair.second))
    {
        CLOG("gui", LogLevel::Warning, getName(), ": no filter pair ", text);
        return false;
    }
    return true;
}

void EQSpectrum::ReadAttributes(const Node* node, const std::string& name, DeclarativeUI::SShared& context,
                                std::size_t traces)
{
    Spectrum::ReadAttributes(node, name, context, traces);
    const Node* style = context.GetPredefinedStyleNode(node);
    const auto& constants = context.mDoubleConstants;
    const auto colour = [&](const std::string& attribute, juce::Colour fallback) {
        return AColour::GetOptionalColourAttribute(attribute, node, style, context, fallback);
    };
    const auto number = [&](const std::string& attribute, float fallback) {
        return XMLUtils::GetOptionalAttributeWithMax<float>(attribute, node, style, fallback, constants, FLT_MAX);
    };
    const auto flag = [&](const char* attribute, bool fallback) {
        return XMLUtils::GetOptionalBoolAttribute(attribute, node, style, fallback, constants);
    };

    for (std::size_t i = 0; i < mFilters.size(); ++i)
    {
        // A single filter uses the plain attribute names; with several, each name ends in the
        // filter's number, such as "filter-color-2" for mFilters[1].
        const std::string suffix = mFilters.size() == 1 ? "" : "-" + std::to_string(i + 1);
        Filter& filter = mFilters[i];
        filter.mColour = colour("filter-color" + suffix, juce::Colour(0xFFFFE4C4u));
        filter.mThickness = number("filter-curve-thickness" + suffix, 4.0f);
        const auto alpha = XMLUtils::GetOptionalValueWithMax<float>("filter-use-filling-alpha" + suffix, node, style,
                                                                    constants, FLT_MAX);
        // Kept apart from the value, as an alpha of 0 given in the element differs from one that
        // is absent.
        filter.mHasFillingAlpha = alpha.has_value();
        filter.mFillingAlpha = alpha.value_or(0.0f);
    }
    mRightClickControl = flag("enable-right-click-control", false);
    mFilterMinDb = number("filter-min-db", -30.0f);
    mFilterMaxDb = number("filter-max-db", 20.0f);
    mLegendColour = colour("filter-legend-color", juce::Colour(0xFFFFE4C4u));
    mFillColour = colour("fill-between-filters-color", juce::Colour(0xFFFFE4C4u));
    mControlPointsColour = colour("filter-control-points-color", juce::Colour(0xFFFFFFFFu));
    mSelectedFillColour = colour("filter-control-selected-point-fill-color", juce::Colour(0xFF555555u));
    mSelectedBorderColour = colour("filter-control-selected-point-border-color", juce::Colour(0xFF555555u));
    const float fade = number("fill-between-filters-fadein", 0.0f);
    // Raised to at least 1 because the fade time is divided by it below.
    const float period = static_cast<float>(std::max(mAnalysis.Settings().mPullPeriodMs, 1));
    const float steps = std::trunc(fade / period);
    // The fade time is turned into whole pull periods: 500 with a period of 40 gives 12.5, cut to
    // 12. Anything below one step or not finite becomes 1, and the upper limit keeps the
    // conversion to int in range.
    const int stepCount = steps >= 1.0f && std::isfinite(steps) ? static_cast<int>(std::min(steps, 1e6f)) : 1;
    // The attribute may occur several times on the element, one pair in each; the style node is
    // not searched for it. A malformed pair stops the creation with an exception, and a pair
    // naming an unknown filter is skipped with a warning.
    for (const rapidxml::xml_attribute<char>* attribute = node->first_attribute("fill-between-filters");
         attribute != nullptr; attribute = attribute->next_attribute("fill-between-filters"))
    {
        std::pair<int, int> pair;
        // The length is passed along because rapidxml does not terminate values with a zero in
        // every parsing mode.
        if (ParsePair(std::string(attribute->value(), attribute->value_size()), pair, true))
            mFillPairs.push_back(pair);
    }
    const std::string pointStyle = XMLUtils::GetOptionalStringAttribute(context, "point-style", node, style,
                                                                        "double-circle");
    // Any other text, not just "double-circle", gives the double circle.
    mHandleStyle = pointStyle == "simple-circle" ? SimpleCircle : DoubleCircle;
    mResetFrequency = flag("reset-frequency", true);

    for (Filter& filter : mFilters)
    {
        filter.mFade.mStepCount = stepCount;
        filter.mFade.mEasing = 1;
        filter.mFade.Reset(filter.mColour);
    }
    mFillFade.mStepCount = stepCount;
    mFillFade.mEasing = 1;
    // Without pairs the fill starts transparent, so that the first pair switched on by a slot
    // fades in; starting from the full colour would leave Start nothing to do. Pairs given in the
    // element show at once.
    mFillFade.Reset(mFillPairs.empty() ? mFillColour.withAlpha(juce::uint8(0)) : mFillColour);
}

// ---- parameters ----

std::int32_t EQSpectrum::Role(std::size_t index) const
{
    // An index past the list is unbound. This also covers a band of -1, which becomes a huge index
    // when it is cast.
    return index < mRoleIds.size() ? mRoleIds[index] : -1;
}

float EQSpectrum::Normalised(std::int32_t id, float fallback)
{
    if (id == -1)
        return fallback;
    // The controller's value before mapping. The fallback serves for an unbound role as well as
    // for a value that is not finite.
    const float value = GetParamController(id).GetValue();
    return std::isfinite(value) ? value : fallback;
}

float EQSpectrum::Plain(std::int32_t id, float fallback)
{
    if (id == -1)
        return fallback;
    IParameterController& controller = GetParamController(id);
    // The same value in the parameter's own units, such as Hz or dB, through its mapper. Only an
    // unbound id gives the fallback here; the mapped result is not tested for being finite.
    return controller.GetMapper().NormalizedToMapped(controller.GetValue());
}

void EQSpectrum::SetLimited(std::int32_t id, float value, bool notify)
{
    // An unbound role is skipped: -1 would address the first parameter.
    if (id == -1 || !std::isfinite(value))
        return;
    SetValueOf(id, std::clamp(value, 0.0f, 1.0f), notify);
}

void EQSpectrum::ResetToDefault(std::int32_t id)
{
    if (id == -1)
        return;
    IParameterController& controller = GetParamController(id);
    if (controller.IsResetable())
        SetValueOf(id, controller.GetDefaultValue(), true);
}

std::int32_t EQSpectrum::FrequencyId(int band) const
{
    switch (mType)
    {
    // Band 2 of the EQ gives position 6, "High Shelf Frequency"; for the force filter, below, band
    // 1 gives position 2, "High Pass Frequency".
    case ForceEq: return Role(static_cast<std::size_t>(3 * band));
    case ForceFilter: return Role(static_cast<std::size_t>(2 * band));
    case SimpleHpLp: return Role(static_cast<std::size_t>(band));
    default: return -1;
    }
}

std::int32_t EQSpectrum::LevelId(int band) const
{
    switch (mType)
    {
    case ForceEq: return Role(static_cast<std::size_t>(3 * band + 1));
    case ForceFilter: return Role(static_cast<std::size_t>(2 * band + 1));
    // The simple mode has frequencies only, so its handles have no level to drag.
    default: return -1;
    }
}

std::int32_t EQSpectrum::ShapeId(int band) const
{
    return mType == ForceEq ? Role(static_cast<std::size_t>(3 * band + 2)) : -1;
}

int EQSpectrum::GetBandCount() const
{
    switch (mType)
    {
    case ForceEq: return 3;
    case ForceFilter:
    case SimpleHpLp: return 2;
    default: return 0;
    }
}

void EQSpectrum::UpdateViewFromModel(std::int32_t paramId)
{
    // Sorts the change by its id: feedback curve, width, filter role or edited band. What remains
    // is taken to belong to the spectrum and goes to the base class.
    if (paramId == -1)
        return;
    if (mType == Feedback)
    {
        const auto found = std::find(mRoleIds.begin(), mRoleIds.end(), paramId);
        if (found != mRoleIds.end())
        {
            Filter& filter = mFilters[static_cast<std::size_t>(found - mRoleIds.begin())];
            std::size_t length = 0;
            const void* data = GetParamController(paramId).GetData(length);
            // Bytes that do not fill a whole float are ignored. A null pointer or an empty block
            // leaves the filter without values and so not valid.
            const std::size_t count = data != nullptr ? length / sizeof(float) : 0;
            filter.mValues.resize(count);
            if (count > 0)
                std::memcpy(filter.mValues.data(), data, count * sizeof(float));
            double sum = 0.0;
            for (const float value : filter.mValues)
                sum += value;
            // A NaN sum counts as invalid too.
            filter.mValid = count > 0 && sum < 60.0 * static_cast<double>(count);
            if (filter.mDisplayed)
            {
                repaint();
                RepaintOpenGL();
            }
            return;
        }
        // The widget writes this parameter itself in LayoutChildren, so its change calls for no
        // work.
        if (paramId == mWidthId)
            return;
    }
    else if (std::find(mRoleIds.begin(), mRoleIds.end(), paramId) != mRoleIds.end())
    {
        // The curve is only marked here. Moving one handle can change two parameters, and the
        // timer then rebuilds the curve once for both.
        mDirty = true;
        if (paramId != mEditedBandId)
            return;
    }
    if (paramId == mEditedBandId)
    {
        // Follows the band chosen elsewhere; a press on a handle sets mEditedBand directly as
        // well.
        mEditedBand = GetParamController(paramId).GetItemIndex();
        repaint();
        RepaintOpenGL();
        return;
    }
    Spectrum::UpdateViewFromModel(paramId);
}

void EQSpectrum::timerCallback()
{
    Spectrum::timerCallback();
    // A hidden view keeps the flag, so the curve is brought up to date on the first tick after it
    // shows again.
    if (!mDirty || !isShowing())
        return;
    if (mType == ForceEq)
        ComputeForceEqResponse();
    else if (mType == ForceFilter)
        ComputeForceFilterResponse();
    mDirty = false;
}

float EQSpectrum::ColumnFrequency(int column) const
{
    // The analysis keeps its band edges in pixel columns, and the curves use the same frequencies
    // so that they line up with the spectrum. A column outside the table gives 0 Hz.
    const std::vector<float>& edges = mAnalysis.GetBandEdges();
    return column >= 0 && static_cast<std::size_t>(column) < edges.size() ? edges[static_cast<std::size_t>(column)]
                                                                          : 0.0f;
}

void EQSpectrum::ComputeForceEqResponse()
{
    // The arguments follow the order of kForceEqNames. Gains and frequencies are read in their own
    // units, the curves and the bell's Q as normalised values, because ForceEqSections maps those
    // itself. Unbound gains count as 0 dB, which makes their band flat.
    const auto sections = ForceEqSections(Plain(Role(0), 100.0f), Plain(Role(1), 0.0f), Normalised(Role(2), 0.0f),
                                          Plain(Role(3), 1000.0f), Plain(Role(4), 0.0f), Normalised(Role(5), 0.5f),
                                          Plain(Role(6), 10000.0f), Plain(Role(7), 0.0f), Normalised(Role(8), 0.0f));
    Filter& filter = mFilters[0];
    const int width = std::max(getWidth(), 0);
    filter.mValues.assign(static_cast<std::size_t>(width), 0.0f);
    for (int k = 0; k < width; ++k)
    {
        const float f = ColumnFrequency(k);
        float db = 0.0f;
        // The sections work one after another, so their gains multiply, which is a sum in dB.
        for (const EqBandSection& section : sections)
            db += EqSectionDb(section, f);
        filter.mValues[static_cast<std::size_t>(k)] = db;
    }
    filter.mValid = true;
    mDirty = false;
    repaint();
    RepaintOpenGL();
}

void EQSpectrum::ComputeForceFilterResponse()
{
    // A filter at the open end of its range counts as switched off: the low pass at its top, the
    // high pass at its bottom. Drawn all the same, a low pass at 20 kHz without resonance would
    // pull the curve down by 6 dB at that frequency.
    const auto skipped = [this](std::int32_t id, bool atTop) {
        if (id == -1)
            return true;
        const MappingTools::PotardMapper mapper = GetParamController(id).GetMapper();
        const float value = Plain(id, 0.0f);
        // Taken with max and min, so a mapper that runs from high to low is handled too.
        const float top = std::max(mapper.GetMin(), mapper.GetMax());
        const float bottom = std::min(mapper.GetMin(), mapper.GetMax());
        return atTop ? value >= top : value <= bottom;
    };
    const bool lowPass = !skipped(Role(0), true);
    const bool highPass = !skipped(Role(2), false);
    const float lowCutoff = Plain(Role(0), 20000.0f);
    const float highCutoff = Plain(Role(2), 20.0f);
    const float lowD = ResonanceInverseQSquared(Normalised(Role(1), 0.0f));
    const float highD = ResonanceInverseQSquared(Normalised(Role(3), 0.0f));
    Filter& filter = mFilters[0];
    const int width = std::max(getWidth(), 0);
    filter.mValues.assign(static_cast<std::size_t>(width), 0.0f);
    for (int k = 0; k < width; ++k)
    {
        const float f = ColumnFrequency(k);
        float db = 0.0f;
        if (lowPass)
            db += FilterSectionDb(true, lowCutoff, lowD, f);
        if (highPass)
            db += FilterSectionDb(false, highCutoff, highD, f);
        // With both filters off the curve is a flat line at 0 dB and is still valid.
        filter.mValues[static_cast<std::size_t>(k)] = db;
    }
    filter.mValid = true;
    mDirty = false;
    repaint();
    RepaintOpenGL();
}

void EQSpectrum::LayoutChildren()
{
    Spectrum::LayoutChildren();
    const int width = getWidth();
    if (mWidthId != -1)
    {
        // Passes the view's width on through its parameter. DrawFilters refuses a feedback curve
        // that does not have exactly this many values.
        const float value = GetParamController(mWidthId).GetMapper().ValueToNormalized(static_cast<float>(width));
        SetLimited(mWidthId, value, false);
    }
    for (Filter& filter : mFilters)
    {
        filter.mPoints.resize(static_cast<std::size_t>(std::max(width, 0)));
        filter.mFade.Reset(filter.mColour);
    }
    // The computed curves hold one value for each column and no longer fit a new width.
    // DrawFilters leaves out a curve of the wrong length until the timer has rebuilt it.
    if (mType == ForceEq || mType == ForceFilter)
        mDirty = true;
    mFillFade.Reset(mFillPairs.empty() ? mFillColour.withAlpha(juce::uint8(0)) : mFillColour);
}

// ---- handles and editing ----

juce::Point<float> EQSpectrum::GetHandlePosition(int band) const
{
    // Plain and Normalised are not const because they go through the parameter controllers;
    // nothing of the widget is changed here.
    auto* self = const_cast<EQSpectrum*>(this);
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    float x = mAnalysis.FrequencyToX(self->Plain(FrequencyId(band), 1000.0f));
    if (!std::isfinite(x))
        x = 0.0f;
    switch (mType)
    {
    // y counts up from the bottom: in a view 200 high a level of 0.75 puts the handle at 150, and
    // an unbound level puts it in the middle.
    case ForceEq: return {x, height * self->Normalised(LevelId(band), 0.5f)};
    // The resonance uses the upper half only: 0 lies at the middle of the view and 1 at its top.
    case ForceFilter: return {x, (self->Normalised(LevelId(band), 0.0f) + 1.0f) * 0.5f * height};
    // The handle is moved right by the padding, which DragTo takes off again, and stays at a fixed
    // height.
    case SimpleHpLp: return {x + width * mAnalysis.Settings().mPaddingRatio, 0.8f * height};
    default: return {};
    }
}

bool EQSpectrum::IsNearHandle(juce::Point<float> handle) const
{
    const float s = GetScaleFactor() > 0.0f ? GetScaleFactor() : 1.0f;
    const float dx = static_cast<float>(mLastMouse.x) - handle.x;
    // Turns the handle's height into a distance from the top, as the mouse has it: at 150 in a
    // view 200 high it is 50. The squared distance is compared with the squared radius, which
    // saves a root.
    const float dy = static_cast<float>(mLastMouse.y) - std::abs(handle.y - static_cast<float>(getHeight()));
    return dx * dx + dy * dy < (20.0f * s) * (20.0f * s);
}

int EQSpectrum::BandAt() const
{
    static const int eqOrder[] = {0, 1, 2};
    static const int filterOrder[] = {0, 1};
    // The first match wins. The low pass is tested first since DrawFilters draws it last: where
    // the two handles overlap, the one on top is taken.
    static const int simpleOrder[] = {1, 0};
    const int* order = mType == ForceEq ? eqOrder : (mType == ForceFilter ? filterOrder : simpleOrder);
    for (int i = 0; i < GetBandCount(); ++i)
        if (IsNearHandle(GetHandlePosition(order[i])))
            return order[i];
    return -1;
}

void EQSpectrum::mouseMove(const juce::MouseEvent& event)
{
    HoverAt(event.getPosition());
    RepaintOpenGL();
}

void EQSpectrum::mouseDown(const juce::MouseEvent& event)
{
    Guarded("mouseDown", [&] { PressAt(event.getPosition()); });
}

void EQSpectrum::mouseDrag(const juce::MouseEvent& event)
{
    Guarded("mouseDrag", [&] { DragTo(event.getPosition(), event.mods.isRightButtonDown()); });
}

void EQSpectrum::mouseUp(const juce::MouseEvent& event)
{
    Release(event.getPosition());
}

void EQSpectrum::mouseDoubleClick(const juce::MouseEvent& event)
{
    Guarded("mouseDoubleClick", [&] { DoubleClickAt(event.getPosition(), event.mods.isRightButtonDown()); });
}

void EQSpectrum::PressAt(juce::Point<int> position)
{
    // Stored first because BandAt measures from mLastMouse, not from an argument.
    mLastMouse = position;
    mSelectedBand = BandAt();
    mDragOffset = {};
    if (mSelectedBand < 0)
        return;
    mEditedBand = mSelectedBand;
    const juce::Point<float> handle = GetHandlePosition(mSelectedBand);
    const float height = static_cast<float>(getHeight());
    // Keeps the distance between pointer and handle, so a handle gripped off its centre does not
    // jump. In a view 200 high with the handle at 150 and the pointer at y 53 the offset is -3;
    // DragTo then gets 50, and 1 - 50 / 200 is the old level of 0.75.
    mDragOffset = {handle.x - static_cast<float>(position.x), (height - static_cast<float>(position.y)) - handle.y};
    // The band number becomes a normalised value: 0, 0.5 and 1 for the three EQ bands, 0 and 1 for
    // the two filters.
    if (mEditedBandId != -1)
        SetLimited(mEditedBandId, static_cast<float>(mSelectedBand) / (mType == ForceEq ? 2.0f : 1.0f), false);
    repaint();
    RepaintOpenGL();
}

void EQSpectrum::DragTo(juce::Point<int> position, bool right)
{
    if (!isEnabled() || mSelectedBand < 0)
        return;
    // Taken before mLastMouse is overwritten, as the drag with the right button works on the step
    // since the last event.
    const int previousY = mLastMouse.y;
    mLastMouse = position;
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    if (width < 1.0f || height < 1.0f)
        return;
    const float x = static_cast<float>(position.x) + mDragOffset.x;
    const float y = static_cast<float>(position.y) + mDragOffset.y;
    float column = 0.0f;
    if (mType == SimpleHpLp)
    {
        const float padding = mAnalysis.Settings().mPaddingRatio * width;
        // Confines the drag to the area between the paddings and makes it a column from 0. A width
        // of 400 with a padding of 20 limits x to 20 to 379, which is column 0 to 359. The max
        // keeps the upper limit from falling below the lower one in a narrow view, which
        // std::clamp does not allow.
        column = std::clamp(x, padding, std::max((width - padding) - 1.0f, padding)) - padding;
    }
    else
        column = std::clamp(x, 0.0f, width - 1.0f);
    const float frequency = ColumnFrequency(static_cast<int>(column));
    const auto setFrequency = [&](std::int32_t id) {
        if (id != -1)
            SetLimited(id, GetParamController(id).GetMapper().ValueToNormalized(frequency), true);
    };
    const int band = mSelectedBand;
    switch (mType)
    {
    case ForceEq:
        if (right && mRightClickControl)
        {
            const std::int32_t shape = ShapeId(band);
            // Relative, unlike the level: each event adds its own step, and downwards raises the
            // value. Moving 20 pixels down in a view 200 high adds 0.1.
            if (shape != -1)
                SetLimited(shape, Normalised(shape, 0.0f) + static_cast<float>(position.y - previousY) / height, true);
            break;
        }
        setFrequency(FrequencyId(band));
        SetLimited(LevelId(band), 1.0f - y / height, true);
        break;
    case ForceFilter:
    {
        setFrequency(FrequencyId(band));
        // Undoes the upper half mapping of GetHandlePosition: at height 200 a y of 50 gives 1 - 50
        // / 100 = 0.5. In the lower half the result is negative, and SetLimited holds it at 0.
        const float half = static_cast<float>(getHeight() / 2);
        if (half > 0.0f)
            SetLimited(LevelId(band), 1.0f - y / half, true);
        break;
    }
    case SimpleHpLp: setFrequency(FrequencyId(band)); break;
    default: break;
    }
}

void EQSpectrum::Release(juce::Point<int> position)
{
    mLastMouse = position;
    // Ends the drag only; mEditedBand keeps its value, so the handle still shows as selected.
    mSelectedBand = -1;
}

void EQSpectrum::DoubleClickAt(juce::Point<int> position, bool right)
{
    mLastMouse = position;
    const int band = BandAt();
    if (band < 0)
        return;
    switch (mType)
    {
    case ForceEq:
        // Mirrors DragTo: with right-click control on, the right button acts on the shape and
        // leaves frequency and level alone.
        if (right && mRightClickControl)
        {
            ResetToDefault(ShapeId(band));
            break;
        }
        if (mResetFrequency)
            ResetToDefault(FrequencyId(band));
        ResetToDefault(LevelId(band));
        break;
    case ForceFilter:
        if (mResetFrequency)
            ResetToDefault(FrequencyId(band));
        ResetToDefault(LevelId(band));
        break;
    case SimpleHpLp: ResetToDefault(FrequencyId(band)); break;
    default: break;
    }
}

void EQSpectrum::GetParamDisplayInfos(std::vector<DeclarativeUI::ParamDisplayInfo>& infos)
{
    // The list comes back empty unless a handle of the simple mode has been edited, so callers
    // need no other sign that there is nothing to show.
    infos.clear();
    if (mType != SimpleHpLp || mEditedBand < 0)
        return;
    const std::int32_t id = FrequencyId(mEditedBand);
    if (id == -1)
        return;
    IParameterController& controller = GetParamController(id);
    char text[64];
    // The text is cut to the buffer if the unit is long. The frequency is rounded to a whole
    // number.
    std::snprintf(text, sizeof text, "%.0f %s", static_cast<double>(Plain(id, 0.0f)), controller.GetUnit().c_str());
    DeclarativeUI::ParamDisplayInfo info;
    info.mParamId = id;
    info.mDisplayName = controller.GetDisplayName();
    info.mParamName = controller.GetName();
    info.mValueText = text;
    info.mColour = juce::Colours::white;
    infos.push_back(info);
}

void EQSpectrum::GetParamDescriptionInfos(std::vector<DeclarativeUI::ParamDisplayInfo>& infos)
{
    GetParamDisplayInfos(infos);
    // Builds on the same entries and replaces only the text, so both lists name the same
    // parameter.
    for (auto& info : infos)
        info.mValueText = GetParamController(info.mParamId).GetDescriptionText();
}

// ---- drawing ----

std::vector<juce::Point<float>> EQSpectrum::BuildBandOutline() const
{
    auto* self = const_cast<EQSpectrum*>(this);
    const juce::Point<float> h = GetHandlePosition(0);
    const juce::Point<float> l = GetHandlePosition(1);
    // The width of each flank: the outline climbs over this distance to the high pass handle and
    // falls over the same distance after the low pass one.
    const float p = static_cast<float>(getWidth()) * mAnalysis.Settings().mPaddingRatio;
    const juce::Point<float> start(h.x - p, 0.0f);
    const juce::Point<float> end(l.x + p, 0.0f);
    const float highPass = self->Plain(FrequencyId(0), 0.0f);
    const float lowPass = self->Plain(FrequencyId(1), 0.0f);
    std::vector<juce::Point<float>> outline {start};
    if (highPass <= lowPass)
    {
        // With equal frequencies both handles coincide, and a repeated point would give the line a
        // segment of no length.
        if (highPass != lowPass)
            outline.push_back(h);
        outline.push_back(l);
    }
    else
    {
        // The crossing of the line through the start and h with the line through l and the end.
        const juce::Point<float> r = h - start;
        const juce::Point<float> f = end - l;
        const float denominator = r.x * f.y - r.y * f.x;
        if (denominator != 0.0f)
        {
            // The high pass lies above the low pass here, so the flanks meet below the handles.
            // With flanks 20 wide and 80 high and the handles at 210 and 190, t is 0.5 and the
            // peak is at 200, 40. Once the handles are more than two flank widths apart, t is
            // negative and the crossing drops below the view.
            const float t = ((l.x - start.x) * f.y - (l.y - start.y) * f.x) / denominator;
            outline.push_back(start + r * t);
        }
        else
            outline.push_back((h + l) * 0.5f);
    }
    outline.push_back(end);
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    for (juce::Point<float>& point : outline)
        point = Drawable(point, width, height);
    return outline;
}

float EQSpectrum::GetHandleRadius(int band) const
{
    // The same sizes that DrawFilters uses for its handles; a change to one has to be made in the
    // other.
    const float s = GetScaleFactor() > 0.0f ? GetScaleFactor() : 1.0f;
    const bool near = IsNearHandle(GetHandlePosition(band));
    if (mHandleStyle == SimpleCircle)
        return band == mEditedBand || near ? 16.0f * s : 9.0f * s;
    return band != mEditedBand && !near ? 14.0f * s : 20.0f * s;
}

void EQSpectrum::DrawFilters(ICanvas& canvas)
{
    const int width = getWidth();
    const float height = static_cast<float>(getHeight());
    const float s = GetScaleFactor() > 0.0f ? GetScaleFactor() : 1.0f;
    const float range = mFilterMaxDb - mFilterMinDb;
    if (width < 1 || height < 1.0f)
        return;
    const std::size_t columns = static_cast<std::size_t>(width);
    // Notes which curves have fresh points, because the fills below must not use those of a curve
    // that was left out.
    std::vector<bool> drawable(mFilters.size(), false);
    if (range > 0.0f)
        for (std::size_t i = 0; i < mFilters.size(); ++i)
        {
            Filter& filter = mFilters[i];
            if (filter.mValues.size() != columns || !filter.mValid)
                continue;
            filter.mPoints.resize(columns);
            for (std::size_t k = 0; k < columns; ++k)
            {
                // Height above the bottom edge: with limits of -30 and 20 dB and a height of 200,
                // 0 dB lies at 30 / 50 * 200 = 120.
                const float y = (filter.mValues[k] - mFilterMinDb) / range * height;
                filter.mPoints[k] = {static_cast<float>(k), Drawable(y, height)};
            }
            drawable[i] = true;
            // Tested after the points are built, since a fill may still need the points of a
            // hidden curve while its own fade runs.
            if (!filter.mDisplayed && !filter.mFade.IsRunning())
                continue;
            // Advances the fade by one step, so this has to happen once for each drawing and
            // filter.
            const juce::Colour colour = filter.mFade.Step();
            OpenGLHelpers::BuildThickLineVertices(filter.mPoints, filter.mLine, s * filter.mThickness);
            canvas.FillTriangleStrip(filter.mLine, colour);
        }
    bool fillStepped = false;
    for (const auto& [first, second] : mFillPairs)
    {
        const auto i = static_cast<std::size_t>(first - 1);
        const auto j = static_cast<std::size_t>(second - 1);
        if (i >= mFilters.size() || j >= mFilters.size() || !drawable[i] || !drawable[j])
            continue;
        if (!(mFilters[i].mDisplayed && mFilters[j].mDisplayed) && !mFillFade.IsRunning())
            continue;
        // All fills share one fade. It is stepped for the first pair drawn and reused for the
        // others; a step for each pair would shorten the fade and give them different colours.
        const juce::Colour colour = fillStepped ? mFillFade.mCurrent : mFillFade.Step();
        fillStepped = true;
        // Both curves as one even-odd polygon: each column between them is covered once.
        mFillPolygon.clear();
        // The first curve runs from left to right and the second is added backwards, which closes
        // the outline around the area between them. At 400 columns this makes 800 points.
        for (const auto& point : mFilters[i].mPoints)
            mFillPolygon.insert(mFillPolygon.end(), {point.x, point.y});
        for (auto point = mFilters[j].mPoints.rbegin(); point != mFilters[j].mPoints.rend(); ++point)
            mFillPolygon.insert(mFillPolygon.end(), {point->x, point->y});
        canvas.DrawInsidePolygon(mFillPolygon, [&] {
            canvas.FillRectangle({0.0f, 0.0f, static_cast<float>(width), height}, colour);
        });
    }
    if (mType == SimpleHpLp)
    {
        OpenGLHelpers::BuildThickLineVertices(BuildBandOutline(), mOutline, s * mFilters[0].mThickness);
        canvas.FillTriangleStrip(mOutline, mFilters[0].mColour);
    }
    const auto ring = [&](juce::Point<float> centre, float radius, float stroke, juce::Colour colour) {
        // The stroke is centred on the radius: a radius of 14 with a stroke of 2 covers 13 to 15.
        // Small circles still get 20 steps so that they look round.
        canvas.DrawArcBand(centre, radius - stroke / 2.0f, colour, radius + stroke / 2.0f, colour, 0.0f, kTwoPi,
                           std::max(OpenGLHelpers::EllipseSteps(radius, radius), 20));
    };
    for (int band = 0; band < GetBandCount(); ++band)
    {
        const juce::Point<float> handle = GetHandlePosition(band);
        // Measured from the true position, while the centre below is limited for drawing.
        const bool near = IsNearHandle(handle);
        const juce::Point<float> centre = Drawable(handle, static_cast<float>(width), height);
        if (mHandleStyle == DoubleCircle)
        {
            if (!near && band != mEditedBand)
            {
                ring(centre, 14.0f * s, 2.0f * s, mControlPointsColour);
                ring(centre, 8.0f * s, 2.0f * s, mControlPointsColour);
            }
            else
            {
                ring(centre, 20.0f * s, 2.0f * s, mControlPointsColour);
                canvas.FillEllipse(centre, 8.0f * s, 8.0f * s, mControlPointsColour);
            }
        }
        else if (band == mEditedBand)
        {
            juce::Colour fill = mSelectedFillColour;
            // The selected handle is filled at half its alpha while the pointer is elsewhere and
            // in full when it is near.
            if (!near)
                fill = fill.withAlpha(std::min(fill.getFloatAlpha() * 0.5f, 1.0f));
            canvas.FillEllipse(centre, 16.0f * s, 16.0f * s, fill);
            ring(centre, 16.0f * s, 2.0f * s, mSelectedBorderColour);
        }
        else
        {
            const float radius = near ? 16.0f * s : 9.0f * s;
            canvas.FillEllipse(centre, radius, radius, mControlPointsColour);
        }
    }
}

void EQSpectrum::DrawFilterLabels(juce::Graphics& g)
{
    const float height = static_cast<float>(getHeight());
    const float width = static_cast<float>(getWidth());
    const float fontSize = FontSize();
    const float range = mFilterMaxDb - mFilterMinDb;
    const int interval = std::max(mAnalysis.Settings().mDbLinesInterval, 1);
    // A limit range that is empty, reversed or NaN leaves no scale to label, and the division
    // below would fail on it.
    if (fontSize <= 0.0f || !(range > 0.0f))
        return;
    g.setColour(mLegendColour);
    g.setFont(GetCurrentDrawable().TextElement().GetFont().withHeight(fontSize));
    const int top = static_cast<int>(mFilterMaxDb);
    const int bottom = static_cast<int>(mFilterMinDb);
    // Starts at the highest multiple of the interval that fits: with limits of 20 and -30 and an
    // interval of 12 the labels are 12, 0, -12 and -24. The two limits themselves get none.
    for (int level = top - (top % interval); level > bottom; level -= interval)
    {
        if (level == top)
            continue;
        // Counts down from the top, as juce::Graphics does, unlike the heights in DrawFilters: 0
        // dB with these limits and a height of 200 lies at 80. Labels too near the top edge are
        // left out below.
        const float u = (mFilterMaxDb - static_cast<float>(level)) / range * height;
        if (u <= 1.1f * fontSize)
            continue;
        g.drawText(std::to_string(level) + "dB",
                   juce::Rectangle<float>(width - 3.0f * fontSize, u - 0.5f * fontSize, 3.0f * fontSize, fontSize),
                   juce::Justification::centredRight, false);
    }
}

void EQSpectrum::PaintComponent(juce::Graphics& g)
{
    // With a scale context the body and the curves come from PaintOpenGL, and drawing them here
    // too would double them. The labels are drawn here in both cases.
    if (FindScaleContext() == nullptr)
    {
        GraphicsCanvas canvas(g);
        DrawBody(canvas);
        DrawFilters(canvas);
    }
    DrawLabels(g);
    DrawFilterLabels(g);
}

void EQSpectrum::PaintOpenGL()
{
    if (ScaleContext* context = FindScaleContext())
    {
        // The same two drawing methods as in PaintComponent, in the same order, so both ways show
        // the curves on top of the spectrum.
        OpenGLCanvas canvas(*context);
        DrawBody(canvas);
        DrawFilters(canvas);
    }
}
} // namespace JuceVelmoraLib
