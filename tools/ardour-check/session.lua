-- Drives Ardour's headless Lua session with the Dummy backend.
-- ardour7-lua session.lua create SESSION_DIR EXPORT_DIR PLUGIN_NAME: a new session with the plug-in on a MIDI track, a MIDI
--   region of two notes, edited parameters; saved, then exported to EXPORT_DIR/created.wav.
-- ardour7-lua session.lua reopen SESSION_DIR EXPORT_DIR PLUGIN_NAME: the saved session reopened; the edited parameters
--   must hold their saved values; exported to EXPORT_DIR/reopened.wav.
local mode, session_dir, export_dir, plugin_name = arg[1], arg[2], arg[3], arg[4]
if (mode ~= "create" and mode ~= "reopen") or not session_dir or not export_dir or not plugin_name then
	print("usage: ardour7-lua session.lua create|reopen SESSION_DIR EXPORT_DIR PLUGIN_NAME")
	os.exit(2)
end
local session_name = "check"
local rate = 44100
local track_name = "Bass"
-- Edited before saving, checked after reopening; the sub-oscillator is silenced so the main one's pitch shows.
-- The effect chain is on with a reverb in its first slot, fully wet, so the notes leave a tail (Ardour sets plain
-- values: list items by index, the mix in percent, the sub's level in dB).
-- In this order, as a user sets them: a slot's type brings its own mix, so the mix comes after the type.
local edited = {
	{ "Cutoff", 0.6 },
	{ "Sub Level", -70.0 },
	{ "Effects On", 1.0 },
	{ "FX1 Effect Type", 1.0 },
	{ "FX1 Mix", 100.0 },
}
-- Two notes of three beats at 120 BPM: A2 at 0 s and A3 at 2 s.
local notes = { { start = 0, key = 45 }, { start = 4, key = 57 } }
local note_beats = 3
local export_seconds = 5

dofile(os.getenv("ZORVEK_CHECK_COMMON"))
local fail, parameter_index, results_written = check_fail, check_parameter_index, check_results_written

local function find_plugin(session)
	local route = session:route_by_name(track_name)
	if route:isnil() then
		fail("no track \"" .. track_name .. "\"")
	end
	local proc = route:nth_plugin(0)
	if proc:isnil() or proc:display_name() ~= plugin_name then
		fail("the track holds no " .. plugin_name)
	end
	return route, proc, proc:to_insert():plugin(0)
end

local function export(session, name)
	check_export_wav(session, export_dir, name, rate * export_seconds)
end

local function add_notes(session, track)
	local timed = {}
	for _, n in ipairs(notes) do
		timed[#timed + 1] = {start = n.start, beats = note_beats, key = n.key}
	end
	check_add_notes(session, track, rate * export_seconds, "notes", timed)
end

check_dummy_backend()

local session
if mode == "create" then
	session = check_created_session(session_dir, session_name, rate)
	local track = check_new_midi_track(session, track_name, plugin_name)
	local _, proc, plugin = find_plugin(session)
	-- One after another, as a user sets them: each set reaches the plug-in in a cycle of its own, and what the
	-- effect type brings reaches Ardour before the mix is set. A busy machine could otherwise run a cycle
	-- between two sets made at once and show the type's mix last.
	local mix_index = parameter_index(plugin, "FX1 Mix")
	for _, e in ipairs(edited) do
		local label, value = e[1], e[2]
		local mix_before = ARDOUR.LuaAPI.get_processor_param(proc, mix_index)
		ARDOUR.LuaAPI.set_processor_param(proc, parameter_index(plugin, label), value)
		check_wait_for_cycles(session)
		if label == "FX1 Effect Type" then
			for _ = 1, 100 do
				if math.abs(ARDOUR.LuaAPI.get_processor_param(proc, mix_index) - mix_before) > 1e-3 then
					break
				end
				ARDOUR.LuaAPI.usleep(100000)
			end
		end
	end
	add_notes(session, track)
	session:save_state("", false, false, false, false, false)
	export(session, "created")
else
	session = load_session(session_dir, session_name)
	if not session then
		print("ardour-check: the saved session could not be opened")
		check_exit(1)
	end
	local route, proc, plugin = find_plugin(session)
	if route:to_track():playlist():region_list():size() ~= 1 then
		fail("the reopened track lost its MIDI region")
	end
	for _, e in ipairs(edited) do
		local label, value = e[1], e[2]
		local now = ARDOUR.LuaAPI.get_processor_param(proc, parameter_index(plugin, label))
		print(string.format("ardour-check: %s is %.4f after reopening (saved %.4f)", label, now, value))
		if math.abs(now - value) > 1e-3 then
			fail("the reopened session lost the plug-in's state")
		end
	end
	export(session, "reopened")
end
results_written(mode)
close_session()
print("ardour-check: " .. mode .. " done")
check_exit(0)
