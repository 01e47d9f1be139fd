// Exclusive combo-box values: items chosen by one watched parameter are disabled in every served combo box,
// released when the parameter moves on, kept selectable when non-exclusive; boxes destroyed first are
// skipped; malformed elements fail.
#include "jucevelmoralib/src/actions/ExclusiveComboboxValue.h"
#include "jucevelmoralib/src/widgets/combos/Combobox.h"

#include "ActionTestSupport.h"
#include "testkit/ExceptionMessage.h"
#include "testkit/gui/BuilderFakes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using JuceVelmoraLib::Combobox;
using JuceVelmoraLib::ExclusiveComboboxValue;
using namespace actiontest;

namespace
{
const std::vector<std::string> kEight {"0", "1", "2", "3", "4", "5", "6", "7"};

// Fixture with three watched parameters of eight items and two combo boxes. The boxes belong to
// the fixture, and the context holds plain pointers to them, which the action uses to find them by
// title.
class ExclusiveCombos : public ActionFixture
{
protected:
    ExclusiveCombos()
    {
        for (std::int32_t id : {1, 2, 3})
        {
            // The assignment replaces the whole parameter, so the name has to be set after it.
            generator.mParameters[id] = testkit::gui::Items(kEight, 0);
            generator.mParameters[id].name = "Slot" + std::to_string(id);
        }
        for (const char* name : {"box1", "box2"})
        {
            boxes.push_back(std::make_unique<Combobox>(name, &generator, 1));
            context.mComponents[name] = boxes.back().get();
        }
    }

    std::unique_ptr<ExclusiveComboboxValue> Make(const std::string& extra = "")
    {
        return ExclusiveComboboxValue::Create(
            Parse(R"X(<exclusive_combobox )X" + extra + R"X(><multiple_params param="Slot1"/>
                <multiple_params param="Slot2"/><multiple_params param="Slot3"/>
                <combobox title="box1"/><combobox title="box2"/></exclusive_combobox>)X"),
            "excl", context);
    }

    void Choose(ExclusiveComboboxValue& action, std::int32_t id, int item)
    {
        // Index over last index: item 2 of 0 to 7 becomes 2/7.
        generator.mParameters[id].value = static_cast<float>(item) / 7.0f;
        action.UpdateViewFromModel(id);
    }

    // The disabled items of a box.
    std::vector<int> Disabled(size_t box)
    {
        std::vector<int> items;
        // The position of a flag is the item's index, so the result comes out in ascending order
        // whatever the order of the choices.
        const auto& flags = boxes[box]->GetDisabledFlags();
        for (size_t i = 0; i < flags.size(); ++i)
            if (flags[i])
                items.push_back(static_cast<int>(i));
        return items;
    }

    std::vector<std::unique_ptr<Combobox>> boxes;
};
} // namespace

TEST_F(ExclusiveCombos, ChosenItemsAreDisabledInEveryBoxAndReleasedWhenLeft)
{
    // All three slots start on item 0, yet 0 is missing from the lists below: building the action
    // disables nothing, and a slot counts only from its first update.
    auto action = Make();
    Choose(*action, 1, 2);
    Choose(*action, 2, 5);
    EXPECT_EQ(Disabled(0), (std::vector<int> {2, 5}));
    EXPECT_EQ(Disabled(1), (std::vector<int> {2, 5}));
    Choose(*action, 1, 3);
    EXPECT_EQ(Disabled(0), (std::vector<int> {3, 5}));
    // Two on one item: the one leaving releases it although the other still holds it.
    Choose(*action, 3, 5);
    Choose(*action, 3, 6);
    EXPECT_EQ(Disabled(1), (std::vector<int> {3, 6}));
}

TEST_F(ExclusiveCombos, NonExclusiveItemsStaySelectable)
{
    // The comma at the end adds no further value.
    auto action = Make(R"X(non-excl-values="0,7,")X");
    EXPECT_EQ(action->mNonExclusiveValues, (std::set<std::int32_t> {0, 7}));
    // Set by hand, so the test sees that choosing a non-exclusive item also clears a flag that was
    // already there, and does not merely leave it unset.
    boxes[0]->GetDisabledFlags()[7] = true;
    Choose(*action, 1, 7);
    Choose(*action, 2, 0);
    EXPECT_TRUE(Disabled(0).empty());
}

TEST_F(ExclusiveCombos, DestroyedBoxIsSkipped)
{
    auto action = Make();
    // The action was built while the box existed. From here on the context's entry for box1 points
    // to a destroyed object, so no other action may be built in this test.
    boxes[0].reset();
    Choose(*action, 1, 4);
    EXPECT_EQ(Disabled(1), std::vector<int> {4});
}

TEST_F(ExclusiveCombos, MalformedElementsFail)
{
    // Six items against the eight of the slots, for the first error below.
    generator.mParameters[4] = testkit::gui::Items({"a", "b", "c", "d", "e", "f"}, 0);
    generator.mParameters[4].name = "Six";
    SmartComponent plain("plain");
    context.mComponents["plain"] = &plain;
    // Calls Create directly because Make would add its own valid children around the faulty one.
    auto failure = [&](const std::string& body) {
        return testkit::MessageOf([&] {
            ExclusiveComboboxValue::Create(Parse("<exclusive_combobox>" + body + "</exclusive_combobox>"), "excl",
                                           context);
        });
    };
    EXPECT_EQ(failure(R"X(<multiple_params param="Slot1"/><multiple_params param="Six"/>)X"),
              "[ExclusiveComboboxValue] Not all the parameters have the same number of items");
    // A component that is no combo box is accepted without an error, whereas a title that finds no
    // component at all is refused.
    EXPECT_EQ(failure(R"X(<multiple_params param="Slot1"/><combobox title="plain"/>)X"), "<no exception>");
    EXPECT_EQ(failure(R"X(<multiple_params param="Slot1"/><combobox/>)X"), "Attribute (title) required not defined");
    EXPECT_EQ(failure(R"X(<multiple_params param="Slot1"/><combobox title="gone"/>)X"),
              "The ExclusiveComboboxValue target component gone has not been found.");
    EXPECT_EQ(failure(R"X(<multiple_params param="Slot1"/><slider/>)X"),
              "[ExclusiveComboboxValue] Unknown node slider");
}
