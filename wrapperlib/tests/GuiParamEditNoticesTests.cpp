// A widget's binding tells the open view's hooks about its gestures and notified edits, with the widget's own
// pointer; an edit without notice tells nothing.
#include "wrapperlib/src/GUI/JucedGuiParamController.h"

#include "testkit/ParamManagerStub.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace WrapperLib;

namespace
{
// Stands in for the parameter manager and writes each edit and hook call as one text line, so a
// single vector shows their order across both kinds.
class NoticeLog : public paramtest::ParamManagerStub
{
public:
    void BeginParamEdit(int source, ParamId id) override { Add("begin", source, id, nullptr); }
    void EndParamEdit(int source, ParamId id) override { Add("end", source, id, nullptr); }
    bool SetParamValue(int source, ParamId id, const ParamValue&) override
    {
        Add("set", source, id, nullptr);
        return true;
    }
    void ForwardViewHookValueChanged(int source, ParamId id, void* data) override { Add("hook3", source, id, data); }
    void ForwardViewHookGestureBegin(int source, ParamId id, void* data) override { Add("hook2", source, id, data); }
    void ForwardViewHookGestureEnd(int source, ParamId id, void* data) override { Add("hook1", source, id, data); }

    // Only the presence of a pointer is written, as " data"; its identity is checked through
    // GetHookData in the test.
    void Add(const char* what, int source, ParamId id, void* data)
    {
        mLines.push_back(std::string(what) + " " + std::to_string(source) + " " + std::to_string(id) +
                         (data != nullptr ? " data" : ""));
    }
    std::vector<std::string> mLines;
};
} // namespace

TEST(GuiParamEditNotices, GesturesAndNotifiedEditsReachTheViewHooksWithTheWidgetsPointer)
{
    NoticeLog manager;
    const ParamDescriptor descriptor;
    // Only the address matters; the value is never read.
    int widget = 0;
    constexpr ParamId kId = 7;
    JucedGuiParamController controller(&manager, kId, nullptr, &descriptor, nullptr, &widget);
    EXPECT_EQ(controller.GetHookData(), &widget);
    // The source expected in each line is the number of the latest registration counted from 0, so
    // it is read after the controller has been made.
    const std::string token = std::to_string(manager.mRegistrations - 1);
    const std::string tail = " " + token + " 7";

    controller.BeginEdit();
    controller.SetValue(0.4f, true);
    controller.SetValue(0.5f, false);
    const char bytes[] = "ab";
    // The size is 3, as the terminating zero counts too.
    controller.SetData(bytes, sizeof bytes, true);
    controller.EndEdit();
    // The manager hears of each step before the matching hook does. The lone "set" in the middle
    // is the 0.5 edit without notice; the data edit after it also arrives through SetParamValue.
    EXPECT_EQ(manager.mLines, (std::vector<std::string> {
                                  "begin" + tail,
                                  "hook2" + tail + " data",
                                  "set" + tail,
                                  "hook3" + tail + " data",
                                  "set" + tail,
                                  "set" + tail,
                                  "hook3" + tail + " data",
                                  "end" + tail,
                                  "hook1" + tail + " data",
                              }));

    // A controller made without a pointer hands none on.
    NoticeLog plain;
    JucedGuiParamController action(&plain, kId, nullptr, &descriptor, nullptr);
    action.SetValue(0.1f, true);
    ASSERT_EQ(plain.mLines.size(), 2u);
    // The hook is still called without a pointer; only the " data" ending is missing.
    EXPECT_EQ(plain.mLines[1], "hook3 " + std::to_string(plain.mRegistrations - 1) + " 7");
}
