/*
 * Exercises parameters from two ends: what a host reads from a VstParam, and what listeners hear
 * when a value changes. Recorder is the usual listener; it logs each call, and the tests compare
 * counts, ids and sources after SetValue or NotifyListeners. Most tests build parameters and a
 * ParameterNotifier directly and pass a null notifier where no listener matters, while the
 * controller test goes through FakeManager. Sharing of names, facts and mappings is checked by
 * comparing addresses or object size, since equal contents alone would not show it. Rejected input
 * is checked twice where it matters: the old value must survive, and the expected number of log
 * lines must appear.
 */
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/GuiParamController.h"
#include "wrapperlib/src/Params/ParameterNotifier.h"
#include "wrapperlib/src/Params/VstParam.h"

#include "testkit/LogCapture.h"
#include "testkit/ScopedDecimalComma.h"
#include "basictools/xml_tools.h"
#include "wrapperlib/tests/ParamObjectFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace WrapperLib;
namespace Vst = Steinberg::Vst;

namespace
{
// Reads up to the first zero unit, so the text must be terminated. A missing terminator in a host
// text would show here as trailing garbage or an overrun.
std::string Utf8(const Vst::TChar* text)
{
    std::u16string wide;
    for (size_t i = 0; text[i] != 0; ++i)
        wide.push_back(static_cast<char16_t>(text[i]));
    return xml_tools::WideToUtf8(wide);
}

// Widens byte by byte, which is right for ASCII only: a multi-byte UTF-8 character would become
// several units.
std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Passes out straight through. Callers preset it to -1, which is no normalized value, to see
// whether a failed parse left it alone.
bool FromString(const VstParam& param, const std::string& text, double& out)
{
    const std::u16string wide = Wide(text);
    return param.fromString(reinterpret_cast<const Vst::TChar*>(wide.c_str()), out);
}

// Records every notification; an optional hook runs inside it.
struct Recorder : IParamListener
{
    void ParamChangedNotification(ParamId id, const ParamValue& value, int source) override
    {
        // Values that are not floats are logged as -1, so GetFloat is not called on them. The
        // entry is written before the hook runs, so a call counts even when its hook removes this
        // very listener.
        calls.push_back({id, value.IsFloat() ? value.GetFloat() : -1.0f, source});
        if (hook)
            hook();
    }
    struct Call
    {
        ParamId id;
        float value;
        int source;
    };
    std::vector<Call> calls;
    std::function<void()> hook;
};

struct VstCase
{
    const char* name;
    // Empty means a continuous parameter; otherwise the parameter is built as a list.
    std::vector<std::string> items;
    // The unit as given and as GetUnit must return it; hostUnit is what the host sees. For "s-ms"
    // the host gets "s", for "ms-s" it gets "ms".
    const char* unit;
    float defaultValue;
    int32_t flags;
    // Null means the name is cut to 127 times 'x'.
    const char* title;
    const char* hostUnit;
    // One less than the number of items, so four waves give 3. A single item gives 0, like a
    // continuous parameter.
    int32_t steps;
};
} // namespace

TEST(VstParamTest, HostSeesTitleUnitsStepsDefaultAndFlags)
{
    const std::string longName(200, 'x');
    // Texts past plain ASCII: multi-byte, invalid bytes (replaced), a pair of UTF-16 units, and cuts at 127 units
    // with the first non-ASCII byte before, at and after the cut.
    const std::string accented = "Gr\xC3\xB6\xC3\x9F"
                                 "e";
    // 201 units long. The cut keeps 100 + 1 + 26 = 127 of them, which is longAccentedCut.
    const std::string longAccented = std::string(100, 'x') + "\xC3\xA9" + std::string(100, 'x');
    const std::string longAccentedCut = std::string(100, 'x') + "\xC3\xA9" + std::string(26, 'x');
    const std::string cutBeforeAccent = std::string(127, 'x') + "\xC3\xA9";
    // 128 units in 129 bytes. The cut drops the last 'x' and leaves 127 units, which take 126 + 2
    // = 128 bytes in UTF-8, hence the substr below.
    const std::string accentAtCut = std::string(126, 'x') + "\xC3\xA9" + "x";
    const std::string accentAtCutTitle = accentAtCut.substr(0, 128);
    // The table holds bare pointers into the strings above, so those must outlive it. Some
    // literals are split after an escape because the next letter, such as 'B', would be read as a
    // further hex digit.
    const VstCase cases[] = {
        {accented.c_str(), {}, "\xC2\xB0", 0.0f, 0, accented.c_str(), "\xC2\xB0", 0},
        {"A\xFF"
         "B",
         {},
         "",
         0.0f,
         0,
         "A\xEF\xBF\xBD"
         "B",
         "",
         0},
        {"Note \xF0\x9F\x8E\xB5", {}, "", 0.0f, 0, "Note \xF0\x9F\x8E\xB5", "", 0},
        {longAccented.c_str(), {}, "", 0.0f, 0, longAccentedCut.c_str(), "", 0},
        {cutBeforeAccent.c_str(), {}, "", 0.0f, 0, nullptr, "", 0},
        {accentAtCut.c_str(), {}, "", 0.0f, 0, accentAtCutTitle.c_str(), "", 0},
        {"Cutoff", {}, "Hz", 0.25f, VstFlags::CanAutomate, "Cutoff", "Hz", 0},
        {"Decay", {}, "s-ms", 0.5f, VstFlags::CanAutomate | VstFlags::MeterValue, "Decay", "s", 0},
        {"Delay", {}, "ms-s", 0.5f, VstFlags::ReadOnly, "Delay", "ms", 0},
        {"Time", {}, "ms", 0.5f, 0, "Time", "ms", 0},
        {"Wave", {"Saw", "Square", "Tri", "Sine"}, "", 1.0f, VstFlags::CanAutomate, "Wave", "", 3},
        {"", {}, "", 0.0f, 0, "", "", 0},
        {longName.c_str(), {"One"}, "", 0.0f, 0, nullptr, "", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Given to the parameter by address, so it is declared before it and outlives it.
        ItemList items;
        items.mTexts = c.items;
        VstParam param(7, !c.items.empty(), c.name, c.unit, c.defaultValue, c.flags, &items, 0,
                       MappingTools::PotardMapper(), nullptr);
        const Vst::ParameterInfo info = param.GetHostInfo();
        EXPECT_EQ(info.id, 7u);
        if (c.title != nullptr)
            EXPECT_EQ(Utf8(info.title), c.title);
        else
            EXPECT_EQ(Utf8(info.title), std::string(127, 'x'));
        EXPECT_EQ(Utf8(info.shortTitle), Utf8(info.title));
        EXPECT_EQ(Utf8(info.units), c.hostUnit);
        EXPECT_EQ(param.GetUnit(), c.unit);
        EXPECT_EQ(info.stepCount, c.steps);
        // The defaults in the table are exact in binary, so widening float to double adds no
        // difference.
        EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, c.defaultValue);
        EXPECT_EQ(info.flags, c.flags);
        EXPECT_DOUBLE_EQ(param.getNormalized(), c.defaultValue);
        EXPECT_FLOAT_EQ(param.GetValue().GetFloat(), c.defaultValue);
    }
}

TEST(VstParamTest, ListConversionsAndTexts)
{
    ItemList items;
    items.mTexts = {"Saw", "Square", "Tri", "Sine"};
    VstParam param(1, true, "Wave", "", 0.0f, 1, &items, 0, MappingTools::PotardMapper(), nullptr);
    // Four items give the indices 0 to 3. Input outside 0 to 1 is held in range, so -0.5 gives 0,
    // and 1.0 gives the last index rather than one past it.
    EXPECT_EQ(param.toPlain(0.99), 3.0);
    EXPECT_EQ(param.toPlain(0.25), 1.0);
    EXPECT_EQ(param.toPlain(1.0), 3.0);
    EXPECT_EQ(param.toPlain(-0.5), 0.0);
    EXPECT_DOUBLE_EQ(param.toNormalized(3.0), 1.0);
    // Takes each index to its text and back. Index 1 becomes 1/3, shows as "Square", and that text
    // parses to 1/3 again.
    for (int i = 0; i < 4; ++i)
    {
        Vst::String128 text;
        param.toString(param.toNormalized(i), text);
        EXPECT_EQ(Utf8(text), items.mTexts[static_cast<size_t>(i)]);
        double normalized = -1.0;
        ASSERT_TRUE(FromString(param, items.mTexts[static_cast<size_t>(i)], normalized));
        EXPECT_DOUBLE_EQ(normalized, i / 3.0);
    }
    double normalized = -1.0;
    // Digits that match no item text are taken as an index: "2" gives 2/3.
    EXPECT_TRUE(FromString(param, "2", normalized));
    EXPECT_DOUBLE_EQ(normalized, 2.0 / 3.0);
    // Item texts match by case, so "square" fails, and so do the indices 4 and -1 outside the
    // list. A failure must leave the output as it was, which is why it is reset on each pass.
    for (const char* bad : {"", "square", "4", "-1", "abc"})
    {
        normalized = -1.0;
        EXPECT_FALSE(FromString(param, bad, normalized)) << bad;
        EXPECT_EQ(normalized, -1.0) << bad;
    }
    // A null text is refused rather than read.
    EXPECT_FALSE(param.fromString(nullptr, normalized));
}

TEST(VstParamTest, EmptyItemListGivesEmptyText)
{
    ItemList empty;
    // Marked as a list although it has no items, so there is no last index to scale by.
    VstParam param(1, true, "Nothing", "", 0.0f, 0, &empty, 0, MappingTools::PotardMapper(), nullptr);
    Vst::String128 text;
    // Planted so that the check fails if toString returns without writing a terminator.
    text[0] = 'q';
    param.toString(0.7, text);
    EXPECT_EQ(Utf8(text), "");
    // Both conversions fall back to 0, even for 2.0, which lies outside any list here.
    EXPECT_EQ(param.toPlain(0.7), 0.0);
    EXPECT_EQ(param.toNormalized(2.0), 0.0);
}

TEST(VstParamTest, ContinuousTextsAndRoundTrips)
{
    VstParam param(2, false, "Gain", "dB", 0.5f, 1, nullptr, 0, MappingTools::PotardMapper(-200.0f, 200.0f), nullptr);
    // Texts carry three significant digits, so the number of decimals shrinks as the value grows:
    // 0.500, 1.50, 12.3, -150.
    struct
    {
        double plain;
        const char* text;
    } cases[] = {{12.345, "12.3"}, {0.5, "0.500"}, {-150.0, "-150"}, {1.5, "1.50"}, {0.0, "0.000"}};
    for (const auto& c : cases)
    {
        Vst::String128 text;
        param.toString(param.toNormalized(c.plain), text);
        EXPECT_EQ(Utf8(text), c.text) << c.plain;
        double normalized = -1.0;
        ASSERT_TRUE(FromString(param, c.text, normalized));
        // The text has lost digits, so the way back is only near: 12.345 shows as "12.3", which is
        // 0.045 off and within 0.06.
        EXPECT_NEAR(param.toPlain(normalized), c.plain, 0.06);
    }
    for (double n : {0.0, 0.125, 0.5, 0.75, 1.0})
        EXPECT_NEAR(param.toNormalized(param.toPlain(n)), n, 1e-6);
    testkit::LogCapture log("parameters debug\n");
    double normalized = -1.0;
    // Both texts are refused with one log line each. "nan" needs its own case because the usual
    // number parsers accept it as a number.
    EXPECT_FALSE(FromString(param, "loud", normalized));
    EXPECT_FALSE(FromString(param, "nan", normalized));
    EXPECT_EQ(normalized, -1.0);
    EXPECT_EQ(log.Lines().size(), 2u);
}

// A host that sets a locale with a decimal comma sees and types the same texts.
TEST(VstParamTest, ContinuousTextsKeepTheirPointUnderAHostsDecimalComma)
{
    testkit::ScopedDecimalComma comma;
    // Depends on the locales installed on the machine, so the test is skipped rather than failed
    // without one.
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma";
    VstParam param(2, false, "Gain", "dB", 0.5f, 1, nullptr, 0, MappingTools::PotardMapper(-200.0f, 200.0f), nullptr);
    Vst::String128 text;
    // Formatting that followed the locale would give "12,3" here.
    param.toString(param.toNormalized(12.345), text);
    EXPECT_EQ(Utf8(text), "12.3");
    double normalized = -1.0;
    // A parser that followed the locale would stop at the point and read 0, which misses 0.5 by
    // far more than the tolerance.
    ASSERT_TRUE(FromString(param, "0.5", normalized));
    EXPECT_NEAR(param.toPlain(normalized), 0.5, 0.06);
}

TEST(VstParamTest, SetDataBySourceAndNaN)
{
    ParameterNotifier notifier;
    VstParam param(3, false, "Level", "", 0.0f, 1, nullptr, 0, MappingTools::PotardMapper(), &notifier);
    // The same 1.5 is kept as it is from source 0 but limited to 1.0 from source 2, so the range
    // check depends on who sets the value.
    param.SetValue(ParamValue(1.5f), 0, NotifyMode::Never);
    EXPECT_DOUBLE_EQ(param.getNormalized(), 1.5);
    param.SetValue(ParamValue(1.5f), 2, NotifyMode::Never);
    EXPECT_DOUBLE_EQ(param.getNormalized(), 1.0);
    param.SetValue(ParamValue(0.25f), 1, NotifyMode::Never);
    EXPECT_DOUBLE_EQ(param.getNormalized(), 0.25);

    testkit::LogCapture log("parameters debug\n");
    // NaN is dropped before it is stored, even with NotifyMode::Always: 0.25 from the step before
    // stays, and one log line tells of it.
    param.SetValue(ParamValue(std::numeric_limits<float>::quiet_NaN()), 2, NotifyMode::Always);
    EXPECT_FLOAT_EQ(param.GetValue().GetFloat(), 0.25f);
    EXPECT_DOUBLE_EQ(param.getNormalized(), 0.25);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].message.find("NaN"), std::string::npos);

    // An empty name is replaced, and the host title follows the replacement.
    param.SetName("");
    EXPECT_EQ(param.GetName(), "Undefined");
    EXPECT_EQ(Utf8(param.GetHostInfo().title), "Undefined");
}

// Every instance holds parameters of the same facts: they are kept once, outside the parameters, and each
// parameter keeps its own id, unit and name.
TEST(VstParamTest, EqualFactsAreKeptOnceAndEachParameterKeepsItsIdUnitAndName)
{
    // A ParameterInfo carries three String128 texts: title, short title and units. An object
    // smaller than those three cannot hold a ParameterInfo of its own.
    EXPECT_LT(sizeof(VstParam), 3 * sizeof(Vst::String128));
    const auto make = [](ParamId id, const std::string& name) {
        return std::make_unique<VstParam>(id, false, name, "ms-s", 0.5f, Vst::ParameterInfo::kCanAutomate, nullptr, 0,
                                          MappingTools::PotardMapper(), nullptr);
    };
    auto first = make(1, "Decay");
    auto second = make(2, "Decay");
    // Changed only after both parameters exist with equal facts, so a write into the shared part
    // would show up in first.
    second->SetUnitId(5);
    second->SetName("Macro 2");
    const Vst::ParameterInfo a = first->GetHostInfo();
    const Vst::ParameterInfo b = second->GetHostInfo();
    EXPECT_EQ(a.id, 1u);
    EXPECT_EQ(b.id, 2u);
    EXPECT_EQ(a.unitId, 0);
    EXPECT_EQ(b.unitId, 5);
    EXPECT_EQ(Utf8(a.title), "Decay");
    EXPECT_EQ(Utf8(a.shortTitle), "Decay");
    EXPECT_EQ(Utf8(b.title), "Macro 2");
    EXPECT_EQ(Utf8(b.shortTitle), "Macro 2");
    // The rename replaces the titles alone; unit, flags and default still come from the common
    // facts.
    EXPECT_EQ(Utf8(b.units), "ms");
    EXPECT_EQ(b.flags, Vst::ParameterInfo::kCanAutomate);
    EXPECT_DOUBLE_EQ(b.defaultNormalizedValue, 0.5);

    // Facts whose last holder went are made anew, equal.
    first.reset();
    second.reset();
    // The temporary parameter is gone after this statement, so the info is kept as a copy.
    const Vst::ParameterInfo again = make(3, "Decay")->GetHostInfo();
    EXPECT_EQ(Utf8(again.title), "Decay");
    EXPECT_EQ(again.id, 3u);
}

// Parameters with equal mappings hold one; a mapping that differs in any field (a sign of zero included) is its
// own, and each parameter converts by the mapping it was given or last set.
TEST(VstParamTest, EqualMappingsAreKeptOnceAndEachParameterConvertsByItsOwn)
{
    using MappingTools::PotardMapper;
    const auto make = [](ParamId id, const PotardMapper& mapping) {
        return std::make_unique<VstParam>(id, false, "Cutoff", "Hz", 0.5f, Vst::ParameterInfo::kCanAutomate, nullptr, 0,
                                          mapping, nullptr);
    };
    // Every entry of others is set against this one, and the ones built from its numbers differ
    // from it in a single field.
    const PotardMapper base(20.0f, 2000.0f, MappingTools::kMappingExp, 3.0f);
    PotardMapper reversed = base;
    reversed.SetReversed(true);
    PotardMapper decimals = base;
    decimals.SetMinDecimals(2);
    // 0.0f and -0.0f compare equal with ==, yet the two mappings holding them must stay apart, so
    // plain float equality is not enough to find a match.
    const PotardMapper others[] = {PotardMapper(20.0f, 2000.0f, MappingTools::kMappingExp, 3.5f),
                                   PotardMapper(20.0f, 2000.0f, MappingTools::kMappingBipolarExp, 3.0f),
                                   PotardMapper(20.0f, 2001.0f, MappingTools::kMappingExp, 3.0f),
                                   PotardMapper(0.0f, 1.0f),
                                   PotardMapper(-0.0f, 1.0f),
                                   reversed,
                                   decimals};
    const auto first = make(1, base);
    const auto second = make(2, PotardMapper(base));
    // Compares addresses: second was given a copy of base, so one address means that the stored
    // mapping was found again.
    EXPECT_EQ(&first->GetMapping(), &second->GetMapping());
    std::vector<std::unique_ptr<VstParam>> distinct;
    for (size_t i = 0; i < std::size(others); ++i)
    {
        distinct.push_back(make(static_cast<ParamId>(10 + i), others[i]));
        EXPECT_NE(&distinct.back()->GetMapping(), &first->GetMapping()) << i;
        // Each new mapping is also held against the earlier ones, so two variants cannot pass by
        // sharing with each other.
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(&distinct.back()->GetMapping(), &distinct[j]->GetMapping()) << i << " " << j;
        // An exact comparison works because the expected value comes from the same mapping with
        // the same float input.
        for (const double x : {0.0, 0.3, 1.0})
            EXPECT_EQ(distinct.back()->toPlain(x), others[i].NormalizedToMapped(static_cast<float>(x))) << i;
    }

    // Setting a mapping that distinct[0] already holds must join that one. The loop below then
    // shows that first, which shared with second until now, still converts by base.
    second->SetMapping(others[0]);
    EXPECT_EQ(&second->GetMapping(), &distinct[0]->GetMapping());
    for (const double x : {0.0, 0.3, 1.0})
    {
        EXPECT_EQ(first->toPlain(x), base.NormalizedToMapped(static_cast<float>(x)));
        EXPECT_EQ(second->toPlain(x), others[0].NormalizedToMapped(static_cast<float>(x)));
    }
    EXPECT_EQ(second->toNormalized(200.0), others[0].ValueToNormalized(200.0f));
}

TEST(BaseParameterTest, NotifyModes)
{
    ParameterNotifier notifier;
    InternalParam param(MakeParamId(0, 4, true), "P", false, nullptr, "", 0.0f, &notifier);
    Recorder recorder;
    notifier.AddListener(param.GetId(), &recorder, false);

    // The first call changes 0.0 to 0.3 and is heard; the second brings the same float and is not.
    param.SetValue(ParamValue(0.3f), 11, NotifyMode::WhenChanged);
    param.SetValue(ParamValue(0.3f), 11, NotifyMode::WhenChanged);
    EXPECT_EQ(recorder.calls.size(), 1u);
    // Equal bytes sent twice are heard twice, 1 + 2 = 3, so WhenChanged holds back a repeated
    // float but not repeated bytes.
    const uint8_t bytes[3] = {1, 2, 3};
    param.SetValue(ParamValue(bytes, 3), 11, NotifyMode::WhenChanged);
    param.SetValue(ParamValue(bytes, 3), 11, NotifyMode::WhenChanged);
    EXPECT_EQ(recorder.calls.size(), 3u);
    // Stored silently, but remembered as a pending change. That is why the next call, with the
    // same 0.4 and WhenChanged, is heard as the fourth.
    param.SetValue(ParamValue(0.4f), 4, NotifyMode::Never);
    EXPECT_EQ(recorder.calls.size(), 3u);
    EXPECT_TRUE(param.HasPendingChange());
    param.SetValue(ParamValue(0.4f), 4, NotifyMode::WhenChanged);
    EXPECT_EQ(recorder.calls.size(), 4u);
    // Nothing is pending any more and the value is equal, so this fifth call comes from Always
    // alone.
    param.SetValue(ParamValue(0.4f), 4, NotifyMode::Always);
    EXPECT_EQ(recorder.calls.size(), 5u);
    EXPECT_EQ(recorder.calls.back().source, 4);
}

TEST(ParameterNotifierTest, EachListenerHearsEveryChangeOnce)
{
    ParameterNotifier notifier;
    Recorder a, b;
    const ParamId id = MakeParamId(1, 9, false);
    notifier.AddListener(id, &a, false);
    // A second registration under the same id must not double the calls, and the null listener
    // below must be ignored.
    notifier.AddListener(id, &a, false);
    notifier.AddListener(id, &b, false);
    notifier.AddListener(id, nullptr, false);
    notifier.NotifyListeners(id, ParamValue(0.5f), 11);
    // Another index in the same slot, which neither recorder may hear.
    notifier.NotifyListeners(MakeParamId(1, 10, false), ParamValue(0.5f), 11);
    EXPECT_EQ(a.calls.size(), 1u);
    EXPECT_EQ(b.calls.size(), 1u);
    EXPECT_EQ(a.calls[0].id, id);
    EXPECT_EQ(a.calls[0].source, 11);
}

TEST(ParameterNotifierTest, RegistrationChangesDuringNotification)
{
    ParameterNotifier notifier;
    const ParamId id = MakeParamId(0, 1, true);
    Recorder first, second, late;
    notifier.AddListener(id, &first, false);
    notifier.AddListener(id, &second, false);
    // Whichever runs first removes both and adds a third; the walk still reaches the other.
    auto hook = [&] {
        // Guarded because the hook may run for both recorders, and removing a listener that is no
        // longer registered writes a log line.
        if (first.IsRegistered(id))
            notifier.RemoveListener(id, &first);
        if (second.IsRegistered(id))
            notifier.RemoveListener(id, &second);
        // Runs again if the second hook does, which is then a duplicate registration. A listener
        // added during a notification is not told of that one, only of the next.
        notifier.AddListener(id, &late, false);
    };
    first.hook = hook;
    second.hook = hook;
    notifier.NotifyListeners(id, ParamValue(0.1f), 11);
    EXPECT_EQ(first.calls.size(), 1u);
    EXPECT_EQ(second.calls.size(), 1u);
    EXPECT_TRUE(late.calls.empty());
    // Both removals have taken effect by now, so the first two counts stay at 1 and only late is
    // called.
    notifier.NotifyListeners(id, ParamValue(0.2f), 11);
    EXPECT_EQ(first.calls.size(), 1u);
    EXPECT_EQ(second.calls.size(), 1u);
    EXPECT_EQ(late.calls.size(), 1u);
}

TEST(ParameterNotifierTest, PendingMapsAndBadRemovals)
{
    const ParamId id = MakeParamId(2, 3, false);
    // Declared outside the block so that it outlives the notifier, which the last check needs.
    Recorder listener;
    {
        ParameterNotifier notifier;
        // Registered in the pending map, which notifications do not reach until CommitPending is
        // called for the id's slot, here 2.
        notifier.AddListener(id, &listener, true);
        notifier.NotifyListeners(id, ParamValue(0.1f), 11);
        EXPECT_TRUE(listener.calls.empty());
        notifier.CommitPending(2);
        notifier.NotifyListeners(id, ParamValue(0.1f), 11);
        EXPECT_EQ(listener.calls.size(), 1u);
        // Exchanges the live and the pending map of the slot, so the committed listener is now
        // found on the pending side. The second swap puts it back for the checks that follow.
        notifier.SwapSlotMaps(2);
        EXPECT_NE(notifier.FindListeners(id, true), nullptr);
        notifier.SwapSlotMaps(2);

        testkit::LogCapture log("internal debug\n");
        Recorder stranger;
        // Two misuses, one log line each: removing a listener that was not added, and adding one
        // under kNoParamId.
        notifier.RemoveListener(id, &stranger);
        notifier.AddListener(kNoParamId, &stranger, false);
        EXPECT_FALSE(stranger.IsRegistered(kNoParamId));
        ASSERT_EQ(log.Lines().size(), 2u);
        EXPECT_NE(log.Lines()[0].message.find(":could not find listener to remove "), std::string::npos);
        // The failed removal must not have touched the real listener.
        EXPECT_EQ(notifier.FindListeners(id, false)->size(), 1u);
    }
    // The notifier went first: the listener no longer points at it.
    EXPECT_FALSE(listener.IsRegistered(id));
}

// Ids that share an index (plain and internal, two slots) or lie at the edges of the array by index keep their
// own listeners through adding, committing, removing and swapping.
TEST(ParameterNotifierTest, IdsSharingAnIndexOrAtTheArraysEdgeKeepTheirOwnListeners)
{
    // The array covers the indices 0 to limit - 1; an id with index limit lies just past it and
    // must work all the same.
    const uint32_t limit = ParameterNotifier::ListenerMap::kIndexLimit;
    // The order matters: the first four ids belong to slot 0 and the last two to slot 1. The swap
    // of slot 0 further down loops over exactly those four.
    const ParamId ids[] = {MakeParamId(0, 0, false),     MakeParamId(0, 0, true),  MakeParamId(0, limit - 1, false),
                           MakeParamId(0, limit, false), MakeParamId(1, 0, false), MakeParamId(1, limit - 1, true)};
    constexpr size_t kCount = std::size(ids);
    ParameterNotifier notifier;
    std::array<Recorder, kCount> live, pending;
    for (size_t i = 0; i < kCount; ++i)
    {
        // Each id gets one live and one pending listener, so a mix-up of ids or of the two maps
        // shows in what each recorder heard.
        notifier.AddListener(ids[i], &live[i], false);
        notifier.AddListener(ids[i], &pending[i], true);
    }
    const auto notifyAll = [&] {
        for (const ParamId id : ids)
            notifier.NotifyListeners(id, ParamValue(0.5f), 11);
    };
    // Lists the ids in the order they were heard, so a call meant for a neighbouring id shows up
    // as well as a missing one.
    const auto heard = [](const Recorder& recorder) {
        std::vector<ParamId> got;
        for (const auto& call : recorder.calls)
            got.push_back(call.id);
        return got;
    };
    notifyAll();
    for (size_t i = 0; i < kCount; ++i)
    {
        EXPECT_EQ(heard(live[i]), std::vector<ParamId> {ids[i]}) << i;
        EXPECT_TRUE(pending[i].calls.empty()) << i;
    }

    // The plain id 0 leaves; its internal twin and slot 1's id 0 stay. The pending sets join the live ones.
    notifier.RemoveListener(ids[0], &live[0]);
    // No set is left once its last listener goes. The pending listener of the same id does not
    // count here, as it sits in the other map.
    EXPECT_EQ(notifier.FindListeners(ids[0], false), nullptr);
    notifier.CommitPending(0);
    notifier.CommitPending(1);
    notifyAll();
    // Still 1 from the first round, as it was removed before the second. The other live recorders
    // reach 2, and the pending ones hear their first call.
    EXPECT_EQ(live[0].calls.size(), 1u);
    for (size_t i = 0; i < kCount; ++i)
    {
        if (i != 0)
        {
            EXPECT_EQ(heard(live[i]), (std::vector<ParamId> {ids[i], ids[i]})) << i;
        }
        EXPECT_EQ(heard(pending[i]), std::vector<ParamId> {ids[i]}) << i;
        EXPECT_EQ(notifier.FindListeners(ids[i], true), nullptr) << i;
    }

    // Swapped away, nothing is heard; swapped back, the same sets answer.
    notifier.SwapSlotMaps(0);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(notifier.FindListeners(ids[i], false), nullptr) << i;
    // The live and the committed listener share one set after the commit, and the set moves as a
    // whole.
    EXPECT_EQ(notifier.FindListeners(ids[3], true)->size(), 2u);
    notifier.SwapSlotMaps(0);

    // Every listener leaves: each set goes, and a listener added again is heard alone.
    for (size_t i = 0; i < kCount; ++i)
    {
        // live[0] was removed earlier, and removing it again would be a bad removal.
        if (i != 0)
            notifier.RemoveListener(ids[i], &live[i]);
        notifier.RemoveListener(ids[i], &pending[i]);
        EXPECT_EQ(notifier.FindListeners(ids[i], false), nullptr) << i;
    }
    Recorder again;
    notifier.AddListener(ids[2], &again, false);
    notifyAll();
    EXPECT_EQ(heard(again), std::vector<ParamId> {ids[2]});
    // Two from the rounds before its removal; the notification just sent must not add a third.
    EXPECT_EQ(live[2].calls.size(), 2u);
}

TEST(ParameterNotifierTest, ListenerDestructionAndClosedRegistry)
{
    ParameterNotifier notifier;
    const ParamId id = MakeParamId(0, 2, false);
    {
        // Registered as live in slot 0 and as pending in slot 1. Its destructor must leave both,
        // or the notifier would keep pointers to a dead object.
        Recorder shortLived;
        notifier.AddListener(id, &shortLived, false);
        notifier.AddListener(MakeParamId(1, 2, false), &shortLived, true);
    }
    EXPECT_EQ(notifier.FindListeners(id, false), nullptr);
    EXPECT_EQ(notifier.FindListeners(MakeParamId(1, 2, false), true), nullptr);

    Recorder kept;
    notifier.AddListener(id, &kept, false);
    // Clearing tells the listener too, so it no longer counts itself as registered and can be
    // added again below.
    notifier.ClearSlotListeners(0, false);
    EXPECT_FALSE(kept.IsRegistered(id));
    notifier.AddListener(id, &kept, false);
    // Closing drops the remaining registrations on both sides.
    notifier.Close();
    EXPECT_TRUE(notifier.IsClosed());
    EXPECT_FALSE(kept.IsRegistered(id));
    testkit::LogCapture log("internal debug\n");
    // On an open notifier this removal would be logged; on a closed one it passes silently, so
    // listeners may still be removed after Close.
    notifier.RemoveListener(id, &kept);
    EXPECT_TRUE(log.Lines().empty());
}

namespace
{
// Keeps the sources of the two callbacks in separate lists, so a test can tell which way an edit
// was routed.
struct Binding : GuiParamController
{
    using GuiParamController::GuiParamController;
    void OnParamChanged(const ParamValue&, int source) override { changed.push_back(source); }
    void OnParamNotified(const ParamValue&, int source) override { notified.push_back(source); }
    std::vector<int> changed, notified;
};
} // namespace

TEST(GuiParamControllerTest, RoutesBySourceAndUnregistersOnDestruction)
{
    paramtest::FakeManager manager;
    const ParamId id = manager.Add("Cut", MakeParamId(0, 1, true));
    const ParamId other = manager.Add("Res", MakeParamId(0, 2, true));
    {
        // Bound to id with 20 as its own source. It must be destroyed before the manager, which
        // the block ensures.
        Binding binding(&manager, id, 20);
        manager.RegisterController(id, &binding);
        // Registered for a second id that it is not bound to, to see that being called is not
        // enough for an edit to count.
        manager.RegisterController(other, &binding);
        // Every edit brings a new value, because FakeManager swallows an equal one before
        // listeners are told. Source 11 arrives in OnParamChanged and source 6 in OnParamNotified,
        // while the controller's own source 20 and the edit of the other id reach neither.
        manager.Edit(id, 0.1f, 11);
        manager.Edit(id, 0.2f, 6);
        manager.Edit(id, 0.3f, 20);
        manager.Edit(other, 0.3f, 11);
        EXPECT_EQ(binding.changed, std::vector<int>({11}));
        EXPECT_EQ(binding.notified, std::vector<int>({6}));
    }
    // The destructor has removed both registrations, the one for the id it was not bound to
    // included.
    EXPECT_EQ(manager.mNotifier.FindListeners(id, false), nullptr);
    EXPECT_EQ(manager.mNotifier.FindListeners(other, false), nullptr);
}

// Two instances' parameters of one descriptor hold its name once; a rename stays with its own parameter, and
// a text released by its last holder is made anew for the next one.
TEST(BaseParameterTest, EqualNamesAreSharedAndARenameStaysWithItsParameter)
{
    const std::string name = "Filter Envelope Amount";
    InternalParam first(MakeParamId(0, 1, true), name, false, nullptr, "", 0.0f, nullptr);
    // Given a separate copy of the text, and a different class of parameter, so one address below
    // means that the name was matched by its content.
    VstParam second(1, false, std::string(name), "", 0.0f, 1, nullptr, 0, MappingTools::PotardMapper(), nullptr);
    EXPECT_EQ(&first.GetName(), &second.GetName());
    EXPECT_EQ(first.GetName(), name);

    // Has to move second to another text instead of writing into the one that first still reads.
    second.SetName("Macro 1");
    EXPECT_EQ(second.GetName(), "Macro 1");
    EXPECT_EQ(Utf8(second.GetHostInfo().title), "Macro 1");
    EXPECT_EQ(first.GetName(), name);

    const std::string fresh = "A name nobody else holds";
    {
        // The only holder of this text, so the end of the block releases it and the next line has
        // to create it afresh.
        SharedText held(fresh);
        EXPECT_EQ(held.Get(), fresh);
    }
    EXPECT_EQ(SharedText(fresh).Get(), fresh);
    EXPECT_EQ(SharedText().Get(), "");
}
