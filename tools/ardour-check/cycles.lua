-- Drives Ardour's headless Lua session with the Dummy backend: what a plug-in leaves in Ardour's process.
-- ardour7-lua cycles.lua SESSION_DIR PLUGIN TYPE CYCLES RELOADS: a session with PLUGIN (an LV2 or VST3 name or
--   uri, TYPE "LV2" or "VST3") on a MIDI track; the plug-in is added to and removed from a second track CYCLES
--   times, then the saved session is closed and reloaded RELOADS times. Prints the process's resident size
--   after each step's warm-up and at its end, and the growth per cycle and per reload in KB; the same for the
--   heap in use when the heap probe is preloaded (the variable ZORVEK_HEAP_IN_USE_KB reads as it).
local session_dir, plugin_name, type_name = arg[1], arg[2], arg[3]
local cycles, reloads = tonumber(arg[4]), tonumber(arg[5])
if not session_dir or not plugin_name or (type_name ~= "LV2" and type_name ~= "VST3") or not cycles or not reloads
	or cycles < 1 or reloads < 1 then
	print("usage: ardour7-lua cycles.lua SESSION_DIR PLUGIN LV2|VST3 CYCLES RELOADS")
	os.exit(2)
end
local plugin_type = type_name == "LV2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
local session_name = "cycles"
-- Rounds before each measure, so that Ardour's and the plug-in's first-use caches are filled, and the seconds
-- after the first rounds in which the work a first instance starts in the background (a plug-in's own, Ardour's)
-- ends before anything is measured.
local warm_up = 2
local settle_seconds = 3

dofile(os.getenv("ZORVEK_CHECK_COMMON"))
local fail, results_written = check_fail, check_results_written

-- The process's resident size in KB.
local function resident_kb()
	local file = io.open("/proc/self/status", "r")
	if not file then
		return 0
	end
	local kb = 0
	for line in file:lines() do
		local value = line:match("^VmRSS:%s+(%d+)")
		if value then
			kb = tonumber(value)
		end
	end
	file:close()
	return kb
end

-- The heap in use in KB, or nil without the heap probe.
local function heap_kb()
	return tonumber(os.getenv("ZORVEK_HEAP_IN_USE_KB") or "")
end

-- Prints the growth per round of WHAT ("cycles" or "reloads") from the resident sizes and heaps measured before
-- and after ROUNDS rounds.
local function report(what, rounds, resident_from, resident_to, heap_from, heap_to)
	local unit = what == "cycles" and "cycle" or "reload"
	print(string.format("ardour-check: %s %d resident %d KB to %d KB, %.1f KB a %s", what, rounds, resident_from,
		resident_to, (resident_to - resident_from) / rounds, unit))
	if heap_from and heap_to then
		print(string.format("ardour-check: %s-heap %d in use %d KB to %d KB, %.1f KB a %s", what, rounds, heap_from,
			heap_to, (heap_to - heap_from) / rounds, unit))
	end
end


local session = check_new_session(session_dir, session_name, 44100)
local info = ARDOUR.LuaAPI.new_plugin_info(plugin_name, plugin_type)
if info:isnil() then
	fail("Ardour does not know the " .. type_name .. " plug-in " .. plugin_name)
end
local tracks = session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
	ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, info, nil, nil, 2, "Bass",
	ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
if tracks:size() ~= 2 then
	fail("no MIDI tracks were added")
end
local route = tracks:back()
io.stdout:setvbuf("line")

-- Adds the plug-in to the second track and removes it again.
local function cycle()
	local proc = ARDOUR.LuaAPI.new_plugin(session, plugin_name, plugin_type, "")
	if proc:isnil() then
		fail("Ardour could not make the plug-in")
	end
	if route:add_processor_by_index(proc, 0, nil, true) ~= 0 then
		fail("Ardour could not add the plug-in")
	end
	if route:remove_processor(proc, nil, true) ~= 0 then
		fail("Ardour could not remove the plug-in")
	end
	proc = nil
	collectgarbage()
end

for _ = 1, warm_up do
	cycle()
end
os.execute("sleep " .. settle_seconds)
local cycles_from, cycles_heap_from = resident_kb(), heap_kb()
for _ = 1, cycles do
	cycle()
end
report("cycles", cycles, cycles_from, resident_kb(), cycles_heap_from, heap_kb())

session:save_state("", false, false, false, false, false)
-- A route held here would keep the closed session's tracks alive: the close waits for them.
route = nil
tracks = nil
info = nil
session = nil
collectgarbage()
local function reload()
	close_session()
	collectgarbage()
	session = load_session(session_dir, session_name)
	if not session then
		print("ardour-check: the session could not be reloaded")
		check_exit(1)
	end
end
for _ = 1, warm_up do
	reload()
end
local reloads_from, reloads_heap_from = resident_kb(), heap_kb()
for _ = 1, reloads do
	reload()
end
report("reloads", reloads, reloads_from, resident_kb(), reloads_heap_from, heap_kb())
results_written("cycles")
close_session()
print("ardour-check: cycles done")
check_exit(0)
