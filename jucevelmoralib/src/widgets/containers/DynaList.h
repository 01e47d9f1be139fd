#pragma once

// A container of a variable number of copies ("elements") of one hidden template child: its slots make and
// remove copies, each copy and its children are named after the copy's index, the declared connections are
// made on every new copy, and the copies stand in one column (through the flex layout) or in a grid of
// template-wide cells, the list growing in height to hold them.

#include "jucevelmoralib/src/widgets/containers/Flex.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
struct DynaListAttributes
{
    struct Connection
    {
        std::string mSource;
        std::string mSignal;
        std::string mDestination;
        std::string mSlot;
    };
    enum Display : int
    {
        Vertical = 0,
        Grid = 1
    };

    std::string mTemplateName;
    int mPadding = 0;
    unsigned mInitialCount = 0;
    int mDisplay = Vertical;
    std::vector<Connection> mConnections;

    // Throws CException for a missing "template-comp" or a missing "connect" attribute.
    static DynaListAttributes Read(const rapidxml::xml_node<char>* element, const std::string& listName,
                                   DeclarativeUI::SShared& context);
};

class DynaList : public DeclarativeUI::Flex, public DynaListAttributes
{
public:
    DynaList(const std::string& name, const DynaListAttributes& attributes);
    ~DynaList() override;

    static DynaList* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                            DeclarativeUI::SShared& context);

    // The hook through which a derived list copies kinds of its own; null here.
    virtual DeclarativeUI::SmartComponent* CreateCustomElement(DeclarativeUI::SmartComponent& templateComponent,
                                                               const std::string& name);

    void Resize(int count);
    void EmplaceBack();
    void DeleteBack();
    void RelayoutFrom(int index);

    // The grid places its cells itself; the column goes through the flex layout.
    void UpdateLayout() override;
    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    bool CreateSlot(const std::string& name) override;

    const std::vector<DeclarativeUI::SmartComponent*>& GetElements() const { return mElements; }
    DeclarativeUI::SmartComponent* GetTemplate() const { return mTemplate; }

protected:
    void OnChildResized(DeclarativeUI::SmartComponent* child) override;

private:
    // A copy of the component and of its named children, each named prefix + its own name.
    std::unique_ptr<DeclarativeUI::SmartComponent> CopyComponent(DeclarativeUI::SmartComponent& source,
                                                                 const std::string& prefix);
    std::unique_ptr<DeclarativeUI::SmartComponent> MakeCopyOfKind(DeclarativeUI::SmartComponent& source,
                                                                  const std::string& name);
    void ConnectElement(DeclarativeUI::SmartComponent& element, const std::string& prefix);
    // Takes the last element out of the list; it is destroyed once the current callback has returned, so a
    // slot of the element itself may remove it.
    void RemoveBack();
    void DestroyRemoved();

    std::vector<DeclarativeUI::SmartComponent*> mElements;
    DeclarativeUI::SmartComponent* mTemplate = nullptr;
    bool mRelayouting = false;
    std::vector<std::unique_ptr<DeclarativeUI::SmartComponent>> mRemoved;
};
} // namespace JuceVelmoraLib
