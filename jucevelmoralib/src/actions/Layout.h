#pragma once

// The "layout" action: arranges a row or a column of components inside their container and keeps them arranged
// when the container or an item changes size or visibility. Distributing shares the container's length among
// the items (fixed items keep theirs, flexible ones stretch in proportion within their limits); stacking keeps
// every item's size and fits the container around them. The animated layout and the component animator derive
// from it. GUI thread only.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"

#include <rapidxml/rapidxml.hpp>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib::DeclarativeUI
{
class SmartComponent;
class SShared;
} // namespace JuceVelmoraLib::DeclarativeUI

namespace JuceVelmoraLib
{
struct LayoutItem
{
    DeclarativeUI::SmartComponent* mComponent = nullptr;
    bool mFixed = false;
    bool mKeepRatio = false;
    bool mForceUpdate = false;
    bool mNeverResize = false;
    std::int32_t mMinLength = 0;
    std::int32_t mMaxLength = INT_MAX;
    // The current length along the main axis.
    float mLength = 0.0f;
};

struct LayoutAttribute
{
    DeclarativeUI::SmartComponent* mContainer = nullptr;
    std::vector<LayoutItem> mItems;
    // The tabbed group's signals (its "ChangeFinishedForComponent" drives "resize-end").
    DeclarativeUI::Signals* mTabbedGroup = nullptr;
    bool mHorizontal = false;
    bool mListenComps = true;
    bool mFitToScreen = false;
    std::int32_t mFixedHeight = -1;
    std::int32_t mFixedWidth = -1;
};

class Layout : public DeclarativeUI::ISmartComponentListener, public DeclarativeUI::Slots
{
public:
    using Node = rapidxml::xml_node<char>;

    // Reads the element; configuration errors throw CException. In hosted mode "ignore-if-hosted" gives an
    // empty record.
    static LayoutAttribute GetLayoutAttribute(const Node* element, DeclarativeUI::SShared& context);
    static std::unique_ptr<Layout> Create(const Node* element, const std::string& name,
                                          DeclarativeUI::SShared& context);

    Layout(const std::string& name, LayoutAttribute attribute);
    ~Layout() override;

    void onAllGUILoaded() override;
    void onComponentResized(DeclarativeUI::SmartComponent* component) override;
    bool onVisibilityChangeRequested(DeclarativeUI::SmartComponent* component, bool visible) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;

    virtual void UpdateLayout(bool keepCrossSize);
    virtual void ResizeLayout(DeclarativeUI::SmartComponent* component);
    virtual void SetItemBounds(DeclarativeUI::SmartComponent* component, int x, int y, int width, int height);
    virtual void SetLayoutSize(int width, int height);
    virtual int GetLayoutHeight();
    virtual int GetLayoutWidth();

    // The index of the item whose component bears the component's name; -1 when none.
    int FindItemIndex(const DeclarativeUI::SmartComponent* component) const;

    DeclarativeUI::SmartComponent* GetContainer() const { return mContainer; }
    const std::vector<LayoutItem>& GetItems() const { return mItems; }
    bool IsHorizontal() const { return mHorizontal; }
    std::int32_t GetFixedHeight() const { return mFixedHeight; }

protected:
    int MainOf(const DeclarativeUI::SmartComponent& component) const;
    int CrossOf(const DeclarativeUI::SmartComponent& component) const;
    // The container's main-axis size changes through its set-size operation; the cross size stays.
    void SetContainerMain(int length);
    // The declared length times the scale, or the current length for a never-resize item.
    float FixedLength(const LayoutItem& item) const;
    // Summed in double; a sum within a thousandth below an integer counts as that integer.
    double VisibleLengthSum() const;
    static int TruncatedLength(double length);
    bool HasFixedMainSize() const { return mHorizontal ? mFixedWidth >= 0 : mFixedHeight >= 0; }
    // Forgets container and items; the layout is inert from then on.
    void Forget();

    bool mLoading = false;
    bool mHorizontal = false;
    std::int32_t mFixedHeight = -1;
    std::int32_t mFixedWidth = -1;
    bool mListenComps = true;
    bool mDistributing = false;
    bool mResizing = false;
    bool mFitToScreen = false;
    DeclarativeUI::SmartComponent* mContainer = nullptr;
    std::vector<LayoutItem> mItems;
    DeclarativeUI::Signals* mTabbedGroup = nullptr;
};
} // namespace JuceVelmoraLib
