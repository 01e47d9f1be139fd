#include "testkit/ConsoleRig.h"

#include <gtest/gtest.h>

using namespace consoletest;
using namespace std::chrono_literals;

TEST(ConsoleHandOff, ARequestQueuedBehindABusyGuiThreadIsCancelled)
{
    ConsoleRig rig(200ms);
    std::promise<void> release;
    rig.gui->Post([free = release.get_future().share()] { free.wait(); });
    EXPECT_EQ(rig.Ask("set Cutoff 0.5n"), "Error: timed out waiting for the GUI thread; the command did not run.");
    release.set_value();
    // The cancelled request's turn on the GUI thread has passed once this runs.
    rig.gui->RunAndWait([] {});
    EXPECT_EQ(rig.host.SetCount(), 0);
    EXPECT_EQ(rig.AskServed("get Cutoff"), AsReceived("Cutoff: 0.000000(0.000000)\n"));
}

TEST(ConsoleHandOff, ACommandOutlivingTheWaitKeepsTheConsoleBusy)
{
    ConsoleRig rig(200ms);
    rig.host.HoldSets(true);
    // The set must have started within the wait; one that had not is cancelled unrun, and goes again.
    std::string reply;
    for (int tries = 0; tries < 20; ++tries)
        if ((reply = rig.Ask("set Cutoff 0.5n")) !=
            "Error: timed out waiting for the GUI thread; the command did not run.")
            break;
    EXPECT_EQ(reply, "Error: timed out waiting for the GUI thread; the command is still running.");
    EXPECT_EQ(rig.Ask("get Cutoff"), "Error: the GUI thread is busy with an earlier command.");
    rig.host.HoldSets(false);
    rig.gui->RunAndWait([] {});
    EXPECT_EQ(rig.host.SetCount(), 1);
    EXPECT_EQ(rig.AskServed("get Cutoff"), AsReceived("Cutoff: 500.000000(0.500000)\n"));
}

TEST(ConsoleHandOff, DestroyingTheConsoleOnTheGuiThreadDoesNotWaitForAWaitingRequest)
{
    ConsoleRig rig(30s);
    std::promise<std::string> reply;
    // The GUI thread is busy, so the request waits; then the GUI thread destroys the console.
    std::atomic<bool> release {false};
    rig.gui->Post([&] {
        while (!release.load())
            std::this_thread::sleep_for(1ms);
    });
    std::chrono::steady_clock::duration took {};
    rig.gui->Post([&] {
        const auto start = std::chrono::steady_clock::now();
        rig.console.reset();
        took = std::chrono::steady_clock::now() - start;
    });
    std::thread asker([&] { reply.set_value(rig.Ask("get Cutoff")); });
    std::this_thread::sleep_for(200ms);
    release.store(true);
    auto future = reply.get_future();
    ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
    asker.join();
    rig.gui->RunAndWait([] {});
    EXPECT_LT(took, 300ms);
    EXPECT_EQ(future.get(), "Error: console is closing.");
    EXPECT_EQ(rig.host.SetCount(), 0);
}

TEST(ConsoleHandOff, RequestsWithoutReplyRunAndANewConsoleReplacesTheOld)
{
    ConsoleRig rig;
    EXPECT_EQ(rig.client->SendWithoutReply("set Cutoff 0.25n", false).code, 0);
    EXPECT_EQ(rig.Ask("get Cutoff"), AsReceived("Cutoff: 250.000000(0.250000)\n"));
    // A second console replaces the first: its server takes the name, the old one closes its clients.
    auto second = std::make_unique<RemoteController>(&rig.host, "Zorvek.control",
                                                     RemoteController::Options {rig.gui, 30s, std::nullopt});
    rig.gui->RunAndWait([&] { rig.console = std::move(second); });
    // The old session is gone: the client finds its connection dead and opens one to the new console.
    std::this_thread::sleep_for(200ms);
    const Velmora::IPC::ConnectResult connected = rig.client->EnsureConnected();
    EXPECT_EQ(connected.error.code, 0);
    EXPECT_TRUE(connected.opened);
    EXPECT_EQ(rig.Ask("get Cutoff"), AsReceived("Cutoff: 250.000000(0.250000)\n"));
}

TEST(ConsoleHandOff, PeersOfAnotherUserAreNeverServed)
{
    testkit::PrivateRuntimeDir runtime;
    FakeHost host;
    auto gui = std::make_shared<TestMessageThread>();
    auto console = std::make_unique<RemoteController>(&host, "Zorvek.control",
                                                      RemoteController::Options {gui, 30s, ::geteuid() + 1});
    Velmora::IPC::NamedPipeClient client("tester", "Zorvek.control", nullptr, 3000, true);
    ASSERT_EQ(client.SendRequest("set Cutoff 0.5n", false).code, 0);
    std::string reply;
    // The server closes the connection at once: while the request is out (2), or before it went out, which the
    // request then reports at its time-out (3). Either way nothing is served.
    const int code = client.GetReply(&reply).code;
    EXPECT_TRUE(code == 2 || code == 3) << code;
    EXPECT_TRUE(reply.empty());
    EXPECT_EQ(host.SetCount(), 0);
    gui->RunAndWait([&] { console.reset(); });
}
