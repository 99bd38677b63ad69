#!/usr/bin/env bash
# FFmpeg's components against the ffmpeg program, in one run: WAV to AAC in M4A at 192 kbit/s, and M4A
# (AAC), ALAC and WavPack to WAV; then the start-up against sox's: the command line's --version and a short
# WAV to WAV conversion, and what loading every codec library at once at each start used to cost. Prints
# each pair's medians, wall clock and processor time (user and system, all threads), and the ratios ours/peer.
#
#   bench/ffmpeg_compare.sh BUILD_DIR     (RUNS=N sets the timed runs per side, default 5)
set -euo pipefail
export LC_ALL=C

BUILD=${1:?"usage: $0 BUILD_DIR (the Release build)"}
CONVERT=$BUILD/bench/quillaphonetix-ffmpeg-convert
CLI=$BUILD/src/cli/quillaphonetix-cli
RUNS=${RUNS:-5}

say() { printf '%s\n' "$*" >&2; }
for tool in ffmpeg sox bc /usr/bin/time; do
    command -v "$tool" >/dev/null 2>&1 || { say "ffmpeg_compare.sh: $tool is needed."; exit 1; }
done
[[ -x $CONVERT ]] || { say "ffmpeg_compare.sh: $CONVERT is not built."; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/qpx-ffmpeg-compare.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# "wall cpu" seconds of one run of the command; cpu counts every thread (ffmpeg decodes some formats on
# several).
seconds() {
    local start end
    start=$(date +%s.%N)
    /usr/bin/time -f '%U %S' -o "$WORK/time" "$@" >/dev/null 2>&1 || { say "failed: $*"; return 1; }
    end=$(date +%s.%N)
    awk -v wall="$(echo "$end - $start" | bc -l)" '{ print wall, $1 + $2 }' "$WORK/time"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Alternating runs of ours and the peer; prints the medians and ratios of wall and processor time.
compare() {
    local name=$1 ours=() peer=() mode=ours arg i
    shift
    for arg in "$@"; do
        if [[ $arg == "--" ]]; then mode=peer; continue; fi
        if [[ $mode == ours ]]; then ours+=("$arg"); else peer+=("$arg"); fi
    done
    : >"$WORK/ours" && : >"$WORK/peer"
    for ((i = 0; i < RUNS; i++)); do
        seconds "${ours[@]}" >>"$WORK/ours"
        seconds "${peer[@]}" >>"$WORK/peer"
    done
    local a b c d
    a=$(cut -d' ' -f1 "$WORK/ours" | median)
    b=$(cut -d' ' -f1 "$WORK/peer" | median)
    c=$(cut -d' ' -f2 "$WORK/ours" | median)
    d=$(cut -d' ' -f2 "$WORK/peer" | median)
    printf '%-24s %7.3f s %7.3f s  x %.3f   cpu %7.3f s %7.3f s  x %.3f\n' "$name" "$a" "$b" \
        "$(echo "$a / $b" | bc -l)" "$c" "$d" "$(echo "$c / ($d + 0.0001)" | bc -l)"
}

say "Making the inputs..."
sox -n -r 44100 -b 16 -c 2 "$WORK/in.wav" synth 60 pinknoise vol 0.08 \
    synth 60 sine mix 200-1200 sine mix 330-900 tremolo 3 40
ffmpeg -v error -y -i "$WORK/in.wav" -c:a aac -b:a 192k "$WORK/aac.m4a"
ffmpeg -v error -y -i "$WORK/in.wav" -c:a alac "$WORK/alac.m4a"
ffmpeg -v error -y -i "$WORK/in.wav" "$WORK/pack.wv"
sox -n -r 44100 -b 16 -c 2 "$WORK/short.wav" synth 0.6 sine 440
mkdir -p "$WORK/outdir"

FF=(ffmpeg -nostdin -v error -y)
printf '%-24s %9s %9s  %s\n' "conversion" "ours" "ffmpeg" "ratio (wall, then processor time)"
compare "WAV -> M4A 192k" "$CONVERT" m4a "$WORK/in.wav" "$WORK/ours.m4a" -- \
    "${FF[@]}" -i "$WORK/in.wav" -c:a aac -b:a 192k "$WORK/peer.m4a"
for input in aac.m4a alac.m4a pack.wv; do
    compare "$input -> WAV" "$CONVERT" wav "$WORK/$input" "$WORK/ours.wav" -- \
        "${FF[@]}" -i "$WORK/$input" -c:a pcm_s16le "$WORK/peer.wav"
done

printf '\n%-24s %9s %9s  %s\n' "start-up" "ours" "sox" "ratio"
if [[ -x $CLI ]]; then
    compare "--version" "$CLI" --version -- sox --version
    compare "0.6 s WAV -> WAV" "$CLI" -f wav -o "$WORK/outdir" "$WORK/short.wav" -- \
        sox "$WORK/short.wav" "$WORK/sox.wav"
fi
printf 'loading all codec libraries at once: %s ms\n' "$("$CONVERT" load)"
