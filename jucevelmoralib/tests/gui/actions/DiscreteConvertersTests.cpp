// Discrete converters: each type sends its typed value, placeholders and "ConvertVoid", disabling, texts of
// indices without a table, table edits, constant and parameter converters, the input and output wiring of
// the element, and the errors of a malformed element.
#include "jucevelmoralib/src/actions/DiscreteConverters.h"

#include "ActionTestSupport.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "testkit/ExceptionMessage.h"
#include "testkit/gui/BuilderFakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using JuceVelmoraLib::DiscreteParamConverter;
using JuceVelmoraLib::DiscreteSignalConverter;
using namespace actiontest;

namespace
{
class DiscreteConverters : public ActionFixture
{
protected:
    DiscreteConverters() { AddRecorder("a"); }

    std::unique_ptr<DiscreteSignalConverter> Make(const std::string& tag, const std::string& attributes,
                                                  const std::string& children = "")
    {
        return DiscreteSignalConverter::Create(Parse("<" + tag + " " + attributes + ">" + children + "</" + tag + ">"),
                                               tag, "conv", context);
    }

    std::string Failure(const std::string& tag, const std::string& attributes, const std::string& children = "")
    {
        return testkit::MessageOf([&] { Make(tag, attributes, children); });
    }
};

struct TypeCase
{
    const char* type;
    const char* slot;
    const char* child;
    const char* expected;
};

class DiscreteConverterTypes : public DiscreteConverters, public testing::WithParamInterface<TypeCase>
{};

void PrintTo(const TypeCase& row, std::ostream* out)
{
    *out << row.type;
}

TEST_P(DiscreteConverterTypes, SendsTheTypedValueOfTheIndex)
{
    const TypeCase& row = GetParam();
    auto converter = Make("discrete_signal_converter",
                          std::string("type=\"") + row.type + "\" slot=\"" + row.slot + "\" dest=\"a\"",
                          std::string("<child ignore=\"1\"/>") + row.child);
    converter->Convert(0);
    converter->Convert(1);
    converter->Convert(2);
    EXPECT_EQ(TakeJournal(), std::vector<std::string> {row.expected});
}

const TypeCase kTypes[] = {
    {"string", "Str", R"X(<child string="Saw"/>)X", "a.Str Saw"},
    {"color", "Str", R"X(<child color="ff10a0c0"/>)X", "a.Str FF10A0C0"},
    {"int", "Int", R"X(<child int="7"/>)X", "a.Int 7"},
    {"double", "Dbl", R"X(<child double="0.5"/>)X", "a.Dbl 0.5"},
    {"string_int", "StrInt", R"X(<child string="x" int="3"/>)X", "a.StrInt x 3"},
    {"int_int", "IntInt", R"X(<child int1="1" int2="2"/>)X", "a.IntInt 1 2"},
    {"int_int_int", "IntIntInt", R"X(<child int1="1" int2="2" int3="2147483647"/>)X", "a.IntIntInt 1 2 2147483647"},
    {"double_double", "DblDbl", R"X(<child double1="1.5" double2="-2"/>)X", "a.DblDbl 1.5 -2"},
    {"gradient", "Str", R"X(<child gradient="ff00ff00"/>)X", "a.Str FF00FF00"},
};

INSTANTIATE_TEST_SUITE_P(Types, DiscreteConverterTypes, testing::ValuesIn(kTypes),
                         [](const testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.type); });
} // namespace

TEST_F(DiscreteConverters, PlaceholdersDisablingAndConvertVoid)
{
    auto converter = Make("discrete_signal_converter", R"X(type="int" slot="Int" dest="a")X",
                          R"X(<child int="10"/><child ignore="true" double="1"/><child int="30"/>)X");
    Call<void()>(*converter, "ConvertVoid");
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"a.Int 10", "a.Int 30"}));
    Call<void(std::int32_t)>(*converter, "SetDisabled", 1);
    Call<void(std::int32_t)>(*converter, "Convert", 0);
    EXPECT_TRUE(TakeJournal().empty());
    Call<void(std::int32_t)>(*converter, "SetDisabled", -1);
    Call<void(std::int32_t)>(*converter, "Convert", 0);
    EXPECT_EQ(TakeJournal(), std::vector<std::string> {"a.Int 10"});
}

TEST_F(DiscreteConverters, StringConverterWithoutTableSendsTheIndexEvenDisabled)
{
    auto converter = Make("discrete_signal_converter", R"X(type="string" slot="Str" dest="a")X");
    Call<void(std::int32_t)>(*converter, "SetDisabled", 1);
    converter->Convert(5);
    converter->Convert(-3);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"a.Str 5", "a.Str -3"}));
}

TEST_F(DiscreteConverters, ChangeChildValueEditsTheTableOnly)
{
    auto converter = Make("discrete_signal_converter", R"X(type="int" slot="Int" dest="a")X", R"X(<child int="1"/>)X");
    Call<void(std::int32_t, std::int32_t)>(*converter, "ChangeChildValue", 42, 0);
    Call<void(std::int32_t, std::int32_t)>(*converter, "ChangeChildValue", 43, 1);
    Call<void(std::int32_t, std::int32_t)>(*converter, "ChangeChildValue", 44, -1);
    EXPECT_EQ(converter->GetChildren().size(), 1u);
    converter->Convert(0);
    EXPECT_EQ(TakeJournal(), std::vector<std::string> {"a.Int 42"});
    auto doubles = Make("discrete_signal_converter", R"X(type="double")X", R"X(<child double="1"/>)X");
    SignalSlotEntry entry;
    EXPECT_FALSE(doubles->GetSlot("ChangeChildValue", entry));
}

TEST_F(DiscreteConverters, InputSignalsFeedConvertOrConvertVoid)
{
    Recorder& source = AddRecorder("src");
    auto byIndex = Make("discrete_signal_converter", R"X(type="int" signal="OutInt" src="src" slot="Int" dest="a")X",
                        R"X(<child int="5"/><child int="6"/>)X");
    source.mOutInt(1);
    EXPECT_EQ(TakeJournal(), std::vector<std::string> {"a.Int 6"});
    SmartComponent button("button");
    context.mComponents["button"] = &button;
    Signal<void()> pressed;
    button.RegisterSignal<void()>("Pressed", &pressed);
    auto all = Make("discrete_signal_converter", R"X(type="int" signal="Pressed" src="button" slot="Int" dest="a")X",
                    R"X(<child int="5"/><child int="6"/>)X");
    pressed();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"a.Int 5", "a.Int 6"}));
    all.reset();
}

TEST_F(DiscreteConverters, ASignalAskedForAgainKeepsItsObjectAndTakesNewConnections)
{
    auto converter = Make("discrete_signal_converter", R"X(type="int" slot="Int" dest="a")X",
                          R"X(<child int="5"/><child int="6"/>)X");
    // Asked again, the registered object stays the one the converter sends through, without its connections.
    ASSERT_TRUE(converter->CreateSignal("IntChanged"));
    Recorder& again = AddRecorder("b");
    ASSERT_TRUE(SignalConnector(*converter, again).Connect("IntChanged", "Int"));
    converter->Convert(1);
    EXPECT_EQ(TakeJournal(), std::vector<std::string> {"b.Int 6"});
}

TEST_F(DiscreteConverters, ConstantConverterSendsOnceConnected)
{
    auto converter = Make("discrete_constant_converter", R"X(type="string" constant="1" slot="Str" dest="a")X",
                          R"X(<child string="zero"/><child string="one"/>)X");
    EXPECT_EQ(TakeJournal(), std::vector<std::string> {"a.Str one"});
    auto past = Make("discrete_constant_converter", R"X(type="string" constant="2" slot="Str" dest="a")X",
                     R"X(<child string="zero"/><child string="one"/>)X");
    EXPECT_TRUE(TakeJournal().empty());
}

TEST_F(DiscreteConverters, ParameterConverterFollowsAndSetsItsParameter)
{
    generator.mParameters[3] = testkit::gui::Items({"Sine", "Tri", "Saw", "Square"}, 0);
    generator.mParameters[3].name = "Wave";
    auto made = Make("discrete_param_converter", R"X(param="Wave" type="string" slot="Str" dest="a")X");
    auto& converter = dynamic_cast<DiscreteParamConverter&>(*made);
    converter.onAllGUILoaded();
    EXPECT_EQ(TakeJournal(), std::vector<std::string> {"a.Str Sine"});

    Call<void()>(converter, "SetParamValue_3");
    EXPECT_FLOAT_EQ(generator.mParameters[3].value, 1.0f);
    // The notified write came back as a model update.
    EXPECT_EQ(TakeJournal(), std::vector<std::string> {"a.Str Square"});
    Call<void(std::int32_t)>(converter, "SetParamValue", 4);
    Call<void(std::int32_t)>(converter, "SetParamValue", -1);
    EXPECT_FLOAT_EQ(generator.mParameters[3].value, 1.0f);
    SignalSlotEntry entry;
    EXPECT_FALSE(converter.GetSlot("SetParamValue_4", entry));

    generator.mParameters[3].value = 0.5f;
    converter.UpdateViewFromModel(3);
    EXPECT_EQ(TakeJournal(), std::vector<std::string> {"a.Str Saw"});
}

TEST_F(DiscreteConverters, ParameterConverterWithoutSignallingStaysQuiet)
{
    generator.mParameters[3] = testkit::gui::Items({"A", "B"}, 1);
    generator.mParameters[3].name = "P";
    auto made = Make("discrete_param_converter",
                     R"X(param="P" type="int" slot="Int" dest="a" signal_on_param_changed="0")X");
    made->onAllGUILoaded();
    EXPECT_TRUE(TakeJournal().empty());
    Call<void()>(*made, "ConvertAndSignalParam");
    EXPECT_EQ(TakeJournal(), std::vector<std::string> {"a.Int 1"});
}

TEST_F(DiscreteConverters, MalformedElementsFailWithTheirTexts)
{
    generator.mParameters[3] = testkit::gui::Items({"A", "B"}, 0);
    generator.mParameters[3].name = "P";
    generator.mParameters[4].name = "Continuous";
    generator.mParameters[4].value = 0.5f;
    const char* signal = "discrete_signal_converter";
    EXPECT_EQ(Failure(signal, ""), "Attribute (type) required not defined");
    EXPECT_EQ(Failure(signal, R"X(type="Int")X"), "[discrete_signal_converter] Unknown type Int");
    EXPECT_EQ(Failure("discrete_param_converter", R"X(param="P" type="Int")X"),
              "[discrete_param_converter] Unknown type Int");
    EXPECT_EQ(Failure(signal, R"X(type="string")X", R"X(<child ignore="1" string="x"/>)X"),
              "[discrete_signal_converter] ignored child can't have a value.conv");
    EXPECT_EQ(Failure(signal, R"X(type="int_int")X", R"X(<child int1="1"/>)X"),
              "Attribute (int2) required not defined");
    EXPECT_EQ(Failure("discrete_constant_converter", R"X(type="int" constant="-1")X", R"X(<child int="1"/>)X"),
              "conv: attribute constant must be positive.");
    EXPECT_EQ(Failure("discrete_constant_converter", R"X(type="int")X", R"X(<child int="1"/>)X"),
              "conv: Attribute (constant) required not defined");
    EXPECT_NE(
        Failure("discrete_param_converter", R"X(param="P" type="double")X").find("discrete values but this not match"),
        std::string::npos);
    EXPECT_NE(Failure("discrete_param_converter", R"X(param="Continuous" type="int")X").find("should be discrete"),
              std::string::npos);
    EXPECT_EQ(Failure(signal, R"X(type="int" signal="Nothing" src="a")X"), "this signal is not registered: Nothing");
    EXPECT_EQ(Failure(signal, R"X(type="int" slot="Str" dest="a")X", R"X(<child int="1"/>)X"),
              "Cannot connect discrete converter (conv) to slot Str for component (a)");
    EXPECT_EQ(Failure(signal, R"X(type="int" signal="OutStr" src="a")X"),
              "Cannot connect signal OutStr from component (a) to discrete converter (conv)");
}
