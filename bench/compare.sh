#!/usr/bin/env bash
# Side by side: quillaphonetix-cli against the tools people would otherwise use (lame, oggenc, mpg123, sox,
# flac, opusenc),
# on the same generated inputs, in alternating runs; prints each pair's medians and the ratio ours/peer,
# then the batch comparison, the peak memory of long conversions (bench/memory.sh), and the rate
# converter's quality and speed against sox's resampling.
#
#   bench/compare.sh BUILD_DIR        (RUNS=N sets the timed runs per side, default 5)
set -euo pipefail
export LC_ALL=C

BUILD=${1:?"usage: $0 BUILD_DIR (the Release build holding src/cli/quillaphonetix-cli)"}
CLI=$BUILD/src/cli/quillaphonetix-cli
RUNS=${RUNS:-5}
NPROC=$(nproc 2>/dev/null || echo 2)

say() { printf '%s\n' "$*" >&2; }

if [[ ! -x $CLI ]]; then
    say "compare.sh: $CLI is not built; nothing to compare."
    exit 1
fi

# The peers, installed from Debian when missing: command, package.
PEERS=(lame:lame oggenc:vorbis-tools sox:sox mpg123:mpg123 flac:flac opusenc:opus-tools /usr/bin/time:time)
install_peers() {
    local missing=() entry
    for entry in "${PEERS[@]}"; do
        command -v "${entry%%:*}" >/dev/null 2>&1 || missing+=("${entry#*:}")
    done
    [[ ${#missing[@]} -eq 0 ]] && return 0
    say "Installing the tools to compare with: ${missing[*]}"
    local sudo=()
    [[ $(id -u) -ne 0 ]] && sudo=(sudo)
    if ! { "${sudo[@]}" apt-get update -q && DEBIAN_FRONTEND=noninteractive \
        "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"; } >&2; then
        say "compare.sh: could not install ${missing[*]}; the comparisons that need them are left out."
    fi
}
install_peers
have() { command -v "$1" >/dev/null 2>&1; }
if ! have sox; then
    say "compare.sh: sox is needed to make the inputs."
    exit 1
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/qpx-compare.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
IN=$WORK/in
mkdir -p "$IN"

# Music-like test audio: soft pink noise under two sweeping tones with a tremolo, a different tone in each
# channel. Arguments: file, seconds, rate, channels.
make_input() {
    local file=$1 seconds=$2 rate=$3 channels=$4
    sox -n -r "$rate" -b 16 -c "$channels" "$file" synth "$seconds" pinknoise vol 0.08 \
        synth "$seconds" sine mix 200-1200 sine mix 330-900 tremolo 3 40
}

say "Making the inputs..."
make_input "$IN/music.wav" 60 44100 2
make_input "$IN/music22.wav" 60 22050 2
BATCH=()
BATCH_NAMES=()
for i in $(seq -w 1 40); do
    make_input "$IN/batch$i.wav" 3 44100 2
    BATCH+=("$IN/batch$i.wav")
    BATCH_NAMES+=("batch$i.wav")
done
MP3_IN=$IN/music.mp3
if have lame; then
    lame --quiet -b 128 "$IN/music.wav" "$MP3_IN"
fi

# Runs the command with its output discarded; its wall time and its processor time (user and system, its
# children included) in milliseconds go to LAST_WALL and LAST_CPU. A failing command stops the comparison
# it belongs to.
LAST_WALL=0
LAST_CPU=0
timed() {
    local TIMEFORMAT='%3R %3U %3S' real user sys
    if ! { time "$@" >/dev/null 2>"$WORK/last-error"; } 2>"$WORK/last-time"; then
        say "compare.sh: failed: $*"
        sed -n 1,5p "$WORK/last-error" >&2
        return 1
    fi
    read -r real user sys <"$WORK/last-time"
    LAST_WALL=$(ms "$real")
    LAST_CPU=$(($(ms "$user") + $(ms "$sys")))
}

# Seconds with three decimals ("1.234") to milliseconds.
ms() {
    local whole=${1%.*} fraction=${1#*.}
    echo $((10#$whole * 1000 + 10#$fraction))
}

median() {
    printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

seconds() { awk -v ms="$1" 'BEGIN { printf "%.3f", ms / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else printf "-" }'; }

# Each side writes into a fresh folder of its own before every run (not timed).
fresh() {
    rm -rf "$1"
    mkdir -p "$1"
}

# compare LABEL PEER_NAME OURS_FUNCTION PEER_FUNCTION: one untimed run of each, then RUNS timed runs of
# each, alternating which goes first; prints the medians of wall and processor time and ours/peer for both.
compare() {
    local label=$1 peer=$2 ours_fn=$3 peer_fn=$4
    local ours_wall=() ours_cpu=() peer_wall=() peer_cpu=() i side
    fresh "$WORK/ours" && timed "$ours_fn" "$WORK/ours" || return 0
    fresh "$WORK/peer" && timed "$peer_fn" "$WORK/peer" || return 0
    for ((i = 0; i < RUNS; i++)); do
        local order=(ours peer)
        ((i % 2 == 1)) && order=(peer ours)
        for side in "${order[@]}"; do
            fresh "$WORK/$side"
            if [[ $side == ours ]]; then
                timed "$ours_fn" "$WORK/ours" || return 0
                ours_wall+=("$LAST_WALL")
                ours_cpu+=("$LAST_CPU")
            else
                timed "$peer_fn" "$WORK/peer" || return 0
                peer_wall+=("$LAST_WALL")
                peer_cpu+=("$LAST_CPU")
            fi
        done
    done
    local ow oc pw pc
    ow=$(median "${ours_wall[@]}")
    oc=$(median "${ours_cpu[@]}")
    pw=$(median "${peer_wall[@]}")
    pc=$(median "${peer_cpu[@]}")
    printf '%-34s %7s s %7s s | %-30s %7s s %7s s | %6s %6s\n' "$label" "$(seconds "$ow")" "$(seconds "$oc")" \
        "$peer" "$(seconds "$pw")" "$(seconds "$pc")" "$(ratio "$ow" "$pw")" "$(ratio "$oc" "$pc")"
}

ours() { "$CLI" -q "$@"; }

# LAME's own default for 128 kbit/s stereo is joint stereo; ours keeps a stereo source in stereo mode, which
# "-m s" asks of lame. Both are compared.
LAME_MODE=()
ours_mp3() { ours -f mp3 --bitrate 128 -o "$1" "$IN/music.wav"; }
lame_mp3() { lame --quiet -b 128 -q 5 "${LAME_MODE[@]}" "$IN/music.wav" "$1/music.mp3"; }
ours_ogg() { ours -f ogg --ogg-quality 20 -o "$1" "$IN/music.wav"; }
oggenc_ogg() { oggenc -Q -q 2 -o "$1/music.ogg" "$IN/music.wav"; }
ours_mp3_to_wav() { ours -f wav -o "$1" "$MP3_IN"; }
mpg123_wav() { mpg123 -q -w "$1/music.wav" "$MP3_IN"; }
ours_rate() { ours -f wav --rate 44100 -o "$1" "$IN/music22.wav"; }
sox_rate() { sox "$IN/music22.wav" "$1/music22.wav" rate 44100; }
ours_ima() { ours -f wav --wav-type ima -o "$1" "$IN/music.wav"; }
sox_ima() { sox "$IN/music.wav" -e ima-adpcm "$1/music.wav"; }
# The same settings on both sides: level 5 with a seek point every 10 s; 128 kbit/s VBR at complexity 10.
ours_flac() { ours -f flac --flac-level 5 -o "$1" "$IN/music.wav"; }
flac_5() { flac -s -5 -o "$1/music.flac" "$IN/music.wav"; }
ours_opus() { ours -f opus --opus-bitrate 128 -o "$1" "$IN/music.wav"; }
opusenc_128() { opusenc --quiet --bitrate 128 "$IN/music.wav" "$1/music.opus"; }
# Whether the command line offers an option yet.
cli_offers() { "$CLI" --help 2>&1 | grep -q -- "$1"; }

ours_batch() { ours -f mp3 --bitrate 128 -j "$NPROC" -o "$1" "${BATCH[@]}"; }
lame_loop() {
    local f
    for f in "${BATCH[@]}"; do
        lame --quiet -b 128 -q 5 "${LAME_MODE[@]}" "$f" "$1/$(basename "$f" .wav).mp3"
    done
}
lame_xargs() {
    (cd "$IN" && printf '%s\0' "${BATCH_NAMES[@]}" |
        xargs -0 -P "$NPROC" -I{} lame --quiet -b 128 -q 5 "${LAME_MODE[@]}" {} "$1/{}.mp3")
}

echo
echo "Side-by-side comparison on $(date -u +%Y-%m-%d), $NPROC processors, medians of $RUNS alternating runs"
echo "(inputs: 60 s of 16-bit stereo at 44100 Hz, the rate conversion's at 22050 Hz; the batch: 40 files of 3 s)"
printf '%-34s %9s %9s | %-30s %9s %9s | %6s %6s\n' "" "ours" "cpu" "peer" "wall" "cpu" "wall" "cpu"
if have lame; then
    compare "WAV->MP3 128 kbit/s CBR" "lame -b 128 -q 5" ours_mp3 lame_mp3
    LAME_MODE=(-m s)
    compare "WAV->MP3 128 kbit/s CBR" "lame -b 128 -q 5 -m s" ours_mp3 lame_mp3
    LAME_MODE=()
fi
if have oggenc; then
    compare "WAV->Ogg Vorbis quality 0.2" "oggenc -q 2" ours_ogg oggenc_ogg
fi
if have mpg123 && [[ -f $MP3_IN ]]; then
    compare "MP3->WAV" "mpg123 -w" ours_mp3_to_wav mpg123_wav
fi
compare "WAV 22050->44100 Hz" "sox ... rate 44100" ours_rate sox_rate
compare "WAV->IMA ADPCM WAV" "sox -e ima-adpcm" ours_ima sox_ima
for target in flac opus; do
    if ! cli_offers "--$target-"; then
        say "compare.sh: the command line has no $target target yet; its comparison is left out."
    elif [[ $target == flac ]] && have flac; then
        compare "WAV->FLAC level 5" "flac -5" ours_flac flac_5
    elif [[ $target == opus ]] && have opusenc; then
        compare "WAV->Opus 128 kbit/s VBR" "opusenc --bitrate 128" ours_opus opusenc_128
    fi
done
if have lame; then
    compare "Batch WAV->MP3, -j $NPROC" "lame, sequential loop" ours_batch lame_loop
    compare "Batch WAV->MP3, -j $NPROC" "lame under xargs -P $NPROC" ours_batch lame_xargs
    LAME_MODE=(-m s)
    compare "Batch WAV->MP3, -j $NPROC" "lame -m s under xargs -P $NPROC" ours_batch lame_xargs
    LAME_MODE=()
fi
echo "(ours/peer below 1: ours is faster; cpu: user and system time of the process and its children)"

# Peak memory of long conversions, 10 and 60 minutes (bench/memory.sh).
echo
"$(dirname "$0")/memory.sh" "$BUILD" || say "compare.sh: the memory figures are beyond their limits or missing."

# The rate converter against sox's default resampling: quality and speed for every source rate to every rate
# of the WAV target, mono and stereo (bench/resample_compare.cpp; RESAMPLE_RUNS=N timed runs per side).
if [[ -x $BUILD/bench/quillaphonetix-resample-compare ]]; then
    echo
    "$BUILD/bench/quillaphonetix-resample-compare" "${RESAMPLE_RUNS:-3}" ||
        say "compare.sh: the resampling comparison failed."
fi

# FFmpeg's components against the ffmpeg program, and the start-up against sox (bench/ffmpeg_compare.sh).
if command -v ffmpeg >/dev/null 2>&1; then
    echo
    "$(dirname "$0")/ffmpeg_compare.sh" "$BUILD" || say "compare.sh: the FFmpeg comparison failed."
fi
