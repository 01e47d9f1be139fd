/*
 * Draws a time ruler split into bars, beats and finer steps. Each step index gets a level from 0
 * for a bar to 4 for the finest step, and that level indexes the tick flags, the label flags and
 * the line alphas. Create picks a fixed-resolution ruler, one whose resolution follows a
 * parameter, or one that a parameter switches between this drawing and the plain TimeRuler. The
 * flags depend on width, length and resolution, so they are recomputed on layout and on a
 * resolution change from the model; painting just reads them.
 */
#include "jucevelmoralib/src/widgets/rulers/SyncedTimeRuler.h"

#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"

#include <cmath>
#include <limits>

namespace JuceVelmoraLib
{
namespace
{
constexpr int kMaxInt = std::numeric_limits<int>::max();
constexpr float kMaxFloat = std::numeric_limits<float>::max();
constexpr const char* kSource = "jucevelmoralib/src/widgets/SyncedTimeRuler";

// Values outside 0..1 are pinned before the conversion, since a float beyond the byte range must
// not be cast. 0.4 becomes 102.
juce::uint8 AlphaByte(float alpha)
{
    if (alpha <= 0.0f)
        return 0;
    if (alpha >= 1.0f)
        return 255;
    return static_cast<juce::uint8>(juce::roundToInt(alpha * 255.0f));
}
} // namespace

// The base ruler's range is the length in steps, so one unit of mMaxValue is one step of the
// resolution.
SyncedTimeRuler::SyncedTimeRuler(const std::string& name, int rulerHeight, int resolution, int lengthInSteps,
                                 float defaultZoom)
    : TimeRuler(name, static_cast<float>(lengthInSteps), rulerHeight, defaultZoom), mResolution(resolution)
{
}

SyncedTimeRuler::~SyncedTimeRuler() = default;

// The arithmetic below relies on this list: m / 4 is a divisor there and would be 0 for any
// resolution under 4.
bool SyncedTimeRuler::IsValidResolution(int m)
{
    switch (m)
    {
    case 4:
    case 6:
    case 8:
    case 12:
    case 16:
    case 24:
    case 32: return true;
    default: return false;
    }
}

// Gives the level of step i: 0 for a bar start, 1 for a beat, 2 for the off-beats of resolution 8,
// 3 and 4 for finer steps. Invalid input also yields 0.
int SyncedTimeRuler::GetDivisionLevel(int i, int m)
{
    if (!IsValidResolution(m) || i < 0)
        return 0;
    if (i % m == 0)
        return 0;
    // r is the distance from the last beat. In resolution 16 a beat has 4 steps, so step 22 is 6
    // into its bar and has r = 2. For 4 and 6 the integer quarter is 1, so every step inside a bar
    // gets level 1.
    const int r = (i % m) % (m / 4);
    if (r == 0)
        return 1;
    if (m == 6 || m == 8)
        return 2;
    // k is 1 for 12 and 16, so all their remaining steps are level 3. It is 2 for 24 and 32, where
    // even offsets are level 3 and odd ones level 4.
    const int k = (m / 4) / (m % 3 != 0 ? 4 : 3);
    return r % k != 0 ? 4 : 3;
}

std::string SyncedTimeRuler::GetStepLabel(int i, int m)
{
    if (!IsValidResolution(m) || i < 0)
        return {};
    // Bars, beats and subdivisions are numbered from 1 in the text, although the step index starts
    // at 0. A bar start shows the bar number alone.
    const int bar = i / m + 1;
    const int j = i % m;
    const int q = m / 4;
    const std::string b = std::to_string(bar);
    if (j == 0)
        return b;
    switch (m)
    {
    case 4: return b + "." + std::to_string(j + 1);
    case 6: return {};
    case 8: return j % 2 != 0 ? std::string() : b + "." + std::to_string(j / 2 + 1);
    case 12:
    case 16:
    {
        // In resolution 16, step 22 is bar 2, beat 2, third step: "2.2.3". A step on the beat
        // omits the last part, so step 20 reads "2.2".
        std::string text = b + "." + std::to_string(j / q + 1);
        if (j % q != 0)
            text += "." + std::to_string(j % q + 1);
        return text;
    }
    default:
    {
        // Resolutions 24 and 32 label every second step, and odd ones get an empty string. In 32,
        // step 44 has j = 12 and t = 4, which reads "2.2.3".
        const int t = j % q;
        if (t % 2 != 0)
            return {};
        std::string text = b + "." + std::to_string(j / q + 1);
        if (t != 0)
            text += "." + std::to_string(t / 2 + 1);
        return text;
    }
    }
}

// Builds one of three ruler classes from the element. Missing or invalid attributes throw, and the
// caller owns the returned ruler.
TimeRuler* SyncedTimeRuler::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                   DeclarativeUI::SShared& context)
{
    const auto* style = context.GetPredefinedStyleNode(element);
    const auto& constants = context.mDoubleConstants;
    if (XMLUtils::FindAttribute("ruler_height", element, style) == nullptr)
        throw Velmora::CException("Time Ruler - undefined ruler height", kSource, __LINE__);
    const int rulerHeight = XMLUtils::GetRequiredAttributeWithMax<int>("ruler_height", element, style, constants, name,
                                                                       kMaxInt);
    if (XMLUtils::FindAttribute("length", element, style) == nullptr)
        throw Velmora::CException("Synced Time Ruler - undefined length", kSource, __LINE__);
    const int length = XMLUtils::GetRequiredAttributeWithMax<int>("length", element, style, constants, name, kMaxInt);
    // The binding is looked up on the element itself, not in the style. It also decides whether a
    // resolution is mandatory.
    const bool bound = element->first_attribute("param") != nullptr ||
                       element->first_node("multiple_params") != nullptr;
    const float defaultZoom = XMLUtils::GetOptionalAttributeWithMax<float>("default_zoom", element, style, 1.0f,
                                                                           constants, kMaxFloat);
    const bool hasResolution = XMLUtils::FindAttribute("resolution", element, style) != nullptr;
    if (!bound && !hasResolution)
        throw Velmora::CException("Synced Time Ruler - undefined resolution", kSource, __LINE__);
    // 0 stands for no resolution. A bound ruler may keep it: the controlled kind sets its own, and
    // the syncable kind falls back to the plain drawing for any value that is not valid.
    const int resolution = hasResolution ? XMLUtils::GetRequiredAttributeWithMax<int>("resolution", element, style,
                                                                                      constants, name, kMaxInt)
                                         : 0;
    std::unique_ptr<SyncedTimeRuler> ruler;
    int maxZoom = length;
    if (!bound)
    {
        // Other resolutions have no division rule (and some would divide by zero).
        if (!IsValidResolution(resolution))
            throw Velmora::CException("Synced Time Ruler - invalid resolution " + std::to_string(resolution) +
                                          " (4, 6, 8, 12, 16, 24 or 32)",
                                      kSource, __LINE__);
        ruler = std::make_unique<SyncedTimeRuler>(name, rulerHeight, resolution, length, defaultZoom);
    }
    else
    {
        // A list of parameter ids selects the ruler that can be switched between synced and plain;
        // a single parameter selects the one whose resolution it controls.
        const DeclarativeUI::ParametersAttributes record(element, name, context);
        if (!record.mParamIds.empty())
        {
            ruler = std::make_unique<SyncableTimeRuler>(name, rulerHeight, resolution, length, defaultZoom,
                                                        record.mGenerator, record.mParamIds);
        }
        else
        {
            ruler = std::make_unique<SyncedTimeRulerControlled>(name, rulerHeight, length, defaultZoom,
                                                                record.mGenerator, record.mParamId);
            maxZoom = 32;
        }
    }
    ruler->mLength = length;
    // auto_zoom_reset is looked at only when zoom_reset is present.
    if (XMLUtils::FindAttribute("zoom_reset", element, style) != nullptr)
    {
        ruler->mZoomReset = XMLUtils::GetOptionalBoolAttribute("zoom_reset", element, style, false, constants);
        ruler->mAutoZoomReset = XMLUtils::GetOptionalBoolAttribute("auto_zoom_reset", element, style, false, constants);
    }
    // A plain decimal integer: "2*4" reads as 2.
    if (const auto* text = XMLUtils::FindAttribute("max-synced-zoom", element, style))
        maxZoom = DeclarativeUI::LeadingInteger(text->value());
    // Keeps the limit at 1 or more, even for a zero or negative length or attribute.
    ruler->mMaxZoom = std::max(1, maxZoom);
    ruler->mTrackpadScroll = XMLUtils::GetOptionalBoolAttribute("trackpad-scroll", element, style, false, constants);
    ruler->mTrackpadZoom = XMLUtils::GetOptionalBoolAttribute("trackpad-zoom", element, style, false, constants);
    // The first pull from the parameter runs after the length is set, because the step count is
    // scaled from it. It also sets the zoom limit to 32, which is then the value that stays.
    if (auto* controlled = dynamic_cast<SyncedTimeRulerControlled*>(ruler.get()))
        controlled->UpdateViewFromModel(-1);
    return ruler.release();
}

void SyncedTimeRuler::ReadWidgetAttributes(const rapidxml::xml_node<char>* element,
                                           const rapidxml::xml_node<char>* style, BasicShared& context)
{
    TimeRuler::ReadWidgetAttributes(element, style, context);
}

// Stores the values and nothing else. The caller must refresh the visibility flags and repaint, or
// the ruler keeps drawing with flags meant for the old grid.
void SyncedTimeRuler::SetResolution(int resolution, int lengthInSteps)
{
    mResolution = resolution;
    mMaxValue = static_cast<float>(lengthInSteps);
}

SyncedTimeRuler::Counts SyncedTimeRuler::CountDivisions() const
{
    Counts counts;
    const int m = mResolution;
    const int length = static_cast<int>(mMaxValue);
    if (!IsValidResolution(m))
        return counts;
    counts.mBars = length / m;
    // Whole beats of an incomplete last bar are included: 40 steps in resolution 16 give 2 bars
    // and 8 * 4 / 16 + 8 = 10 beats.
    counts.mBeats = (length % m) * 4 / m + 4 * counts.mBars;
    // Counts the steps down to level 3: every step in 12 and 16, every second one in 24 and 32.
    // The other resolutions have no such level.
    if (m == 12 || m == 16)
        counts.mFine = length;
    else if (m == 24 || m == 32)
        counts.mFine = length / 2;
    return counts;
}

// Enables label levels from coarse to fine and stops at the first that would crowd the ruler, so a
// finer level does not show without the coarser ones.
void SyncedTimeRuler::UpdateLabelVisibility()
{
    mLabelVisible.fill(false);
    if (!IsValidResolution(mResolution))
        return;
    const juce::Font font = TextElement().GetFont();
    // Sample texts stand in for the real labels, so the result depends on the font and not on the
    // actual numbers.
    const float wA = std::ceil(font.getStringWidthFloat("XX.X"));
    const float wB = std::ceil(font.getStringWidthFloat("X.X.X"));
    const float width = static_cast<float>(getWidth());
    const int length = static_cast<int>(mMaxValue);
    const Counts counts = CountDivisions();
    // Bar labels may fill 85% of the width, finer ones 30%. With 30 pixel labels on 800 pixels, 8
    // bars need 240 of 680 and show, while their 32 beats need 960 of 240 and do not. If even the
    // bars fail, painting still labels every fourth one.
    if (!(wA * static_cast<float>(counts.mBars) <= 0.85f * width))
        return;
    mLabelVisible[0] = true;
    if (!(wA * static_cast<float>(counts.mBeats) <= 0.3f * width))
        return;
    mLabelVisible[1] = true;
    if (mResolution == 6 || mResolution == 8)
    {
        if (wA * static_cast<float>(length) <= 0.3f * width)
        {
            mLabelVisible[2] = true;
            return;
        }
    }
    if (wB * static_cast<float>(counts.mFine) <= 0.3f * width)
    {
        mLabelVisible[3] = true;
        if ((mResolution == 24 || mResolution == 32) && wB * static_cast<float>(length) <= 0.3f * width)
            mLabelVisible[4] = true;
    }
}

// Works like the label pass, but allows 30 pixels per tick within 70% of the width: at 1000 pixels
// up to 23 beats fit in 700. Bar ticks show whatever the width.
void SyncedTimeRuler::UpdateTickVisibility()
{
    mTickVisible.fill(false);
    if (!IsValidResolution(mResolution))
        return;
    const float limit = 0.7f * static_cast<float>(getWidth());
    const float length = static_cast<float>(static_cast<int>(mMaxValue));
    const Counts counts = CountDivisions();
    mTickVisible[0] = true;
    if (!(static_cast<float>(counts.mBeats) * 30.0f <= limit))
        return;
    mTickVisible[1] = true;
    if ((mResolution == 6 || mResolution == 8) && length * 30.0f <= limit)
    {
        mTickVisible[2] = true;
        return;
    }
    if (static_cast<float>(counts.mFine) * 30.0f <= limit)
    {
        mTickVisible[3] = true;
        if ((mResolution == 24 || mResolution == 32) && length * 30.0f <= limit)
            mTickVisible[4] = true;
    }
}

void SyncedTimeRuler::LayoutChildren()
{
    // The base layout comes first, so that both passes measure the ruler after it.
    TimeRuler::LayoutChildren();
    UpdateLabelVisibility();
    UpdateTickVisibility();
}

void SyncedTimeRuler::PaintComponent(juce::Graphics& g)
{
    if (!IsValidResolution(mResolution))
    {
        TimeRuler::PaintComponent(g);
        return;
    }
    PaintSynced(g);
}

void SyncedTimeRuler::PaintSynced(juce::Graphics& g)
{
    const int height = getHeight();
    const int band = GetRulerBandHeight();
    const int length = static_cast<int>(mMaxValue);
    // An empty ruler draws nothing, not even its background, and the division below needs a length
    // above 0.
    if (length <= 0)
        return;
    const float p = static_cast<float>(getWidth()) / static_cast<float>(length);
    g.setColour(Background().GetColour());
    g.fillRect(0, 0, getWidth(), band);
    const juce::Font font = TextElement().GetFont();
    g.setFont(font);
    const int box = static_cast<int>(
        std::max(std::ceil(font.getStringWidthFloat("XX.X")), std::ceil(font.getStringWidthFloat("X.X.X"))));
    static constexpr float kAlphas[] = {0.5f, 0.4f, 0.3f, 0.25f, 0.2f};
    // Only the steps inside the clip are painted; the others would land outside it.
    const juce::Rectangle<int> clip = g.getClipBounds();
    // A label starts 10 * zoom pixels right of its step and is box pixels wide, so a step left of
    // the clip can still reach into it. With the clip at 500, box 40, zoom 1 and 10 pixels per
    // step, painting starts at step 45.
    const int first = std::max(
        0, static_cast<int>(std::floor((static_cast<float>(clip.getX()) - box - 10.0f * GetScaleFactor()) / p)));
    // An exclusive end. The extra step covers rounding at the right edge, and the minimum keeps it
    // within the ruler.
    const int last = std::min(length, static_cast<int>(std::ceil(static_cast<float>(clip.getRight()) / p)) + 1);
    for (int i = first; i < last; ++i)
    {
        const int level = GetDivisionLevel(i, mResolution);
        if (!mTickVisible[static_cast<size_t>(level)])
            continue;
        const int x = static_cast<int>(static_cast<float>(i) * p);
        if (height > 0)
        {
            g.setColour(mMarkerLineColour);
            g.fillRect(x, 0, 1, height);
        }
        if (band < height)
        {
            g.setColour(mMarkerLineColour.withAlpha(AlphaByte(kAlphas[level])));
            g.fillRect(x, band, 1, height - band);
        }
    }
    // Labels are drawn in a second pass, so that no later tick line crosses them.
    g.setColour(mMarkerTextColour);
    const float zoom = GetScaleFactor();
    for (int i = first; i < last; ++i)
    {
        const int level = GetDivisionLevel(i, mResolution);
        // Keeps a zoomed-out ruler readable: in resolution 16, steps 0, 64 and 128 are labelled
        // even when bar labels are off.
        const bool everyFourthBar = level == 0 && i % (4 * mResolution) == 0;
        if (!mLabelVisible[static_cast<size_t>(level)] && !everyFourthBar)
            continue;
        const int x = static_cast<int>(10.0f * zoom + static_cast<float>(i) * p);
        g.drawFittedText(GetStepLabel(i, mResolution), x, 0, box, band / 2, juce::Justification::centredLeft, 1, 0.0f);
    }
}

// ---- SyncedTimeRulerControlled ----

SyncedTimeRulerControlled::SyncedTimeRulerControlled(const std::string& name, int rulerHeight, int length,
                                                     float defaultZoom,
                                                     DeclarativeUI::IParameterControllerGenerator* generator,
                                                     std::int32_t paramId)
    : SyncedTimeRuler(name, rulerHeight, 32, length, defaultZoom), IViewControlled(generator, paramId, this)
{
    // The length is given in steps of a 32-step bar, matching the resolution passed to the base,
    // and stays the reference for later rescaling.
    mLength = length;
}

SyncedTimeRulerControlled::~SyncedTimeRulerControlled() = default;

void SyncedTimeRulerControlled::UpdateViewFromModel(std::int32_t)
{
    Guarded("UpdateViewFromModel", [&] {
        int step = 0;
        // Without a controller, or with a continuous one, the first resolution in the table is
        // used.
        if (HasControllers())
        {
            IParameterController& controller = GetParamControllerAt(0);
            step = controller.IsDiscrete() ? controller.GetItemIndex() : 0;
        }
        // The clamp keeps an item index beyond the seven resolutions inside the table.
        const int resolution = kResolutions[static_cast<size_t>(std::clamp(step, 0, 6))];
        // Scales from the original length, not the current one, so repeated changes do not add up
        // rounding losses. A length of 128 is 4 bars and becomes 64 steps in resolution 16. The
        // product is taken in long long to avoid overflow.
        SetResolution(resolution, static_cast<int>(static_cast<long long>(resolution) * mLength / 32));
        mMaxZoom = 32;
        // A new resolution does not change the component's size, so the flags are refreshed here
        // without waiting for a layout.
        UpdateLabelVisibility();
        UpdateTickVisibility();
        repaint();
    });
}

// ---- SyncableTimeRuler ----

SyncableTimeRuler::SyncableTimeRuler(const std::string& name, int rulerHeight, int resolution, int length,
                                     float defaultZoom, DeclarativeUI::IParameterControllerGenerator* generator,
                                     const std::vector<std::int32_t>& ids)
    : SyncedTimeRuler(name, rulerHeight, resolution, length, defaultZoom), IViewControlled(generator, ids, this),
      mIds(ids)
{
}

SyncableTimeRuler::~SyncableTimeRuler() = default;

void SyncableTimeRuler::PaintComponent(juce::Graphics& g)
{
    // Both conditions are needed: the parameter may ask for the synced grid while the resolution
    // has no division rule.
    if (mSynced && IsValidResolution(mResolution))
        PaintSynced(g);
    else
        TimeRuler::PaintComponent(g);
}

void SyncableTimeRuler::UpdateViewFromModel(std::int32_t paramId)
{
    Guarded("UpdateViewFromModel", [&] {
        // The first id alone is the switch; changes of the others are ignored. The empty test has
        // to come before front() is called.
        if (mIds.empty() || paramId != mIds.front() || GetEntries().front().mController == nullptr)
            return;
        // Item 0 selects the plain ruler and any other item the synced one. The grid itself is
        // unchanged, so a repaint is enough.
        mSynced = GetParamControllerAt(0).GetItemIndex() != 0;
        repaint();
    });
}
} // namespace JuceVelmoraLib
