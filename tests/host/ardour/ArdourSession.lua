-- Drives Ardour headless (ardour7-lua) for ArdourSessionTest.cpp, one step a run:
--   create  FOLDER NAME lv2|vst3 PLUGIN             new session: a stereo track with the plug-in on it
--   export  FOLDER NAME OUT FRAMES MOVE BPM BLOCK LABEL=VALUE...
--           sets the tempo and the plug-in's parameters, exports [0, FRAMES) twice as
--           first.wav and second.wav, saves, then moves the region MOVE frames into the
--           song and exports the region's span as moved.wav (not saved)
--   reload  FOLDER NAME OUT FRAMES BLOCK           exports [0, FRAMES) as reloaded.wav
--   preset  FOLDER NAME OUT FRAMES BPM BLOCK LABEL
--           sets the tempo, loads the plug-in's preset of that label as Ardour's preset
--           menu does, and exports [0, FRAMES) as preset.wav (not saved)
-- Each step ends by printing "step done"; anything else is a failure.

local step, folder, name = arg[1], arg[2], arg[3]

-- Must match export-formats/gyrex-test.preset, which names Ardour's own
-- "BWAV 32float Export" format: float samples, no dither, normalising or trimming.
local exportPreset = "6b0f5a8e-2d4c-4e1b-9a37-c81d52f0e9a4"

local function startEngine (blockSize)
  local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
  assert (backend and not backend:isnil (), "no dummy audio backend")
  backend:set_buffer_size (blockSize)
end

local function onlyOne (list, what)
  local found, count = nil, 0
  for item in list:iter () do
    found, count = item, count + 1
  end
  assert (count == 1, "expected one " .. what .. ", found " .. count)
  return found
end

local function theTrack ()
  return onlyOne (Session:get_tracks (), "track"):to_track ()
end

-- Ardour connects a new track to the master bus from a background thread;
-- a session saved before that renders silence. Connect here, whatever it did.
local function connectToMaster (track)
  local outputs, masterInputs = track:output (), Session:master_out ():input ()
  for i = 0, outputs:n_ports ():n_audio () - 1 do
    local port, target = outputs:audio (i), masterInputs:audio (i):name ()
    if not port:connected_to (target) then
      port:connect (target)
    end
    assert (port:connected_to (target), port:name () .. " does not reach " .. target)
  end
end

local function controlLabelled (processor, label)
  local automatable = processor:to_automatable ()
  for parameter in automatable:all_automatable_params ():iter () do
    local control = automatable:automation_control (parameter, false)
    if not control:isnil () and control:desc ().label == label then
      return control
    end
  end
  error ("the plug-in has no control labelled " .. label)
end

local function export (out, fileName, start, frames)
  local exporter = Session:simple_export ()
  assert (exporter:set_preset (exportPreset), "export preset not found: is ARDOUR_EXPORT_FORMATS_PATH set?")
  exporter:set_folder (out)
  exporter:set_name (fileName)
  exporter:set_range (start, start + frames)
  assert (exporter:check_outputs (), "the master bus has nothing to export")
  assert (exporter:run_export (), "export of " .. fileName .. " failed")
  -- Dropping the exporter while the engine still freewheels corrupts the heap.
  while AudioEngine:freewheeling () do
    ARDOUR.LuaAPI.usleep (10000)
  end
  exporter = nil
end

local function setTempo (bpm)
  local tempoMap = Temporal.TempoMap.fetch_writable ()
  tempoMap:set_tempo (Temporal.Tempo (bpm, bpm, 4), Temporal.timepos_t (0))
  Temporal.TempoMap.update (tempoMap)
end

local function save ()
  assert (Session:save_state ("", false, false, false, false, false) == 0, "saving the session failed")
end

-- Every Lua reference to a session object must be gone before the session closes.
local function close ()
  collectgarbage ()
  close_session ()
end

if step == "create" then
  local pluginType, pluginId = arg[4], arg[5]
  startEngine (256)
  assert (create_session (folder, name, 48000), "cannot create the session")
  local track = onlyOne (Session:new_audio_track (2, 2, nil, 1, "Gyrex", ARDOUR.PresentationInfo.max_order,
                                                  ARDOUR.TrackMode.Normal, true), "new track")
  local plugin = ARDOUR.LuaAPI.new_plugin (Session, pluginId,
                                           pluginType == "lv2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3, "")
  assert (not plugin:isnil (), "Ardour does not find the plug-in " .. pluginId)
  assert (track:add_processor_by_index (plugin, 0, nil, true) == 0, "cannot add the plug-in")
  connectToMaster (track)
  save ()
  track, plugin = nil, nil
  close ()

elseif step == "export" then
  local out, frames, move, bpm, blockSize = arg[4], tonumber (arg[5]), tonumber (arg[6]), tonumber (arg[7]), tonumber (arg[8])
  startEngine (blockSize)
  assert (load_session (folder, name), "cannot load the session")
  assert (Session:get_block_size () == blockSize, "the engine runs blocks of " .. Session:get_block_size ())
  local track = theTrack ()
  connectToMaster (track)

  setTempo (bpm)

  local plugin = track:nth_plugin (0)
  assert (not plugin:isnil (), "the track lost its plug-in")
  for i = 9, #arg do
    local label, value = arg[i]:match ("^(.-)=(.+)$")
    controlLabelled (plugin, label):set_value (tonumber (value), PBD.GroupControlDisposition.NoGroup)
  end
  plugin = nil
  ARDOUR.LuaAPI.wait_for_process_callback (4, 2000)

  export (out, "first", 0, frames)
  export (out, "second", 0, frames)
  save ()

  local region = onlyOne (track:playlist ():region_list (), "region")
  region:set_position (Temporal.timepos_t (move))
  assert (region:position ():samples () == move, "the region did not move")
  export (out, "moved", move, frames)
  track, region = nil, nil
  close ()

elseif step == "reload" then
  local out, frames, blockSize = arg[4], tonumber (arg[5]), tonumber (arg[6])
  startEngine (blockSize)
  assert (load_session (folder, name), "cannot load the session")
  local track = theTrack ()
  connectToMaster (track)
  assert (onlyOne (track:playlist ():region_list (), "region"):position ():samples () == 0, "the saved region is not at the start")
  track = nil
  export (out, "reloaded", 0, frames)
  close ()

elseif step == "preset" then
  local out, frames, bpm, blockSize, label = arg[4], tonumber (arg[5]), tonumber (arg[6]), tonumber (arg[7]), arg[8]
  startEngine (blockSize)
  assert (load_session (folder, name), "cannot load the session")
  local track = theTrack ()
  connectToMaster (track)
  setTempo (bpm)

  local plugin = track:nth_plugin (0):to_insert ():plugin (0)
  assert (not plugin:isnil (), "the track lost its plug-in")
  local preset = plugin:preset_by_label (label)
  assert (preset and preset.valid, "Ardour lists no preset labelled " .. label)
  assert (plugin:load_preset (preset), "Ardour could not load the preset " .. label)
  plugin, preset = nil, nil
  ARDOUR.LuaAPI.wait_for_process_callback (4, 2000)

  export (out, "preset", 0, frames)
  track = nil
  close ()

else
  error ("unknown step " .. tostring (step))
end

print ("step done")
