-- Drives Ardour's headless Lua session with the Dummy backend: the plug-in's programs in a fresh session.
-- ardour7-lua programs.lua SESSION_DIR EXPORT_DIR PLUGIN_NAME: Ardour's factory presets are the plug-in's
--   programs, named after the factory presets; a MIDI program change loads the preset at its number (Ardour
--   7 sends every program change as program 0), in a new instance that has played a while too, Ardour's own
--   program 1 loads another one and its program 0 the same as MIDI's, and a take exported
--   after the program change plays its note (EXPORT_DIR/programs.wav). The new instance's take right after MIDI
--   program 0 (EXPORT_DIR/programs-midi0.wav) is checked against Ardour's program 0 and a fresh instance's
--   start-up sound (EXPORT_DIR/programs-startup.wav). Then an effect type set alone brings its mix and turns the
--   effect chain on, as Ardour shows.
--   With a fourth argument "startup" it only exports a fresh instance's start-up sound
--   (EXPORT_DIR/programs-startup.wav), in a session of its own: an instance added after an export of the same
--   session can meet the heap fault of Ardour's export (teardown-crash.sh).
local session_dir, export_dir, plugin_name, mode = arg[1], arg[2], arg[3], arg[4]
if not session_dir or not export_dir or not plugin_name then
	print("usage: ardour7-lua programs.lua SESSION_DIR EXPORT_DIR PLUGIN_NAME [startup]")
	os.exit(2)
end
local rate = 44100

dofile(os.getenv("ZORVEK_CHECK_COMMON"))
local fail, results_written = check_fail, check_results_written


local session = check_new_session(session_dir, "programs", rate)
local track = check_new_midi_track(session, "Bass", plugin_name)
local proc = track:nth_plugin(0)
local plugin = proc:to_insert():plugin(0)
-- The take every export plays: one note over the first two seconds.
local take_frames = rate * 2

if mode == "startup" then
	check_wait_for_cycles(session)
	check_add_notes(session, track, take_frames, "note", {{start = 0, beats = 3, key = 45}})
	check_export_wav(session, export_dir, "programs-startup", take_frames)
	results_written("programs-startup")
	close_session()
	return
end

-- The programs Ardour lists as the plug-in's factory presets.
local function program(number)
	return plugin:preset_by_uri(string.format("VST3-P:%s:%04d", plugin:unique_id(), number))
end
for number, name in pairs({ [0] = "Acid Line", [1] = "Acid Scream", [32] = "Warm Chorus" }) do
	local record = program(number)
	if not record or record.label ~= name or record.user then
		fail(string.format("Ardour's program %d is \"%s\", not the factory preset \"%s\"", number,
			record and record.label or "(none)", name))
	end
end
print("ardour-check: Ardour lists the programs by the factory presets' names")

local function values()
	local list = {}
	for i = 0, plugin:parameter_count() - 1 do
		list[i] = ARDOUR.LuaAPI.get_processor_param(proc, i)
	end
	return list
end
local function differences(a, b)
	local count = 0
	for i, v in pairs(a) do
		if math.abs(v - b[i]) > 1e-4 then
			count = count + 1
		end
	end
	return count
end
-- Waits (the preset loads on the plug-in's message thread, which a busy machine can hold up for seconds)
-- up to 30 s until the test holds.
local function wait_for(test)
	for _ = 1, 300 do
		local now = values()
		if test(now) then
			return now
		end
		ARDOUR.LuaAPI.usleep(100000)
	end
	return nil
end

local function send_program_change(number)
	local parser = ARDOUR.RawMidiParser()
	parser:process_byte(0xC0)
	if not parser:process_byte(number) then
		fail("the program change could not be made")
	end
	proc:to_insert():write_immediate_event(Evoral.EventType.MIDI_EVENT, parser:buffer_size(), parser:midi_buffer())
end

-- A new instance, once it has played its start-up sound a while, follows MIDI program 0, though its program
-- parameter reads 0 already.
check_wait_for_cycles(session)
check_wait_for_cycles(session)
local initial = values()
send_program_change(0)
local first = wait_for(function(now) return differences(initial, now) > 5 end)
if not first then
	fail("the MIDI program change loaded no preset")
end
print(string.format("ardour-check: the MIDI program change set %d parameters", differences(initial, first)))
check_add_notes(session, track, take_frames, "note", {{start = 0, beats = 3, key = 45}})
check_export_wav(session, export_dir, "programs-midi0", take_frames)

if not plugin:load_preset(program(1)) then
	fail("Ardour could not load its program 1")
end
local second = wait_for(function(now) return differences(first, now) > 5 end)
if not second then
	fail("Ardour's program 1 loaded the same preset as program 0")
end
send_program_change(0)
if not wait_for(function(now) return differences(first, now) == 0 end) then
	fail("a second MIDI program change did not load the same preset again")
end
-- What MIDI program 0 loaded is Ardour's own program 0.
if not plugin:load_preset(program(1)) or not wait_for(function(now) return differences(first, now) > 5 end) then
	fail("Ardour's program 1 did not load again")
end
if not plugin:load_preset(program(0)) or not wait_for(function(now) return differences(first, now) == 0 end) then
	fail("MIDI program 0 loaded another preset than Ardour's program 0")
end
print("ardour-check: Ardour's program 1 loads another preset, and program 0 the first again, by MIDI and by Ardour")

-- A take after the program change: the note plays with the loaded preset.
check_export_wav(session, export_dir, "programs", take_frames)

local function parameter_index(label)
	return check_parameter_index(plugin, label)
end
-- An effect type set alone: its mix and the chain's switch reach Ardour as the plug-in's own edits.
-- From an empty slot with the chain off and the slot dry, FX2 becomes a delay (item 2).
-- Each set reaches the plug-in in a cycle of its own, before the next: in one cycle the host's later value of a
-- parameter holds over what the effect type brings.
ARDOUR.LuaAPI.set_processor_param(proc, parameter_index("FX2 Effect Type"), 0)
check_wait_for_cycles(session)
ARDOUR.LuaAPI.set_processor_param(proc, parameter_index("Effects On"), 0)
ARDOUR.LuaAPI.set_processor_param(proc, parameter_index("FX2 Mix"), 0)
check_wait_for_cycles(session)
ARDOUR.LuaAPI.set_processor_param(proc, parameter_index("FX2 Effect Type"), 2)
local brought = wait_for(function(now)
	return math.abs(now[parameter_index("FX2 Mix")] - 30) < 1e-3 and now[parameter_index("Effects On")] == 1
end)
if not brought then
	fail("the effect type set alone did not bring its mix (30 %) and the effect chain on in Ardour")
end
print("ardour-check: FX2's effect type set alone brings its mix and the effect chain on")

results_written("programs")
close_session()
print("ardour-check: programs done")
check_exit(0)
