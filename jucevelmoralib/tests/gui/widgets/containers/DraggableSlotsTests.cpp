// Draggable slots: the stored order applied to the flex orders and the position parameters, bad orders
// repaired, moves forward and backward written live, the drop signal, short orders, and the construction
// checks of the container.
#include "jucevelmoralib/src/widgets/containers/DraggableSlots.h"

#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>

using JuceVelmoraLib::DraggableSlot;
using JuceVelmoraLib::DraggableSlotContainer;
namespace gui = testkit::gui;

namespace
{
constexpr std::int32_t kOrder = 1;
constexpr std::int32_t kFirstPosition = 10;

struct Slots
{
    // The defaults describe a container that builds. ContainerChecks varies the byte count of the
    // order, the presence of positions, nb-slots and the step between position ids. The order
    // starts as 0, 1, 2 and so on.
    explicit Slots(size_t orderBytes = 4, bool positions = true, const std::string& attributes = R"(nb-slots="4")",
                   std::int32_t positionStep = 1)
    {
        auto& order = gui.AddParameter("Order", kOrder);
        order.dataSize = orderBytes;
        for (size_t i = 0; i < orderBytes; ++i)
            order.data.push_back(char(i));
        std::string params = R"(<multiple_params param="Order"/>)";
        if (positions)
            for (int k = 0; k < 4; ++k)
            {
                // Four values put the places 0 to 3 at 0, 1/3, 2/3 and 1 of the parameter's range.
                gui.AddParameter("Pos" + std::to_string(k), kFirstPosition + positionStep * k).items = {"0", "1", "2",
                                                                                                        "3"};
                params += R"(<multiple_params param="Pos)" + std::to_string(k) + R"("/>)";
            }
        // Each slot-index is an expression, evaluated as numbers are: "1*k" is k (its leading digit would be 1).
        std::string slots;
        for (int k = 0; k < 4; ++k)
            slots += R"(<draggable_slot title="slot)" + std::to_string(k) + R"(" slot-index="1*)" + std::to_string(k) +
                     R"(" x="0" y="0" w="50" h="40"/>)";
        // Parameters are told apart by their place in the list: the order comes first, then the
        // positions, the k-th belonging to the slot with slot-index k.
        built = gui.Build(R"(<draggable_slot_container title="c" x="0" y="0" w="200" h="40" )" + attributes + ">" +
                          params + slots + "</draggable_slot_container>");
        container = gui.Find<DraggableSlotContainer>("c");
    }
    // Needs a successful build, as container is not checked. Callers give std::string a length,
    // since a zero byte would otherwise end the literal.
    void Store(const std::string& bytes)
    {
        gui.Parameter(kOrder).data = bytes;
        container->UpdateViewFromModel(kOrder);
    }
    DraggableSlot* Slot(int index) { return gui.Find<DraggableSlot>("slot" + std::to_string(index)); }
    std::vector<int> Shown()
    {
        std::vector<int> indexes;
        for (DraggableSlot* slot : container->GetSlots())
            indexes.push_back(slot->GetSlotIndex());
        return indexes;
    }
    gui::WidgetFromXml gui {300, 100};
    bool built = false;
    DraggableSlotContainer* container = nullptr;
};
} // namespace

TEST(DraggableSlots, TheStoredOrderPlacesTheSlotsAndSetsThePositions)
{
    Slots s;
    ASSERT_TRUE(s.built) << s.gui.Error();
    s.Store(std::string("\x02\x00\x03\x01", 4));
    // Byte p names the slot shown at place p. mOrder is the reverse, the place of a slot: slot 2
    // gets 0 and slot 1 gets 3.
    EXPECT_EQ(s.Shown(), (std::vector<int> {2, 0, 3, 1}));
    EXPECT_EQ(s.Slot(2)->mFlexItem.mOrder, 0);
    EXPECT_EQ(s.Slot(1)->mFlexItem.mOrder, 3);
    EXPECT_LT(s.Slot(2)->getX(), s.Slot(0)->getX());
    // A position is place / 3: slot 2 is at place 0, slot 0 at 1, slot 3 at 2 and slot 1 at 3.
    EXPECT_FLOAT_EQ(s.gui.Parameter(kFirstPosition + 2).value, 0.0f);
    EXPECT_FLOAT_EQ(s.gui.Parameter(kFirstPosition + 0).value, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(s.gui.Parameter(kFirstPosition + 3).value, 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(s.gui.Parameter(kFirstPosition + 1).value, 1.0f);

    // The first order names slot 0 twice and leaves out slot 3, the second names a slot 7 that
    // does not exist. Neither is kept: the parameter itself is rewritten to the plain order.
    for (const std::string& bad : {std::string("\x00\x00\x01\x02", 4), std::string("\x00\x01\x02\x07", 4)})
    {
        s.Store(bad);
        EXPECT_EQ(s.gui.Parameter(kOrder).data, std::string("\x00\x01\x02\x03", 4));
    }
}

TEST(DraggableSlots, DragsMoveSlotsLiveAndTheDropSignalsThePosition)
{
    Slots s;
    ASSERT_TRUE(s.built) << s.gui.Error();
    auto& c = *s.container;
    // The moved slot takes the place its target had and the slots between shift by one. Forward,
    // slot 0 goes to place 2; backward, further down, slot 3 goes to place 1.
    c.MoveSlot(s.Slot(0), s.Slot(2));
    EXPECT_EQ(s.Shown(), (std::vector<int> {1, 2, 0, 3}));
    EXPECT_EQ(s.gui.Parameter(kOrder).data, std::string("\x01\x02\x00\x03", 4));
    EXPECT_FLOAT_EQ(s.gui.Parameter(kFirstPosition + 0).value, 2.0f / 3.0f);
    s.Store(std::string("\x00\x01\x02\x03", 4));
    c.MoveSlot(s.Slot(3), s.Slot(1));
    EXPECT_EQ(s.Shown(), (std::vector<int> {0, 3, 1, 2}));
    c.MoveSlot(s.Slot(1), s.Slot(1));
    EXPECT_EQ(s.Shown(), (std::vector<int> {0, 3, 1, 2}));

    // Entering a slot over a drag from another slot moves it.
    s.Slot(0)->itemDragEnter(juce::DragAndDropTarget::SourceDetails(juce::var(), s.Slot(2), {}));
    EXPECT_EQ(s.Shown(), (std::vector<int> {2, 0, 3, 1}));
    std::vector<int> dropped;
    c.mItemIndexChanged.connect([&](std::int32_t index) { dropped.push_back(index); });
    // The signal carries the place, not the slot-index: slot 3 stands at place 2 in 2, 0, 3, 1.
    c.dragOperationEnded(juce::DragAndDropTarget::SourceDetails(juce::var(), s.Slot(3), {}));
    EXPECT_EQ(dropped, std::vector<int> {2});
}

TEST(DraggableSlots, AShortOrderKeepsEverySlotAndWritesWithinTheParameter)
{
    Slots s(3);
    ASSERT_TRUE(s.built) << s.gui.Error();
    // The three bytes do not name slot 3, which is put at the end instead of vanishing.
    s.Store(std::string("\x02\x00\x01", 3));
    EXPECT_EQ(s.Shown(), (std::vector<int> {2, 0, 1, 3}));
    // Three order bytes: no position is written from them.
    EXPECT_FLOAT_EQ(s.gui.Parameter(kFirstPosition + 2).value, 0.0f);
    // Slot 1 is at place 2, so a written position would be 2/3. Slot 2 at place 0 would read 0
    // either way.
    EXPECT_FLOAT_EQ(s.gui.Parameter(kFirstPosition + 1).value, 0.0f);
    // A move rebuilds the order of all four slots: positions follow, the parameter keeps its three bytes.
    s.container->MoveSlot(s.Slot(3), s.Slot(2));
    EXPECT_EQ(s.Shown(), (std::vector<int> {3, 2, 0, 1}));
    // Of 3, 2, 0, 1 the first three fit. Slot 1 has no byte, yet its position becomes 3/3 = 1.
    EXPECT_EQ(s.gui.Parameter(kOrder).data, std::string("\x03\x02\x00", 3));
    EXPECT_FLOAT_EQ(s.gui.Parameter(kFirstPosition + 3).value, 0.0f);
    EXPECT_FLOAT_EQ(s.gui.Parameter(kFirstPosition + 1).value, 1.0f);
}

TEST(DraggableSlots, ContainerChecks)
{
    Slots big(5, false);
    EXPECT_FALSE(big.built);
    EXPECT_NE(big.gui.Error().find("DraggableSlotContainer: data size > number of slot. Should be 4 bytes."),
              std::string::npos)
        << big.gui.Error();
    // The order and four positions make five parameters, which does not fit five slots.
    Slots fewer(4, true, R"(nb-slots="5")");
    EXPECT_FALSE(fewer.built);
    EXPECT_NE(fewer.gui.Error().find("is different than the number of parameters( 5)."), std::string::npos)
        << fewer.gui.Error();
    // Step 2 gives the position ids 10, 12, 14 and 16.
    Slots scattered(4, true, R"(nb-slots="4")", 2);
    EXPECT_FALSE(scattered.built);
    EXPECT_NE(scattered.gui.Error().find("position parameters must have consecutive ids."), std::string::npos)
        << scattered.gui.Error();
    // Positions are optional: an order of the right size is enough.
    Slots orderOnly(4, false);
    EXPECT_TRUE(orderOnly.built) << orderOnly.gui.Error();
    // A float order answers its own four bytes, yet it is no order.
    Slots floatOrder(0, false);
    EXPECT_FALSE(floatOrder.built);
    EXPECT_NE(floatOrder.gui.Error().find("DraggableSlotContainer: the first parameter must be a data (processing "
                                          "order)."),
              std::string::npos)
        << floatOrder.gui.Error();
}
