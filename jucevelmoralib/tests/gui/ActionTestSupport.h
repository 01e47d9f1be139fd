/*
 * Lets a test run UI actions against fakes and read back their effect as lines of text. A test
 * parses its XML, adds named recorders, which also enter the context's action map, and triggers an
 * action; slots that are reached append to the fixture's journal, which the test takes and
 * compares. The fixture owns these objects, while the context and the recorders refer to them by
 * pointer or reference. The spacing and number format of the lines are what tests compare, so
 * changing them breaks expectations.
 */
#pragma once

// What the UI action tests share: a build context with fake parameters, parsed elements kept alive, target
// actions that record every slot call in one journal, and slot calls by name.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"
#include "testkit/gui/FakeParameterController.h"

#include <gtest/gtest.h>
#include <rapidxml/rapidxml.hpp>

#include <charconv>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace actiontest
{
using namespace JuceVelmoraLib::DeclarativeUI;

// An action whose slots of every signature write "<name>.<slot> <arguments>" into the journal.
class Recorder : public ISmartComponentListener, public Slots, public Signals
{
public:
    // The journal is kept by reference and must outlive the recorder. The slots hold copies of
    // log, which captures this, so a recorder has to stay at its address. For a recorder named
    // "t", calling IntInt with 3 and 4 adds "t.IntInt 3 4".
    Recorder(const std::string& name, std::vector<std::string>& journal) : ISmartComponentListener(name)
    {
        auto log = [this, &journal](const std::string& line) { journal.push_back(GetListenerName() + "." + line); };
        RegisterSlot<void()>("Void", [log] { log("Void"); });
        RegisterSlot<void(std::int32_t)>("Int", [log](std::int32_t v) { log("Int " + std::to_string(v)); });
        RegisterSlot<void(std::int32_t, std::int32_t)>("IntInt", [log](std::int32_t a, std::int32_t b) {
            log("IntInt " + std::to_string(a) + " " + std::to_string(b));
        });
        RegisterSlot<void(const std::string&)>("Str", [log](const std::string& s) { log("Str " + s); });
        RegisterSlot<void(const std::string&, std::int32_t)>(
            "StrInt", [log](const std::string& s, std::int32_t v) { log("StrInt " + s + " " + std::to_string(v)); });
        RegisterSlot<void(double)>("Dbl", [log](double v) { log("Dbl " + Number(v)); });
        RegisterSlot<void(double, double)>("DblDbl",
                                           [log](double a, double b) { log("DblDbl " + Number(a) + " " + Number(b)); });
        RegisterSlot<void(double, std::int32_t)>(
            "DblInt", [log](double a, std::int32_t b) { log("DblInt " + Number(a) + " " + std::to_string(b)); });
        RegisterSlot<void(std::int32_t, std::int32_t, std::int32_t)>(
            "IntIntInt", [log](std::int32_t a, std::int32_t b, std::int32_t c) {
                log("IntIntInt " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
            });
        // Throws without writing a line, for tests of a target that fails.
        RegisterSlot<void()>("Throw", []() { throw std::runtime_error("target failed"); });
        // The signals are registered by address, so emitting the member reaches what was connected
        // through its name.
        RegisterSignal<void(std::int32_t)>("OutInt", &mOutInt);
        RegisterSignal<void(const std::string&)>("OutStr", &mOutStr);
    }
    // The body runs before the members are destroyed, so the connections are cut while both
    // signals still exist.
    ~Recorder() override { DisconnectAll(); }

    static std::string Number(double v)
    {
        // printf "%g", whatever the locale.
        char text[32];
        // Six significant digits: 0.5 gives "0.5" and 1234567 gives "1.23457e+06". to_chars writes
        // no terminating zero, so the string is built up to the returned end.
        const auto written = std::to_chars(text, text + sizeof(text), v, std::chars_format::general, 6);
        return std::string(text, written.ptr);
    }

    Signal<void(std::int32_t)> mOutInt;
    Signal<void(const std::string&)> mOutStr;
};

using NotifyingController = testkit::gui::NotifyingParameterController;
using NotifyingGenerator = testkit::gui::NotifyingParameterControllerGenerator;

class ActionFixture : public testing::Test
{
protected:
    ActionFixture()
    {
        // Searches the fake parameters by name and ignores the first argument. The generator is
        // read at call time, so parameters added after construction are found too.
        context.mParamIdLookup = [this](const std::string&, const std::string& name, bool& found) -> std::uint32_t {
            for (const auto& [id, parameter] : generator.mParameters)
                if (parameter.name == name)
                {
                    found = true;
                    return static_cast<std::uint32_t>(id);
                }
            // Written on a miss too, so a true left in the caller's variable does not survive.
            found = false;
            return 0xFFFFFFFFu;
        };
        context.mParamControllerGenerator = &generator;
    }

    // The parsed element; the text and document live as long as the fixture.
    const rapidxml::xml_node<char>* Parse(const std::string& xml)
    {
        // rapidxml parses in place: it changes the text, and the nodes point into it. The copy is
        // held by pointer because a growing vector would move the strings, and a short string
        // keeps its characters inside the object.
        texts.push_back(std::make_unique<std::string>(xml));
        documents.push_back(std::make_unique<rapidxml::xml_document<char>>());
        documents.back()->parse<0>(texts.back()->data());
        return documents.back()->first_node();
    }

    Recorder& AddRecorder(const std::string& name)
    {
        recorders.push_back(std::make_unique<Recorder>(name, journal));
        // A second recorder of the same name takes over the entry; the first stays alive but is no
        // longer found through the context.
        context.mActions[name] = recorders.back().get();
        return *recorders.back();
    }

    // Calls the slot of that name and signature; fails the test when there is none.
    template <class Signature, class... Args>
    void Call(Slots& slots, const std::string& name, Args&&... args)
    {
        SignalSlotEntry entry;
        // A failed ASSERT leaves this function and not the calling test, which goes on after it.
        ASSERT_TRUE(slots.GetSlot(name, entry)) << name;
        const auto* callable = entry.GetSlotCallable<Signature>();
        ASSERT_NE(callable, nullptr) << name;
        (*callable)(std::forward<Args>(args)...);
    }

    std::vector<std::string> TakeJournal()
    {
        // The swap empties the journal in place, so the recorders' references stay valid and the
        // next call returns just the lines written since.
        std::vector<std::string> taken;
        taken.swap(journal);
        return taken;
    }

    SShared context;
    NotifyingGenerator generator;
    std::vector<std::string> journal;
    std::vector<std::unique_ptr<std::string>> texts;
    std::vector<std::unique_ptr<rapidxml::xml_document<char>>> documents;
    // Declared last and so destroyed first: the recorders disconnect while the journal and the
    // context still exist.
    std::vector<std::unique_ptr<Recorder>> recorders;
};
} // namespace actiontest
