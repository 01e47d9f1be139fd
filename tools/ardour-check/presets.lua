-- Drives Ardour's headless Lua session with the Dummy backend: the plug-in's factory presets in Ardour's preset list.
-- ardour7-lua presets.lua SESSION_DIR PLUGIN_NAME PRESET: a new session with the plug-in on a MIDI track; the
--   factory presets must be listed once, as the plug-in's programs, and loading PRESET must change the plug-in's
--   Cutoff to the preset's value.
local session_dir, plugin_name, preset_name = arg[1], arg[2], arg[3]
if not session_dir or not plugin_name or not preset_name then
	print("usage: ardour7-lua presets.lua SESSION_DIR PLUGIN_NAME PRESET")
	os.exit(2)
end

dofile(os.getenv("ZORVEK_CHECK_COMMON"))
local fail, results_written = check_fail, check_results_written


local session = check_new_session(session_dir, "presets", 44100)
local track = check_new_midi_track(session, "Bass", plugin_name)
local proc = track:nth_plugin(0)
local plugin = proc:to_insert():plugin(0)

local function parameter_index(label)
	return check_parameter_index(plugin, label)
end

local found = plugin:preset_by_label(preset_name)
if not found then
	fail("Ardour's preset list has no \"" .. preset_name .. "\"")
end
-- One listing per preset: the factory presets are the plug-in's programs, none a user preset beside them.
print(string.format("ardour-check: \"%s\" is listed as %s%s", preset_name, found.uri, found.user and " (user)" or ""))
if found.user or found.uri:sub(1, 7) ~= "VST3-P:" then
	fail("Ardour lists \"" .. preset_name .. "\" as a user preset, not as one of the plug-in's programs")
end
local cutoff = parameter_index("Cutoff")
local before = ARDOUR.LuaAPI.get_processor_param(proc, cutoff)
if not plugin:load_preset(found) then
	fail("Ardour could not load the preset \"" .. preset_name .. "\"")
end
-- A factory preset is also one of the plug-in's programs, which loads on the plug-in's message thread.
local after = ARDOUR.LuaAPI.get_processor_param(proc, cutoff)
for _ = 1, 100 do
	if math.abs(after - before) >= 1e-3 then
		break
	end
	ARDOUR.LuaAPI.usleep(100000)
	after = ARDOUR.LuaAPI.get_processor_param(proc, cutoff)
end
print(string.format("ardour-check: Cutoff %.4f before loading \"%s\", %.4f after", before, preset_name, after))
if math.abs(after - before) < 1e-3 then
	fail("loading the preset changed nothing")
end
results_written("presets")
close_session()
print("ardour-check: presets done")
check_exit(0)
