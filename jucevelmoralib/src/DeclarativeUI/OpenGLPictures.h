#pragma once

// The pictures of the components drawn with OpenGL. The toolkit lays its component layer over the render
// pass, so what the pass drew on the screen itself would be hidden under every opaque painting above it:
// each such component renders its PaintOpenGL into a picture of its own (a frame buffer of its size at the
// context's rendering scale), which its software paint then draws in place among its ancestors and
// siblings. Pictures are made, drawn and dropped under the message manager lock.

#include <juce_gui_basics/juce_gui_basics.h>

namespace JuceVelmoraLib::DeclarativeUI
{
class SmartComponent;

// Render thread, the tree's context current: PaintOpenGL of the component into its picture.
void RenderOpenGLPicture(SmartComponent& component);
// This paint shows the component's OpenGL picture: it runs on the tree's render thread into the context's
// component layer (not into a software image) and a picture was rendered. Otherwise the component paints
// its software picture.
bool DrawsOpenGLPicture(const SmartComponent& component, juce::Graphics& g);
// The component's picture; invalid when it has none.
juce::Image GetOpenGLPicture(const SmartComponent& component);
// Drops the component's picture (its frame buffer goes with the context current, else with the context).
void ForgetOpenGLPicture(const SmartComponent& component);
// Frees the record of pictures, for the unload of the module that holds it, once no component is left.
void DeleteOpenGLPicturesAtUnload();
} // namespace JuceVelmoraLib::DeclarativeUI
