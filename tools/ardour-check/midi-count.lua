ardour {
	["type"] = "dsp",
	name = "Zorvek Check MIDI Count",
	category = "Utility",
	license = "MIT",
	author = "Zorvek 3",
	description = [[Counts the note-ons and note-offs that reach it, per channel, and passes the audio and the MIDI on.]]
}
-- Shared memory, 33 integers: the note-ons of channels 1 to 16, then their note-offs (a note-on of velocity 0 counts
-- as a note-off), then the other MIDI events.

function dsp_ioconfig ()
	return { { midi_in = 1, midi_out = 1, audio_in = -1, audio_out = -1 } }
end

function dsp_init (rate)
	self:shmem():allocate(33)
	self:shmem():clear()
end

function dsp_run (ins, outs, n_samples)
	local counts = self:shmem():to_int(0):array()
	for c = 1, #outs do
		if ins[c] ~= outs[c] then
			ARDOUR.DSP.copy_vector (outs[c], ins[c], n_samples)
		end
	end
	for i, event in ipairs(midiin) do
		local status = event["data"][1]
		local kind = status & 0xf0
		local channel = status & 0x0f
		if kind == 0x90 and event["data"][3] > 0 then
			counts[channel + 1] = counts[channel + 1] + 1
		elseif kind == 0x80 or kind == 0x90 then
			counts[channel + 17] = counts[channel + 17] + 1
		else
			counts[33] = counts[33] + 1
		end
		midiout[i] = event
	end
end
