#!/usr/bin/env bash
# Peak memory of long conversions: a 10-minute and a 60-minute MP3 -> Ogg Vorbis and WAV -> MP3 (a 48000 Hz
# WAV, resampled to 44100 Hz before the encoder), each through the command line under /usr/bin/time. A
# conversion's memory must not grow with the length of its file: the two lengths may differ by at most
# LIMIT_SPREAD_MIB, and each stays under LIMIT_PEAK_MIB. Exits 1 when a figure is beyond its limit.
#
#   bench/memory.sh BUILD_DIR        (MINUTES="10 60" sets the lengths)
set -euo pipefail
export LC_ALL=C

BUILD=${1:?"usage: $0 BUILD_DIR (the Release build holding src/cli/quillaphonetix-cli)"}
CLI=$BUILD/src/cli/quillaphonetix-cli
MINUTES=(${MINUTES:-10 60})
LIMIT_SPREAD_MIB=10
LIMIT_PEAK_MIB=150

say() { printf '%s\n' "$*" >&2; }
for tool in "$CLI" sox /usr/bin/time; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        say "memory.sh: $tool is missing; no memory figures."
        exit 1
    fi
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/qpx-memory.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# Music-like audio (pink noise under two sweeping tones), made once for the longest length and cut.
longest=0
for m in "${MINUTES[@]}"; do ((m > longest)) && longest=$m; done
say "Making ${longest} minutes of input..."
sox -n -r 48000 -b 16 -c 2 "$WORK/full48.wav" synth $((longest * 60)) pinknoise vol 0.08 \
    synth $((longest * 60)) sine mix 200-1200 sine mix 330-900 tremolo 3 40

# Peak resident memory in KiB of one conversion: format, input, output folder.
peak_kib() {
    rm -rf "$3" && mkdir -p "$3"
    /usr/bin/time -f %M -o "$WORK/peak" "$CLI" -q -j 1 -f "$1" -o "$3" "$2" >/dev/null
    tail -n 1 "$WORK/peak"
}

declare -A PEAK
mkdir -p "$WORK/mp3"
for m in "${MINUTES[@]}"; do
    sox "$WORK/full48.wav" "$WORK/wav$m.wav" trim 0 $((m * 60))
    # The MP3 source: 128 kbit/s at 44100 Hz, made by the program itself.
    sox "$WORK/wav$m.wav" -r 44100 "$WORK/cd$m.wav"
    "$CLI" -q -f mp3 -o "$WORK/mp3" "$WORK/cd$m.wav" >/dev/null
    mv "$WORK/mp3/cd$m.mp3" "$WORK/mp3$m.mp3"
    rm -f "$WORK/cd$m.wav"
    say "Converting the ${m}-minute files..."
    PEAK[ogg$m]=$(peak_kib ogg "$WORK/mp3$m.mp3" "$WORK/out")
    PEAK[mp3$m]=$(peak_kib mp3 "$WORK/wav$m.wav" "$WORK/out")
    rm -f "$WORK/wav$m.wav" "$WORK/mp3$m.mp3"
done

status=0
for kind in ogg mp3; do
    [[ $kind == ogg ]] && label="MP3 -> Ogg Vorbis" || label="WAV 48000 Hz -> MP3 (resampled)"
    line="Peak memory, $label:"
    low=
    high=
    for m in "${MINUTES[@]}"; do
        kib=${PEAK[$kind$m]}
        line+=$(awk -v k="$kib" -v m="$m" 'BEGIN { printf " %d min %.1f MiB", m, k / 1024 }')
        [[ -z $low || $kib -lt $low ]] && low=$kib
        [[ -z $high || $kib -gt $high ]] && high=$kib
    done
    verdict=$(awk -v lo="$low" -v hi="$high" -v spread="$LIMIT_SPREAD_MIB" -v peak="$LIMIT_PEAK_MIB" 'BEGIN {
        d = (hi - lo) / 1024
        printf "%s(spread %.1f MiB)", (d <= spread && hi / 1024 < peak) ? "" : "BEYOND THE LIMITS ", d
    }')
    echo "$line $verdict"
    [[ $verdict == BEYOND* ]] && status=1
done
exit $status
