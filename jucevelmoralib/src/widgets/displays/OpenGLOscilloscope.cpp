/*
 * Draws the oscilloscope's resampled window as glowing bands, through OpenGL when a picture can be
 * drawn that way and in software otherwise. The base class keeps collecting audio and filling the
 * display points on its timer. Both paint paths turn those points into bands with the same
 * builder, and the timer override requests a new OpenGL frame when the base has redrawn.
 */
#include "jucevelmoralib/src/widgets/displays/OpenGLOscilloscope.h"

#include "jucevelmoralib/src/DeclarativeUI/OpenGLPictures.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/Utils/NumberText.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace JuceVelmoraLib
{
OpenGLOscilloscope::OpenGLOscilloscope(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                       const std::vector<std::int32_t>& paramIds)
    : Oscilloscope(name, generator, paramIds)
{
    mOpenGLRendered = true;
}

OpenGLOscilloscope* OpenGLOscilloscope::Create(const rapidxml::xml_node<char>* node, const std::string& name,
                                               DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, name, context);
    auto scope = std::make_unique<OpenGLOscilloscope>(name, parameters.mGenerator, parameters.mParamIds);
    // Read as the C library reads a number: no expression, no bounds.
    if (const auto* zoom = node->first_attribute("zoom"))
        scope->SetZoom(ReadLeadingFloat(zoom->value()));
    // The caller takes ownership; until this point the unique_ptr frees the scope if reading an
    // attribute throws.
    return scope.release();
}

std::vector<ScopeBand> OpenGLOscilloscope::BuildPicture()
{
    const int width = getWidth();
    if (width < 1 || getHeight() < 1)
        return {};
    const std::vector<float>& points = GetDisplayPoints();
    // Zeroing first covers a point list shorter than the width: with 300 columns and 280 points
    // the last 20 stay at zero, and surplus points are dropped.
    mSamples.assign(static_cast<std::size_t>(width), 0.0f);
    std::copy_n(points.begin(), std::min(points.size(), mSamples.size()), mSamples.begin());
    const ScaleContext* context = FindScaleContext();
    return BuildOpenGLScope(mSamples.data(), width, getHeight(), GetZoom(),
                            context != nullptr ? context->mScaleFactor : 1.0f);
}

void OpenGLOscilloscope::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    if (DeclarativeUI::DrawsOpenGLPicture(*this, g))
        return;
    PaintOpenGLScopeInSoftware(g, BuildPicture(), static_cast<float>(getWidth()), static_cast<float>(getHeight()));
}

void OpenGLOscilloscope::PaintOpenGL()
{
    if (getWidth() < 1 || getHeight() < 1)
        return;
    DrawOpenGLScope(BuildPicture(), static_cast<float>(getWidth()), static_cast<float>(getHeight()));
}

void OpenGLOscilloscope::timerCallback()
{
    const int drawn = GetDrawCount();
    Oscilloscope::timerCallback();
    // The base tick can return early or skip a repeated silent window without raising the count,
    // so an unchanged count means there is no new picture to show.
    if (GetDrawCount() != drawn)
        RepaintOpenGL();
}
} // namespace JuceVelmoraLib
