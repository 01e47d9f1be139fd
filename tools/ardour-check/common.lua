-- What the stages of the Ardour check share: the failure, the results note, a new session on the Dummy backend and
-- a MIDI track holding a plug-in. A stage loads it first: dofile(os.getenv("ZORVEK_CHECK_COMMON")).

-- Stops the audio engine and ends the run with the code, after the session's close. The engine's thread would
-- otherwise run on through the process's exit, into what the libraries' destructors free (Ardour's tempo map),
-- and break the heap.
function check_exit(code)
	AudioEngine:stop(false)
	os.exit(code)
end

-- Prints why the stage failed, closes the session and ends the run.
function check_fail(message)
	print("ardour-check: " .. message)
	close_session()
	check_exit(1)
end

-- Notes that every result of this run is in (the file the check names in ZORVEK_CHECK_RESULTS): what follows is the
-- session's close only.
function check_results_written(what)
	local path = os.getenv("ZORVEK_CHECK_RESULTS")
	local file = path and io.open(path, "w")
	if file then
		file:write(what .. "\n")
		file:close()
	end
end

-- Ardour's Dummy backend as the audio engine's; ends the run when there is none.
function check_dummy_backend()
	if AudioEngine:set_backend("None (Dummy)", "", ""):isnil() then
		print("ardour-check: Ardour's Dummy backend is missing")
		os.exit(1)
	end
end

-- A new session in the folder, made after the backend is set; ends the run when there is none.
function check_created_session(folder, name, rate)
	local session = create_session(folder, name, rate)
	if not session then
		print("ardour-check: the session could not be created")
		check_exit(1)
	end
	return session
end

-- A new session in the folder on Ardour's Dummy backend; ends the run when there is none.
function check_new_session(folder, name, rate)
	check_dummy_backend()
	return check_created_session(folder, name, rate)
end

-- A MIDI track of that name with the VST3 plug-in of that name as its instrument, and two audio outputs.
function check_new_midi_track(session, track_name, plugin_name)
	local info = ARDOUR.LuaAPI.new_plugin_info(plugin_name, ARDOUR.PluginType.VST3)
	if info:isnil() then
		check_fail("Ardour does not know the VST3 plug-in " .. plugin_name)
	end
	local tracks = session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
		ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, info, nil, nil, 1, track_name,
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
	if tracks:size() ~= 1 then
		check_fail("no MIDI track was added")
	end
	return tracks:front()
end

-- Waits until Ardour's engine has run two more cycles: what the script set before has reached the plug-in's
-- processor, which takes the values set since its last cycle at its next one. Fails the stage when the engine
-- stands still for 10 s.
function check_wait_for_cycles(session)
	local from = AudioEngine:processed_samples()
	local needed = 2 * session:get_block_size()
	for _ = 1, 1000 do
		if AudioEngine:processed_samples() - from >= needed then
			return
		end
		ARDOUR.LuaAPI.usleep(10000)
	end
	check_fail("Ardour's engine ran no cycle for 10 s")
end

-- The index of the plug-in's parameter of that label; fails the stage when there is none.
function check_parameter_index(plugin, label)
	for i = 0, plugin:parameter_count() - 1 do
		if plugin:parameter_label(i) == label then
			return i
		end
	end
	check_fail("the plug-in has no parameter \"" .. label .. "\"")
end

-- Notes ({start, beats, key}, in beats) in a MIDI region over the first frames of the track, on its playlist.
-- Bouncing the empty track yields the empty region to write them into.
function check_add_notes(session, track, frames, name, notes)
	local region = track:bounce_range(0, frames, ARDOUR.InterThreadInfo(), ARDOUR.LuaAPI.nil_proc(), false, name,
		false)
	if region:isnil() or region:to_midiregion():isnil() then
		check_fail("no MIDI region could be made")
	end
	local model = region:to_midiregion():midi_source(0):model()
	local command = model:new_note_diff_command(name)
	for _, n in ipairs(notes) do
		command:add(ARDOUR.LuaAPI.new_noteptr(0, Temporal.Beats(n.start, 0), Temporal.Beats(n.beats, 0), n.key, 100))
	end
	model:apply_command(session, command)
	track:playlist():add_region(region, Temporal.timepos_t(0), 1, false)
end

-- The session's first frames exported into the folder as the WAV of that name, with Ardour's stock
-- "WAV @ session-rate" preset. Each export object is held until the session closes: Ardour 7 can abort on a
-- corrupted heap when one is collected, which the check passes only within the session's close.
local check_exports = {}
function check_export_wav(session, folder, name, frames)
	local ex = session:simple_export()
	check_exports[#check_exports + 1] = ex
	ex:set_name(name)
	ex:set_folder(folder)
	ex:set_range(0, frames)
	if not ex:set_preset("75969a1c-3133-4694-864b-a1fa50e43348") then
		check_fail("Ardour's WAV export preset is missing")
	end
	if not ex:run_export() then
		check_fail("the export failed")
	end
end
