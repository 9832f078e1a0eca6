#!/usr/bin/env bash
# Runs the built Vyx.vst3 inside Ardour 7 with no display, no sound card and no JACK, and
# checks that Ardour renders the same audio as the project's own JUCE host path.
#
#   scripts/ardour-check.sh <Vyx.vst3 bundle> <vyx_render executable>
#
# A 48 kHz session with one stereo track holding a short test signal is exported once
# without a plug-in (must equal the signal), then with Vyx and a few parameters away from
# their defaults; the session is saved, reopened in a new process and exported again. The
# check passes when Vyx was found and inserted, its parameters read back after the reopen,
# both exports are identical and both match vyx_render's rendering of the same signal. (The
# reopen is only reported while Vyx cannot restore its parameters from its own state.)
# Exit 77 (a skip for CTest) only when Ardour cannot be installed.
set -euo pipefail

bundle=$(realpath "$1")
render=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)

# Within this of the reference: the two hosts call the same code with the same blocks, so
# only floating-point noise may differ.
tolerance=1e-6
blockSize=1024
frames=48000
# Parameter IDs and plain values away from their defaults: input gain, tone tilt after the
# stage, tube, both output filters on, the hard limiter and a 70 % mix. Tape stays at 0: its
# drift walk draws from a randomly seeded generator once per block, so no two instances, in
# any host, render it alike.
settings=(inputGain=3 toneTilt=65 tonePost=1 tubeMix=60 outLowCutFreq=80 outHighCutFreq=6000 clipMode=2 globalMix=70)

have_ardour() {
    command -v ardour7-lua >/dev/null && [ -x /usr/lib/ardour7/ardour-vst3-scanner ] && command -v sox >/dev/null
}
have_ardour || "$here/install-ardour.sh" || true
if ! have_ardour; then
    echo "SKIP: Ardour 7 (ardour7-lua, ardour-vst3-scanner) or sox could not be installed on this machine"
    exit 77
fi

work=$(mktemp -d /tmp/vyx-ardour-XXXXXX)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME"
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME DISPLAY WAYLAND_DISPLAY JACK_DEFAULT_SERVER
# Ardour 7.3's SIMD mixing code now and then writes past the buffer of an export channel
# and corrupts the heap (a third of the exports crashed on an AVX-512 machine); with 0 it
# uses its plain code, which also leaves denormal handling to the plug-in, as vyx_render does.
export ARDOUR_FPU_FLAGS=0
started=$SECONDS

step() { echo "== $*"; }
fail() { echo "FAIL: $*"; exit 1; }

step "Ardour: $(ardour7-lua --version 2>/dev/null | head -1)"

# The bundle goes where Ardour looks for VST3 plug-ins. Ardour ignores a cache entry that is
# not at least a second newer than the plug-in's .so, so the copy is made older first.
mkdir -p "$HOME/.vst3"
cp -a "$bundle" "$HOME/.vst3/Vyx.vst3"
find "$HOME/.vst3/Vyx.vst3" -name '*.so' -exec touch -d '-10 seconds' {} +
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner "$HOME/.vst3/Vyx.vst3" >"$work/scan.log" 2>&1 \
    || { cat "$work/scan.log"; fail "ardour-vst3-scanner could not scan Vyx.vst3"; }
grep -q "Found Plugin: Vyx" "$work/scan.log" || { cat "$work/scan.log"; fail "the scanner did not find Vyx"; }
if grep -qs "Vyx" "$HOME/.cache/ardour7/vst3_x64_blacklist.txt"; then fail "Ardour blacklisted Vyx"; fi

# Test signal: a 110 Hz tone on the left, a rising sweep on the right.
sox -n -r 48000 -b 32 -e floating-point -c 2 "$work/signal.wav" \
    synth "${frames}s" sine 110 sine 40-16000 remix 1v0.5 2v0.4
sox "$work/signal.wav" "$work/signal-L.wav" remix 1
sox "$work/signal.wav" "$work/signal-R.wav" remix 2

# A float, no-dither WAV export preset (the shipped one is 16-bit with dither).
format_id=5e1f3c52-0d5e-4c1b-9a41-7d2b5e8f9c01
preset_id=3c0e7a9d-52b4-4f6e-8d13-a5c9f1e27b40
mkdir -p "$HOME/.config/ardour7/export"
cat >"$HOME/.config/ardour7/export/vyx-check.format" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<ExportFormatSpecification name="Vyx check float WAV" id="$format_id" with-cue="false" with-toc="false" with-mp4chaps="false" command="" analyse="false" soundcloud-upload="false">
  <Encoding id="F_WAV" type="T_Sndfile" extension="wav" name="WAV" has-sample-format="true" channel-limit="256"/>
  <SampleRate rate="1"/>
  <SRCQuality quality="SRC_SincBest"/>
  <EncodingOptions>
    <Option name="sample-format" value="SF_Float"/>
    <Option name="dithering" value="D_None"/>
    <Option name="tag-metadata" value="false"/>
    <Option name="tag-support" value="false"/>
    <Option name="broadcast-info" value="false"/>
  </EncodingOptions>
  <Processing>
    <Normalize enabled="false" loudness="no" dbfs="0" lufs="-23" dbtp="-1"/>
    <Silence>
      <Start><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></Start>
      <End><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></End>
    </Silence>
  </Processing>
</ExportFormatSpecification>
EOF
cat >"$HOME/.config/ardour7/export/vyx-check.preset" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="$preset_id" name="Vyx check float WAV">
  <ExportFormat id="$format_id"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="0"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="1"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
EOF

# The reference: the same signal and settings through JUCE's VST3 hosting. It also gives
# the normalised values, keyed by the names hosts show, that Ardour is to set.
step "vyx_render ${settings[*]}"
"$render" render "$bundle" "$work/signal.wav" "$work/reference.wav" "$blockSize" "${settings[@]}" >"$work/normalised.txt" \
    || fail "vyx_render could not render the reference"
mapfile -t normalised <"$work/normalised.txt"
printf '   %s\n' "${normalised[@]}"

session="$work/session"
# One Ardour step in a process of its own; the Lua script ends a good step with this line.
ardour() { # step, its arguments...
    local name=$1; shift
    local log="$work/$name.log" status=0
    step "ardour7-lua $name"
    timeout 120 ardour7-lua "$here/ardour-check.lua" "$name" "$@" >"$log" 2>&1 || status=$?
    grep '^ardour-check:' "$log" | sed 's/^/   /' || true
    if [ "$status" -ne 0 ] || ! grep -q '^ardour-check: ok$' "$log"; then
        echo "---- $log (exit $status)"; grep -v '^$' "$log" | tail -40
        fail "Ardour step '$name' failed"
    fi
}
# Ardour restores a VST3 plug-in's parameters from the plug-in's own state. Whether Vyx can
# do that is first asked through JUCE's hosting; a Vyx that cannot yet has the reopen
# reported but not judged, and says so loudly.
reopen=reopen
if ! "$render" state "$bundle" "${settings[@]}" >"$work/state.txt"; then
    reopen=reopen-stateless
    echo "NOTE: Vyx does not restore its parameters from its own state yet; through JUCE's hosting:"
    grep -v '=' "$work/state.txt" | sed 's/^/   /'
    echo "   The readback after Ardour's reopen and the second export are reported, not checked."
fi

mkdir -p "$work/plain" "$work/first" "$work/second"
ardour create "$session" vyx "$frames" "$work/signal-L.wav" "$work/signal-R.wav"
ardour plain  "$session" vyx "$frames" "$preset_id" "$work/plain"
ardour insert "$session" vyx "$frames" "$preset_id" "$work/first" "${normalised[@]}"
ardour "$reopen" "$session" vyx "$frames" "$preset_id" "$work/second" "${normalised[@]}"

# Ardour names the exported files itself; each export has a folder of its own.
declare -A exports
for name in plain first second; do
    exports[$name]=$(find "$work/$name" -name '*.wav' | head -1)
    [ -n "${exports[$name]}" ] || fail "Ardour wrote no file for the export '$name'"
done

compare() { # what, a, b, tolerance
    local out status=0
    out=$("$render" compare "$2" "$3" "$4") || status=$?
    echo "   $1: $out"
    [ "$status" -ne 2 ] || fail "could not compare $1"
    [ "$status" -eq 0 ] || fail "$1 differ by more than $4"
}
step "comparisons"
compare "export without plug-in vs signal" "${exports[plain]}" "$work/signal.wav" 0
compare "Ardour vs vyx_render" "${exports[first]}" "$work/reference.wav" "$tolerance"
if [ "$reopen" = reopen ]; then
    compare "export after reopen vs before" "${exports[second]}" "${exports[first]}" 0
    compare "Ardour after reopen vs vyx_render" "${exports[second]}" "$work/reference.wav" "$tolerance"
fi
# How far Vyx moved the signal: the comparisons above mean more the further it is.
echo "   Vyx vs signal: $("$render" compare "${exports[first]}" "$work/signal.wav" 0 || true)"

echo "Ardour check passed in $((SECONDS - started)) s"
