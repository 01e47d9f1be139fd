-- Drives Ardour's headless Lua session with the Dummy backend: the plug-in's MIDI output as Ardour receives it.
-- ardour7-lua midi-out.lua SESSION_DIR EXPORT_DIR PLUGIN_NAME: a fresh session with the plug-in on a MIDI track,
--   program 13 ("Night Drive", which echoes its notes to MIDI out) loaded, a counter after the plug-in (the Lua
--   processor "Zorvek Check MIDI Count", midi-count.lua in Ardour's script folder) and a key held for three
--   seconds; exported to EXPORT_DIR/midi-out.wav. Each note the plug-in sends ends once, on the key's channel.
local session_dir, export_dir, plugin_name = arg[1], arg[2], arg[3]
if not session_dir or not export_dir or not plugin_name then
	print("usage: ardour7-lua midi-out.lua SESSION_DIR EXPORT_DIR PLUGIN_NAME")
	os.exit(2)
end
local rate = 44100
local program_number, program_name = 13, "Night Drive"

dofile(os.getenv("ZORVEK_CHECK_COMMON"))
local fail, results_written = check_fail, check_results_written


local session = check_new_session(session_dir, "midi-out", rate)
local track = check_new_midi_track(session, "Bass", plugin_name)
local plugin = track:nth_plugin(0):to_insert():plugin(0)

local record = plugin:preset_by_uri(string.format("VST3-P:%s:%04d", plugin:unique_id(), program_number))
if not record or record.label ~= program_name then
	fail(string.format("Ardour's program %d is not \"%s\"", program_number, program_name))
end
if not plugin:load_preset(record) then
	fail("Ardour could not load its program " .. program_number)
end
-- The preset loads on the plug-in's message thread: waits until Ardour holds its values (its effect chain on and
-- its drive fully wet, where the preset before has neither), then until they have reached the processor.
local proc = track:nth_plugin(0)
local marks = { { check_parameter_index(plugin, "Effects On"), 1 }, { check_parameter_index(plugin, "Drive Mix"), 100 } }
local function loaded()
	for _, mark in ipairs(marks) do
		if math.abs(ARDOUR.LuaAPI.get_processor_param(proc, mark[1]) - mark[2]) > 1e-3 then
			return false
		end
	end
	return true
end
for _ = 1, 100 do
	if loaded() then
		break
	end
	ARDOUR.LuaAPI.usleep(100000)
end
if not loaded() then
	fail(string.format("Ardour's program %d did not bring its values to Ardour", program_number))
end
check_wait_for_cycles(session)

local counter = ARDOUR.LuaAPI.new_luaproc(session, "Zorvek Check MIDI Count")
if counter:isnil() then
	fail("Ardour has no Lua processor \"Zorvek Check MIDI Count\" (midi-count.lua)")
end
if track:add_processor_by_index(counter, -1, nil, true) ~= 0 then
	fail("the MIDI counter could not be added after the plug-in")
end

-- A key (A2, channel 1) held for six beats at 120 BPM.
check_add_notes(session, track, rate * 4, "key", {{start = 0, beats = 6, key = 45}})

local counts = counter:to_insert():plugin(0):to_luaproc():shmem():to_int(0):array()
for i = 1, 33 do
	counts[i] = 0
end
check_export_wav(session, export_dir, "midi-out", rate * 4)

local ons, offs, elsewhere = counts[1], counts[17], 0
for channel = 2, 16 do
	elsewhere = elsewhere + counts[channel] + counts[channel + 16]
end
print(string.format("ardour-check: Ardour's MIDI out: %d note-ons and %d note-offs on channel 1, %d notes on other "
	.. "channels, %d other events", ons, offs, elsewhere, counts[33]))
if ons == 0 then
	fail("the plug-in sent no note to Ardour's MIDI out")
end
if offs ~= ons or elsewhere ~= 0 then
	fail("the plug-in's MIDI out does not end each note once on the key's channel")
end
results_written("midi-out")
close_session()
print("ardour-check: midi-out done")
check_exit(0)
