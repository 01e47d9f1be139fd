/*
 * Draws a slider as an OpenGL knob and leaves value handling to the base Slider. Both paint paths
 * get their content from BuildPicture, which reads the current value and MIDI-learn state on every
 * call, so the OpenGL and the software knob show the same thing. A change of the model only
 * requests repaints.
 */
#include "jucevelmoralib/src/widgets/OpenGLSlider.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/MidiAssignable.h"
#include "jucevelmoralib/src/DeclarativeUI/OpenGLPictures.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"

#include <cfloat>
#include <memory>

namespace JuceVelmoraLib
{
OpenGLSlider::OpenGLSlider(const std::string& name, const SliderSettings& settings,
                           DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId)
    : Slider(name, settings, generator, paramId)
{
    mOpenGLRendered = true;
}

// Returns a slider owned by the caller; the unique_ptr frees it if a later step throws.
OpenGLSlider* OpenGLSlider::Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                   DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, title, context);
    const SliderSettings settings = ReadSettings(node, context, false);
    auto slider = std::make_unique<OpenGLSlider>(title, settings, parameters.mGenerator, parameters.mParamId);
    slider->LoadSettingsImage(settings, title);
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(node);
    if (const auto* disc = XMLUtils::FindAttribute("disc_color", node, style))
        slider->mDiscColour = AColour::GetColourFromAttribute(disc, context);
    // Read as a number, where anything but 0 means bipolar; a missing attribute gives 0 and so a
    // unipolar knob.
    slider->mBipolar = XMLUtils::GetOptionalAttributeWithMax<double>("bipolar", node, style, 0.0,
                                                                     context.mDoubleConstants, DBL_MAX) != 0.0;
    DeclarativeUI::ReadViewParamAttributes(node, title, context, parameters, *slider, false);
    slider->InitMidiAssignables(context.mMidiConfigManager, slider.get());
    DeclarativeUI::ApplyParametersAttributes(*slider, *slider, context.mParamTooltipManager, parameters);
    return slider.release();
}

void OpenGLSlider::UpdateViewFromModel(std::int32_t paramId)
{
    Slider::UpdateViewFromModel(paramId);
    repaint();
    // Both requests are made because the knob may be shown by either the software or the OpenGL
    // path.
    RepaintOpenGL();
}

// Without a bound parameter the result is a knob at 0 with a transparent overlay and no frame.
KnobPicture OpenGLSlider::BuildPicture()
{
    float value = 0.0f;
    juce::Colour overlay(0x00000000u);
    bool frame = false;
    if (!GetEntries().empty())
    {
        try
        {
            value = GetDisplayedValue();
        }
        catch (const std::exception&)
        {
            // An unreadable value is drawn as 0, so the exception does not leave the paint call.
            value = 0.0f;
        }
        const MidiAssignable& learn = GetMidiAssignable(ActiveParamId());
        overlay = learn.GetMidiLearnColour();
        // The frame needs learn mode plus a control that is assignable, already has a controller
        // number (mCC other than -1) or is selected, and it shows only on an enabled, visible
        // slider.
        frame = learn.mLearnModeOn && (learn.mIsMidiAssignable || learn.mCC != -1 || learn.mSelected) && isEnabled() &&
                isShowing();
    }
    mLastOverlay = overlay;
    mLastFrame = frame;
    return BuildOpenGLKnob(static_cast<float>(getWidth()), value, mBipolar, mDiscColour, overlay, frame);
}

void OpenGLSlider::PaintComponent(juce::Graphics& g)
{
    Slider::PaintComponent(g);
    // The software knob is skipped when the OpenGL picture is drawn, so the knob is not painted
    // twice, and also for an empty area.
    if (DeclarativeUI::DrawsOpenGLPicture(*this, g) || getWidth() < 1 || getHeight() < 1)
        return;
    PaintOpenGLKnobInSoftware(g, BuildPicture(), static_cast<float>(getWidth()), static_cast<float>(getHeight()));
}

void OpenGLSlider::PaintOpenGL()
{
    if (getWidth() < 1 || getHeight() < 1)
        return;
    DrawOpenGLKnob(BuildPicture(), static_cast<float>(getWidth()), static_cast<float>(getHeight()));
}
} // namespace JuceVelmoraLib
