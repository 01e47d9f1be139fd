/*
 * Freezes a component's look into mCapturedImage, hides its named children and draws that image
 * blurred along one axis. SetBlur enters the blurred state through StartBlur, and StopBlur leaves
 * it. With an attached OpenGL context the capture waits for the next RefreshSnapshots pass, after
 * which PaintOpenGL uploads the image and draws it through a blur shader. Without one, StartBlur
 * captures at once and PaintComponent relies on SoftwareBlur. The adapter at the end makes sure
 * NewOpenGLContextCreated has run by its first OpenGL paint.
 */
#include "jucevelmoralib/src/widgets/misc/BlurableComponent.h"

#include "jucevelmoralib/src/DeclarativeUI/OpenGLPictures.h"
#include "jucevelmoralib/src/DeclarativeUI/SnapshotWork.h"
#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/graphics/OpenGLHelpers.h"

#include <cmath>

namespace JuceVelmoraLib
{
BlurableComponent::BlurableComponent(const std::string& name) : SmartComponent(name)
{
    mOpenGLRendered = true;
}

BlurableComponent::~BlurableComponent()
{
    mCapturedImage = {};
    // Deleting a GL texture needs a current context, so the explicit release depends on there
    // being one.
    if (juce::OpenGLContext::getCurrentContext() != nullptr)
        mCapturedTexture.release();
}

bool BlurableComponent::HasLiveContext() const
{
    const ScaleContext* context = FindScaleContext();
    return context != nullptr && context->mGLContext != nullptr && context->mGLContext->isAttached();
}

void BlurableComponent::StartBlur()
{
    mTextureLoaded = false;
    mCaptureRequested = true;
    // The predicate reports work while the capture is pending or an active snapshot is dirty;
    // Capture ends the first case by clearing the request.
    DeclarativeUI::NoteSnapshotWork(*this, [this] { return mCaptureRequested || (mSnapshotActive && mSnapshotDirty); });
    bool interceptsChildren = true;
    // StopBlur puts these two flags back, so this runs once per blur: a second pass before
    // StopBlur would save the disabled values set just below.
    getInterceptsMouseClicks(mSavedInterceptsClicks, interceptsChildren);
    mSavedAllowChildClicks = interceptsChildren;
    setInterceptsMouseClicks(false, false);
    // Without a context no snapshot pass comes: the look is frozen now.
    if (!HasLiveContext())
        Capture();
}

void BlurableComponent::Capture()
{
    // The snapshot has to come before the children are hidden, or they would be absent from the
    // frozen picture.
    mCapturedImage = CreateSnapshot();
    mCaptureRequested = false;
    for (const NamedChild& record : GetNamedChildren())
        if (record.mChild != nullptr)
            record.mChild->setVisible(false);
    repaint();
}

void BlurableComponent::SetBlur(float x, bool horizontal)
{
    // Negative x counts as 0. With x = 2 and a width of 400 the amount is 2 * 0.04 * 400 = 32
    // pixels.
    const float amount = std::max(x, 0.0f) * 0.04f * static_cast<float>(horizontal ? getWidth() : getHeight());
    // Only the step out of NoBlur captures; later calls change axis and amount over the same
    // frozen image. mBlurMode is still NoBlur while StartBlur runs, so a PaintComponent call
    // during an immediate capture takes the ordinary path.
    if (mBlurMode == NoBlur)
        StartBlur();
    mBlurMode = horizontal ? Horizontal : Vertical;
    if (amount != mBlurAmount)
    {
        mBlurAmount = amount;
        repaint();
    }
}

void BlurableComponent::StopBlur()
{
    setInterceptsMouseClicks(mSavedInterceptsClicks, mSavedAllowChildClicks);
    for (const NamedChild& record : GetNamedChildren())
        if (record.mChild != nullptr)
            record.mChild->setVisible(true);
    mBlurMode = NoBlur;
    repaint();
}

void BlurableComponent::RefreshSnapshots()
{
    if (mCaptureRequested)
        Capture();
    SmartComponent::RefreshSnapshots();
}

void BlurableComponent::PaintOpenGL()
{
    ScaleContext* context = FindScaleContext();
    // While a capture is pending, mCapturedImage may be empty or left from an earlier blur, so
    // nothing is drawn.
    if (mCaptureRequested || context == nullptr || mBlurMode == NoBlur || !mCapturedImage.isValid())
        return;
    // The upload needs a current context, so it waits for a paint and is done once per capture or
    // context.
    if (!mTextureLoaded)
    {
        mCapturedTexture.loadImage(mCapturedImage);
        mTextureLoaded = true;
    }
    const std::string theme = mBlurMode == Horizontal ? "common/BlurX" : "common/BlurY";
    context->SetShaderTheme(theme);
    const auto found = context->mShaders.find(theme);
    // A program that is absent or holds an error skips the uniforms, but the texture is drawn all
    // the same.
    if (found != context->mShaders.end() && found->second != nullptr && found->second->getLastError().isEmpty())
    {
        juce::OpenGLShaderProgram& program = *found->second;
        if (mBlurMode == Horizontal)
            program.setUniform("width", static_cast<float>(getWidth()));
        else
            program.setUniform("height", static_cast<float>(getHeight()));
        program.setUniform("texture0", 0);
        // The added 1 turns an amount of 0 into a window of one pixel, the same size
        // PaintComponent passes to SoftwareBlur.
        program.setUniform("blurSize", mBlurAmount + 1.0f);
        program.setUniform("bloom", 1.0f);
    }
    OpenGLHelpers::DrawTexture(mCapturedTexture.getTextureID(),
                               {static_cast<float>(getWidth()), static_cast<float>(getHeight())}, false, false);
    context->SetShaderTheme("common/Default");
}

bool BlurableComponent::NeedsOpenGL() const
{
    // Without named children the component's own flag decides; with them that flag is ignored and
    // one child needing OpenGL is enough.
    if (GetNamedChildren().empty())
        return IsOpenGLRendered();
    for (const NamedChild& record : GetNamedChildren())
        if (record.mChild != nullptr && record.mChild->NeedsOpenGL())
            return true;
    return false;
}

void BlurableComponent::OpenGLContextClosing()
{
    mCapturedTexture.release();
    // A new context loads the texture again from the frozen image.
    mTextureLoaded = false;
    SmartComponent::OpenGLContextClosing();
}

void BlurableComponent::PaintComponent(juce::Graphics& g)
{
    if (mBlurMode == NoBlur || !mCapturedImage.isValid() || DeclarativeUI::DrawsOpenGLPicture(*this, g))
    {
        SmartComponent::PaintComponent(g);
        return;
    }
    const juce::Image blurred = SoftwareBlur(mCapturedImage, mBlurAmount + 1.0f, mBlurMode == Horizontal);
    g.drawImage(blurred, getLocalBounds().toFloat());
}

juce::Image BlurableComponent::SoftwareBlur(const juce::Image& source, float size, bool horizontal)
{
    if (!source.isValid())
        return {};
    const juce::Image image = source.convertedToFormat(juce::Image::ARGB);
    juce::Image out(juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
    // A size of 33 gives floor(16.5) = 16, hence 33 samples from -16 to 16. A size of 1 gives
    // reach 0, so each pixel is its own average. The cap of 64 bounds the work at 129 samples per
    // pixel.
    const int reach = std::clamp(static_cast<int>(std::floor(size * 0.5f)), 0, 64);
    const juce::Image::BitmapData in(image, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData dst(out, juce::Image::BitmapData::writeOnly);
    const int w = image.getWidth();
    const int h = image.getHeight();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            int count = 0;
            for (int i = -reach; i <= reach; ++i)
            {
                // Samples past the edge repeat the edge, as a clamped texture does.
                const int sx = horizontal ? std::clamp(x + i, 0, w - 1) : x;
                const int sy = horizontal ? y : std::clamp(y + i, 0, h - 1);
                const juce::PixelARGB p = in.getPixelColour(sx, sy).getPixelARGB();
                sum[0] += p.getAlpha();
                sum[1] += p.getRed();
                sum[2] += p.getGreen();
                sum[3] += p.getBlue();
                ++count;
            }
            // count is at least 1 because reach is never negative. lround takes a mean of 50.5 to
            // 51, where a plain cast would give 50.
            const auto channel = [count](float v) { return static_cast<juce::uint8>(std::lround(v / count)); };
            juce::PixelARGB pixel(channel(sum[0]), channel(sum[1]), channel(sum[2]), channel(sum[3]));
            dst.setPixelColour(x, y, juce::Colour(pixel));
        }
    return out;
}

BaseViewOpenGLAdapter::BaseViewOpenGLAdapter(const std::string& name) : SmartComponent(name)
{
    mOpenGLRendered = true;
}

void BaseViewOpenGLAdapter::NewOpenGLContextCreated()
{
    mContextAnnounced = true;
    SmartComponent::NewOpenGLContextCreated();
}

void BaseViewOpenGLAdapter::PaintOpenGL()
{
    // If the context callback came first the flag is already set, and the subtree is not told
    // again.
    if (!mContextAnnounced)
        NewOpenGLContextCreated();
}
} // namespace JuceVelmoraLib
