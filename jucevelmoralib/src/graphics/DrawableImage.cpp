/*
 * Paints a managed image as one layer of a component drawable. InitFromXML resolves "bg-image" to
 * a name, and DrawImage looks that name up in the VelmoraImageManager singleton at paint time. The
 * drawable therefore stores the name and no image.
 */
#include "jucevelmoralib/src/graphics/DrawableImage.h"

#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"

namespace JuceVelmoraLib
{
void DrawableImage::Draw(juce::Graphics& g)
{
    DrawBackground(g);
    DrawImage(g);
    DrawBorder(g);
    DrawText(g);
    DrawForeground(g);
}

void DrawableImage::DrawImage(juce::Graphics& g) const
{
    if (mImageName.empty())
        return;
    VelmoraImageManager& images = *VelmoraImageManager::GetInstance();
    juce::Image image = images.FindImage(mImageName);
    // A failed lookup gets one reload and one more lookup; if that fails too, this layer is
    // skipped and the next Draw tries again.
    if (!image.isValid())
    {
        images.ReloadImage(mImageName);
        image = images.FindImage(mImageName);
    }
    if (!image.isValid())
        return;

    // Undoes the rounded clip on return, so that the border and text drawn next are not cut by it.
    const juce::Graphics::ScopedSaveState saved(g);
    if (GetRoundedCorners() != 0 && GetRoundedCornersSize() > 0.0f)
        g.reduceClipRegion(GetShapePath().ToPath());
    // Each axis scales on its own: a 100 x 50 image in 200 x 200 bounds grows 2 times across and 4
    // times down.
    const juce::AffineTransform fit = juce::RectanglePlacement(juce::RectanglePlacement::stretchToFit)
                                          .getTransformToFit(image.getBounds().toFloat(), GetBounds());
    g.drawImageTransformed(image, fit, false);
}

void DrawableImage::InitFromXML(const Node* node, const Node* style, const BasicShared& context,
                                std::string_view prefix, bool readBounds)
{
    ADrawable::InitFromXML(node, style, context, prefix, readBounds);
    const auto* attribute = XMLUtils::FindAttribute("bg-image", node, style);
    if (attribute == nullptr)
        return;
    const std::string value = context.SubstituteConstants(std::string(attribute->value(), attribute->value_size()));
    // An empty value removes the image, whereas an absent attribute or a name that does not
    // resolve keeps the current one.
    if (value.empty())
    {
        mImageName.clear();
        return;
    }
    std::string resolved;
    if (VelmoraImageManager::GetInstance()->ResolveImageFile(value, resolved, false, true))
        mImageName = resolved;
}
} // namespace JuceVelmoraLib
