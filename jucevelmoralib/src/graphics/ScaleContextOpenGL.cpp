// The scale context's OpenGL side: theme programs, clips applied to the context and the framebuffer
// snapshot. Render thread only.
#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "platform/SafeFile.h"
#include "jucevelmoralib/src/graphics/ScaleContextSnapshot.h"

#include "basictools/Resources.h"

#include <juce_opengl/juce_opengl.h>

#include <iostream>

namespace JuceVelmoraLib
{
using namespace juce::gl;

namespace
{
const char* const kNoProgramTheme = "common/Default";

// The file's lines joined again with "\n"; empty when it cannot be read.
juce::String ReadShaderSource(const std::string& path)
{
    std::string text;
    if (!platform::ReadRegularFile(path, 16u * 1024u * 1024u, text, true))
        return {};
    juce::StringArray lines;
    lines.addLines(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
    return lines.joinIntoString("\n");
}

// A source that declares its own "#version" is compiled as written (the fixed-function themes are GLSL 1.20
// compatibility code, which a core-version header would break); any other is translated to the context's
// shading-language version.
juce::String ForContext(const juce::String& source, bool vertex)
{
    if (source.trimStart().startsWith("#version"))
        return source;
    return vertex ? juce::OpenGLHelpers::translateVertexShaderToV3(source)
                  : juce::OpenGLHelpers::translateFragmentShaderToV3(source);
}
} // namespace

std::string ScaleContext::GetShaderPath(const std::string& theme, const std::string& file)
{
    const std::string relative = GetShaderRelativePath(theme, file);
    std::string folder;
    Velmora::Resources::GetInstance()->FindFile(relative, folder, true);
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder + "/" + relative;
}

void ScaleContext::SetShaderTheme(const std::string& theme)
{
    if (theme.empty() || theme == mCurrentShader)
        return;
    if (theme == kNoProgramTheme)
        glUseProgram(0);
    else
    {
        auto found = mShaders.find(theme);
        if (found == mShaders.end())
        {
            auto* context = juce::OpenGLContext::getCurrentContext();
            if (context == nullptr)
                return;
            auto program = std::make_unique<juce::OpenGLShaderProgram>(*context);
            program->addVertexShader(ForContext(ReadShaderSource(GetShaderPath(theme, "vertex.glsl")), true));
            program->addFragmentShader(ForContext(ReadShaderSource(GetShaderPath(theme, "fragment.glsl")), false));
            program->link();
            if (program->getLastError().isNotEmpty())
                std::cout << program->getLastError() << std::endl;
            found = mShaders.emplace(theme, std::move(program)).first;
        }
        found->second->use();
    }
    mCurrentShader = theme;
}

void ScaleContext::ApplyClip() const
{
    if (mScissorStack.empty() || mViewportStack.empty())
        return;
    const Rect& scissor = mScissorStack.back();
    const Rect& viewport = mViewportStack.back();
    glEnable(GL_SCISSOR_TEST);
    glScissor(scissor.getX(), scissor.getY(), scissor.getWidth(), scissor.getHeight());
    glViewport(viewport.getX(), viewport.getY(), viewport.getWidth(), viewport.getHeight());
}

void ScaleContext::ReadSnapshot()
{
    MakeSnapshotImageFit(*this);
    if (!mFrameSnapshot.isValid())
        return;
    mFrameSnapshot.clear(mFrameSnapshot.getBounds());
    const juce::Image::BitmapData pixels(mFrameSnapshot, juce::Image::BitmapData::readWrite);
    mFrameSnapshotPixels = pixels.data;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows as long as the image's own, whatever its stride.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, pixels.lineStride / 4);
    glReadPixels(0, 0, mFrameSnapshot.getWidth(), mFrameSnapshot.getHeight(), GL_BGRA, GL_UNSIGNED_BYTE,
                 mFrameSnapshotPixels);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
}
} // namespace JuceVelmoraLib
