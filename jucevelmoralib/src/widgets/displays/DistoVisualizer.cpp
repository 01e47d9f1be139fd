/*
 * Draws an animated shader backdrop coloured by the distortion type, lays a picture over it, and
 * keeps that picture's texture tied to the OpenGL context that made it. Parameter changes reach
 * UpdateViewFromModel, which stores the type or the audible flag in atomics and asks for a repaint
 * or a frame. PaintOpenGL then picks them up through NextUniforms, which also advances the
 * animation clock, and requests the following frame while IsAnimating holds, so the motion keeps
 * itself going. The texture is loaded during painting, after LayoutChildren or
 * OpenGLContextClosing has set mReloadTexture. PaintComponent draws a still version where no
 * OpenGL picture is used.
 */
#include "jucevelmoralib/src/widgets/displays/DistoVisualizer.h"

#include "jucevelmoralib/src/DeclarativeUI/OpenGLPictures.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/graphics/WholePixelDrawing.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace JuceVelmoraLib
{
using namespace juce::gl;
using Node = rapidxml::xml_node<char>;

namespace
{
// In the order of the Role enum: a name's position here is the index under which its id is looked
// up in mParamIds.
const std::vector<std::string> kRoleNames = {"DistoType", "Bass", "Mid", "High", "Drive", "Level"};
// The mean brightness of the "Plasma" waves.
constexpr float kMeanShade = 0.55f;

constexpr std::array<float, 3> Rgb(int r, int g, int b)
{
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f};
}

std::int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Sets the uniforms on the program in use.
class CurrentProgramSink : public DistoVisualizer::UniformSink
{
public:
    void SetFloat(const char* name, float value) override
    {
        // The location is -1 when no program is in use or the program has no active uniform of
        // that name; the value is then skipped.
        if (const GLint location = Location(name); location >= 0)
            glUniform1f(location, value);
    }
    void SetFloats(const char* name, const float* values, int count) override
    {
        if (const GLint location = Location(name); location >= 0)
            glUniform1fv(location, count, values);
    }

private:
    static GLint Location(const char* name)
    {
        // Asked for on each call instead of being kept, so the sink follows whichever shader theme
        // was selected last.
        GLint program = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        return program == 0 ? -1 : glGetUniformLocation(static_cast<GLuint>(program), name);
    }
};

// Stored in the texture's context: the context lets go of it when it shuts down, which tells that the context
// and the textures it held are gone.
class ContextWatch : public juce::ReferenceCountedObject
{
public:
    // The flag is shared with the visualiser, so either side may go first: a watch that outlives
    // its visualiser still writes to valid memory.
    explicit ContextWatch(std::shared_ptr<std::atomic<bool>> alive) : mAlive(std::move(alive)) {}
    ~ContextWatch() override { mAlive->store(false); }

private:
    std::shared_ptr<std::atomic<bool>> mAlive;
};

// The owner's address keeps the names of several visualisers on one context apart; with a common
// name they would replace each other's watch. KeepTexture and DropTexture must build the same
// name.
juce::String WatchName(const DistoVisualizer* owner)
{
    return "DistoVisualizer texture " + juce::String::toHexString(reinterpret_cast<juce::pointer_sized_int>(owner));
}

void Quad(float left, float right, float height)
{
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(left, 0.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(left, height);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(right, height);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(right, 0.0f);
    glEnd();
}
} // namespace

// Indexed by distortion type, one entry for each of the kTypeCount types. Rgb scales bytes to the
// 0 to 1 range the shader uniform uses: Rgb(15, 125, 160) gives about 0.059, 0.490, 0.627.
const std::array<std::array<float, 3>, DistoVisualizer::kTypeCount> DistoVisualizer::kBackgroundColours = {
    Rgb(15, 125, 160), Rgb(15, 160, 99), Rgb(62, 147, 111), Rgb(79, 187, 210), Rgb(79, 187, 210),
    Rgb(40, 255, 165), Rgb(40, 62, 255), Rgb(79, 187, 210), Rgb(40, 62, 255),  Rgb(62, 147, 111),
    Rgb(40, 255, 165), Rgb(40, 62, 255), Rgb(40, 255, 165), Rgb(15, 160, 99)};

DistoVisualizer* DistoVisualizer::Create(const Node* node, const std::string& title, DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, title, context);
    const Node* style = context.GetPredefinedStyleNode(node);
    const std::string picture = XMLUtils::GetRequiredStringAttribute(context, "top-image", node, style, "");
    // Held by a unique_ptr until the picture path is set, so an exception on the way frees the
    // visualiser. The caller takes ownership of the raw pointer returned.
    auto visualiser = std::make_unique<DistoVisualizer>(title, parameters.mGenerator, parameters.mParamIds,
                                                        parameters.mParamNames);
    visualiser->SetImagePath("top-image", picture, true);
    return visualiser.release();
}

DistoVisualizer::DistoVisualizer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                 const std::vector<std::int32_t>& paramIds,
                                 const std::vector<std::string>& declaredNames)
    : SmartComponent(name),
      IViewControlledWithParamList(generator, this, kRoleCount, kRoleNames, paramIds, declaredNames),
      mClock(SteadyNanoseconds)
{
    mOpenGLRendered = true;
    if (mParamIds[kDistoType] != -1)
        UpdateViewFromModel(mParamIds[kDistoType]);
    // Set directly and not through UpdateViewFromModel, which would ask for a frame while the
    // component is still being constructed.
    if (mParamIds[kLevel] != -1)
        mAudible = Value(kLevel) > 0.0f;
}

DistoVisualizer::~DistoVisualizer()
{
    DisconnectAll();
}

void DistoVisualizer::SetClock(Clock clock)
{
    mClock = std::move(clock);
    // Retaken from the new clock: otherwise the next frame's step would be the difference between
    // two unrelated clocks.
    mLastClock = mClock();
}

float DistoVisualizer::Value(int role)
{
    // An unbound role and a reading that is not finite both count as 0, so no NaN reaches the
    // uniforms or the test for silence.
    if (mParamIds[static_cast<size_t>(role)] == -1)
        return 0.0f;
    const float value = GetParamController(mParamIds[static_cast<size_t>(role)]).GetValue();
    return std::isfinite(value) ? value : 0.0f;
}

void DistoVisualizer::UpdateViewFromModel(std::int32_t paramId)
{
    Guarded("UpdateViewFromModel", [&] {
        if (paramId == -1)
            return;
        // The exchange lets just the first reading above 0 after a silence restart the motion. For
        // readings 0, 0.2, 0.3, 0 a frame is requested at 0.2, nothing happens at 0.3, and the
        // last one clears the flag, after which PaintOpenGL stops asking for frames.
        if (paramId == mParamIds[kLevel])
        {
            const bool audible = Value(kLevel) > 0.0f;
            // Sound again after silence: the clock resumes from now, and frames are asked for again.
            if (audible && !mAudible.exchange(true))
            {
                mLastClock = mClock();
                RequestFrame();
            }
            else if (!audible)
                mAudible = false;
            return;
        }
        if (paramId != mParamIds[kDistoType])
            return;
        // The table has 14 entries: other items show the nearest one. Another value of the same type draws
        // the same picture.
        const int type = std::clamp(GetParamController(paramId).GetItemIndex(), 0, kTypeCount - 1);
        if (mType.exchange(type) != type)
            repaint();
    });
}

void DistoVisualizer::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    // The texture is not touched here, since its context need not be current; the next PaintOpenGL
    // reloads it. The animation restarts at 0, and the clock is retaken so that time before the
    // layout is not added to it.
    mReloadTexture = true;
    mTime = 0.0f;
    mLastClock = mClock();
}

DistoVisualizer::Uniforms DistoVisualizer::NextUniforms()
{
    // Each call advances the animation, so it belongs once in a frame. The factor gives 4 units of
    // time a second: a frame of 16 ms is 16000 microseconds and adds 0.064.
    const std::int64_t now = mClock();
    const std::int64_t microseconds = (now - mLastClock.load()) / 1000;
    if (IsAnimating())
        mTime = mTime.load() + static_cast<float>(static_cast<double>(microseconds) * 0.000004);
    // Moved on even while the animation stands still, so that a pause is not added in one jump
    // when it resumes.
    mLastClock = now;
    Uniforms u;
    u.width = static_cast<float>(getWidth());
    u.height = static_cast<float>(getHeight());
    u.time = mTime.load();
    // The tone values are raised by half and capped: 0.5 is sent as 0.75, and everything from
    // about 0.67 up as 1. The drive goes out as it is.
    u.bass = std::min(1.5f * Value(kBass), 1.0f);
    u.mid = std::min(1.5f * Value(kMid), 1.0f);
    u.high = std::min(1.5f * Value(kHigh), 1.0f);
    u.drive = Value(kDrive);
    u.bgcolor = kBackgroundColours[static_cast<size_t>(std::clamp(mType.load(), 0, kTypeCount - 1))];
    return u;
}

void DistoVisualizer::SendUniforms(const Uniforms& u, UniformSink& sink)
{
    sink.SetFloat("width", u.width);
    sink.SetFloat("height", u.height);
    sink.SetFloat("time", u.time);
    sink.SetFloat("bass", u.bass);
    sink.SetFloat("mid", u.mid);
    sink.SetFloat("high", u.high);
    sink.SetFloat("drive", u.drive);
    // The default sink sends this with glUniform1fv, which takes a float array of 3 in the shader;
    // a vec3 would need a different call.
    sink.SetFloats("bgcolor", u.bgcolor.data(), 3);
}

void DistoVisualizer::RequestFrame()
{
    ++mFrameRequests;
    RepaintOpenGL();
}

juce::OpenGLContext* DistoVisualizer::TextureContext() const
{
    // mTextureContext may dangle once its context has shut down, so it is handed out only while
    // the watch's flag is set. DropTexture compares the two to tell a context that is gone from a
    // texture made without one.
    return mTextureContextAlive != nullptr && mTextureContextAlive->load() ? mTextureContext : nullptr;
}

void DistoVisualizer::KeepTexture(std::unique_ptr<juce::OpenGLTexture> texture)
{
    // To be called while the context that loaded the texture is still current, because that
    // context is recorded as the owner. Each texture gets a flag of its own, so a replaced watch
    // clears the old flag and leaves the new one set.
    mTexture = std::move(texture);
    mTextureContext = juce::OpenGLContext::getCurrentContext();
    mTextureContextAlive = std::make_shared<std::atomic<bool>>(true);
    if (mTextureContext != nullptr)
        mTextureContext->setAssociatedObject(WatchName(this).toRawUTF8(), new ContextWatch(mTextureContextAlive));
}

void DistoVisualizer::DropTexture()
{
    // Deleted only on its own context; one made outside any toolkit context, only outside one.
    const bool contextGone = mTextureContext != nullptr && TextureContext() == nullptr;
    if (mTexture != nullptr && !contextGone && mTextureContext == juce::OpenGLContext::getCurrentContext())
    {
        // Frees the OpenGL object while its context is current. Removing the watch afterwards
        // clears a flag that is dropped a few lines below.
        mTexture->release();
        if (mTextureContext != nullptr)
            mTextureContext->setAssociatedObject(WatchName(this).toRawUTF8(), nullptr);
    }
    // A texture of a context that is not current stays there until that context goes.
    mTexture.reset();
    mTextureContext = nullptr;
    mTextureContextAlive.reset();
}

void DistoVisualizer::ReleaseTexture()
{
    // Null without a texture, after the owning context has shut down, or for a texture made
    // outside any toolkit context. In these cases there is no context to switch to and DropTexture
    // decides alone.
    juce::OpenGLContext* owner = mTexture != nullptr ? TextureContext() : nullptr;
    juce::OpenGLContext* current = juce::OpenGLContext::getCurrentContext();
    if (owner == nullptr || owner == current)
    {
        DropTexture();
        return;
    }
    if (owner->makeActive())
    {
        DropTexture();
        // The caller goes on drawing on its own context.
        if (current == nullptr || !current->makeActive())
            juce::OpenGLContext::deactivateCurrentContext();
    }
    else
    {
        CLOG_AT("gui", LogLevel::Debug, GetNameUtf8(), ": the texture's context cannot be made current, left to it");
        if (current != nullptr)
            current->makeActive();
        DropTexture();
    }
}

void DistoVisualizer::OpenGLContextClosing()
{
    // The texture goes while this context is closing, and the reload flag makes the next context
    // load its own copy.
    SmartComponent::OpenGLContextClosing();
    ReleaseTexture();
    mReloadTexture = true;
}

void DistoVisualizer::PaintOpenGL()
{
    Guarded("PaintOpenGL", [&] {
        ScaleContext* context = FindScaleContext();
        const float w = static_cast<float>(getWidth());
        const float h = static_cast<float>(getHeight());
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // One unit is one component pixel, with y running up from the bottom edge.
        glOrtho(0.0, w, 0.0, h, -w, w);
        glMatrixMode(GL_MODELVIEW);
        // Cleared before the loading, so a request that arrives meanwhile is kept for the next
        // frame. If the picture is invalid the flag stays cleared: there is no retry until the
        // next layout or context.
        if (mReloadTexture.exchange(false))
        {
            DropTexture();
            const juce::Image picture = GetImage("top-image");
            if (picture.isValid())
            {
                auto texture = std::make_unique<juce::OpenGLTexture>();
                texture->loadImage(picture);
                KeepTexture(std::move(texture));
            }
            else if (!mMissingPictureLogged)
            {
                mMissingPictureLogged = true;
                CLOG_AT("gui", LogLevel::Warning, GetNameUtf8(), ": no top-image picture, drawn without it");
            }
        }
        const Uniforms uniforms = NextUniforms();
        glEnable(GL_TEXTURE_2D);
        if (context != nullptr)
            context->SetShaderTheme("Plasma");
        // The shader theme has to be selected before this point, because the default sink writes
        // to the program in use.
        CurrentProgramSink glSink;
        SendUniforms(uniforms, mSink != nullptr ? *mSink : glSink);
        Quad(0.02f * w, 0.97f * w, h);
        if (mTexture != nullptr)
        {
            if (context != nullptr)
                context->SetShaderTheme("common/Texture");
            // The picture as it is: untinted (the texture shader multiplies by the current colour,
            // which the last drawing left), and its colours already carry their alpha.
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
            // The blend function is saved and put back, as later drawing in this context relies on
            // it. For the alpha channel, half-opaque over half-opaque gives 0.5 * 0.5 + 0.5 =
            // 0.75.
            GLint blend[4] = {};
            glGetIntegerv(GL_BLEND_SRC_RGB, &blend[0]);
            glGetIntegerv(GL_BLEND_DST_RGB, &blend[1]);
            glGetIntegerv(GL_BLEND_SRC_ALPHA, &blend[2]);
            glGetIntegerv(GL_BLEND_DST_ALPHA, &blend[3]);
            glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
            glActiveTexture(GL_TEXTURE0);
            mTexture->bind();
            Quad(0.0f, w, h);
            mTexture->unbind();
            glBlendFuncSeparate(static_cast<GLenum>(blend[0]), static_cast<GLenum>(blend[1]),
                                static_cast<GLenum>(blend[2]), static_cast<GLenum>(blend[3]));
        }
        glDisable(GL_TEXTURE_2D);
        if (context != nullptr)
            context->SetShaderTheme("common/Default");
        // Each frame asks for the next one. When the level falls silent the chain ends here, and
        // UpdateViewFromModel starts it again.
        if (IsAnimating())
            RequestFrame();
    });
}

void DistoVisualizer::PaintComponent(juce::Graphics& g)
{
    // The picture PaintOpenGL made is drawn over this one.
    if (DeclarativeUI::DrawsOpenGLPicture(*this, g))
    {
        SmartComponent::PaintComponent(g);
        return;
    }
    // The shader's picture without its motion: the type's colour at the waves' mean shade.
    const auto& rgb = kBackgroundColours[static_cast<size_t>(std::clamp(mType.load(), 0, kTypeCount - 1))];
    // For type 0 the bytes 15, 125, 160 become about 8, 69, 88.
    g.setColour(juce::Colour::fromFloatRGBA(rgb[0] * kMeanShade, rgb[1] * kMeanShade, rgb[2] * kMeanShade, 1.0f));
    g.fillRect(getLocalBounds()
                   .toFloat()
                   .withLeft(0.02f * static_cast<float>(getWidth()))
                   .withRight(0.97f * static_cast<float>(getWidth())));
    const juce::Image picture = GetImage("top-image");
    if (picture.isValid())
        DrawImageInArea(g, picture, getLocalBounds().toFloat());
}
} // namespace JuceVelmoraLib
