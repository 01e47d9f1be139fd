#pragma once

// Places a component (a popup, a panel above the GUI, a combo box's list) relative to a named reference
// component: at explicit pixels of the parent (rf-x, rf-y), aligned against the reference's edges with a
// padding (rf-alignment, rf-padding-alignment), or just above the reference. The result is kept as fractions
// of the parent's size so the owner can apply it again when sizes change. The owner copies it freely.

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace JuceVelmoraLib
{
struct BasicShared;

namespace DeclarativeUI
{
class SmartComponent;
}

class ReferencePosition
{
public:
    using Node = rapidxml::xml_node<char>;
    static constexpr std::int32_t kNoAlignment = 128;

    void ParseReferenceAttributes(const Node* element, const Node* style, const std::string& componentName,
                                  BasicShared& context);
    // Every name of mReferenceNames found below the root; a missing one throws CException. The last is current.
    void ResolveReferences(DeclarativeUI::SmartComponent& root);
    // Computes and checks the component's position against its parent and stores it as fractions.
    void InitRefPosition(DeclarativeUI::SmartComponent& component);
    // The aligned pixel position into mX, mY, clamped into the parent.
    void ComputeAlignedPosition(DeclarativeUI::SmartComponent& component);

    static std::int32_t ParseAlignment(const std::string& text);
    static std::int32_t ParseAlignmentCode(char side, char placement);

    bool mChangeComponentPosition = true;
    std::unordered_map<std::string, DeclarativeUI::SmartComponent*> mReferences;
    std::string mReferenceName;
    std::int32_t mAlignment = kNoAlignment;
    std::int32_t mPaddingX = 0;
    std::int32_t mPaddingY = 0;
    float mX = -1.0f;
    float mY = -1.0f;
    std::vector<std::string> mReferenceNames;
    bool mExplicitPosition = false;

private:
    DeclarativeUI::SmartComponent* CurrentReference() const;
};

// Owns the working placement of a component; whoever shows the component may replace it first.
class ReferencePositionHandler
{
public:
    virtual ~ReferencePositionHandler() = default;

    const ReferencePosition& GetWorkingPosition() const { return mReferencePosition; }
    void SetWorkingPosition(const ReferencePosition& position) { mReferencePosition = position; }

protected:
    ReferencePosition mReferencePosition;
};
} // namespace JuceVelmoraLib
