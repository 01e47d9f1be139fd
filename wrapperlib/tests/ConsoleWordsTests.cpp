/*
 * Checks the text console at two levels. The word splitter and the list completer are called
 * directly as static functions of RemoteController, while the dispatch tests send whole lines to a
 * console and compare the replies as text. Help and completion go through ProcessCommand, and the
 * error table goes through Ask, with the expected text passed through AsReceived. Each dispatch
 * test builds its own ConsoleRig, so no console state carries over between them.
 */
#include "testkit/ConsoleRig.h"

#include <gtest/gtest.h>

using namespace consoletest;

// A single space ends a word, so two in a row give an empty word between them and a trailing one
// gives an empty last word. Double quotes group words and may close in the middle of one; single
// quotes are ordinary characters. A quote left open runs to the end of the line without an error.
TEST(ConsoleWords, TokenizeTable)
{
    struct Case
    {
        std::string line;
        std::vector<std::string> words;
        // When this is set, words must be empty: nothing read before the fault is handed back.
        std::string error;
    };
    // C++ unescapes these literals first. "a\\t" reaches the splitter as a, backslash, t, which is
    // an unknown escape, while "\\n" arrives as backslash and n and becomes a line feed.
    const Case cases[] = {
        {"set Cutoff 1", {"set", "Cutoff", "1"}, ""},
        {"a  b", {"a", "", "b"}, ""},
        {"a ", {"a", ""}, ""},
        {"\"Master Volume\"", {"Master Volume"}, ""},
        {"a \"\" b", {"a", "", "b"}, ""},
        {"a\\ b", {"a b"}, ""},
        {"a\\\"b", {"a\"b"}, ""},
        {"\\\\", {"\\"}, ""},
        {"\\n", {"\n"}, ""},
        {"a\\t", {}, "unknown escape sequence"},
        {"a\\", {}, "cannot end with escape"},
        {"'Big Bank'", {"'Big", "Bank'"}, ""},
        {"a \"open rest", {"a", "open rest"}, ""},
        {"\"ab\"cd", {"abcd"}, ""},
        {"", {}, ""},
    };
    for (const Case& c : cases)
    {
        std::string error;
        const RemoteController::Tokens words = RemoteController::Tokenize(c.line, error);
        EXPECT_EQ(std::vector<std::string>(words.begin(), words.end()), c.words) << c.line;
        EXPECT_EQ(error, c.error) << c.line;
    }
    const RemoteController::Tokens three {"a", "b", "c"};
    // Reading past the last word yields an empty string, not an out-of-range access.
    EXPECT_EQ(three.Get(5), "");
}

// Matches are by prefix, keep the order of the list and are joined by line feeds with none at the
// end. The last argument asks for the whole list when nothing matches: "x" against a and b gives
// "" with false and both entries with true.
TEST(ConsoleWords, CompleteFromListIgnoresAsciiCase)
{
    EXPECT_EQ(RemoteController::CompleteFromList("SE", {"set", "save", "Select"}, false), "set\nSelect");
    EXPECT_EQ(RemoteController::CompleteFromList("x", {"a", "b"}, false), "");
    EXPECT_EQ(RemoteController::CompleteFromList("x", {"a", "b"}, true), "a\nb");
    EXPECT_EQ(RemoteController::CompleteFromList("", {"a", "b"}, false), "a\nb");
    EXPECT_EQ(RemoteController::CompleteFromList("x", {}, true), "");
}

TEST(ConsoleDispatch, HelpListsAllCommandsInTableOrder)
{
    ConsoleRig rig;
    const std::string help = rig.console->ProcessCommand("help");
    // Only the start and the end of the listing are compared, which is enough to fix the first and
    // last commands and their layout.
    const std::string head = "Available commands: (type 'help <command>' for more info)\n    cc channel number value "
                             "[number value ...] :\n        send one or more MIDI CCs on a channel.\n    click "
                             "comp_name :\nclick playlist [0-9] :\n";
    EXPECT_EQ(help.substr(0, head.size()), head);
    const std::string tail = "\n    smooth_preset_transition on|off:\n        Enabled or disables smooth preset "
                             "transitions.";
    // The sizes are unsigned, so for a shorter reply the subtraction below would wrap around and
    // substr would throw.
    ASSERT_GT(help.size(), tail.size());
    EXPECT_EQ(help.substr(help.size() - tail.size()), tail);
    // The double space puts an empty word where the command name belongs, so this asks for the
    // full list and not for the help of cc.
    EXPECT_EQ(rig.console->ProcessCommand("help  cc"), help);
    EXPECT_EQ(rig.console->ProcessCommand("   help   "), help);

    EXPECT_EQ(rig.console->ProcessCommand("help cc"),
              "cc channel number value [number value ...] :\n    send one or more MIDI CCs on a channel.\n    "
              "channel: 0..15, number: 0..127, value: 0..127\n    This command accepts as many pairs number/value "
              "as you want.\n    Ex: cc 0 64 127 // activate Sustain\n    Ex: cc 0 74 64 71 0 // sets cc 74 to 64 "
              "and cc 71 to 0.\n    Ex: cc 1 74 64 71 0 // same thing on channel 1\n");
    const std::string names = rig.console->ProcessCommand("help --complete 1");
    // No line feed follows the last name, so 35 of them mean 36 names.
    EXPECT_EQ(std::count(names.begin(), names.end(), '\n'), 35);
}

TEST(ConsoleDispatch, CompletionRequests)
{
    ConsoleRig rig;
    // The number after --complete is the zero-based index of the word to complete. "cc 1
    // --complete 1" completes the channel from the prefix 1, giving 1 and 10 to 15; "cc x" matches
    // no channel and gets them all. For set, odd positions complete parameter names and even ones
    // report the range and current value. With one word typed, index 2 is still accepted and index
    // 3 is refused.
    const std::pair<const char*, const char*> cases[] = {
        {"s --complete 0", "save\nsaveas\nsaveto\nset\nset1\nset2\nshow_macro\nsignal\nsmooth_preset_transition"},
        {"GET --complete 0", "get\nget1\nget2\nget_preset\nget_preset1\nget_preset2"},
        {"zz --complete 0", ""},
        {"help se --complete 1", "set\nset1\nset2"},
        {"help cc --complete 2", ""},
        {"--complete 0 s", "save\nsaveas\nsaveto\nset\nset1\nset2\nshow_macro\nsignal\nsmooth_preset_transition"},
        {"--complete", "Error: internal autocompletion error."},
        {"set --complete x", "Error: internal autocompletion error."},
        {"set --complete -1", "Error: internal autocompletion error."},
        {"set --complete 3", "Error: internal autocompletion error."},
        {"help --complete 2", ""},
        {"midi --complete 1", ""},
        {"nothing --complete 1", ""},
        {"cc 1 --complete 1", "1\n10\n11\n12\n13\n14\n15"},
        {"cc 2 --complete 1", "2"},
        {"cc x --complete 1", "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15"},
        {"note o --complete 1", "on\noff"},
        {"set cu --complete 1", "Cutoff\ncutoff"},
        {"set Mode --complete 2", "Range:0...3\nCurrent:0"},
        {"set Cutoff --complete 2", "Range:0.000000...1000.000000\nCurrent:0.000000"},
        {"set Cutoff 1 M --complete 3", "Mode"},
        {"show_macro __M --complete 1", "__Macro1\n__Macro2"},
    };
    for (const auto& [line, reply] : cases)
        EXPECT_EQ(rig.console->ProcessCommand(line), reply) << line;
}

TEST(ConsoleDispatch, ErrorRepliesOverTheSocket)
{
    ConsoleRig rig;
    // Unlike completion, dispatch is case sensitive, so HELP is not found. The open quote in the
    // Cutoff line turns name and value into one word, which is why the argument count is wrong
    // there.
    const std::pair<const char*, const char*> cases[] = {
        {"", "Error: empty command"},
        {"   ", "Error: command '' not found. Type 'help' for a list of commands."},
        {"HELP", "Error: command 'HELP' not found. Type 'help' for a list of commands."},
        {"help nothing", "Error: command 'nothing' not found. Type 'help' for a list of commands."},
        {"set a\\", "Error: can't parse command: cannot end with escape"},
        {"set a\\ ", "Error: can't parse command: cannot end with escape"},
        {"set \\q", "Error: can't parse command: unknown escape sequence"},
        {"set \"Cutoff 0.5", "Error: incorrect number of arguments in command 'set'.\nusage: set param value [param "
                             "value ...] :"},
        {"set", "Error: incorrect number of arguments in command 'set'.\nusage: set param value [param value ...] :"},
        {"set Cutoff 1 Mode", "Error: incorrect number of arguments in command 'set'.\nusage: set param value [param "
                              "value ...] :"},
        {"get", "Error: incorrect number of arguments in command 'get'.\nusage: get param [param ...] :"},
        {"cc 0 64", "Error: incorrect number of arguments in command 'cc'.\nusage:\ncc channel number value [number "
                    "value ...] :"},
        {"note on 0", "Error: incorrect number of arguments in command 'note'.\nusage:\nnote on|off channel note velo "
                      "[note velo ...] :\nnote off channel all :"},
        {"noteplayed x", "Error: incorrect number of arguments in command 'note played'\n"},
        {"logs gui", "Error: incorrect number of arguments in command 'logs'\n"},
        {"perf", "Error: incorrect number of arguements in command 'perf'"},
        {"perf nothing", "Error: unknown perf command 'nothing'"},
        {"show_macro __Macro1 x", "Error: bad 'depth' argument in command 'show_macro'. Integer expected."},
        {"load x", "Error: The preset Browser Controller hasn't been created yet"},
    };
    for (const auto& [line, reply] : cases)
        EXPECT_EQ(rig.Ask(line), AsReceived(reply)) << line;
    // "set Cutoff 1 Mode" holds one complete pair before the stray name. A count of 0 shows that
    // the arguments are counted before the first value is written.
    EXPECT_EQ(rig.host.SetCount(), 0);
}
