/*
 * Extends an envelope editor by overriding its mouse, paint and parameter handlers and by
 * listening to its point events. Parameter changes either start or fade a regeneration, or pick
 * the drawing tool; other parameters go on to the editor. The mouse handlers send a right-button
 * press to the selection and a left-button one to the editor or, with a tool chosen, to
 * DrawStroke. Both tools change the envelope through the editor's AddPoint, RemovePoint and
 * MovePoint, so the model is told in the usual way. mPointCentres caches the pixel centres by
 * point index and must stay in step with the editor's points.
 */
#pragma once

// Three tools over a multi-segment envelope editor: regeneration (a parameter-driven random variation of
// every level, faded in by an amount parameter), drawing (steps or ramps stamped column by column on the
// snapping grid) and rubber-band deletion (a right-button sweep removes the points inside it).

#include "jucevelmoralib/src/BaseLookAndFeel.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/widgets/curves/BasicMultiPointEnvelopEditor.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/InterpolateCurve.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
template <class Editor>
class MsegRegenDrawingFeature : public Editor, public IMultiPointEnvelopeEditor::EnvelopeListener
{
public:
    static constexpr std::uint32_t kDefaultSeed = 5489u;

    // Hands the construction to the shared factory of the basic editor, which is given this class
    // as the type to build.
    static MsegRegenDrawingFeature* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                           DeclarativeUI::SShared& context)
    {
        return BasicMultiPointEnvelopEditor::CreateFromAttributes<MsegRegenDrawingFeature>(node, title, context);
    }

    // A fixed seed makes the sequence of random offsets repeatable: two editors with the same seed
    // draw the same variations for the same sequence of regenerations.
    MsegRegenDrawingFeature(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                            const std::vector<std::int32_t>& paramIds, std::uint32_t seed = kDefaultSeed)
        : Editor(name, generator, paramIds), mRandomGenerator(seed)
    {
    }

    // The source of the random offsets starts again from the seed.
    void SetRandomSeed(std::uint32_t seed) { mRandomGenerator.seed(seed); }

    void InitParams(const std::vector<std::string>& paramNames, const rapidxml::xml_node<char>* node,
                    DeclarativeUI::SShared& context) override
    {
        Editor::InitParams(paramNames, node, context);
        // The position of a name in the list is the entry number used later with EntryValue and
        // EntryIndex. Two names must match exactly, while "Regen Amount" may be part of a longer
        // name. A name that is not listed leaves its entry at -1.
        for (size_t i = 0; i < paramNames.size(); ++i)
        {
            const std::string& name = paramNames[i];
            if (name == "Regen On")
                mRegenOnParam = static_cast<int>(i);
            else if (name.find("Regen Amount") != std::string::npos)
                mRegenAmountParam = static_cast<int>(i);
            else if (name == "Drawing Tool")
                mDrawingToolParam = static_cast<int>(i);
        }
        const auto* style = context.GetPredefinedStyleNode(node);
        mCursorColour = AColour::GetOptionalColourAttribute("cursor-color", node, style, context, mCursorColour);
        this->AddEnvelopeListener(this);
    }

    // One parameter id can stand for several entries, so the id is first resolved to its entries.
    // The three tool parameters are consumed here and do not reach the editor.
    void UpdateViewFromModel(std::int32_t paramId) override
    {
        const std::vector<int> entries = this->EntriesOf(paramId);
        // The test for a negative entry keeps an unassigned parameter, still at -1, from matching.
        const auto is = [&entries](int entry) {
            return entry >= 0 && std::find(entries.begin(), entries.end(), entry) != entries.end();
        };
        if (is(mRegenOnParam))
        {
            // A hidden editor ignores the switch altogether, so mRegenActive keeps its old state
            // as well.
            if (!this->isVisible())
                return;
            const float v = this->EntryValue(mRegenOnParam);
            // New targets are drawn only when the switch goes from off to on. A repeated "on"
            // value keeps the current variation instead of drawing another one over it.
            if (v > 0.5f && !mRegenActive)
                Regenerate();
            mRegenActive = v > 0.5f;
            return;
        }
        if (is(mRegenAmountParam))
        {
            if (mRegenActive && this->isVisible())
                ApplyRegenAmount(this->EntryValue(mRegenAmountParam));
            return;
        }
        if (is(mDrawingToolParam))
        {
            mDrawingTool = this->EntryIndex(mDrawingToolParam);
            RestoreCursor();
            return;
        }
        Editor::UpdateViewFromModel(paramId);
    }

    // The editor makes its point children in the base call, so the cache can be filled only after
    // it. PointMoved calls that arrive earlier find no matching cache entry and are dropped by
    // their range check.
    void UpdateAfterChildrenLoading() override
    {
        Editor::UpdateAfterChildrenLoading();
        mPointCentres.clear();
        for (int i = 0; i < this->GetNumPointsShown(); ++i)
            mPointCentres.push_back(CentreOf(i));
        mDrawCursor = MakeCursor(juce::String::charToString(static_cast<juce::juce_wchar>(0xE9FE)));
        mSelectCursor = MakeCursor(juce::String::charToString(static_cast<juce::juce_wchar>(0xE9F1)));
        RestoreCursor();
    }

    void mouseDown(const juce::MouseEvent& e) override
    {
        mPressX = static_cast<int>(std::lround(e.position.x));
        // The selection starts with zero width. mouseUp uses the width to tell a sweep from a
        // plain click.
        mSelection = {mPressX, 0, 0, this->getHeight()};
        // A right press returns before the editor sees it. With the left button the editor handles
        // the press first, and an active tool then shapes the column under the mouse.
        if (e.mods.isRightButtonDown())
        {
            if (mSelectCursor)
                this->setMouseCursor(*mSelectCursor);
            return;
        }
        Editor::mouseDown(e);
        if (mDrawingTool != 0)
            DrawStroke(e);
    }

    void mouseDrag(const juce::MouseEvent& e) override
    {
        if (e.mods.isRightButtonDown())
        {
            const int x = static_cast<int>(std::lround(e.position.x));
            // The rectangle is normalised so that a sweep to the left works too: a press at 120
            // dragged to 80 gives x = 80 and a width of 40. It spans the full height, so only the
            // horizontal position counts.
            mSelection = {std::min(mPressX, x), 0, std::abs(x - mPressX), this->getHeight()};
            this->repaint();
            return;
        }
        if (mDrawingTool != 0)
            DrawStroke(e);
        else
            Editor::mouseDrag(e);
    }

    void mouseUp(const juce::MouseEvent& e) override
    {
        if (mSelection.getWidth() > 0)
        {
            // The indices are gathered before anything is removed, because each removal erases an
            // entry of mPointCentres through PointRemoving.
            std::vector<int> inside;
            for (size_t i = 0; i < mPointCentres.size(); ++i)
                if (mPointCentres[i].x >= mSelection.getX() && mPointCentres[i].x <= mSelection.getRight())
                    inside.push_back(static_cast<int>(i));
            std::sort(inside.begin(), inside.end());
            // Going from the highest index down keeps the remaining indices valid: removing 5
            // before 3 does not shift 3. Point 0 is kept, and the editor may refuse others, for
            // example at its minimum number of points.
            for (auto it = inside.rbegin(); it != inside.rend(); ++it)
                if (*it > 0)
                    this->RemovePoint(*it, true);
            mSelection = {};
            this->repaint();
        }
        else
            Editor::mouseUp(e);
        // Ends the stroke. Without this reset the next stroke would skip the setup of a column
        // equal to the old one and would leave out points by indices of the previous stroke.
        mDrawColumn = -1;
        mColumnPoints.clear();
        mPreviousColumnPoints.clear();
        RestoreCursor();
    }

    void PaintOverlay(juce::Graphics& g) override
    {
        Editor::PaintOverlay(g);
        if (mSelection.getWidth() >= 1)
        {
            g.setColour(mCursorColour.withAlpha(static_cast<juce::uint8>(38)));
            g.fillRect(mSelection);
        }
    }

    // ---- Listener: the centre cache follows the point children ----
    void PointAdded(int index) override
    {
        // When AddPoint reports a new point, its children have not been placed yet, so the centre
        // stored here can be a passing one. The PointMoved calls that follow from UpdatePointsFrom
        // correct it. What matters here is that the entry is inserted at the right index.
        const size_t at = std::min(size_t(std::max(index, 0)), mPointCentres.size());
        mPointCentres.insert(mPointCentres.begin() + static_cast<std::ptrdiff_t>(at), CentreOf(index));
    }

    // Returning false makes the editor keep the point, so a point without a cache entry cannot be
    // removed.
    bool PointRemoving(int index) override
    {
        if (index < 0 || size_t(index) >= mPointCentres.size())
            return false;
        mPointCentres.erase(mPointCentres.begin() + index);
        return true;
    }

    void PointMoved(DraggablePoint& point, int index) override
    {
        if (index >= 0 && size_t(index) < mPointCentres.size())
            mPointCentres[size_t(index)] = point.GetCentre();
    }

    // ---- The two steps ----
    // Captures every level and draws its target at amount 1.
    void Regenerate()
    {
        // Moves nothing yet: it only stores start levels and targets for ApplyRegenAmount. Both
        // arrays have one entry for each point shown at this moment.
        const int count = this->GetNumPointsShown();
        mRegenStart.assign(size_t(count), 0.0f);
        mRegenTarget.assign(size_t(count), 0.0f);
        std::uniform_real_distribution<float> offset(-1.0f, 1.0f);
        for (int i = 0; i < count; ++i)
        {
            mRegenStart[size_t(i)] = this->mY[size_t(i)];
            // The target may lie outside 0 to 1, since clamping happens when the amount is
            // applied. A level of 0.8 with an offset of 0.7 keeps the target 1.5 and reaches the
            // top at an amount of about 0.29.
            mRegenTarget[size_t(i)] = this->mY[size_t(i)] + offset(mRandomGenerator);
        }
        if (this->mLinkFirstAndLast && count > 0)
            mRegenTarget[size_t(count - 1)] = mRegenStart[0];
    }

    // Levels between the captured ones and their targets; points added since the capture keep theirs.
    void ApplyRegenAmount(float amount)
    {
        // Non-finite amounts would spoil the levels, and an unchanged amount needs no new round of
        // messages to the model.
        if (!std::isfinite(amount) || amount == mLastRegenAmount)
            return;
        const int count = std::min(this->GetNumPointsShown(), static_cast<int>(mRegenStart.size()));
        for (int i = 0; i < count; ++i)
        {
            const float start = mRegenStart[size_t(i)];
            // Starts from the captured level, not from the present one, so repeated changes do not
            // add up and amount 0 brings the captured curve back. From 0.4 towards 0.8, an amount
            // of 0.5 gives 0.6.
            this->mY[size_t(i)] = std::clamp(start + (mRegenTarget[size_t(i)] - start) * amount, 0.0f, 1.0f);
        }
        // Linked ends must share one level after the blend. The last point follows the first only
        // if it was part of the capture.
        const int last = this->GetNumPointsShown() - 1;
        if (this->mLinkFirstAndLast && count > 0 && last > 0 && last < count)
            this->mY[size_t(last)] = this->mY[0];
        for (int i = 0; i < count; ++i)
            this->SendPointValues(i);
        this->UpdatePointsFrom(0);
        this->UpdateSegmentsFrom(0);
        mLastRegenAmount = amount;
    }

    // One event of a drawing stroke on the grid column under the mouse.
    void DrawStroke(const juce::MouseEvent& e)
    {
        const int columns = this->mGridColumns;
        const int w = this->getWidth();
        if (columns < 1 || w < 1)
            return;
        const float x = e.position.x;
        // Maps x to a grid column and clamps it, as a drag can leave the editor. With a width of
        // 800, 16 columns and x = 130 the result is 2.6, so column 2, reaching from pixel 100 to
        // 150.
        const int column = std::clamp(static_cast<int>(std::floor(x / float(w) * float(columns))), 0, columns - 1);
        const int left = static_cast<int>(float(column) / float(columns) * float(w));
        const int right = static_cast<int>(float(column + 1) / float(columns) * float(w));
        const int bottom = BottomY();
        // The column is prepared only when the stroke enters it. Further events in the same column
        // just move its two inner points.
        if (column != mDrawColumn)
        {
            // The points of the column just left are excluded from the next one. Neighbouring
            // columns share an edge, so their points would otherwise be gathered again and dragged
            // along.
            if (mDrawColumn >= 0)
                mPreviousColumnPoints = mColumnPoints;
            mDrawColumn = column;
            const int reach = static_cast<int>(4.0f * this->GetScaleFactor());
            // The curve's levels at both edges are read before any point is added or moved, so
            // that the curve outside the column can keep its course.
            const int leftY = CurveY(left);
            const int rightY = CurveY(right);
            GatherColumn(left - reach, right + reach);
            // A column needs four points: the outer two hold the old curve at the edges and the
            // inner two form the step or ramp. The indices are gathered again after each
            // insertion, since inserting shifts them. A refused insertion ends the loop.
            while (mColumnPoints.size() < 4 && this->GetNumPointsShown() < this->mMaxPoints)
            {
                if (this->AddPoint(left, leftY, 0.5f, 0.5f, true) < 0)
                    break;
                GatherColumn(left - reach, right + reach);
            }
            // Surplus points are taken from index 1 on, which keeps the outermost ones. An
            // unchanged point count means the removal was refused, and the loop must then stop or
            // it would never end.
            while (mColumnPoints.size() > 4)
            {
                const int before = this->GetNumPointsShown();
                this->RemovePoint(mColumnPoints[1], true);
                if (this->GetNumPointsShown() == before)
                    break;
                GatherColumn(left - reach, right + reach);
            }
            if (mColumnPoints.empty())
                return;
            // The right edge is moved before the left one because MovePoint does not let a point
            // pass its neighbours; points bunched at the left edge have to make room from the
            // right. In the last column the outer right point stays where it is.
            if (column != columns - 1 && mColumnPoints.size() > 1)
                this->MovePoint(right, rightY, mColumnPoints.back(), true, false);
            this->MovePoint(left, column == 0 ? bottom : leftY, mColumnPoints.front(), true, false);
        }
        if (mColumnPoints.size() < 4)
            return;
        const int mouseY = static_cast<int>(e.position.y);
        int y1 = bottom;
        int y2 = bottom;
        // Chooses the two inner levels: tool 1 draws a flat step at the mouse, tool 2 a ramp from
        // the bottom up to the mouse, tool 3 one from the mouse down to the bottom. Another value
        // leaves both at the bottom.
        switch (mDrawingTool)
        {
        case 1: y1 = y2 = mouseY; break;
        case 2: y2 = mouseY; break;
        case 3: y1 = mouseY; break;
        default: break;
        }
        // Again right before left: the third point must be at the right edge first, otherwise it
        // would limit the second.
        this->MovePoint(right, y2, mColumnPoints[2], true, false);
        this->MovePoint(left, y1, mColumnPoints[1], true, false);
    }

    const std::vector<float>& GetRegenTarget() const { return mRegenTarget; }
    juce::Rectangle<int> GetSelection() const { return mSelection; }
    int GetDrawingTool() const { return mDrawingTool; }
    bool IsRegenActive() const { return mRegenActive; }

    int mRegenOnParam = -1;
    int mRegenAmountParam = -1;
    int mDrawingToolParam = -1;
    juce::Colour mCursorColour {0xFFFFFFFFu};

private:
    juce::Point<int> CentreOf(int index) const
    {
        if (const DraggablePoint* point = this->GetPoint(index))
            return point->GetCentre();
        return {-1, -1};
    }

    // The pixel row of level 0.
    int BottomY() const
    {
        // Half a point size is kept free above and below the level range. With a height of 264 and
        // a point size of 64 level 0 lies at 32 + 200 = 232.
        const int p = this->GetPointSize();
        return p / 2 + (this->getHeight() - p);
    }

    // The curve's pixel row at x, from the point centres and their segments' tensions.
    int CurveY(int x) const
    {
        const int count = this->GetNumPointsShown();
        if (count < 1)
            return BottomY();
        // Clamping to the last real segment lets x values before the first or after the last point
        // use the nearest segment. With a single point both ends are the same, and its own row is
        // returned below.
        const int d = std::clamp(this->GetSegmentIndexAt(x), 0, std::max(count - 2, 0));
        const DraggablePoint* a = this->GetPoint(d);
        const DraggablePoint* b = this->GetPoint(std::min(d + 1, count - 1));
        if (a == nullptr || b == nullptr)
            return BottomY();
        const juce::Point<int> p = a->GetCentre();
        const juce::Point<int> q = b->GetCentre();
        if (q.x <= p.x)
            return q.y;
        const float maxTension = this->mMaxTension;
        // Turns the stored 0 to 1 tension into the signed range: with a maximum of 10, 0.5 gives 0
        // and 0.75 gives 5.
        const float t = size_t(d) < this->mTensions.size() ? 2.0f * maxTension * this->mTensions[size_t(d)] - maxTension
                                                           : 0.0f;
        return static_cast<int>(WrapperLib::InterpolateCurve(float(p.x), float(p.y), float(q.x), float(q.y),
                                                             float(std::clamp(x, p.x, q.x)), t));
    }

    // The points of the column: centres inside [from, to], without those of the stroke's previous column.
    void GatherColumn(int from, int to)
    {
        // The points are scanned in index order, so the front of the list is the leftmost point
        // and the back the rightmost. DrawStroke relies on that.
        mColumnPoints.clear();
        for (int i = 0; i < this->GetNumPointsShown(); ++i)
        {
            const int cx = CentreOf(i).x;
            if (cx < from || cx > to)
                continue;
            if (std::find(mPreviousColumnPoints.begin(), mPreviousColumnPoints.end(), i) != mPreviousColumnPoints.end())
                continue;
            mColumnPoints.push_back(i);
        }
    }

    void RestoreCursor()
    {
        if (mDrawingTool != 0 && mDrawCursor)
            this->setMouseCursor(*mDrawCursor);
        else
            this->setMouseCursor(juce::MouseCursor::CrosshairCursor);
    }

    // Returns null when drawing the glyph throws a standard exception. The callers test for that
    // and keep another cursor, so a missing font does not stop the editor from loading.
    std::unique_ptr<juce::MouseCursor> MakeCursor(const juce::String& glyph)
    {
        try
        {
            juce::Image image(juce::Image::ARGB, 30, 30, true);
            juce::Graphics g(image);
            static BaseLookAndFeel* shared = new BaseLookAndFeel("curves");
            juce::Font font = shared->GetBrandFont();
            const float metric = font.getTypefacePtr() != nullptr ? font.getTypefacePtr()->getAscent() : 1.0f;
            // Scales the font so that its ascent fills the 30 pixel image. The lower bound of 0.01
            // prevents a division by zero.
            font.setHeight(30.0f / std::max(metric, 0.01f));
            g.setFont(font);
            g.setColour(mCursorColour);
            g.drawSingleLineText(glyph, 0, 30);
            // The hot spot is the bottom left pixel of the image.
            return std::make_unique<juce::MouseCursor>(image, 0, 29);
        }
        catch (const std::exception& error)
        {
            CLOG("gui", LogLevel::Warning, "[MultiSegment] ", this->GetNameUtf8(),
                 ": no drawing cursor: ", error.what());
            return nullptr;
        }
    }

    bool mRegenActive = false;
    float mLastRegenAmount = 0.0f;
    // Start and target levels by point index, as they were when regeneration was switched on.
    // Points added later have no entry.
    std::vector<float> mRegenStart;
    std::vector<float> mRegenTarget;
    std::mt19937 mRandomGenerator;
    int mDrawingTool = 0;
    std::vector<juce::Point<int>> mPointCentres;
    // The column the running stroke is in, or -1 between strokes.
    int mDrawColumn = -1;
    std::vector<int> mColumnPoints;
    std::vector<int> mPreviousColumnPoints;
    juce::Rectangle<int> mSelection;
    int mPressX = 0;
    std::unique_ptr<juce::MouseCursor> mDrawCursor;
    std::unique_ptr<juce::MouseCursor> mSelectCursor;
};

using RegenDrawingMultiSegment = MsegRegenDrawingFeature<BasicMultiPointEnvelopEditor>;
} // namespace JuceVelmoraLib
