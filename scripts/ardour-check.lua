-- Runs one step of the headless Ardour check inside ardour7-lua (see ardour-check.sh).
--
--   create <dir> <name> <frames> <left.wav> <right.wav>
--       new 48 kHz session with one stereo track "Vyx" whose playlist holds one region
--       made of the two mono files
--   plain  <dir> <name> <frames> <preset-id> <out-folder>
--       exports the track as it stands (no plug-in)
--   insert <dir> <name> <frames> <preset-id> <out-folder> <label>=<normalised>...
--       inserts Vyx on the track, sets the parameters, exports, saves
--   reopen <dir> <name> <frames> <preset-id> <out-folder> <label>=<normalised>...
--       checks that Vyx and its parameters came back, exports again
--   reopen-stateless (arguments as reopen)
--       the same, but only reports the parameters
--
-- Every step runs in a process of its own: a session closed and loaded again inside one
-- ardour7-lua process exports silence. The last line of a good step is "ardour-check: ok".

local mode, dir, name, frames = arg[1], arg[2], arg[3], tonumber(arg[4])
local sampleRate = 48000
local presetId, outFolder = arg[5], arg[6]

local function fail(msg)
    print("ardour-check: FAIL: " .. msg)
    error(msg, 0)
end

local function expectation()
    local wanted = {}
    for i = 7, #arg do
        local label, value = arg[i]:match("^(.-)=([-%d%.eE+]+)$")
        if not label then fail("bad parameter argument " .. arg[i]) end
        wanted[#wanted + 1] = { label = label, value = tonumber(value) }
    end
    return wanted
end

local function startEngine()
    -- The Dummy backend is not listed by available_backends(), but can be chosen by name.
    if AudioEngine:set_backend("None (Dummy)", "", ""):isnil() then fail("no Dummy backend") end
    AudioEngine:set_sample_rate(sampleRate)
    AudioEngine:set_buffer_size(1024)
    if AudioEngine:start(false) ~= 0 then fail("the Dummy engine did not start") end
end

local function readFile(path)
    local f = io.open(path, "rb")
    if not f then fail("cannot read " .. path) end
    local data = f:read("a")
    f:close()
    return data
end

local function writeFile(path, data)
    local f = io.open(path, "wb")
    if not f then fail("cannot write " .. path) end
    f:write(data)
    f:close()
end

-- The 7.3 Lua API cannot import audio, so the sources and the region go straight into the
-- session file; Ardour reads sources from interchange/<session folder>/audiofiles.
local function addRegion(left, right)
    local audiofiles = dir .. "/interchange/" .. dir:match("([^/]+)/*$") .. "/audiofiles/"
    writeFile(audiofiles .. "signal-L.wav", readFile(left))
    writeFile(audiofiles .. "signal-R.wav", readFile(right))

    local path = dir .. "/" .. name .. ".ardour"
    local xml = readFile(path)
    local ticks = frames * math.floor(Temporal.superclock_ticks_per_second() / sampleRate)

    local sources = [[<Sources>
    <Source name="signal-L.wav" type="audio" flags="" id="900000001" captured-for="" take-id="" channel="0" origin="" gain="1"/>
    <Source name="signal-R.wav" type="audio" flags="" id="900000002" captured-for="" take-id="" channel="0" origin="" gain="1"/>
  </Sources>]]
    local n
    xml, n = xml:gsub("<Sources/>", function() return sources end)
    if n ~= 1 then fail("session file has no empty <Sources/>") end

    local playlist = xml:match('<Route [^>]*name="Vyx"[^>]*audio%-playlist="(%d+)"')
    if not playlist then fail("track playlist not found in the session file") end
    -- Fades off: Ardour's default 64-sample region fades would alter the first and last samples.
    local region = string.format([[
      <Region name="signal" muted="0" opaque="1" locked="0" video-locked="0" automatic="0" whole-file="0" import="0" external="0" sync-marked="0" left-of-split="0" right-of-split="0" hidden="0" position-locked="0" valid-transients="0" start="a0" length="a%d@a0" sync-position="a0" ancestral-start="a0" ancestral-length="a0@a0" stretch="1" shift="1" layering-index="0" envelope-active="0" default-fade-in="0" default-fade-out="0" fade-in-active="0" fade-out-active="0" scale-amplitude="1" id="900000003" type="audio" first-edit="nothing" source-0="900000001" source-1="900000002" master-source-0="900000001" master-source-1="900000002" channels="2"/>
]], ticks)
    xml, n = xml:gsub('(<Playlist id="' .. playlist .. '"[^>]*)/>',
                      function(open) return open .. ">\n" .. region .. "    </Playlist>" end)
    if n ~= 1 then fail("track playlist node not patched") end

    -- New objects must not reuse the ids written above.
    xml = xml:gsub('id%-counter="%d+"', 'id-counter="900000010"', 1)
    writeFile(path, xml)
end

local function exportTrack()
    local e = Session:simple_export()
    e:set_folder(outFolder)
    e:set_range(0, frames)
    if not e:set_preset(presetId) then fail("export preset " .. presetId .. " not found") end
    if not e:run_export() then fail("export failed") end
end

local function track()
    local r = Session:route_by_name("Vyx")
    if r:isnil() then fail("track Vyx missing") end
    return r
end

local function checkTrack()
    local out, input, master = track():output(), track():input(), Session:master_out():input()
    for i = 0, 1 do
        if input:audio(i):connected() then fail("track input is connected") end
        if not out:audio(i):connected_to(master:audio(i):name()) or out:audio(1 - i):connected_to(master:audio(i):name()) then
            fail("track output is not connected one to one to the master bus")
        end
    end
    local regions = track():to_track():playlist():region_list()
    if regions:size() ~= 1 then fail("expected one region, found " .. regions:size()) end
    for r in regions:iter() do
        if r:length():samples() ~= frames or r:position():samples() ~= 0 then
            fail("region has the wrong extent")
        end
        local ar = r:to_audioregion()
        if ar:fade_in_active() or ar:fade_out_active() then fail("region fades are on") end
    end
end

local function vyxInsert()
    local found
    for i = 0, 16 do
        local p = track():nth_plugin(i)
        if p:isnil() then break end
        if p:display_name() == "Vyx" then found = p end
    end
    if not found then fail("Vyx is not on the track") end
    return found
end

-- Maps each wanted label to Ardour's control-input index (the index set_processor_param uses).
local function controlIndex(proc, label)
    local plug = proc:to_insert():plugin(0)
    local control = -1
    local hit
    for j = 0, plug:parameter_count() - 1 do
        if plug:parameter_is_input(j) then
            control = control + 1
            if plug:parameter_label(j) == label then
                if hit then fail("parameter label " .. label .. " is not unique") end
                hit = control
            end
        end
    end
    if not hit then fail("Vyx has no parameter " .. label) end
    return hit
end

local function checkParameters(proc, wanted, strict)
    for _, w in ipairs(wanted) do
        local v = ARDOUR.LuaAPI.get_processor_param(proc, controlIndex(proc, w.label))
        print(string.format("ardour-check: %s = %.7f (set %.7f)", w.label, v, w.value))
        if strict and math.abs(v - w.value) > 1e-6 then fail(w.label .. " did not read back") end
    end
end

-- The Dummy backend runs in real time: let the plug-in settle on silence before exporting.
local function settle() ARDOUR.LuaAPI.usleep(500000) end

local steps = {}

function steps.create()
    -- Ardour connects a new track on a thread of its own, which under load may not have run
    -- when the session is saved (the track then exports silence): connect it here instead,
    -- the outputs to the master bus and the inputs to nothing.
    ARDOUR.config():set_input_auto_connect(0)
    ARDOUR.config():set_output_auto_connect(0)
    local tracks = Session:new_audio_track(2, 2, nil, 1, "Vyx", ARDOUR.PresentationInfo.max_order,
                                           ARDOUR.TrackMode.Normal, true)
    if tracks:size() ~= 1 then fail("track not created") end
    local out, master = tracks:front():output(), Session:master_out():input()
    for i = 0, 1 do
        if out:connect(out:audio(i), master:audio(i):name(), nil) ~= 0 then fail("track output not connected") end
    end
    Session:cfg():set_use_region_fades(false)
    Session:cfg():set_use_transport_fades(false)
    Session:save_state("", false, false, false, false, false)
end

function steps.plain()
    exportTrack()
end

function steps.insert()
    local wanted = expectation()
    local known = false
    for p in ARDOUR.LuaAPI.list_plugins():iter() do
        if p.type == ARDOUR.PluginType.VST3 and p.name == "Vyx" then known = true end
    end
    if not known then fail("Ardour does not list the Vyx VST3") end
    local proc = ARDOUR.LuaAPI.new_plugin(Session, "Vyx", ARDOUR.PluginType.VST3, "")
    if proc:isnil() then fail("Vyx could not be instantiated") end
    if track():add_processor_by_index(proc, 0, nil, true) ~= 0 then fail("Vyx not inserted") end
    for _, w in ipairs(wanted) do
        if not ARDOUR.LuaAPI.set_processor_param(proc, controlIndex(proc, w.label), w.value) then
            fail("cannot set " .. w.label)
        end
    end
    checkParameters(proc, wanted, true)
    settle()
    exportTrack()
    Session:save_state("", false, false, false, false, false)
end

local function reopen(strict)
    local proc = vyxInsert()
    checkParameters(proc, expectation(), strict)
    settle()
    exportTrack()
end

steps["reopen"] = function() reopen(true) end
-- For a Vyx that cannot restore its parameters from its own state: report, do not judge.
steps["reopen-stateless"] = function() reopen(false) end

io.stdout:setvbuf("line")
local step = steps[mode]
if not step then fail("unknown step " .. tostring(mode)) end
startEngine()
if mode == "create" then
    if not create_session(dir, name, sampleRate) then fail("session not created") end
else
    if not load_session(dir, name) then fail("session did not load") end
    checkTrack()
end
step()
-- Lua must let go of every session object (tracks, plug-ins, the exporter) while the session
-- still exists: collected after close_session they crash the process.
collectgarbage()
collectgarbage()
close_session()
if mode == "create" then addRegion(arg[5], arg[6]) end
print("ardour-check: ok")
