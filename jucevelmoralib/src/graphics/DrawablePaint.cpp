/*
 * Reads the paint properties shared by fills and strokes from XML into optionals, where an unset
 * optional means that the getters look up the parent chain.
 */
#include "jucevelmoralib/src/graphics/DrawablePaint.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/graphics/FilledDrawable.h"
#include "jucevelmoralib/src/graphics/StrokeDrawable.h"

namespace JuceVelmoraLib
{
template <class D>
void DrawablePaint<D>::ReadColourFromXML(const Node* node, const Node* style, const BasicShared& context,
                                         std::string_view prefix)
{
    // Resetting on absence matters when a drawable is read a second time: an own colour from the
    // first read would otherwise keep hiding the inherited one.
    if (const auto* colour = XMLUtils::FindPrefixedAttribute("color", prefix, node, style))
        mColour = AColour::GetColourFromAttribute(colour, context);
    else
        mColour.reset();

    if (const auto* gradient = XMLUtils::FindPrefixedAttribute("gradient", prefix, node, style))
        mUseGradient = xml_tools::AttributeToBool(gradient, std::string_view(node->name(), node->name_size()),
                                                  context.mDoubleConstants, context.mStringConstants,
                                                  context.mDollarSyntax);
    else
        mUseGradient.reset();
}

template <class D>
void DrawablePaint<D>::ReadGradientFromXML(const Node* node, const Node* style, const BasicShared& context,
                                           std::string_view prefix)
{
    // Replaces the own gradient as a whole, including changes made through GetOwnGradient.
    mGradient = Gradient::ReadOptionalFromXML(node, style, context, prefix);
}

// The two readers are defined in this source file, so a further class D that calls them needs its
// own instantiation here.
template class DrawablePaint<FilledDrawable>;
template class DrawablePaint<StrokeDrawable>;
} // namespace JuceVelmoraLib
