// The console's 36 commands with their help texts. Commands whose subsystem this build lacks have no run
// function and answer that they are not implemented.
#include "wrapperlib/src/Remote/RemoteController.h"

#include "wrapperlib/src/Remote/IConsoleHost.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

namespace WrapperLib
{
// Finds a name that can be typed in a help example. A display name the host resolves is used as it
// is; otherwise the main slot's keys are searched and the first one shown under that name is
// returned. When nothing matches the display name comes back, so the help text is never left with
// a gap.
std::string RemoteController::ExampleKey(const std::string& displayName) const
{
    // The null test comes first because the host is called right after it, and without a host
    // there is nothing to look the name up in.
    if (mHost == nullptr || mHost->ResolveParamName(0, displayName))
        return displayName;
    for (const std::string& key : mHost->GetParamKeyNames(0))
    {
        // A key that does not resolve is passed over; the id is tested before it is dereferenced
        // for its descriptor.
        const auto id = mHost->ResolveParamName(0, key);
        if (id && mHost->GetParamDescriptor(*id).mDisplayName == displayName)
            return key;
    }
    return displayName;
}

// Takes the command by value and moves it, so the texts and functions built at each call go into
// the table without another copy.
void RemoteController::AddCommand(const std::string& name, Command command)
{
    mCommandTable.emplace(name, std::move(command));
}

// Each entry gives, in this order, the usage text, a one-line summary, the details, the run
// function and the completion function. A nullptr in the last place means the command offers no
// completion. Handlers shared by several commands tell them apart by the command word, so the
// names given here are part of their logic.
void RemoteController::BuildCommandTable()
{
    using namespace std::placeholders;
    // Turns a pointer to a member function into a plain function of the words. The pointer is
    // captured by value, as the parameter f is gone when the command runs.
    auto run = [this](std::string (RemoteController::*f)(const Tokens&)) {
        // The stored function holds this controller's address, so the table must not outlive the
        // controller or be used from a copy of it.
        return [this, f](const Tokens& words) { return (this->*f)(words); };
    };
    // The same wrapping for completion, which also receives the index of the word being completed.
    auto complete = [this](std::string (RemoteController::*f)(const Tokens&, size_t)) {
        return [this, f](const Tokens& words, size_t index) { return (this->*f)(words, index); };
    };
    // The examples name the parameters this product shows as "Cutoff" and "Master Volume" by their keys.
    const std::string cutoff = ExampleKey("Cutoff");
    // Looked up while the table is built, so the help keeps the names the host gave at that
    // moment.
    const std::string volume = ExampleKey("Master Volume");
    // A name with a space has to be quoted to count as one word on the command line: Master Volume
    // becomes "Master Volume" in quotes, while a key without spaces stays bare.
    const std::string quotedVolume = volume.find(' ') != std::string::npos ? "\"" + volume + "\"" : volume;
    // Captures the example names by reference, which holds because it is called only inside this
    // function and its result is stored as text.
    auto setDetails = [&](const std::string& word) {
        return "    By default, sets the mapped value.\n    If the values ends with a 'n', set the normalized value "
               "instead.\n    This command accepts as many pairs name/value as you want.\n    Ex: " +
               word + " " + cutoff + " 1234.5\n    Ex: " + word + " " + cutoff + " 0.5n\n    Ex: " + word + " " +
               cutoff + " 0.5n " + quotedVolume + " -6\n";
    };
    // The quoted name is used where the example shows what to type, and the bare one where it
    // shows the reply, because replies print names without quotes.
    auto getDetails = [&](const std::string& word) {
        return "    This command accepts as many parameter names as you want.\n    Returns for each parameter on a "
               "separated line:\n    name: mapped_value(normalized_value)\n    Ex: " +
               word + " " + cutoff + " \n    > " + cutoff + ": 441.000000(0.432100)\n    Ex: " + word + " " + cutoff +
               " " + quotedVolume + "\n    > " + cutoff + ": 441.000000(0.432100)\n    > " + volume +
               ": -6.000000(0.750000)\n";
    };
    // The last example shows how to skip an argument. With "" as the bank, LoadPreset does not
    // check the bank and searches with the preset and instrument alone; an instrument may be given
    // by its display name.
    auto loadDetails = [](const std::string& word) {
        return "    Usually you can give only the preset name,\n    but for presets that have the same name,\n    you "
               "will need to specify the instrument and/or bank.\n    Ex: " +
               word + " \"Mystic Pluck\" // instrument and bank are deduced\n    Ex: " + word +
               " \"Mystic Pluck\" \"Factory\" \"Zorvek\" // the same name exists in two other instruments\n"
               "    Ex: " +
               word + " \"Mystic Pluck\" \"\" \"Zorvek\" // the bank is deduced\n";
    };
    // Mirrors the reply of GetPresetInfo, which is the name on one line and the bank on the next.
    auto presetDetails = [](const std::string& word) { return "   Ex: " + word + "\n   > Classic Road\n   > Factory"; };

    // The first number is the channel and the rest are pairs: "cc 0 74 64 71 0" sends controller
    // 74 with value 64, then controller 71 with value 0, on channel 0.
    AddCommand("cc", {"cc channel number value [number value ...] :", "send one or more MIDI CCs on a channel.",
                      "    channel: 0..15, number: 0..127, value: 0..127\n    This command accepts as many pairs "
                      "number/value as you want.\n    Ex: cc 0 64 127 // activate Sustain\n    Ex: cc 0 74 64 71 0 "
                      "// sets cc 74 to 64 and cc 71 to 0.\n    Ex: cc 1 74 64 71 0 // same thing on channel 1\n",
                      run(&RemoteController::RunCc), complete(&RemoteController::CompleteCc)});
    AddCommand("click", {"click comp_name :\nclick playlist [0-9] :\nclick smartfilled sc_name index :\nclick "
                         "smartfilledchild sc_name index :\nclick textbox textbox_name text :",
                         "Simulate a mouse click on a component.", "", run(&RemoteController::RunClick), nullptr});
    AddCommand("debug_repaint",
               {"debug_repaint [0|1] :", "Enable or disable showing repaint zones.", "",
                run(&RemoteController::RunDebugRepaint), complete(&RemoteController::CompleteDebugRepaint)});
    // The handler wants exactly one argument, so a bank with spaces in its name has to be quoted.
    AddCommand("deletebank", {"deletebank bank :", "Delete a bank in the Preset Browser.", "",
                              run(&RemoteController::RunDeleteBank), nullptr});
    // RunExport prints this usage text when the number of words is not three, so it serves as an
    // error message as well as help.
    AddCommand("export", {"export bank_name path_to_file :", "Export a bank to a given location.",
                          "    path_to_file must be an absolute path to an exported file on the disk.\n    Ex: export "
                          "\"My Bank\" \"/home/me/Music/My Bank.bank\"",
                          run(&RemoteController::RunExport), nullptr});
    // Both arrays are indexed by slot and have to stay in step: entry 0 is the main slot with no
    // suffix, entries 1 and 2 are the parts.
    const char* slotNames[] = {"main slot", "Part 1", "Part 2"};
    const char* suffixes[] = {"", "1", "2"};
    // Registers "get", "get1" and "get2" with one handler and one completion function. Another
    // slot would need an entry in both arrays and a new bound in the three loops that use them.
    for (int slot = 0; slot < 3; ++slot)
    {
        const std::string word = std::string("get") + suffixes[slot];
        AddCommand(word,
                   {word + " param [param ...] :", std::string("get a parameter's value in ") + slotNames[slot] + ".",
                    getDetails(word), run(&RemoteController::RunGet), complete(&RemoteController::CompleteGet)});
    }
    // The three get_preset commands share RunGetPreset, which refuses arguments and finds the slot
    // by comparing the whole command name.
    AddCommand("get_preset", {"get_preset:", "Returns the name and bank of the current preset",
                              presetDetails("get_preset"), run(&RemoteController::RunGetPreset), nullptr});
    // The digit in the name is what selects part 1; under a name the handler does not know, it
    // would report the main slot.
    AddCommand("get_preset1", {"get_preset1:", "Returns the name and bank of the current preset part1",
                               presetDetails("get_preset1"), run(&RemoteController::RunGetPreset), nullptr});
    AddCommand("get_preset2", {"get_preset2:", "Returns the name and bank of the current preset part2",
                               presetDetails("get_preset2"), run(&RemoteController::RunGetPreset), nullptr});
    // The only command whose two functions are written in place: Help and CompleteCommandName take
    // a text, not the list of words, so the wrappers above do not fit them.
    AddCommand("help", {"help [command] :", "this help. Type 'help <command>' for more info on a specific commmand.",
                        "", [this](const Tokens& words) { return Help(words.Get(1)); },
                        [this](const Tokens& words, size_t index) {
                            // Only the command's name can be completed. Index 1 is the argument
                            // after "help"; positions beyond it give nothing, and neither does
                            // index 1 when the word before it is empty.
                            if (index > 1 || (index == 1 && words.Get(0).empty()))
                                return std::string();
                            return CompleteCommandName(words.Get(index));
                        }});
    // The examples show two of the file kinds. ImportFile decides by the extension alone, so a
    // file without one is refused before it is opened.
    AddCommand("import", {"import path_to_file :", "Import a preset, bank or playlist.",
                          "    path_to_file must be an absolute path to an exported file on the disk.\n    Ex: import "
                          "\"/home/me/Downloads/Bass Pack.bank\" // a preset or bank file\n    Ex: import "
                          "\"/home/me/Downloads/Live Set.playlist\" // a playlist file",
                          run(&RemoteController::RunImport), nullptr});
    AddCommand("is_loading_preset",
               {"is_loading_preset:", "Returns 'true' if we are currently loading a preset or its samples.", "",
                run(&RemoteController::RunIsLoadingPreset), nullptr});
    // RunList recognises just the one word shown; with anything else it lists factory and user
    // presets together.
    AddCommand("list", {"list [factory_only]:", "List all presets, with their bank and instrument.", "",
                        run(&RemoteController::RunList), nullptr});
    // The arguments go by position, so a filter is skipped with an empty word: list_presets all ""
    // followed by an instrument lists that instrument in every bank. The instrument must be its
    // code name here.
    AddCommand("list_presets", {"list_presets [factory|user|all] [bank] [instrument]",
                                "List all presets, with their bank and instrument, with filtering.", "",
                                run(&RemoteController::RunListPresets), nullptr});
    // Registers "load", "load1" and "load2". RunLoad compares the word with "load1" and "load2"
    // and takes anything else as the main slot, so a further suffix would load there until it is
    // added to that comparison too.
    for (int slot = 0; slot < 3; ++slot)
    {
        const std::string word = std::string("load") + suffixes[slot];
        AddCommand(word,
                   {word + " preset [bank] [instrument] :", std::string("load a preset in ") + slotNames[slot] + ".",
                    loadDetails(word), run(&RemoteController::RunLoad), complete(&RemoteController::CompleteLoad)});
    }
    AddCommand("logs",
               {"logs category level :", "Update the current log level for a given category.",
                "Check log.conf for the list of categories and levels.", run(&RemoteController::RunLogs), nullptr});
    // The bytes are hexadecimal, unlike the decimal numbers of "note" and "cc": in "90 3c 40", 3c
    // is note 60 and 40 is velocity 64.
    AddCommand("midi", {"midi message :", "Send any kind of MIDI message.",
                        "    message : any list of hex digits. spaces are removed.\n    See also the 'note' and 'cc' "
                        "commands for simpler midi messages.\n    Ex: midi 90 3c 40 // note on C3 velo 64\n    Ex: "
                        "midi b0007f // CC 0 (mod wheel) to 127\n    Ex: midi f0 ... f7 // sysex \n",
                        run(&RemoteController::RunMidi), nullptr});
    AddCommand("mouse", {"mouse up|down component :\nmouse hover true|false component :",
                         "Simulate a mouse event on a component.", "", run(&RemoteController::RunMouse), nullptr});
    // Shares RunStep with "prev". The handler compares the command word with "next", so renaming
    // this entry alone would make it step backwards.
    AddCommand("next",
               {"next :", "load the next preset in the main slot.", "", run(&RemoteController::RunStep), nullptr});
    // A note can be given by name or by number: the first two examples send the same note, since
    // C3 stands for 60 here.
    AddCommand("note", {"note on|off channel note velo [note velo ...] :\nnote off channel all :",
                        "Press or release MIDI notes on a channel.",
                        "    channel: 0..15, note: 0..127 or A0..C8, velo: 0..127\n    Ex: note on 0 C3 100\n    Ex: "
                        "note on 0 60 100 // same as above\n    Ex: note on 0 C3 127 E3 127 G3 127\n    Ex: note off 0 "
                        "C3 0 E3 0 G3 0\n    Ex: note off 0 all // All Notes Off\n",
                        run(&RemoteController::RunNote), complete(&RemoteController::CompleteNote)});
    AddCommand("noteplayed", {"noteplayed :", "Returns the index of the last note played by the audio engine", "",
                              run(&RemoteController::RunNotePlayed), nullptr});
    AddCommand("perf", {"perf start [recording name]\n\tperf stop\n\tperf dump [filename] [no_named_dps] "
                        "[only_named_dps]\tperf clean_named_dps",
                        "Controls the recording of performance statistics.",
                        "    dump no_named_dps: Do not dump named datapoints\n    dump only_named_dps: Dump only the "
                        "named datapoints\n    clean_named_dps: Clean the named datapoints, in case you want to "
                        "discard previous values.\n    Example:\n        perf start \"Mucho Bello\"\n        #More "
                        "commands?\n        perf stop\n        perf dump \"Perf record - Mucho Bello.json\" "
                        "no_named_dps\n",
                        run(&RemoteController::RunPerf), nullptr});
    // RunStep has no test for this word: it is the direction taken for whatever is not "next".
    AddCommand("prev",
               {"prev :", "load the previous preset in the main slot.", "", run(&RemoteController::RunStep), nullptr});
    // Saves in place only. RunSave answers with an error that points to "saveas" when the current
    // preset has no place of its own.
    AddCommand("save", {"save :", "Save the current preset.", "", run(&RemoteController::RunSave), nullptr});
    // The bank comes before the name, the reverse of the load commands, where the preset is the
    // first argument.
    AddCommand("saveas", {"saveas bank name",
                          "Saves the current preset with the specified name in the specified bank.\nThe preset will "
                          "be saved as Factory if the Sound Design mode is on, otherwise it\nwill save as a User "
                          "preset.",
                          "    Ex: saveas \"My Bank\" \"My Preset\"", run(&RemoteController::RunSaveAs), nullptr});
    // The example has no folder in it: a name without a '/' is written to the host's temporary
    // folder, and other paths must pass the write check.
    AddCommand("saveto", {"saveto filepath :", "Save the current preset to the given file.",
                          " /!\\ This does not change ANYTHING about the file, only save the current preset to a "
                          "file.    Use `saveto` to properly retrieve the current state into a file.   Ex: saveto "
                          "\"Extracted Preset\"",
                          run(&RemoteController::RunSaveTo), nullptr});
    // Registers "set", "set1" and "set2". The details explain the suffix 'n': 1234.5 is a mapped
    // value, while 0.5n is a normalized one.
    for (int slot = 0; slot < 3; ++slot)
    {
        const std::string word = std::string("set") + suffixes[slot];
        AddCommand(word, {word + " param value [param value ...] :",
                          std::string("set a parameter's value in ") + slotNames[slot] + ".", setDetails(word),
                          run(&RemoteController::RunSet), complete(&RemoteController::CompleteSet)});
    }
    // The two examples differ only in the depth: without it the tree stops at the first level of
    // mappings, and with 2 it goes on to the parameters behind them.
    AddCommand("show_macro",
               {"show_macro [param_name] [depth] :",
                "Display the mappings of a macro or mirrored param from the ParamMappingMgr.",
                "    If param_name is not given, shows all the macro parameters.\n    depth controls the number of "
                "nested levels of mappings displayed.\n    Ex: show_macro __Macro1 \n     __Macro1 \n       |-> "
                "_Slot1___Macro1\n       |-> _Slot2___Macro1\n    Ex: show_macro __Macro1 2\n     __Macro1 \n       "
                "|-> _Slot1___Macro1\n       |     |-> _Slot1_Cutoff\n       |-> _Slot2___Macro1\n             |-> "
                "_Slot2_Brightness\n",
                run(&RemoteController::RunShowMacro), complete(&RemoteController::CompleteShowMacro)});
    AddCommand("signal",
               {"signal slot_name comp_name :", "Send a signal to the slot slot_name of component comp_name.",
                " Only works with for signals without arguments.", run(&RemoteController::RunSignal), nullptr});
    // Has no completion function, so the two accepted words are given in the usage text;
    // RunSmoothTransition takes no other spelling.
    AddCommand("smooth_preset_transition",
               {"smooth_preset_transition on|off:", "Enabled or disables smooth preset transitions.", "",
                run(&RemoteController::RunSmoothTransition), nullptr});
}
} // namespace WrapperLib
