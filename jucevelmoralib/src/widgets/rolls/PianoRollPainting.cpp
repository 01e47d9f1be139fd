// The roll's picture: beat bands and key shading, grid lines, notes with their value texts, the edited note's
// outline, track-length markers and playback lines, the off state, the rectangle selection and the selection.

#include "jucevelmoralib/src/widgets/rolls/PianoRoll.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
namespace
{
// Rows count downwards from the top while keys count upwards, so the remainder is turned round:
// with offset 0, row 0 is key 11 of the octave, a white one, and row 1 is key 10, a black one. The
// pattern repeats after 12 rows.
bool IsBlackKeyRow(int row, int offset)
{
    const std::uint32_t sum = static_cast<std::uint32_t>(row) + static_cast<std::uint32_t>(offset);
    const std::uint32_t key = 11u - (sum % 12u);
    return key == 1 || key == 3 || key == 6 || key == 8 || key == 10;
}

// Scales each colour channel to about five sixths, cutting off the fraction, so 200 becomes 166.
// Alpha stays as it is.
juce::Colour Darkened(juce::Colour c)
{
    const auto scale = [](juce::uint8 v) { return static_cast<juce::uint8>(static_cast<float>(v) * 0.8333333f); };
    return juce::Colour(scale(c.getRed()), scale(c.getGreen()), scale(c.getBlue()), c.getAlpha());
}
} // namespace

// Alpha is limited to 0 to 255 before the cast, as a larger value would wrap in eight bits. An
// alpha of 0.2 gives 51.
juce::Colour PianoRoll::GetStepColour(float alpha) const
{
    const int a = alpha <= 0.0f ? 0 : (alpha >= 1.0f ? 255 : juce::roundToInt(alpha * 255.0f));
    return mStepsColour.withAlpha(static_cast<juce::uint8>(a));
}

// Draws one note slightly smaller than its cells so that neighbours stay apart: length 2 with 40
// pixel steps is 78 pixels wide. The alpha matters only when mShowParam2AsVelocity is set;
// otherwise the colour already set on the graphics context is used.
void PianoRoll::DrawStep(float x, float y, float length, float cw, juce::Graphics& g, float rh, const std::string& text,
                         float alpha, juce::Justification justification) const
{
    const float w = (length - 0.05f) * cw;
    const float top = y + 0.025f * rh;
    const float h = 0.95f * rh;
    if (mShowParam2AsVelocity)
        g.setColour(GetStepColour(alpha));
    g.fillRect(x, top, w, h);
    if (mShowParamInStep && Param1Bound())
    {
        const auto& drawable = GetCurrentDrawable();
        g.setColour(drawable.GetTextColour());
        g.setFont(drawable.TextElement().GetFont());
        g.drawText(juce::String::fromUTF8(text.c_str()),
                   juce::Rectangle<int>(static_cast<int>(x + 0.1f * cw), static_cast<int>(top),
                                        static_cast<int>(0.8f * w), static_cast<int>(h)),
                   justification, true);
    }
    // Restores the step colour, because PaintNotes sets it just once before its loops and the text
    // or alpha may have changed it.
    g.setColour(mStepsColour);
}

void PianoRoll::PaintNotes(juce::Graphics& g, float W, float H, float cw, float rh) const
{
    g.setColour(mStepsColour);
    const int R = static_cast<int>(mRows);
    const int S = static_cast<int>(mSteps);
    for (int r = 0; r < R; ++r)
        for (int s = 0; s < S; ++s)
        {
            const float L = mState.At(r, s);
            // Written as a negated comparison so that NaN is skipped along with zero and negative
            // lengths; the second test rejects infinity.
            if (!(L > 0.0f) || !std::isfinite(L))
                continue;
            const float x = W / static_cast<float>(S) * static_cast<float>(s);
            const float y = H / static_cast<float>(R) * static_cast<float>(r);
            if (mShowParamInStep && Param1Bound())
            {
                std::string text;
                juce::Justification justification = juce::Justification::centred;
                const float p1 = mParam1.Get(r, s);
                if (mShowParam1AsNote)
                {
                    const double note = std::round(static_cast<double>(GetMaxNoteValue()) * p1);
                    // A value outside the MIDI range 0 to 127 leaves the text empty, but the note
                    // is still drawn. With a maximum of 127, p1 = 0.5 gives 63.5 and rounds to
                    // note 64.
                    if (note >= 0.0 && note <= 127.0)
                        text = NoteName(static_cast<int>(note));
                    justification = juce::Justification::topLeft;
                }
                else
                {
                    const float mapped = const_cast<PianoRoll*>(this)
                                             ->GetParamController(RoleId(kParam1State))
                                             .GetMapper()
                                             .NormalizedToMapped(p1);
                    const double rounded = std::round(static_cast<double>(mapped));
                    // A value that rounds to zero skips the whole step, not just its text.
                    if (rounded == 0.0 || !std::isfinite(rounded))
                        continue;
                    // The clamp keeps the number within the range of long long, outside which the
                    // cast would be undefined.
                    text = std::to_string(static_cast<long long>(std::clamp(rounded, -9.0e18, 9.0e18)));
                }
                const float alpha = Param2Bound() ? mParam2.Get(r, s) : 1.0f;
                DrawStep(x, y, L, cw, g, rh, text, alpha, justification);
            }
            else
                DrawStep(x, y, L, cw, g, rh, {}, 1.0f, juce::Justification::centred);
        }
}

// Paints in layers, each over the earlier ones, so the order decides what stays visible: the
// inactive shade must follow the notes to dim them, and the rectangle and selection outlines come
// last to remain clear even when the roll is off.
void PianoRoll::PaintComponent(juce::Graphics& g)
{
    const float W = static_cast<float>(getWidth());
    const float H = static_cast<float>(getHeight());
    // Nothing to divide by: no picture.
    if (mRows == 0 || mSteps == 0 || mState.values.size() < static_cast<size_t>(mRows) * mSteps)
        return;
    const int R = static_cast<int>(mRows);
    const int S = static_cast<int>(mSteps);
    const float cw = W / static_cast<float>(S);
    const float rh = H / static_cast<float>(R);
    // Below four steps the band count would be zero and the band width a division by zero. With 16
    // steps there are four bands of four steps.
    if (S >= 4)
    {
        const int bands = S / 4;
        const float bw = W / static_cast<float>(bands);
        for (int b = 0; b < bands; ++b)
            for (int r = 0; r < R; ++r)
            {
                juce::Colour c = b % 2 == 0 ? mBgDark : mBgLight;
                if (mColorKeyRows && IsBlackKeyRow(r, mColorKeyRowsOffset))
                    c = Darkened(c);
                g.setColour(c);
                g.fillRect(static_cast<float>(b) * bw, static_cast<float>(r) * rh, bw, rh);
            }
    }
    g.setColour(mLinesColour);
    if (H > 0.0f)
        for (int i = 0; i < S; ++i)
            g.fillRect(static_cast<float>(static_cast<int>(static_cast<float>(i) * cw + 0.5f)), 0.0f, 1.0f, H);
    if (W > 0.0f)
        for (int i = 0; i < R; ++i)
            g.fillRect(0.0f, static_cast<float>(static_cast<int>(static_cast<float>(i) * rh + 0.5f)), W, 1.0f);
    PaintNotes(g, W, H, cw, rh);
    // Shows where an unfinished drag would put the notes, while mState still holds the old ones.
    if (mEnableStepEdit && mEdit.editedLength > 0.0f)
    {
        g.setColour(mEditedNoteColour);
        if (mMultiSelect && !mSelection.empty())
        {
            for (const PianoRollCell& c : mSelection)
            {
                const float L = mState.Get(c.row, c.step);
                g.drawRect(static_cast<float>(c.step + mEdit.stepDelta) * W / static_cast<float>(S),
                           static_cast<float>(c.row + mEdit.rowDelta) * H / static_cast<float>(R) + 0.025f * rh,
                           (mEdit.editedLength - mEdit.initialLength + L - 0.05f) * cw, 0.95f * rh, 1.0f);
            }
        }
        else
        {
            // Clamped here because a single-note drag doesn't limit its row delta, and the outline
            // has to stay on the grid.
            const int row = std::clamp(mEdit.editedRow + mEdit.rowDelta, 0, R - 1);
            const int step = std::clamp(mEdit.editedStep + mEdit.stepDelta, 0, S - 1);
            g.drawRect(static_cast<float>(step) * W / static_cast<float>(S),
                       static_cast<float>(row) * H / static_cast<float>(R) + 0.025f * rh,
                       (mEdit.editedLength - 0.05f) * cw, 0.95f * rh, 1.0f);
        }
    }
    for (int r = 0; r < R; ++r)
    {
        const float y0 = static_cast<float>(r) * rh;
        const float y1 = static_cast<float>(r + 1) * rh;
        // Rows without a stored track length count as full length.
        const float length = r < static_cast<int>(mTrackLengths.size())
                                 ? SafeTrackLength(mTrackLengths[static_cast<size_t>(r)])
                                 : static_cast<float>(S);
        int x = static_cast<int>(cw * length);
        // A full-length marker would fall just outside the component, so it is drawn one pixel
        // further in.
        if (x == getWidth())
            x -= 1;
        if (y0 < y1)
        {
            g.setColour(mTrackLengthColour);
            g.fillRect(static_cast<float>(x), y0, 1.0f, y1 - y0);
        }
        g.setColour(mInactiveColour);
        g.fillRect(static_cast<float>(x + 1), y0, W - static_cast<float>(x) - 1.0f, rh);
        if (mIsRunning && y0 < y1 && static_cast<size_t>(r) < mCurrentSteps.size())
        {
            const float current = mCurrentSteps[static_cast<size_t>(r)];
            const float inStep = mInStepPositions[static_cast<size_t>(r)];
            // Converting a float that doesn't fit an int is undefined, so non-finite and very
            // large positions draw no line.
            if (std::isfinite(current) && std::isfinite(inStep) && std::fabs(current) < 1.0e6f &&
                std::fabs(inStep) < 1.0e6f)
            {
                // Adds the offset inside the step to the step's left edge: with 20 pixel steps,
                // step 3 at 0.5 gives 60 + 10 = 70.
                const int p = static_cast<int>(cw * current + 0.5f) + static_cast<int>(cw * inStep);
                g.setColour(mPlaybackLineColour);
                g.fillRect(static_cast<float>(p), y0, 1.0f, y1 - y0);
            }
        }
    }
    if (!mOnOff)
    {
        g.setColour(mInactiveColour);
        g.fillRect(0.0f, 0.0f, W, H);
    }
    if (mMode == kRectangle)
    {
        g.setColour(juce::Colour(0xFFFFFFFFu));
        g.drawRect(W / static_cast<float>(S) * static_cast<float>(mRubberRect.step),
                   H / static_cast<float>(R) * static_cast<float>(mRubberRect.row),
                   static_cast<float>(mRubberRect.width) * cw, static_cast<float>(mRubberRect.height) * rh, 2.0f);
    }
    // These outlines ignore the drag deltas, so during a move they mark the old places while the
    // edited outlines above show the new ones.
    if (mMultiSelect)
    {
        g.setColour(mEditedNoteColour);
        for (const PianoRollCell& c : mSelection)
        {
            const float L = mState.Get(c.row, c.step);
            g.drawRect(W / static_cast<float>(S) * static_cast<float>(c.step),
                       H / static_cast<float>(R) * static_cast<float>(c.row) + 0.025f * rh, (L - 0.05f) * cw,
                       0.95f * rh, 1.0f);
        }
    }
}
} // namespace JuceVelmoraLib
