/*
 * Models an equaliser as a list of bands, each with a draggable point, and draws their combined
 * response. A band turns its parameters into one magnitude per pixel column and reports changes
 * through BandChanged, where the equaliser multiplies the active bands, converts the product to
 * pixel heights, moves the point and repaints. Edits by mouse go the other way, through the band
 * to its parameters. LayoutChildren must hand out the column frequencies before any response can
 * be combined.
 */
#include "jucevelmoralib/src/widgets/displays/MultiBandEQ.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>

namespace JuceVelmoraLib
{
using Node = rapidxml::xml_node<char>;

namespace
{
const std::vector<std::string> kEqRoles = {"EditedBand", "Scale"};
// The position of a name is its role index in mRoleIds, so the order must match the band's role
// constants.
const std::array<const char*, Band::kRoleCount> kBandRoles = {"Freq", "Gain", "Q", "Active", "FreqControl"};

// Accepts one to eight hexadecimal digits after an optional 0x. "FF8800" passes; an empty text, a
// bare "0x" and "#FF8800" do not.
bool IsHexText(const std::string& text)
{
    std::size_t start = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0 ? 2 : 0;
    if (start == text.size())
        return false;
    for (std::size_t i = start; i < text.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    return text.size() - start <= 8;
}

// A mapper may run downwards, with its minimum above its maximum. std::clamp needs ordered limits,
// so the pair is sorted here and in UpperOf.
float LowerOf(const MappingTools::PotardMapper& mapper)
{
    return std::min(mapper.GetMin(), mapper.GetMax());
}

float UpperOf(const MappingTools::PotardMapper& mapper)
{
    return std::max(mapper.GetMin(), mapper.GetMax());
}
} // namespace

float BandMagnitude(int type, float frequency0, float gain, float q, float frequency)
{
    // Written as negated comparisons so that NaN is caught along with zero and negative values. A
    // factor of 1 leaves the combined response unchanged.
    if (!(frequency0 > 0.0f) || !(q > 0.0f))
        return 1.0f;
    // The constant is ln(10)/40, so a is 10^(gain/40) and a squared is the linear gain: 12 dB
    // gives a of about 2.0 and a gain of about 3.98.
    const double a = std::exp(static_cast<double>(gain) * 0.057564627);
    const double ratio = static_cast<double>(frequency) / frequency0;
    const double w2 = ratio * ratio;
    const double q2 = static_cast<double>(q) * q;
    double value = 1.0;
    switch (type)
    {
    case Band::kLowShelf:
        // Far below the corner this tends to a squared, far above it to 1. The high shelf has the
        // same terms with numerator and denominator swapped, which mirrors the two ends.
        value = a * std::sqrt(((a - w2) * (a - w2) + a * w2 / q2) / ((1.0 - a * w2) * (1.0 - a * w2) + a * w2 / q2));
        break;
    case Band::kHiShelf:
        value = a * std::sqrt(((1.0 - a * w2) * (1.0 - a * w2) + a * w2 / q2) / ((a - w2) * (a - w2) + a * w2 / q2));
        break;
    case Band::kPeak:
    {
        const double g = w2 / q2;
        // At the centre frequency w2 is 1 and the other terms vanish, leaving a squared whatever q
        // is; far away on either side the result tends to 1. A larger q narrows the bump.
        value = std::sqrt((a * a * g + (1.0 - w2) * (1.0 - w2)) / (g / (a * a) + (1.0 - w2) * (1.0 - w2)));
        break;
    }
    default: break;
    }
    return std::isfinite(value) ? static_cast<float>(value) : 1.0f;
}

float FrequencyToNormalized(const LogFrequencyRange& range, float frequency)
{
    // Clamped before the logarithm, so zero or negative input cannot reach it as long as the
    // range's minimum is positive. For a range of 20 to 20000 with offset log10(20) and span 3,
    // 200 Hz gives one third.
    const float clamped = std::clamp(frequency, range.mMinimum, range.mMaximum);
    return std::clamp((std::log10(clamped) - range.mOffset) / range.mSpan, 0.0f, 1.0f);
}

// ---- band ----

Band::Band(int type, Owner* owner, int index, DeclarativeUI::IParameterControllerGenerator* generator,
           const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& roleNames, bool defaultFrequency,
           bool defaultGain, bool defaultQ)
    : IViewControlled(generator, std::vector<std::int32_t> {}, nullptr), mType(type), mBandOwner(owner), mIndex(index)
{
    // -1 marks a role without a parameter; the tests for optional roles below depend on it.
    mRoleIds.fill(-1);
    if (paramIds.size() > kRoleCount)
        THROW_CEXCEPTION("[MultiBandEQ] Too many parameters for a band.");
    // Ids and names are paired by position. An unknown name is skipped, and if a role is named
    // twice the later id wins.
    for (std::size_t i = 0; i < paramIds.size() && i < roleNames.size(); ++i)
        for (std::size_t role = 0; role < kRoleCount; ++role)
            if (roleNames[i] == kBandRoles[role])
                mRoleIds[role] = paramIds[i];
    if (mRoleIds[kFreq] == -1)
        THROW_CEXCEPTION("[MultiBandEQ] Unable to find mandatory parameter(s) : Freq.");
    // Freq is what the band displays and FreqControl is what edits write to. Without a separate
    // control parameter, edits go to Freq itself.
    if (mRoleIds[kFreqControl] == -1)
        mRoleIds[kFreqControl] = mRoleIds[kFreq];
    // The fallback above can put one id in two roles, so duplicates are removed and each parameter
    // is bound once.
    std::vector<std::int32_t> bound;
    for (const std::int32_t id : mRoleIds)
        if (id != -1 && std::find(bound.begin(), bound.end(), id) == bound.end())
            bound.push_back(id);
    InitParamControllers(bound);
    // The mapping is taken from the parameter that edits write to, but it also converts incoming
    // Freq values, so both parameters must use the same range. The controllers have to be bound
    // before their mappers can be fetched.
    mFrequencyMapping = defaultFrequency ? MappingTools::PotardMapper(20.0f, 20000.0f, MappingTools::kMappingExp, 6.0f)
                                         : GetParamController(mRoleIds[kFreqControl]).GetMapper();
    // Checked before the mapping is fetched, since an id of -1 has no controller to ask.
    if (mRoleIds[kGain] == -1)
        THROW_CEXCEPTION("[MultiBandEQ] Unable to find mandatory parameter(s) : Gain.");
    mGainMapping = defaultGain ? MappingTools::PotardMapper(-15.0f, 15.0f)
                               : GetParamController(mRoleIds[kGain]).GetMapper();
    if (mRoleIds[kQ] != -1)
        mQMapping = defaultQ ? MappingTools::PotardMapper(0.1f, 2.0f) : GetParamController(mRoleIds[kQ]).GetMapper();
}

// The response is refreshed before the owner is told, because BandChanged combines the stored
// magnitudes straight away.
void Band::Changed()
{
    ComputeResponse();
    if (mBandOwner != nullptr)
        mBandOwner->BandChanged(*this, mIndex);
}

void Band::UpdateViewFromModel(std::int32_t paramId)
{
    if (paramId == -1)
        return;
    const float v = GetParamController(paramId).GetValue();
    bool changed = false;
    // Ignores non-finite and unchanged values, so a repeated notification does not trigger a new
    // response and repaint.
    const auto store = [&](float& member, float value) {
        if (std::isfinite(value) && value != member)
        {
            member = value;
            changed = true;
        }
    };
    // Independent tests rather than an else chain: one parameter may fill several roles. A
    // separate FreqControl id matches none of them, so the display follows Freq.
    if (paramId == mRoleIds[kFreq])
        store(mFrequency, mFrequencyMapping.NormalizedToMapped(v));
    if (paramId == mRoleIds[kGain])
        store(mGain, mGainMapping.NormalizedToMapped(v));
    if (paramId == mRoleIds[kQ])
        store(mQ, mQMapping.NormalizedToMapped(v));
    if (paramId == mRoleIds[kActive] && (v > 0.5f) != mActive)
    {
        mActive = v > 0.5f;
        changed = true;
    }
    if (changed)
        Changed();
}

void Band::SetFreqAndGain(float frequency, float gain)
{
    // std::clamp would let NaN through, and it would then reach both the members and the
    // parameters.
    if (!std::isfinite(frequency) || !std::isfinite(gain))
        return;
    // The members are set before the parameters are written, so if the write comes back as a
    // notification with the same value, store finds nothing to change.
    mFrequency = std::clamp(frequency, LowerOf(mFrequencyMapping), UpperOf(mFrequencyMapping));
    mGain = std::clamp(gain, LowerOf(mGainMapping), UpperOf(mGainMapping));
    SetValueOf(mRoleIds[kFreqControl], mFrequencyMapping.ValueToNormalized(mFrequency), true);
    SetValueOf(mRoleIds[kGain], mGainMapping.ValueToNormalized(mGain), true);
    Changed();
}

void Band::OffsetQ(float delta)
{
    if (mRoleIds[kQ] == -1 || !std::isfinite(delta))
        return;
    // The step is applied on the normalized scale, so the feel follows the mapping's curve rather
    // than raw q. At 0.95 a delta of 0.1 stops at 1.
    const float n = std::clamp(mQMapping.ValueToNormalized(mQ) + delta, 0.0f, 1.0f);
    mQ = mQMapping.NormalizedToMapped(n);
    SetValueOf(mRoleIds[kQ], n, true);
    Changed();
}

void Band::SetColumnFrequencies(const std::vector<float>& frequencies)
{
    mFrequencies = frequencies;
    // Does not call Changed: the owner is still handing columns to the other bands and combines
    // the result itself afterwards.
    ComputeResponse();
}

// Computed for inactive bands too; ComputeTotalResponse is where they are left out.
void Band::ComputeResponse()
{
    if (mMagnitudes.size() != mFrequencies.size())
        mMagnitudes.resize(mFrequencies.size());
    for (std::size_t i = 0; i < mFrequencies.size(); ++i)
        mMagnitudes[i] = BandMagnitude(mType, mFrequency, mGain, mQ, mFrequencies[i]);
}

// ---- equaliser ----

MultiBandEQ* MultiBandEQ::Create(const Node* node, const std::string& name, DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, name, context, "param");
    std::vector<std::int32_t> ids = parameters.mParamIds;
    std::vector<std::string> names = parameters.mParamNames;
    // Owned by a unique_ptr while attributes and bands are read, so a bad band or a count mismatch
    // destroys the half-built equaliser on the way out.
    auto eq = std::make_unique<MultiBandEQ>(name, parameters.mGenerator, ids, names);
    const Node* style = context.GetPredefinedStyleNode(node);
    const auto& constants = context.mDoubleConstants;
    eq->mGridColour = AColour::GetOptionalColourAttribute("grid-color", node, nullptr, context,
                                                          juce::Colour(0xFF000000u));
    eq->mLineThickness = XMLUtils::GetOptionalAttributeWithMax<float>("line-thickness", node, style, 2.0f, constants,
                                                                      FLT_MAX);
    eq->mFillAlpha = XMLUtils::GetOptionalAttributeWithMax<float>("pretty-alpha-amount", node, style, 0.4f, constants,
                                                                  FLT_MAX);
    // The unset value is a marker that makes PaintComponent fill with the curve's own colour.
    eq->mAlphaColour = AColour::GetOptionalColourAttribute("alpha-color", node, style, context,
                                                           juce::Colour(SmartComponent::kUnsetColour));
    eq->SetPointAttributes(node, context);
    eq->ReadBands(node, context);
    const std::int32_t edited = eq->RoleId(kEditedBand);
    // The parameter's item index is used as a band index, so the counts have to agree: a four-item
    // parameter with three bands is rejected. This can be checked only after ReadBands.
    if (edited != -1)
    {
        const int steps = eq->GetParamController(edited).GetItemCount();
        if (steps != static_cast<int>(eq->mBands.size()))
            THROW_CEXCEPTION("multibandeq " + name + ": the number of bands (" + std::to_string(eq->mBands.size()) +
                             ") must match the number of values in the EditedBand param (" + std::to_string(steps) +
                             ").");
    }
    return eq.release();
}

MultiBandEQ::MultiBandEQ(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                         const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& declaredNames)
    : SmartComponent(name), IViewControlledWithParamList(generator, this, 2, kEqRoles, paramIds, declaredNames),
      mName(name)
{
    RegisterSlot<void(const std::string&)>(
        "SetPointsColor", std::function<void(const std::string&)>([this](const std::string& text) {
            // The text is checked before conversion, so a bad value leaves a log entry and the old
            // colour stays.
            if (!IsHexText(text))
            {
                CLOG("gui", LogLevel::Warning, mName, ": SetPointsColor needs a hexadecimal colour: ", text);
                return;
            }
            const juce::Colour colour = AColour::FromHexString(text);
            // The shared style is updated as well as the existing points, and points that already
            // have the colour are not repainted.
            mPointStyle.mColour = colour;
            for (auto& point : mPoints)
                if (point->GetStyle().mColour != colour)
                {
                    point->SetPointColour(colour);
                    point->repaint();
                }
        }));
    RegisterSlot<void(const std::string&)>(
        "SetAlphaColor", std::function<void(const std::string&)>([this](const std::string& text) {
            if (!IsHexText(text))
            {
                CLOG("gui", LogLevel::Warning, mName, ": SetAlphaColor needs a hexadecimal colour: ", text);
                return;
            }
            mAlphaColour = AColour::FromHexString(text);
            repaint();
        }));
}

MultiBandEQ::~MultiBandEQ()
{
    // The points belong to mPoints, so they are detached from the component tree while both sides
    // still exist.
    for (auto& point : mPoints)
        removeChildComponent(point.get());
}

// Returns -1 for a role that is out of range, the same value that marks an absent parameter, so
// callers need a single test.
std::int32_t MultiBandEQ::RoleId(int role) const
{
    return role >= 0 && static_cast<std::size_t>(role) < mParamIds.size() ? mParamIds[static_cast<std::size_t>(role)]
                                                                          : -1;
}

void MultiBandEQ::ReadBands(const Node* node, DeclarativeUI::SShared& context)
{
    const auto& constants = context.mDoubleConstants;
    const std::string name = GetNameUtf8();
    // The order of the elements fixes the band indices, which are also the point indices and the
    // item indices of EditedBand.
    for (const Node* child = node->first_node("band"); child != nullptr; child = child->next_sibling("band"))
    {
        const DeclarativeUI::ParametersAttributes parameters(child, name, context, "param");
        std::vector<std::int32_t> ids = parameters.mParamIds;
        // A band may give a single parameter instead of a list.
        if (ids.empty() && parameters.mParamId != -1)
            ids.push_back(parameters.mParamId);
        const std::string typeText = XMLUtils::GetRequiredStringAttribute(context, "type", child, nullptr, name);
        int type = 0;
        if (typeText == "LowShelf")
            type = Band::kLowShelf;
        else if (typeText == "HiShelf")
            type = Band::kHiShelf;
        else if (typeText == "Peak")
            type = Band::kPeak;
        else
            THROW_CEXCEPTION("[MultiBandEQ] Unknown band type : " + typeText + ".");
        const auto flag = [&](const char* attribute) {
            return XMLUtils::GetOptionalBoolAttribute(attribute, child, nullptr, false, constants);
        };
        // Taken before the push, so it is the new band's own position. Band and point are added
        // together; mBands and mPoints must stay parallel because PlacePoint checks the index
        // against mBands alone.
        const int index = static_cast<int>(mBands.size());
        mBands.push_back(std::make_unique<Band>(type, this, index, parameters.mGenerator, ids, parameters.mParamNames,
                                                flag("default-freq-mapping"), flag("default-gain-mapping"),
                                                flag("default-q-mapping")));
        auto point = std::make_unique<DraggablePoint>(name + std::to_string(index), this, index, juce::Point<int>());
        addAndMakeVisible(point.get());
        mPoints.push_back(std::move(point));
    }
}

void MultiBandEQ::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // Pulls the current value of each bound parameter, as the bands have held just their initial
    // values since construction.
    for (auto& band : mBands)
        for (const auto& entry : band->GetEntries())
            if (entry.mParamId != -1)
                band->UpdateViewFromModel(entry.mParamId);
    UpdateSelectedBand();
}

// A missing or non-finite scale counts as 1, the unscaled curve.
float MultiBandEQ::ScaleValue()
{
    const std::int32_t id = RoleId(kScale);
    if (id == -1)
        return 1.0f;
    const float value = GetParamController(id).GetValue();
    return std::isfinite(value) ? value : 1.0f;
}

void MultiBandEQ::UpdateViewFromModel(std::int32_t paramId)
{
    if (paramId == -1)
        return;
    if (paramId == RoleId(kEditedBand))
        UpdateSelectedBand();
    else if (paramId == RoleId(kScale))
        repaint();
}

void MultiBandEQ::UpdateSelectedBand()
{
    const std::int32_t id = RoleId(kEditedBand);
    // Without the parameter this is -1, which matches no point, so all of them are deselected.
    const int selected = id == -1 ? -1 : GetParamController(id).GetItemIndex();
    for (std::size_t i = 0; i < mPoints.size(); ++i)
        mPoints[i]->SetSelected(static_cast<int>(i) == selected);
}

void MultiBandEQ::BandChanged(Band&, int index)
{
    ComputeTotalResponse();
    PlacePoint(index);
    repaint();
}

void MultiBandEQ::ComputeTotalResponse()
{
    const std::size_t columns = mColumnFrequencies.size();
    // Starts at 1 so that multiplying gains is neutral with no active band. A factor of 2 and one
    // of 0.5 cancel out, just as +6 dB and -6 dB do.
    mColumnResponse.assign(columns, 1.0f);
    for (const auto& band : mBands)
    {
        // A band whose magnitudes do not match the current width has not received the new columns
        // yet, and indexing it would run past its end.
        if (!band->IsActive() || band->GetMagnitudes().size() != columns)
            continue;
        for (std::size_t a = 0; a < columns; ++a)
            mColumnResponse[a] *= band->GetMagnitudes()[a];
    }
    const float low = mDisplayGain.GetMin();
    const float high = mDisplayGain.GetMax();
    const float span = static_cast<float>(getHeight() - 1);
    // From here on the vector holds pixel heights instead of gain factors. The floor of 0.000001
    // limits silence to -120 dB. With a display range of -15 to 15 and a height of 101, a factor
    // of 1 is 0 dB and lands on y = 50.
    for (float& value : mColumnResponse)
        value = (1.0f - (20.0f * std::log10(std::max(value, 0.000001f)) - low) / (high - low)) * span;
}

void MultiBandEQ::PlacePoint(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mBands.size())
        return;
    Band& band = *mBands[static_cast<std::size_t>(index)];
    DraggablePoint& point = *mPoints[static_cast<std::size_t>(index)];
    // A hidden point keeps its old position; it is placed again when the band becomes active,
    // since that change also arrives through BandChanged.
    point.setVisible(band.IsActive());
    if (!band.IsActive())
        return;
    const float low = mDisplayGain.GetMin();
    const float high = mDisplayGain.GetMax();
    const float x = static_cast<float>(getWidth() - 1) * FrequencyToNormalized(mFrequencyRange, band.GetFrequency());
    // Uses the band's own gain, not the combined response or the display scale, so a point need
    // not lie on the drawn curve where bands overlap.
    const float y = (1.0f - (band.GetGain() - low) / (high - low)) * static_cast<float>(getHeight() - 1);
    if (std::isfinite(x) && std::isfinite(y))
        point.SetCentre(juce::roundToInt(x), juce::roundToInt(y));
}

void MultiBandEQ::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    const int width = std::max(getWidth(), 0);
    mColumnFrequencies.assign(static_cast<std::size_t>(width), 0.0f);
    mColumnResponse.assign(static_cast<std::size_t>(width), 0.0f);
    mMinorColumns.clear();
    mDecadeColumns.clear();
    const int size = static_cast<int>(64.0f * GetScaleFactor());
    for (auto& point : mPoints)
    {
        // Resizing keeps the top left corner, so the centre is saved and restored around it.
        const juce::Point<int> centre = point->GetCentre();
        point->setSize(size, size);
        point->SetCentre(centre.x, centre.y);
    }
    float decade = 10.0f;
    float previous = 10.0f;
    for (int a = 0; a < width; ++a)
    {
        // The first column gets the bottom of the range and the last one the top; a width of 1
        // would otherwise divide by zero.
        const float f = mFrequencyRange.NormalizedToFrequency(
            width > 1 ? static_cast<float>(a) / static_cast<float>(width - 1) : 0.0f);
        mColumnFrequencies[static_cast<std::size_t>(a)] = f;
        // A grid line is due when the leading digit within the decade changes. Going from 99 to
        // 101 Hz with decade 10, the digit moves from 9 to 10, so the column is also a decade line
        // and decade becomes 100. Decade columns are therefore in both lists. Digits that change
        // within one column share a line.
        if (std::floor(f / decade) != std::floor(previous / decade))
        {
            mMinorColumns.push_back(a);
            if (f / decade >= 10.0f)
            {
                mDecadeColumns.push_back(a);
                decade *= 10.0f;
            }
        }
        previous = f;
    }
    // The bands need the new columns first, then the total can be formed, and the points come
    // last.
    for (auto& band : mBands)
        band->SetColumnFrequencies(mColumnFrequencies);
    ComputeTotalResponse();
    for (std::size_t i = 0; i < mBands.size(); ++i)
        PlacePoint(static_cast<int>(i));
}

juce::Path MultiBandEQ::BuildCurve(float scale) const
{
    juce::Path curve;
    const float mid = static_cast<float>(getHeight()) / 2.0f;
    for (std::size_t a = 0; a < mColumnResponse.size(); ++a)
    {
        // Stretches the distance from the middle line: with a middle of 50 and a scale of 0.5, a
        // height of 30 becomes 40. A scale of 0 gives a flat line.
        const float y = (mColumnResponse[a] - mid) * scale + mid;
        if (a == 0)
            curve.startNewSubPath(0.0f, y);
        else
            curve.lineTo(static_cast<float>(a), y);
    }
    return curve;
}

void MultiBandEQ::PaintComponent(juce::Graphics& g)
{
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    const float mid = height / 2.0f;
    const float scale = ScaleValue();
    g.setColour(GetCurrentDrawable().Background().GetColour());
    g.fillRect(0.0f, 0.0f, width, height);
    g.setColour(mGridColour);
    g.fillRect(0.0f, mid - 1.0f, width, 2.0f);
    const juce::Colour minor = mGridColour.withAlpha(
        static_cast<juce::uint8>(std::min(mGridColour.getAlpha() / 2, 255)));
    for (const int a : mMinorColumns)
    {
        const bool decade = std::find(mDecadeColumns.begin(), mDecadeColumns.end(), a) != mDecadeColumns.end();
        // The first column usually differs from the starting value of 10 and gets listed, but a
        // line on the left edge is not wanted in the picture.
        if (a == 0)
            continue;
        g.setColour(decade ? mGridColour : minor);
        g.fillRect(static_cast<float>(a), 0.0f, 1.0f, height);
    }
    if (mColumnResponse.empty())
        return;
    const juce::Path curve = BuildCurve(scale);
    const juce::Colour curveColour = GetCurrentDrawable().TextElement().GetTextColour();
    // Only the red, green and blue of this colour matter, because withAlpha replaces its alpha in
    // the gradient.
    const juce::Colour fill = mAlphaColour.getARGB() == SmartComponent::kUnsetColour ? curveColour : mAlphaColour;
    juce::Path area(curve);
    // Closing the shape along the middle line fills boosts above it and cuts below it.
    area.lineTo(width, mid);
    area.lineTo(0.0f, mid);
    area.closeSubPath();
    juce::ColourGradient gradient(fill.withAlpha(mFillAlpha), 0.0f, 0.0f, fill.withAlpha(mFillAlpha), 0.0f, height,
                                  false);
    // Opaque towards both edges and clear at half height, so the fill fades as the curve
    // approaches the middle line.
    gradient.addColour(0.5, fill.withAlpha(0.0f));
    g.setGradientFill(gradient);
    g.fillPath(area);
    g.setColour(curveColour);
    g.strokePath(curve,
                 juce::PathStrokeType(mLineThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// ---- points ----

void MultiBandEQ::PointDragged(DraggablePoint&, int index, juce::Point<int> position, const juce::MouseEvent& e)
{
    Guarded("PointDragged", [&] { DragBand(index, position, e.mods.isRightButtonDown()); });
}

void MultiBandEQ::PointMouseDown(DraggablePoint&, int index, juce::Point<int> position, const juce::MouseEvent& e)
{
    Guarded("PointMouseDown", [&] { PressBand(index, position, e.mods.isRightButtonDown()); });
}

void MultiBandEQ::PointDoubleClicked(DraggablePoint&, int index, const juce::MouseEvent&)
{
    Guarded("PointDoubleClicked", [&] { DoubleClickBand(index); });
}

void MultiBandEQ::PointMouseWheelMove(DraggablePoint&, int index, const juce::MouseEvent&,
                                      const juce::MouseWheelDetails& wheel)
{
    Guarded("PointMouseWheelMove", [&] { WheelBand(index, wheel.deltaY, wheel.isReversed); });
}

void MultiBandEQ::DragBand(int index, juce::Point<int> position, bool right)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mBands.size())
        return;
    Band& band = *mBands[static_cast<std::size_t>(index)];
    if (right)
    {
        // Measured from the previous step, not from the press, so the steps add up. PressBand must
        // have set the start, or the first step would jump.
        const int dy = position.y - mRightPressY;
        mRightPressY = position.y;
        // Moving 60 pixels down raises the normalized q by 0.1 for a boost and lowers it by 0.1
        // for a cut.
        band.OffsetQ(static_cast<float>(dy) / 600.0f * (band.GetGain() < 0.0f ? -1.0f : 1.0f));
        return;
    }
    // There must be a column to look up, and a height below 2 would divide by zero further down.
    if (mColumnFrequencies.empty() || getHeight() < 2)
        return;
    // The position is in the equaliser's own pixels. Clamping it lets a drag continue beyond the
    // edges and hold the outermost frequency or gain.
    const int column = std::clamp(position.x, 0, static_cast<int>(mColumnFrequencies.size()) - 1);
    const int y = std::clamp(position.y, 0, getHeight() - 1);
    const float gain = mDisplayGain.NormalizedToMapped(1.0f -
                                                       static_cast<float>(y) / static_cast<float>(getHeight() - 1));
    band.SetFreqAndGain(mColumnFrequencies[static_cast<std::size_t>(column)], gain);
}

void MultiBandEQ::PressBand(int index, juce::Point<int> position, bool right)
{
    // Stored even when no EditedBand parameter exists, because the right drag depends on it.
    if (right)
        mRightPressY = position.y;
    const std::int32_t id = RoleId(kEditedBand);
    if (id != -1 && index >= 0)
    {
        SetItemIndexOf(id, index, true);
        UpdateSelectedBand();
    }
}

void MultiBandEQ::DoubleClickBand(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mBands.size())
        return;
    Band& band = *mBands[static_cast<std::size_t>(index)];
    // Returns the gain to 0 dB at the same frequency; a mapping that excludes 0 holds it at the
    // nearest limit.
    band.SetFreqAndGain(band.GetFrequency(), 0.0f);
}

void MultiBandEQ::WheelBand(int index, float delta, bool reversed)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mBands.size())
        return;
    Band& band = *mBands[static_cast<std::size_t>(index)];
    // The sign flips for a cut and flips again for a reversed wheel. A delta of 0.1 adds 0.1 to
    // the normalized q for a boost with a normal wheel or a cut with a reversed one, and subtracts
    // it otherwise.
    band.OffsetQ(reversed == (band.GetGain() < 0.0f) ? delta : -delta);
}
} // namespace JuceVelmoraLib
