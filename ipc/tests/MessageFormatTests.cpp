#include "ipc/src/MessageFormat.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Velmora::IPC;

TEST(MessageFormat, ComposedFormsAreExact)
{
    EXPECT_EQ(ComposeRequest("tester", "help", true), "source:tester\nreply:1\nmessage:help");
    EXPECT_EQ(ComposeRequest("tester", "help", false), "source:tester\nreply:0\nmessage:help");
    EXPECT_EQ(ComposeReply("Zorvek.control", "ok"), "source:Zorvek.control\nmessage:ok");
    EXPECT_EQ(ComposeNotification("S", "x"), "source:S\nnotif:x");
}

struct HeaderCase
{
    const char* text;
    bool parses;
    const char* source;
    bool reply;
    bool notification;
    const char* body;
};

TEST(MessageFormat, ParseHeaderAndBodyTable)
{
    const HeaderCase cases[] = {
        {"source:tester\nreply:1\nmessage:help", true, "tester", true, false, "help"},
        {"source:tester\nmessage:a\n\nb\n", true, "tester", false, false, "a\n\nb"},
        {"source:t\nmessage:\n\nb", true, "t", false, false, "b"},
        {"source:t\nmessage:", true, "t", false, false, ""},
        {"source:S\nnotif:x", true, "S", false, true, "x"},
        {"source;name\nmessage:x", true, "name", false, false, "x"},
        {"source:\nmessage:x", true, "", false, false, "x"},
        {"source:t\nmessage:a\r\nb", true, "t", false, false, "a\r\nb"},
        {"src:tester\nmessage:x", false, "", false, false, ""},
        {"source\nmessage:x", false, "", false, false, ""},
        {"source:t\nreply:2\nmessage:x", false, "", false, false, ""},
        {"source:t\nreply:1\r\nmessage:x", false, "", false, false, ""},
        {"source:t\nhello:x", false, "", false, false, ""},
        {"source:t\nmessage:x\nreply:1", true, "t", false, false, "x\nreply:1"},
    };
    for (const HeaderCase& c : cases)
    {
        std::istringstream stream(c.text);
        std::string source;
        bool reply = true;
        bool notification = true;
        const bool parsed = ParseHeader(stream, source, reply, notification);
        EXPECT_EQ(parsed, c.parses) << c.text;
        if (!parsed || !c.parses)
            continue;
        EXPECT_EQ(source, c.source) << c.text;
        EXPECT_EQ(reply, c.reply) << c.text;
        EXPECT_EQ(notification, c.notification) << c.text;
        EXPECT_EQ(ReadBody(stream), c.body) << c.text;
    }
}
