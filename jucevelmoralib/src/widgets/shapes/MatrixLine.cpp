/*
 * Builds, draws and edits rows of switches packed into one number, and draws a grid over a stack
 * of such rows. MatrixLine::Create reads the element; LayoutChildren then derives the cell size
 * and spacing that both painting and ColumnAt depend on, so neither gives cells before a layout. A
 * press flips one bit and writes the whole number back to the parameter. Pointer moves over a row
 * go to its listeners, and a MatrixHighlight parent turns them into the row and column to light.
 */
#include "jucevelmoralib/src/widgets/shapes/MatrixLine.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <cmath>
#include <cstdlib>

namespace JuceVelmoraLib
{
namespace
{
// A float holds whole numbers exactly up to 16777216, so a pattern of 24 bits (at most 16777215)
// survives being stored as a float parameter value.
constexpr int kMaxColumns = 24;

// Converting NaN, an infinity or an out-of-range float to int is undefined in C++, so those are
// dealt with before the cast. The cast drops the fraction: 5.9 gives 5.
int TruncatedValue(float value)
{
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::clamp(value, -16777216.0f, 16777216.0f));
}
} // namespace

MatrixLine::MatrixLine(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       std::int32_t paramId, int mask, int columns, bool mouseToParent)
    : SmartComponent(name), IViewControlled(generator, paramId, this), mMask(mask), mColumns(columns),
      mMouseToParent(mouseToParent)
{
}

// The line stays in a unique_ptr until the last step, so a throw on a missing image frees it. The
// caller receives a raw pointer from release().
MatrixLine* MatrixLine::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                               DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes record(element, name, context);
    const auto* style = context.GetPredefinedStyleNode(element);
    std::string on;
    std::string off;
    if (const auto* path = XMLUtils::FindAttribute("img-path", element, style))
    {
        // A base of "led" yields "ledOn.png" and "ledOff.png". These are only the defaults for
        // img-on and img-off, so either attribute can replace its own image alone.
        const std::string base = XMLUtils::ResolveConstants(context, path->value());
        on = base + "On.png";
        off = base + "Off.png";
    }
    on = XMLUtils::GetOptionalStringAttribute(context, "img-on", element, style, on);
    off = XMLUtils::GetOptionalStringAttribute(context, "img-off", element, style, off);
    int columns = kMaxColumns;
    if (const auto* count = element->first_attribute("nb-column"))
        columns = DeclarativeUI::LeadingInteger(count->value());
    // The cell spacing divides by the column count less one, and the mask holds 24 bits.
    if (columns < 2 || columns > kMaxColumns)
        throw Velmora::CException("matrixline " + name + ": nb-column must lie in 2..24", __FILE__, __LINE__);
    int mask = 0;
    if (const auto* maskText = XMLUtils::FindAttribute("mask", element, style))
    {
        // Base 0 lets strtol accept decimal, 0x hexadecimal and leading-zero octal. Bits beyond
        // the last column are cut: with 4 columns the limit is 15, so "0x1F" becomes 15. Text that
        // isn't a number gives 0, and a line with mask 0 draws no cell and takes no toggle.
        mask = static_cast<int>(std::strtol(maskText->value(), nullptr, 0) & ((1L << columns) - 1));
        if (mask == 0)
            CLOG("description", LogLevel::Warning, std::string("unknown mask :") + maskText->value());
    }
    const bool toParent = XMLUtils::GetOptionalBoolAttribute("mouse-to-parent", element, style, true);
    auto line = std::make_unique<MatrixLine>(name, record.mGenerator, record.mParamId, mask, columns, toParent);
    if (line->HasControllers())
        line->mValue = TruncatedValue(line->GetParamControllerAt(0).GetValue());
    // An empty path is skipped rather than treated as an error; DrawCell then leaves cells in that
    // state blank.
    for (const auto& [role, path] : {std::pair<const char*, std::string>("img-on", on), {"img-off", off}})
        if (!path.empty() && !line->SetImagePath(role, path, true))
            throw Velmora::CException("Can't find image " + path + " for matrixline " + name, __FILE__, __LINE__);
    // The root stands in for the parent that the MIDI-learn records repaint.
    if (context.mRootComponent != nullptr)
        line->InitMidiAssignables(context.mMidiConfigManager, context.mRootComponent);
    DeclarativeUI::ApplyParametersAttributes(*line, *line, context.mParamTooltipManager, record);
    return line.release();
}

// With a controller the parameter is read afresh on each call, so changes made elsewhere are seen.
// mValue is the state only for a line that has none.
int MatrixLine::CurrentValue()
{
    return HasControllers() ? TruncatedValue(GetParamControllerAt(0).GetValue()) : mValue;
}

// Cells are squares as high as the line, and the spacing runs from one left edge to the next. At
// 480 by 20 with 24 columns, (480 - 20) / 23 gives 20, so the last cell starts at 460 and ends at
// the right edge.
void MatrixLine::LayoutChildren()
{
    mCellSize = getHeight();
    mHalfCell = getHeight() / 2;
    mSpacing = static_cast<float>(getWidth() - 2 * mHalfCell) / static_cast<float>(mColumns - 1);
    UpdateViewFromModel(-1);
}

void MatrixLine::PaintComponent(juce::Graphics& g)
{
    const int v = CurrentValue();
    for (int i = 0; i < mColumns; ++i)
    {
        // A column outside the mask keeps its place but is left empty, so the remaining cells
        // don't shift.
        if ((mMask & (1 << i)) == 0)
            continue;
        DrawCell(g, static_cast<int>(static_cast<float>(i) * mSpacing), (v & (1 << i)) != 0);
    }
}

void MatrixLine::DrawCell(juce::Graphics& g, int x, bool on)
{
    const juce::Image image = GetImage(on ? "img-on" : "img-off");
    if (image.isValid())
        g.drawImage(image, juce::Rectangle<float>(static_cast<float>(x), 0.0f,
                                                  static_cast<float>(std::min(mCellSize, getWidth() - x)),
                                                  static_cast<float>(mCellSize)));
}

// Each hit zone starts a quarter cell left of its drawn cell and is one spacing wide. With cell
// size 20 and spacing 30, x = 26 gives (5 + 26) / 30 = 1.03, column 1, though that cell is drawn
// from 30.
int MatrixLine::ColumnAt(float x) const
{
    // Written as a negated comparison so that NaN is refused along with zero, the spacing before
    // the first layout.
    if (!(mSpacing > 0.0f))
        return -1;
    const float column = (static_cast<float>(mCellSize / 4) + x) / mSpacing;
    // The range is tested before the cast, since truncation would turn -0.5 into column 0.
    if (!std::isfinite(column) || column < 0.0f || column >= static_cast<float>(mColumns))
        return -1;
    return static_cast<int>(column);
}

void MatrixLine::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    // Setting the parameter can run callbacks that delete this line, so the base handler is called
    // only if the pointer still holds.
    const juce::Component::SafePointer<SmartComponent> self(this);
    Guarded("mouseDown", [&] {
        const int c = ColumnAt(e.position.x);
        // This leaves only the lambda; a press on a gap or a masked-out column still reaches the
        // base handler.
        if (c < 0 || (mMask & (1 << c)) == 0)
            return;
        // The flip starts from the parameter's current number, so the other bits are kept: 5 with
        // column 1 becomes 7, and 5 with column 0 becomes 4.
        mValue = CurrentValue() ^ (1 << c);
        SetActiveParamsValue(static_cast<float>(mValue), true);
    });
    if (self != nullptr)
        SmartComponent::mouseDown(e);
}

void MatrixLine::mouseMove(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    // Listeners hear of the move first, and a false result ends the handling before the base class
    // sees it.
    if (!NotifyListeners([&](DeclarativeUI::ISmartComponentListener& listener) { listener.onMouseMove(this, e); }))
        return;
    SmartComponent::mouseMove(e);
}

void MatrixLine::mouseEnter(const juce::MouseEvent& e)
{
    if (mMouseToParent)
        SmartComponent::mouseEnter(e);
}

void MatrixLine::mouseExit(const juce::MouseEvent& e)
{
    if (mMouseToParent)
        SmartComponent::mouseExit(e);
}

// The parent is looked up here rather than in the constructor, where the line has none yet. A
// parent that isn't a listener makes the cast null, and nothing is registered.
void MatrixLine::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    if (mMouseToParent)
        if (auto* listener = dynamic_cast<DeclarativeUI::ISmartComponentListener*>(getParentComponent()))
            AddListener(listener);
}

bool MatrixLine::IsHovered() const
{
    return isMouseOver();
}

// The parameter id can be ignored because painting reads the value again.
void MatrixLine::UpdateViewFromModel(std::int32_t)
{
    repaint();
}

// ---- MatrixHighlight ----

MatrixHighlight::MatrixHighlight(const std::string& name, int columns, juce::Colour lineColour,
                                 juce::Colour highlightColour)
    : SmartComponent(name), ISmartComponentListener(name), mColumns(columns),
      mColumnCentres(static_cast<size_t>(std::max(0, columns)), 0), mLineColour(lineColour),
      mHighlightColour(highlightColour)
{
}

MatrixHighlight* MatrixHighlight::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                         DeclarativeUI::SShared& context)
{
    int columns = 0;
    if (const auto* count = element->first_attribute("columns"))
        columns = DeclarativeUI::LeadingInteger(count->value());
    // LayoutChildren divides by the column count less one. A missing attribute leaves 0 and is
    // refused here too.
    if (columns < 2)
        throw Velmora::CException("matrixhighlight " + name + ": columns must be at least 2", __FILE__, __LINE__);
    const juce::Colour highlight = AColour::GetOptionalColourAttribute("hl-color", element, nullptr, context,
                                                                       juce::Colour(0u));
    const juce::Colour line = AColour::GetOptionalColourAttribute("color", element, nullptr, context, juce::Colour(0u));
    return new MatrixHighlight(name, columns, line, highlight);
}

void MatrixHighlight::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    mReferenceHeight = getHeight();
    mRows = static_cast<int>(GetNamedChildren().size());
    mRowTops.assign(static_cast<size_t>(mRows), 0);
    LayoutChildren();
}

// The first child supplies the left edge, width and height for the whole grid, so rows are
// expected to share them; only the top is read from each child. With a first row of 480 by 20 at x
// = 5 and 24 columns, the spacing is 20 and column 3 is centred at 10 + 60 + 5 = 75.
void MatrixHighlight::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    const auto& children = GetNamedChildren();
    if (children.empty() || children.front().mChild == nullptr)
        return;
    const SmartComponent& first = *children.front().mChild;
    mFirstColumnX = first.getX();
    mRowHeight = first.getHeight();
    mHalfRowHeight = first.getHeight() / 2;
    mColumnSpacing = static_cast<float>(first.getWidth() - first.getHeight()) / static_cast<float>(mColumns - 1);
    mRowTops.resize(children.size());
    // A null child still gets an entry, so the indexes of mRowTops match those of the children.
    for (size_t i = 0; i < children.size(); ++i)
        mRowTops[i] = children[i].mChild != nullptr ? children[i].mChild->getY() : 0;
    for (int i = 0; i < mColumns; ++i)
        mColumnCentres[static_cast<size_t>(i)] = mRowHeight / 2 +
                                                 static_cast<int>(static_cast<float>(i) * mColumnSpacing) +
                                                 mFirstColumnX;
}

void MatrixHighlight::PaintComponent(juce::Graphics& g)
{
    if (mColumns <= 0 || mRowTops.empty())
        return;
    // Lines are half a percent of the height thick: 2 pixels at 400, with highlight bars twice
    // that. The vertical lines stop at the middle of the last row.
    const float t = static_cast<float>(getHeight()) * 0.005f;
    const float bottom = static_cast<float>(mRowTops.back() + mHalfRowHeight);
    g.setColour(mLineColour);
    for (const int centre : mColumnCentres)
        g.fillRect(static_cast<float>(centre) - t / 2.0f, 0.0f, t, bottom);
    for (const int top : mRowTops)
        g.fillRect(0.0f, static_cast<float>(top + mRowHeight / 2) - t / 2.0f, static_cast<float>(getWidth()), t);
    g.setColour(mHovered ? mHighlightColour : juce::Colour(kUnsetColour));
    // Column -1 means the pointer is near no centre; then only the row bar below is drawn.
    if (mHighlightedColumn >= 0 && mHighlightedColumn < mColumns)
        g.fillRect(static_cast<float>(mColumnCentres[static_cast<size_t>(mHighlightedColumn)]) - t, 0.0f, 2.0f * t,
                   bottom);
    g.fillRect(0.0f, static_cast<float>(mRowHeight / 2 + mHighlightedRowTop) - t, static_cast<float>(getWidth()),
               2.0f * t);
}

void MatrixHighlight::mouseEnter(const juce::MouseEvent& e)
{
    mHovered = true;
    repaint();
    SmartComponent::mouseEnter(e);
}

void MatrixHighlight::mouseExit(const juce::MouseEvent& e)
{
    mHovered = false;
    repaint();
    SmartComponent::mouseExit(e);
}

// Called for a row rather than for this component. It only sets the flag, which the next paint
// uses to pick the bar colour.
void MatrixHighlight::onMouseEnter(DeclarativeUI::SmartComponent*, const juce::MouseEvent&)
{
    mHovered = true;
}

void MatrixHighlight::onMouseExit(DeclarativeUI::SmartComponent*, const juce::MouseEvent&)
{
    mHovered = false;
}

void MatrixHighlight::onMouseMove(DeclarativeUI::SmartComponent* row, const juce::MouseEvent& e)
{
    if (row == nullptr)
        return;
    mRowTopUnderMouse = row->getY();
    // The reach is half the rounded spacing: 20.4 gives 10. With centres 10 and 30, x = 31 lights
    // column 1, while x = 20 is in reach of both and goes to the lower one, as the search stops at
    // the first match.
    const float reach = static_cast<float>(juce::roundToInt(mColumnSpacing)) * 0.5f;
    mColumnUnderMouse = -1;
    // The event arrives in the row's coordinates, while the centres are in this component's.
    const float x = e.getEventRelativeTo(this).position.x;
    for (int i = 0; i < mColumns; ++i)
        if (std::fabs(x - static_cast<float>(mColumnCentres[static_cast<size_t>(i)])) <= reach)
        {
            mColumnUnderMouse = i;
            break;
        }
    // Moves within one cell change nothing visible, so they cause no repaint.
    if (mColumnUnderMouse != mHighlightedColumn || mRowTopUnderMouse != mHighlightedRowTop)
    {
        mHighlightedColumn = mColumnUnderMouse;
        mHighlightedRowTop = mRowTopUnderMouse;
        repaint();
    }
    SmartComponent::mouseMove(e.getEventRelativeTo(this));
}
} // namespace JuceVelmoraLib
