/*
 * Shows a parameter's value as text the user can drag, type over or see as a bar, with optional
 * arrows and marker. Model changes enter through UpdateViewFromModel, which turns the normalized
 * value into text in ShowValueText. Typing goes the other way: keys reach a hidden child editor,
 * its first change opens it over the text, and Return converts the typed number to a normalized
 * value for SetDisplayedValue. mHasFocus and mEditorShown decide where keys go, and ShowEditor is
 * the one place that switches between text and editor. Attributes are parsed first;
 * UpdateAfterChildrenLoading then styles the editor from the finished text element.
 */
#include "jucevelmoralib/src/widgets/sliders/views/TextSlider.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/PointerTravel.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/sliders/SliderFonts.h"
#include "jucevelmoralib/src/widgets/sliders/SliderNumbers.h"
#include "jucevelmoralib/src/widgets/sliders/views/SliderViewAttributes.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace JuceVelmoraLib
{
namespace
{
// Used twice: as the input filter of the editor and as the test in keyPressed for keys that start
// an edit. NumberOfItem also relies on it, so a change here alters which item lists count as
// numeric.
constexpr const char* kEditorCharacters = "-0.123456789";
// U+EA4A, the arrows glyph of the icon font.
constexpr const char* kDefaultArrowIcon = "\xEE\xA9\x8A";

// Compares the whole ARGB value with the unset marker, so a colour with zero alpha is not treated
// as unset merely for being transparent.
bool IsSet(juce::Colour colour)
{
    return colour.getARGB() != DeclarativeUI::SmartComponent::kUnsetColour;
}

// Scales the alpha and keeps it in 0..255: alpha 200 with factor 0.5 gives 100, with factor 2 it
// gives 255.
juce::Colour WithAlphaFactor(juce::Colour colour, float factor)
{
    const float scaled = static_cast<float>(colour.getAlpha()) * factor;
    // NaN is caught first, since clamping would let it through to the integer conversion. The
    // inner clamp brings huge or infinite products into a range roundToInt can represent; the
    // outer one then applies the real limits.
    const int alpha = std::isnan(scaled) ? 0 : std::clamp(juce::roundToInt(std::clamp(scaled, -1.0f, 512.0f)), 0, 255);
    return colour.withAlpha(static_cast<juce::uint8>(alpha));
}

// A name made only of the editor's characters that reads whole as a number.
std::optional<float> NumberOfItem(const std::string& name)
{
    // Rejects names such as "1e3" before parsing, because 'e' is not an editor character. "1-2"
    // passes this test and is left to ParseWholeFloat to judge as a whole.
    if (name.find_first_not_of(kEditorCharacters) != std::string::npos)
        return std::nullopt;
    return SliderNumbers::ParseWholeFloat(name);
}
} // namespace

// Returns a reference to one poster shared by every TextSlider, so assigning to it changes how all
// of them defer calls. The default queues the call on JUCE's message thread.
std::function<void(std::function<void()>)>& TextSlider::AsyncPoster()
{
    static std::function<void(std::function<void()>)> poster = [](std::function<void()> call) {
        juce::MessageManager::callAsync(std::move(call));
    };
    return poster;
}

TextSlider::TextSlider(const std::string& name, const ISliderAttribute& attributes,
                       DeclarativeUI::IParameterControllerGenerator* generator,
                       const std::vector<std::int32_t>& paramIds)
    : ISlider(name, attributes, generator, paramIds), mEditor(std::make_unique<juce::TextEditor>(juce::String(), 0))
{
    mTooltipPopup = false;
    // A press gives the slider the keyboard focus.
    setWantsKeyboardFocus(true);
    // The editor stays a hidden child until ShowEditor(true); addChildComponent, unlike
    // addAndMakeVisible, does not show it. The listener registration is what brings typed text
    // back into this class.
    mEditor->addListener(this);
    addChildComponent(*mEditor);
}

TextSlider::~TextSlider()
{
    // The desktop holds a plain pointer to mPressElsewhere, a member of this object, so it has to
    // be unregistered before the members are destroyed.
    StopListeningElsewhere();
    mEditor->removeListener(this);
}

// Undoes the registration made in mouseDown. The flag keeps the two paired, so calling this
// repeatedly, or before any press, does nothing.
void TextSlider::StopListeningElsewhere()
{
    if (!mListeningElsewhere)
        return;
    juce::Desktop::getInstance().removeGlobalMouseListener(&mPressElsewhere);
    mListeningElsewhere = false;
}

const AttributeTable& TextSlider::GetAttributeTable() const
{
    // Built once, on the first call, and then shared by all instances. `this` serves only to reach
    // the base table during that call; the accessors receive the slider to work on as an argument.
    static const AttributeTable table = [this] {
        AttributeTable t("textslider", ISlider::GetAttributeTable());
        t.AddMember("display-mapping", &TextSlider::mDisplayMapping, true);
        t.AddMember("display-unit", &TextSlider::mDisplayUnit, false);
        t.AddMember("unit", &TextSlider::mUnit, std::string());
        t.AddAccessors<TextSlider, unsigned>(
            "precision-displayed", [](const TextSlider& s) { return static_cast<unsigned>(s.mPrecisionDisplayed); },
            [](TextSlider& s, unsigned value) {
                // Limits the unsigned value before the cast so that it fits the signed field:
                // 4294967295 is stored as 2147483647.
                const auto precision = static_cast<std::int32_t>(std::min(value, static_cast<unsigned>(INT_MAX)));
                if (precision == s.mPrecisionDisplayed)
                    return;
                s.mPrecisionDisplayed = precision;
                s.repaint();
            },
            3u);
        t.AddMember("adapt-precision", &TextSlider::mAdaptPrecision, false);
        t.AddAccessors<TextSlider, double>(
            "span-height", [](const TextSlider& s) { return static_cast<double>(s.mSpanHeight); },
            [](TextSlider& s, double value) {
                // Compares as float, the type that is stored. A double such as 0.2 has no exact
                // float equal, so comparing in double would report a change and repaint each time.
                if (static_cast<float>(value) == s.mSpanHeight)
                    return;
                s.mSpanHeight = static_cast<float>(value);
                s.repaint();
            },
            0.2);
        t.AddMember("rounded-span", &TextSlider::mRoundedSpan, false);
        t.AddMember("value-marker", &TextSlider::mValueMarker, false);
        return t;
    }();
    return table;
}

// ---- Reading the element ----

void TextSlider::ParseViewAttributes(const Node* node, DeclarativeUI::SShared& shared)
{
    using namespace SliderViewAttributes;
    const Node* style = shared.GetPredefinedStyleNode(node);
    const auto& constants = shared.mDoubleConstants;
    const std::string name = GetNameUtf8();
    mDisplayMapping = XMLUtils::GetOptionalBoolAttribute("display-mapping", node, style, mDisplayMapping);
    // The unit and precision adaptation are read only with the mapping on; otherwise these
    // attributes are ignored and the fields keep their values.
    if (mDisplayMapping)
    {
        mDisplayUnit = XMLUtils::GetOptionalBoolAttribute("display-unit", node, style, mDisplayUnit);
        mUnit = ReadText("unit", node, style, mUnit, shared);
        mAdaptPrecision = XMLUtils::GetOptionalBoolAttribute("adapt-precision", node, style, mAdaptPrecision);
    }
    // Reads that pass the member as default keep its present value when the attribute is absent,
    // while those passing a literal reset it to that literal.
    mDisplayParamText = ReadBool("display-param-text", node, style, mDisplayParamText, shared);
    mDisplayTooltip = ReadBool("display-tooltip", node, style, false, shared);
    mPrecisionDisplayed = XMLUtils::GetOptionalAttributeWithMax<int>("precision-displayed", node, style, 3, constants,
                                                                     INT_MAX);

    // Every "text-for-value" of the attribute list that holds the first one.
    for (const XMLUtils::Attribute* entry = XMLUtils::FindAttribute("text-for-value", node, style); entry != nullptr;
         entry = entry->next_attribute("text-for-value"))
    {
        const std::string text(entry->value(), entry->value_size());
        // Only the first ';' separates: "0.5;A;B" maps the key 0.5 to the text "A;B". An entry
        // with no ';' throws, which abandons the rest of the parsing.
        const size_t separator = text.find(';');
        if (separator == std::string::npos)
            THROW_CEXCEPTION("text-for-value attribute malformed in " + name + ". Should be 'value_in_float;text'.");
        // The key may be an expression using the shared constants. It is stored as a float because
        // ShowValueText looks it up with the float value by exact match, without tolerance. A
        // repeated key overwrites the earlier text.
        const float key = static_cast<float>(ArithmeticExpression::Evaluate(text.substr(0, separator), constants));
        mTextForValue[key] = text.substr(separator + 1);
    }

    mSpanHeight = XMLUtils::GetOptionalAttributeWithMax<float>("span-height", node, style, mSpanHeight, constants,
                                                               FLT_MAX);
    mRoundedSpan = ReadBool("rounded-span", node, style, false, shared);
    mBipolarSpanEqualThickness = ReadBool("bipolar-span-equal-thickness", node, style, false, shared);
    mValueMarker = ReadBool("value-marker", node, style, false, shared);
    mFuzzyMarkerSpan = ReadBool("fuzzy-marker-span", node, style, mFuzzyMarkerSpan, shared);
    mKbdEditable = ReadBool("kbd-editable", node, style, mKbdEditable, shared);
    // A field nobody types into takes no keyboard focus: focus handed to its page does not stop there, and keys
    // such as Escape reach the editor.
    setWantsKeyboardFocus(mKbdEditable);
    if (ReadBool("display-arrows", node, style, false, shared))
    {
        mArrowsColour = AColour::GetRequiredColourAttribute("arrows-color", node, style, shared, {});
        mArrowsHoverColour = ReadColour("arrows-hover-color", node, style, juce::Colour(kUnsetColour), shared);
        // Repainting on mouse activity is requested only when there is a hover colour, since the
        // arrows otherwise look the same hovered or not.
        if (IsSet(mArrowsHoverColour))
            SetRepaintsOnMouseActivity(true);
        mArrowIcon = ReadText("arrow-icon", node, style, kDefaultArrowIcon, shared);
        // The default of -1 is a marker, not a size: ArrowsSize then uses the full height of the
        // slider.
        mArrowsSize = XMLUtils::GetOptionalAttributeWithMax<float>("arrows-size", node, style, -1.0f, constants,
                                                                   FLT_MAX);
        mArrowsFont = GetSliderFont(ReadText("arrows-font", node, style, "Velmora.ttf", shared));
        mDisplayArrows = true;
    }
    mTextPrefix = ReadText("text-prefix", node, style, mTextPrefix, shared);
    mShowEditorOnClick = ReadBool("show-text-editor-on-click", node, style, false, shared);
    LayoutForArrows();
}

void TextSlider::ReadWidgetAttributes(const Node* element, const Node* style, BasicShared& context)
{
    ISlider::ReadWidgetAttributes(element, style, context);
    ADrawable& hover = GetHoverDrawable();
    // Equal colours mean the hover state has no text colour of its own yet; only then is
    // "text-color-hover" applied, so a differing hover colour set earlier is kept.
    if (hover.GetTextColour() == GetTextColour())
        if (const XMLUtils::Attribute* attribute = XMLUtils::FindAttribute("text-color-hover", element, style))
        {
            const juce::Colour colour = AColour::GetColourFromAttribute(attribute, context);
            if (IsSet(colour))
            {
                hover.SetTextColour(colour);
                SetRepaintsOnMouseActivity(true);
            }
        }
    // Reading the description cleared the text the first update had set: show the value again.
    const std::int32_t painted = GetPaintedParamId();
    // An id of -1 means no parameter is painted. The empty text also matters inside
    // UpdateViewFromModel, where it defeats the shortcut for an unchanged value.
    if (GetText().empty() && painted != -1)
        UpdateViewFromModel(painted);
}

// ---- The shown text ----

void TextSlider::UpdateViewFromModel(std::int32_t id)
{
    // Taken before the base update runs, so that the comparison below is with the value displayed
    // until now.
    const float old = mDisplayedValue;
    ISlider::UpdateViewFromModel(id);
    if (id != GetPaintedParamId())
        return;
    IParameterController& controller = GetParamControllerAt(static_cast<int>(mParamIdxToPaint));
    float v = controller.GetValue();
    if (mReverse)
        v = 1.0f - v;
    // An unchanged value needs no new text unless none is shown yet. Callers that change only the
    // formatting must therefore call ShowValueText themselves, as the DisplayMapping slot does.
    if (v == old && !GetText().empty())
        return;
    ShowValueText(id, v);
}

// Builds the text for v, which already has mReverse applied. With the mapping on, a fixed text for
// exactly this value wins, then the controller's own text, then the item name or formatted number.
// With it off, v itself is printed.
void TextSlider::ShowValueText(std::int32_t id, float v)
{
    IParameterController& controller = GetParamControllerAt(static_cast<int>(mParamIdxToPaint));
    if (mDisplayTooltip)
    {
        // The list is a reused member, so it is emptied before being refilled. In this mode the
        // info's text is shown as it is, without prefix or unit, and the earlier text stays if no
        // entry has this id.
        mDisplayInfos.clear();
        GetParamDisplayInfos(mDisplayInfos);
        for (const DeclarativeUI::ParamDisplayInfo& info : mDisplayInfos)
            if (info.mParamId == id)
            {
                SetText(info.mValueText);
                break;
            }
        repaint();
        return;
    }
    std::string text;
    if (mDisplayMapping)
    {
        // With mReverse set, the key is compared with the reversed value: a "text-for-value" key
        // of 0.25 matches when the controller holds 0.75.
        const auto fixed = mTextForValue.find(v);
        if (fixed != mTextForValue.end())
            text = fixed->second;
        else if (mDisplayParamText)
            text = controller.GetValueText();
        else
        {
            if (controller.IsDiscrete())
            {
                const std::vector<std::string> items = controller.GetItems();
                const int index = controller.GetItemIndex();
                // An index outside the list leaves the text empty instead of reading past the end
                // of the items.
                if (index >= 0 && static_cast<size_t>(index) < items.size())
                    text = items[static_cast<size_t>(index)];
            }
            else
                text = SliderNumbers::FixedText(static_cast<double>(GetMappedValue(id)),
                                                std::max(mPrecisionDisplayed, 0));
            // An explicit unit takes precedence over the controller's. It is added to item names
            // as well as numbers, "12" becoming "12 dB", but not to fixed texts or to the
            // controller's value text.
            const std::string unit = mUnit.empty() ? controller.GetUnit() : mUnit;
            if (mDisplayUnit && !unit.empty())
                text += " " + unit;
        }
    }
    else
        text = SliderNumbers::FixedText(static_cast<double>(v), std::max(mPrecisionDisplayed, 0));
    SetText(mTextPrefix + text);
    repaint();
}

void TextSlider::SetParamIdxToPaint(std::uint64_t index)
{
    // The index is stored even when no entry exists for it yet, which is why the other users of
    // mParamIdxToPaint check it against GetEntries().size() or go through GetPaintedParamId.
    mParamIdxToPaint = index;
    if (index >= GetEntries().size())
        return;
    const std::int32_t id = GetEntries()[index].mParamId;
    UpdateViewFromModel(id);
    AnalyseNumericItems();
    UpdateViewFromModel(id);
}

// Decides whether a typed number can be matched against the item names. Either every name is a
// number and mItemNumbers[i] belongs to item i, or the list is empty; a partial list would break
// the use of its positions as item indexes.
void TextSlider::AnalyseNumericItems()
{
    mItemOrder = 0;
    mItemNumbers.clear();
    if (mParamIdxToPaint >= GetEntries().size())
    {
        mNumericItems = false;
        return;
    }
    IParameterController& controller = GetParamControllerAt(static_cast<int>(mParamIdxToPaint));
    const std::vector<std::string> items = controller.IsDiscrete() ? controller.GetItems() : std::vector<std::string>();
    if (items.empty())
    {
        mNumericItems = false;
        return;
    }
    mNumericItems = true;
    bool ascending = true;
    bool descending = true;
    for (const std::string& item : items)
    {
        const std::optional<float> number = NumberOfItem(item);
        if (!number)
        {
            mNumericItems = false;
            break;
        }
        if (!mItemNumbers.empty())
        {
            // The comparisons are strict, so duplicates rule out both orders.
            ascending = ascending && *number > mItemNumbers.back();
            descending = descending && *number < mItemNumbers.back();
        }
        mItemNumbers.push_back(*number);
    }
    if (!mNumericItems)
        mItemNumbers.clear();
    // 1 is ascending, 2 descending, 0 neither: "1","2","4" gives 1, "4","2","1" gives 2 and
    // "1","4","2" gives 0. A single item satisfies both and counts as ascending. The Return
    // handler chooses its search by this value.
    mItemOrder = ascending ? 1 : (descending ? 2 : 0);
}

// ---- Layout and painting ----

float TextSlider::ArrowsSize() const
{
    // A negative size selects the slider's height in pixels; an explicit size is multiplied by the
    // scale factor.
    return mArrowsSize < 0.0f ? static_cast<float>(getHeight()) : GetScaleFactor() * mArrowsSize;
}

// Narrows the text to leave room for half an arrow size on the right: width 100, arrows 20 and
// text at x 0 give 100 - 10 - 0 = 90. The result comes from the slider's width, not the text's
// present width, so repeated calls do not shrink it further.
void TextSlider::LayoutForArrows()
{
    if (!mDisplayArrows)
        return;
    TextDrawable& text = TextElement();
    DrawableRect bounds = text.GetBounds();
    const float width = static_cast<float>(getWidth()) - std::floor(ArrowsSize() * 0.5f) - bounds.getX();
    bounds.setWidth(std::max(width, 0.0f));
    text.SetBounds(bounds);
}

// Registers the slots and finishes what depends on the loaded text element: the editor copies its
// colours, justification and font here, so later changes to that element are not followed
// automatically.
void TextSlider::UpdateAfterChildrenLoading()
{
    RegisterSlot<void(std::int32_t)>("DisplayMapping", [this](std::int32_t value) {
        mDisplayMapping = value > 0;
        // The value has not changed: the text of the new setting is shown at once.
        const std::int32_t id = GetPaintedParamId();
        if (id == -1)
            return;
        UpdateViewFromModel(id);
        const float v = GetParamControllerAt(static_cast<int>(mParamIdxToPaint)).GetValue();
        // Needed because UpdateViewFromModel returns early for an unchanged value. The reversal is
        // repeated here since ShowValueText expects it to be done already.
        ShowValueText(id, mReverse ? 1.0f - v : v);
    });
    RegisterSlot<void(const std::string&)>("SetArrowsColor", [this](const std::string& text) {
        mArrowsColour = AColour::FromHexString(text);
        repaint();
    });
    UpdateCursor();
    ShowEditor(false);
    // The editor takes ownership of the filter through the second argument. At most six characters
    // fit, for instance "-12.34".
    mEditor->setInputFilter(new juce::TextEditor::LengthAndCharacterRestriction(6, kEditorCharacters), true);
    const juce::Colour textColour = GetTextColour();
    mEditor->setColour(juce::TextEditor::backgroundColourId, juce::Colour(kUnsetColour));
    mEditor->setColour(juce::TextEditor::textColourId, textColour);
    mEditor->setColour(juce::TextEditor::highlightColourId, textColour);
    mEditor->setColour(juce::TextEditor::highlightedTextColourId, Background().GetColour());
    mEditor->setColour(juce::TextEditor::outlineColourId, textColour);
    mEditor->setColour(juce::CaretComponent::caretColourId, textColour);
    mEditor->setColour(juce::TextEditor::shadowColourId, juce::Colour(kUnsetColour));
    mEditor->setJustification(juce::Justification(TextElement().GetJustification()));
    mEditor->applyFontToAllText(TextElement().GetFont());
    AnalyseNumericItems();
    if (mValueMarker)
    {
        DrawableRect bounds = TextElement().GetBounds();
        // With a marker, the value text keeps the upper half, because DrawMarker writes into the
        // lower one. A height of 41 gives 21.
        bounds.setHeight(std::max(static_cast<float>(getHeight() + 1) * 0.5f, 0.0f));
        TextElement().SetBounds(bounds);
    }
    // Runs last so that it works on the bounds just set for the marker; it changes only their
    // width.
    LayoutForArrows();
}

void TextSlider::UpdateCursor()
{
    setMouseCursor(IsEnabledForMouse() ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
}

void TextSlider::enablementChanged()
{
    UpdateCursor();
    SmartComponent::enablementChanged();
}

void TextSlider::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    const int H = getHeight();
    const float W = static_cast<float>(getWidth());
    // Height of the area holding the main text: all of it, or the upper half rounded up when a
    // marker is shown, so 41 gives 21.
    const float h = static_cast<float>(mValueMarker ? (H + 1) / 2 : H);
    // Four open corner strokes, each 15% of the area's height long, show that typing will be
    // accepted. They vanish once the editor is open and are left out for rounded backgrounds.
    if (mHasFocus && !mEditorShown && GetRoundedCorners() == 0)
    {
        const float a = h * 0.15f;
        juce::Path corners;
        corners.startNewSubPath(0.0f, a);
        corners.lineTo(0.0f, 0.0f);
        corners.lineTo(a, 0.0f);
        corners.startNewSubPath(W - a, 0.0f);
        corners.lineTo(W, 0.0f);
        corners.lineTo(W, a);
        corners.startNewSubPath(W, h - a);
        corners.lineTo(W, h);
        corners.lineTo(W - a, h);
        corners.startNewSubPath(a, h);
        corners.lineTo(0.0f, h);
        corners.lineTo(0.0f, h - a);
        g.setColour(GetTextColour());
        g.strokePath(corners, juce::PathStrokeType(1.0f));
    }
    if (mDisplayArrows)
    {
        const juce::Colour colour = IsHovered() && IsSet(mArrowsHoverColour) ? mArrowsHoverColour : mArrowsColour;
        if (colour.getAlpha() != 0)
        {
            const float size = ArrowsSize();
            const juce::Font font = mArrowsFont.withPointHeight(size);
            const juce::String icon = juce::String::fromUTF8(mArrowIcon.c_str());
            // A glyph wider than its point size widens the box, so the icon is not cut off; the
            // box always ends at the right edge.
            const float w = std::floor(std::max(size, font.getStringWidthFloat(icon)));
            g.setColour(colour);
            g.setFont(font);
            g.drawText(icon, juce::Rectangle<float>(W - w, 0.0f, w, static_cast<float>(H)), juce::Justification::left,
                       false);
        }
    }
    // The index is tested before GetEntries() is subscripted, so the order of these conditions
    // matters.
    if ((isEnabled() || mReactToMouseWhenDisabled) && mParamIdxToPaint < GetEntries().size() &&
        GetEntries()[mParamIdxToPaint].mMidiAssignable.DrawMidiLearnFrame(g))
        g.fillRect(juce::Rectangle<int>(0, 0, getWidth(), static_cast<int>(h)));
    PaintDisabledOverlay(g);
}

// ---- Feature primitives ----

void TextSlider::DrawFill(juce::Graphics& g, float, float length, juce::Colour colour, juce::Colour overlay,
                          bool symmetric)
{
    g.setColour(colour.overlaidWith(overlay));
    DrawSpan(g, mSpanHeight, length);
    if (symmetric)
        DrawSpan(g, mBipolarSpanEqualThickness ? mSpanHeight : mSpanHeight * 0.5f, -length);
}

// Draws a bar of thickness k times the height, growing from the centre: right for positive length,
// left for negative. It ends one pixel above the bottom edge: height 20 and k 0.2 give t 4 and y
// 15.
void TextSlider::DrawSpan(juce::Graphics& g, float k, float length)
{
    const float W = static_cast<float>(getWidth());
    const float H = static_cast<float>(getHeight());
    const float t = H * k;
    const float r = mRoundedSpan ? t * 0.5f : 0.0f;
    const float y = H - t - 1.0f;
    const float c = W * 0.5f;
    // The reach leaves room for the rounded ends and one pixel. Width 100 without rounding gives
    // 49 * length, so 0.5 covers 50 to 74.5 and -0.5 covers 25.5 to 50. With rounding, a zero
    // length still draws the two end caps.
    const float m = (c - 2.0f * r - 1.0f) * length;
    const juce::Rectangle<float> span = m >= 0.0f ? juce::Rectangle<float>(c - r, y, 2.0f * r + m, t)
                                                  : juce::Rectangle<float>(c - r + m, y, 2.0f * r - m, t);
    if (mRoundedSpan)
        g.fillRoundedRectangle(span, r);
    else
        g.fillRect(span);
}

// Writes another value as text in the lower half, formatted with this slider's mapping, unit and
// precision. The position argument is unused, since the marker is text and not a place on a track.
void TextSlider::DrawMarker(juce::Graphics& g, float, juce::Colour colour, juce::Colour overlay, std::int32_t paramId)
{
    if (!mValueMarker)
        return;
    g.setFont(TextElement().GetFont());
    g.setColour(colour.overlaidWith(overlay));
    const std::string text = GetValueText(paramId, mDisplayMapping, mDisplayUnit, mPrecisionDisplayed);
    const int H = getHeight();
    g.drawText(juce::String::fromUTF8(text.c_str()), juce::Rectangle<int>(0, H / 2, getWidth(), H / 2),
               juce::Justification(TextElement().GetJustification()), true);
}

// Without the fuzzy option a segment is reduced to its marker text. Otherwise it becomes a
// horizontal bar fading from the start alpha to the end alpha; an inverted segment draws nothing.
void TextSlider::DrawSegment(juce::Graphics& g, const SliderSegment& segment, juce::Colour colour, juce::Colour overlay,
                             std::int32_t paramId)
{
    if (!mFuzzyMarkerSpan)
    {
        DrawMarker(g, segment.mMarker, colour, overlay, paramId);
        return;
    }
    if (segment.mStart > segment.mEnd)
        return;
    const juce::Colour c1 = WithAlphaFactor(colour, segment.mStartAlpha);
    const juce::Colour c2 = WithAlphaFactor(colour, segment.mEndAlpha);
    const float W = static_cast<float>(getWidth());
    const float H = static_cast<float>(getHeight());
    const float t = H * mSpanHeight;
    const float r = mRoundedSpan ? t * 0.5f : 0.0f;
    const float y = H - t - 1.0f;
    const float a = W - 2.0f * r;
    // Offsets are fractions of the width left between the rounded ends. Width 100 without
    // rounding, start 0.25 and end 0.75 give x 25, rest 75, q 25 and w 50. Both minimums keep the
    // width from going negative when start or end lies beyond 1 or below 0.
    const float p = std::min(a * segment.mStart, a);
    const float x = p + r;
    const float rest = a - p;
    const float q = std::min((1.0f - segment.mEnd) * a, rest);
    const float w = rest - q;
    g.setGradientFill(juce::ColourGradient(c1, x, y, c2, x + w, y, false));
    const juce::Rectangle<float> span(x, y, w, t);
    if (mRoundedSpan)
        g.fillRoundedRectangle(span, r);
    else
        g.fillRect(span);
}

// ---- Editing ----

bool TextSlider::IsValueAreaActive() const
{
    // Refers to the latest press seen by mouseDown: one that landed on the text itself leaves the
    // value area inactive.
    return !mPressInText;
}

// Prepares for typing on a press and returns false on every path, whether or not it took the
// focus.
bool TextSlider::HandleMouseEvent(int kind, const juce::MouseEvent&, std::int32_t&)
{
    if (kind != SliderMousePress || !mKbdEditable)
        return false;
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    // Checks both the flag and the real focus, as ShowEditor(false) clears the flag while the
    // slider may still own the keyboard.
    if (mHasFocus && (focused == this || isParentOf(focused)))
        return false;
    mEditor->clear();
    grabKeyboardFocus();
    // Set by hand because JUCE sends no focusGained to a component that already has the focus.
    mHasFocus = true;
    repaint();
    return false;
}

void TextSlider::focusGained(FocusChangeType cause)
{
    mHasFocus = true;
    SmartComponent::focusGained(cause);
}

void TextSlider::focusLost(FocusChangeType cause)
{
    mHasFocus = false;
    SmartComponent::focusLost(cause);
}

bool TextSlider::keyPressed(const juce::KeyPress& key)
{
    bool used = false;
    Guard("keyPressed", [&] {
        // With the editor hidden, the slider itself receives the keys and forwards the ones that
        // belong to an edit. The editor's text change then opens it through textEditorTextChanged.
        if (mKbdEditable && mHasFocus && !mEditorShown)
        {
            const juce::juce_wchar c = key.getTextCharacter();
            const bool editing = (c != 0 && juce::String(kEditorCharacters).containsChar(c)) ||
                                 key.getKeyCode() == juce::KeyPress::escapeKey ||
                                 (key.getKeyCode() == juce::KeyPress::returnKey &&
                                  !key.getModifiers().isAnyModifierKeyDown());
            if (editing)
            {
                used = mEditor->keyPressed(key);
                return;
            }
            // A key that is not part of an edit ends the typing state, mHasFocus included, before
            // the base class handles it. Further digits are not forwarded until the slider is
            // pressed or gains the focus again.
            ShowEditor(false);
        }
        used = SmartComponent::keyPressed(key);
    });
    return used;
}

void TextSlider::textEditorTextChanged(juce::TextEditor&)
{
    Guard("textEditorTextChanged", [&] {
        // Only the first change opens the editor; while it is open, further changes need no new
        // layout.
        if (!mHasFocus || mEditorShown)
            return;
        mEditor->setBounds(TextElement().GetBounds().getSmallestIntegerContainer());
        const juce::Font font = TextElement().GetFont();
        // Limits the font to the editor's height plus 2, so a font of 20 in an editor 14 high is
        // reduced to 16.
        mEditor->applyFontToAllText(
            font.withHeight(std::min(font.getHeight(), static_cast<float>(mEditor->getHeight() + 2))));
        ShowEditor(true);
    });
}

// Turns the typed number into a normalized value. Continuous parameters use the mapper; discrete
// ones are resolved to an item index first. Input that is rejected leaves the editor open for
// correction.
void TextSlider::textEditorReturnKeyPressed(juce::TextEditor&)
{
    Guard("textEditorReturnKeyPressed", [&] {
        if (!mEditorShown)
            return;
        const std::string typed = mEditor->getText().toStdString();
        const std::optional<float> number = SliderNumbers::ParseWholeFloat(typed);
        if (!number)
        {
            CLOG("gui", LogLevel::Warning, "TextSlider ", GetNameUtf8(), ": '", typed, "' is not a number");
            return;
        }
        const float x = *number;
        IParameterController& controller = GetParamControllerAt(static_cast<int>(mParamIdxToPaint));
        if (!controller.IsDiscrete())
        {
            SetDisplayedValue(mMapper.ValueToNormalized(x));
            ShowEditor(false);
            return;
        }
        const int n = controller.GetItemCount();
        int index = -1;
        if (mNumericItems && !mItemNumbers.empty())
        {
            const auto first = mItemNumbers.begin();
            const auto last = mItemNumbers.end();
            const int count = static_cast<int>(mItemNumbers.size());
            // Picks the first item at or past the typed number in list order, and the last item if
            // none is. Items 1, 2, 4 with 3 typed give index 2 (the 4); items 4, 2, 1 with 3 typed
            // give index 1 (the 2).
            if (mItemOrder == 1)
                index = std::min(static_cast<int>(std::lower_bound(first, last, x) - first), count - 1);
            else if (mItemOrder == 2)
                index = std::min(static_cast<int>(std::lower_bound(first, last, x, std::greater<float>()) - first),
                                 count - 1);
            else
            {
                // Unsorted items allow no binary search, so only an exact match is accepted.
                const auto found = std::find(first, last, x);
                if (found == last)
                    return;
                index = static_cast<int>(found - first);
            }
        }
        else
        {
            // The integer part, at least 0; the item itself is clamped when the value is set.
            index = x > 0.0f ? static_cast<int>(std::min(x, 1.0e9f)) : 0;
        }
        // Items are spread evenly over 0..1: index 2 of 5 gives 2 / 4 = 0.5. The test on n avoids
        // a division by zero for a single item.
        SetDisplayedValue(n > 1 ? static_cast<float>(index) / static_cast<float>(n - 1) : 0.0f);
        ShowEditor(false);
    });
}

void TextSlider::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    Guard("textEditorEscapeKeyPressed", [&] { ShowEditor(false); });
}

void TextSlider::textEditorFocusLost(juce::TextEditor&)
{
    Guard("textEditorFocusLost", [&] { ShowEditor(false); });
}

// Keeps the text and the editor mutually exclusive. Hiding also discards what was typed and ends
// the typing state, so a caller that needs the input must read it first.
void TextSlider::ShowEditor(bool show)
{
    mEditorShown = show;
    SetTextDisplay(!show);
    mEditor->setWantsKeyboardFocus(show);
    // The editor has to accept focus and be visible before grabKeyboardFocus below can succeed.
    mEditor->setVisible(show);
    mEditor->setInterceptsMouseClicks(show, show);
    mEditor->setCaretVisible(show);
    if (show)
        mEditor->grabKeyboardFocus();
    else
    {
        mEditor->clear();
        StopListeningElsewhere();
        // Cleared after the editor is hidden, because hiding a focused child can hand the focus to
        // this slider and set the flag again.
        mHasFocus = false;
    }
    repaint();
}

// ---- Pointer ----

void TextSlider::PressElsewhere::mouseDown(const juce::MouseEvent& e)
{
    mOwner.PressedElsewhere(e);
}

// Closes the editor on a press anywhere but on this slider, the editor or one of the editor's
// children, where the user is still editing.
void TextSlider::PressedElsewhere(const juce::MouseEvent& e)
{
    juce::Component* target = e.eventComponent;
    if (target == this || !mKbdEditable)
        return;
    if (target == mEditor.get() || mEditor->isParentOf(target))
        return;
    Guard("mouseDown", [&] { ShowEditor(false); });
}

void TextSlider::mouseDown(const juce::MouseEvent& e)
{
    if (e.eventComponent != this)
        return;
    Guard("mouseDown", [&] {
        const std::string text = GetText();
        // Determined before the base class handles the press, so that IsValueAreaActive already
        // answers for this press during that call.
        mPressInText = !text.empty() && TextElement().MeasureText(text, false).contains(e.position);
    });
    if (IsEnabledForMouse())
        ISlider::mouseDown(e);
    // Presses elsewhere close the editor from now on; registered later, once the press is handled.
    AsyncPoster()([self = juce::Component::SafePointer<TextSlider>(this)] {
        if (self == nullptr || self->mListeningElsewhere)
            return;
        juce::Desktop::getInstance().addGlobalMouseListener(&self->mPressElsewhere);
        self->mListeningElsewhere = true;
    });
}

void TextSlider::mouseUp(const juce::MouseEvent& e)
{
    if (e.eventComponent != this)
        return;
    Guard("mouseUp", [&] {
        if (!mShowEditorOnClick || !mKbdEditable || DeclarativeUI::MovedSincePress(e))
            return;
        const juce::int64 pressed = e.mouseDownTime.toMilliseconds();
        const juce::int64 held = std::max<juce::int64>(e.eventTime.toMilliseconds() - pressed, 0);
        // Opens the editor only for a still press held longer than 133 ms: 133 does not open it,
        // 134 does. The held time is kept from going negative should the clock step back.
        if (pressed > 0 && held > 133)
            textEditorTextChanged(*mEditor);
    });
    ISlider::mouseUp(e);
}

void TextSlider::mouseDrag(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        ISlider::mouseDrag(e);
}

void TextSlider::mouseMove(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        ISlider::mouseMove(e);
}

void TextSlider::mouseEnter(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        ISlider::mouseEnter(e);
}

void TextSlider::mouseExit(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        ISlider::mouseExit(e);
}

void TextSlider::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        ISlider::mouseDoubleClick(e);
}

void TextSlider::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.eventComponent == this)
        ISlider::mouseWheelMove(e, wheel);
}

// Passes the gesture to the parent, with the position converted to the parent's coordinates,
// rather than changing the value.
void TextSlider::mouseMagnify(const juce::MouseEvent& e, float scale)
{
    if (e.eventComponent != this)
        return;
    if (juce::Component* parent = getParentComponent())
        parent->mouseMagnify(e.getEventRelativeTo(parent), scale);
}
} // namespace JuceVelmoraLib
