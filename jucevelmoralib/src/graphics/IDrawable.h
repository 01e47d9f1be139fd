#pragma once

// The interface of every drawable: a parent chain from which unset properties are inherited, bounds that are
// absolute or relative to a reference size handed down by the owner, and a per-class attribute table.

#include "jucevelmoralib/src/Attributes/AttributeTable.h"
#include "jucevelmoralib/src/Utils/BasicShared.h"

#include <juce_graphics/juce_graphics.h>
#include <rapidxml/rapidxml.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace JuceVelmoraLib
{
struct ScaleContext;

using DrawableRect = juce::Rectangle<float>;

class IDrawable : public AttributesHolder
{
public:
    using Node = rapidxml::xml_node<char>;

    // Told when a property of a drawable changes.
    class RepaintHandler
    {
    public:
        virtual ~RepaintHandler();
        virtual void RequestRepaint(IDrawable& changed) = 0;
    };

    explicit IDrawable(std::string title = {});
    ~IDrawable() override;
    IDrawable(const IDrawable&) = default;
    IDrawable& operator=(const IDrawable&) = default;

    virtual void Draw(juce::Graphics& g) = 0;
    // Reads the drawable's attributes, each name preceded by the prefix, from the node, else from its style
    // node; with readBounds it ends with InitBoundsFromXML.
    virtual void InitFromXML(const Node* node, const Node* style, const BasicShared& context, std::string_view prefix,
                             bool readBounds) = 0;
    // prefix + "x", "y", "w", "h"; nothing changes when none is present.
    virtual void InitBoundsFromXML(const Node* node, const Node* style, const BasicShared& context,
                                   std::string_view prefix);
    virtual void SetReferenceSize(const DrawableRect& reference);
    virtual void SetBounds(const DrawableRect& bounds);
    virtual void SetParent(IDrawable* parent);
    virtual IDrawable* GetParent() const;
    virtual void SetScaleContext(ScaleContext* context);
    virtual void SetRepaintHandler(RepaintHandler* handler);

    const std::string& GetTitle() const { return mTitle; }
    void SetTitle(std::string title) { mTitle = std::move(title); }

    ScaleContext* FindScaleContext() const;
    RepaintHandler* FindRepaintHandler() const;
    // The nearest reference size up the chain from this drawable, else (0, 0, 0, 0).
    DrawableRect FindReferenceSize() const;
    // The nearest relative bounds up the chain from this drawable, else (0, 0, 1, 1).
    DrawableRect FindRelativeBounds() const;
    // The bounds in pixels: absolute, else relative times the reference size (its origin ignored).
    DrawableRect GetBounds() const;
    // The factor of FindScaleContext, 1 without one.
    float FindScaleFactor() const;
    // Sends a repaint request to FindRepaintHandler, if any.
    void RequestRepaint();
    void RepaintForAttributeChange() override { RequestRepaint(); }

protected:
    // The own reference size, else the parent's FindReferenceSize, else empty.
    DrawableRect EffectiveReferenceSize() const;

    // Property inheritance: the nearest drawable of class D up the chain (this one first) whose member is set.
    template <class D, class B, class T>
    static const D* FindHolder(const D& self, std::optional<T> B::*member)
    {
        for (const D* drawable = &self; drawable != nullptr; drawable = dynamic_cast<const D*>(drawable->GetParent()))
            if ((drawable->*member).has_value())
                return drawable;
        return nullptr;
    }
    template <class D, class B, class T>
    static T Effective(const D& self, std::optional<T> B::*member, const std::type_identity_t<T>& fallback)
    {
        const D* holder = FindHolder(self, member);
        return holder != nullptr ? *(holder->*member) : fallback;
    }
    // A pixel size: the stored value times the scale factor of the drawable that holds it.
    template <class D, class B>
    static float EffectiveScaled(const D& self, std::optional<float> B::*member, float fallback)
    {
        const D* holder = FindHolder(self, member);
        return holder != nullptr ? *(holder->*member) * holder->FindScaleFactor() : fallback;
    }
    // Stores the value unless the own value already equals it; a change asks for a repaint.
    template <class D, class B, class T>
    static void SetOwn(D& self, std::optional<T> B::*member, const std::type_identity_t<T>& value)
    {
        if ((self.*member).has_value() && *(self.*member) == value)
            return;
        self.*member = value;
        self.RequestRepaint();
    }
    template <class D, class B>
    static void SetOwnScaled(D& self, std::optional<float> B::*member, float value)
    {
        SetOwn(self, member, value / self.FindScaleFactor());
    }

private:
    IDrawable* mParent = nullptr;
    RepaintHandler* mRepaintHandler = nullptr;
    ScaleContext* mScaleContext = nullptr;
    std::string mTitle;
    std::optional<DrawableRect> mReferenceSize;
    std::optional<DrawableRect> mRelativeBounds;
    std::optional<DrawableRect> mAbsoluteBounds;
};
} // namespace JuceVelmoraLib
