// A real desktop drop: a small XDND drag source on its own X connection enters, moves over and drops a file
// list on a window that holds a file drop target, and the target's signals report the dropped paths.
#include "jucevelmoralib/src/widgets/files/FileDropTarget.h"

#include "testkit/TempDir.h"
#include "testkit/gui/MessagePump.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would rename what the other headers declare.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using JuceVelmoraLib::FileDropTarget;
using JuceVelmoraLib::FileDropTargetAttributes;

namespace
{
// The source side of the XDND protocol: owns the selection and answers its conversion with a URI list.
class XdndSource
{
public:
    // Opens a separate connection to the X server. If that fails the display stays null, IsOpen
    // reports it and the destructor has nothing to release.
    explicit XdndSource(std::string uriList) : mUriList(std::move(uriList))
    {
        mDisplay = XOpenDisplay(nullptr);
        if (mDisplay == nullptr)
            return;
        // The window is never mapped; it serves as the owner of the selection and as the source
        // named in each message.
        mWindow = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 1, 1, 0, 0, 0);
        mSelection = XInternAtom(mDisplay, "XdndSelection", False);
        mUriType = XInternAtom(mDisplay, "text/uri-list", False);
        // Ownership comes before the first message, because the target may ask for the selection
        // as soon as the drag has entered.
        XSetSelectionOwner(mDisplay, mSelection, mWindow, CurrentTime);
        XFlush(mDisplay);
    }
    ~XdndSource()
    {
        if (mDisplay == nullptr)
            return;
        XDestroyWindow(mDisplay, mWindow);
        XCloseDisplay(mDisplay);
    }
    bool IsOpen() const { return mDisplay != nullptr; }

    // Every XDND message carries the source window in its first data item, and the other four
    // depend on the type. Format 32 data is passed to Xlib as longs, even where a long has 64
    // bits.
    void Send(::Window target, const char* type, long l1, long l2, long l3, long l4)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.display = mDisplay;
        event.xclient.window = target;
        event.xclient.message_type = XInternAtom(mDisplay, type, False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(mWindow);
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = l3;
        event.xclient.data.l[4] = l4;
        // With an empty event mask the server delivers the event to the client that created the
        // target window.
        XSendEvent(mDisplay, target, False, NoEventMask, &event);
        XFlush(mDisplay);
    }
    // The top byte of the second item is the protocol version, 3. Its lowest bit is 0, meaning
    // that the offered types, here one, are listed in the message itself.
    void Enter(::Window target) { Send(target, "XdndEnter", 3L << 24, static_cast<long>(mUriType), 0, 0); }
    void Position(::Window target, int x, int y)
    {
        // The point is in root window coordinates with x in the upper 16 bits and y in the lower:
        // (150, 140) becomes 150 * 65536 + 140 = 9830540.
        Send(target, "XdndPosition", 0, (static_cast<long>(x) << 16) | y, CurrentTime,
             static_cast<long>(XInternAtom(mDisplay, "XdndActionCopy", False)));
    }
    void Drop(::Window target) { Send(target, "XdndDrop", 0, CurrentTime, 0, 0); }

    // Answers pending conversion requests; true once one was answered.
    bool ServeRequests()
    {
        // XNextEvent blocks on an empty queue, so it is called only while events are pending. The
        // test runs both sides on one thread and would otherwise hang.
        while (XPending(mDisplay) > 0)
        {
            XEvent event;
            XNextEvent(mDisplay, &event);
            if (event.type == ClientMessage &&
                event.xclient.message_type == XInternAtom(mDisplay, "XdndFinished", False))
                mFinished = true;
            if (event.type != SelectionRequest)
                continue;
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XEvent reply {};
            reply.xselection.type = SelectionNotify;
            reply.xselection.display = mDisplay;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            // A reply without a property refuses the conversion, which is the answer for types
            // other than the URI list.
            reply.xselection.property = None;
            if (request.target == mUriType)
            {
                // The data must be on the requestor's window before the notification goes out,
                // since the requestor reads the property when notified.
                XChangeProperty(mDisplay, request.requestor, request.property, mUriType, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(mUriList.data()),
                                static_cast<int>(mUriList.size()));
                reply.xselection.property = request.property;
                ++mServed;
            }
            XSendEvent(mDisplay, request.requestor, False, NoEventMask, &reply);
            XFlush(mDisplay);
        }
        // The count is never reset, so the result stays true on later calls even if they answer
        // nothing.
        return mServed > 0;
    }
    bool Finished() const { return mFinished; }

private:
    std::string mUriList;
    Display* mDisplay = nullptr;
    ::Window mWindow = 0;
    Atom mSelection = None;
    Atom mUriType = None;
    int mServed = 0;
    bool mFinished = false;
};
} // namespace

TEST(FileDropTargetXdnd, ADesktopDropReachesTheTarget)
{
    testkit::TempDir dir;
    const std::string first = dir.Write("kick.wav", "x").string();
    const std::string second = dir.Write("snare.wav", "x").string();

    FileDropTargetAttributes attributes;
    attributes.mAcceptMultiple = true;
    FileDropTarget target("drop", std::move(attributes));
    target.setBounds(100, 100, 200, 150);
    target.addToDesktop(0);
    target.setVisible(true);
    // The native handle taken below exists only once the component has a peer.
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return target.getPeer() != nullptr && target.isShowing(); }));
    testkit::gui::PumpMessagesFor(100);
    const auto window = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(target.getPeer()->getNativeHandle()));

    std::vector<std::string> dropped;
    std::string all;
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(target.GetSignal("FileDropped", entry));
    JuceVelmoraLib::DeclarativeUI::GetSignalObject<void(const std::string&)>(entry)->connect(
        [&](const std::string& path) { dropped.push_back(path); });
    ASSERT_TRUE(target.GetSignal("MultipleFilesDropped", entry));
    JuceVelmoraLib::DeclarativeUI::GetSignalObject<void(const std::string&)>(entry)->connect(
        [&](const std::string& paths) { all = paths; });

    // A URI list ends each entry with a carriage return and a line feed, the last one included.
    XdndSource source("file://" + first + "\r\nfile://" + second + "\r\n");
    ASSERT_TRUE(source.IsOpen());
    const juce::Point<int> at = target.localPointToGlobal(juce::Point<int>(50, 40));
    source.Enter(window);
    source.Position(window, at.x, at.y);
    // The target asks for the data while the drag hovers, before the drop. Pumping and serving
    // alternate, because the request and its answer cross between two connections on the same
    // thread.
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return source.ServeRequests(); })) << "no conversion was asked for";
    testkit::gui::PumpMessagesFor(50);
    source.Drop(window);
    ASSERT_TRUE(testkit::gui::PumpUntil([&] {
        // Requests are still served after the drop, in case the target converts the selection
        // again.
        source.ServeRequests();
        return !all.empty();
    }));
    EXPECT_EQ(dropped, (std::vector<std::string> {first, second}));
    // The joined list has a semicolon between the paths and none at the end.
    EXPECT_EQ(all, first + ";" + second);
    EXPECT_TRUE(testkit::gui::PumpUntil([&] {
        source.ServeRequests();
        return source.Finished();
    }));
}
