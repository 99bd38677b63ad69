#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build at once, each for SECONDS, and reports their executions and what
# they found. Each target works on its own corpus under BUILD/fuzz-work, which every run first fills with
# the committed seeds (never written to); crashing inputs are kept in BUILD/fuzz-work/<target>/artifacts.
# Usage: fuzz/run.sh BUILD [SECONDS] [TARGET...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run.sh BUILD [SECONDS] [TARGET...]}" && pwd)
seconds=${2:-60}
shift $(($# >= 2 ? 2 : 1))

# The seed corpus and dictionary each target starts from.
kind_of() {
    case $1 in
    wave_in | wave_out_append | wav_file | wave_converter | wav_info) echo wav ;;
    ogg_vorbis | vorbis_in) echo ogg ;;
    mp3_info | mp3_to_wav) echo mp3 ;;
    flac_in) echo flac ;;
    opus_in) echo opus ;;
    ffmpeg_in) echo m4a ;;
    tag_reader) echo tags ;;
    musepack_header) echo mpc ;;
    flac_opus_info) echo flac opus ;;
    settings_file) echo settings ;;
    rate_converter) echo rate ;;
    *) echo "fuzz/run.sh: no seeds for $1" >&2 && return 1 ;;
    esac
}

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
    for binary in "$build"/fuzz/*_fuzz; do
        targets+=("$(basename "$binary" _fuzz)")
    done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The leak checker passes over the libraries' own leaks listed there, so that it reports only ours.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/lsan.supp:print_suppressions=0}
pids=()
for target in "${targets[@]}"; do
    kinds=$(kind_of "$target")
    work="$build/fuzz-work/$target"
    mkdir -p "$work/corpus" "$work/artifacts"
    for kind in $kinds; do
        cp -n "$here/seeds/$kind"/* "$work/corpus/"
    done
    # A target reading several kinds has a dictionary of them all.
    dict="$here/dicts/${kinds// /_}.dict"
    # Sizes read from a file must never make an allocation far beyond the file: 64 MiB is an error.
    "$build/fuzz/${target}_fuzz" "$work/corpus" -dict="$dict" -max_total_time="$seconds" \
        -timeout=20 -rss_limit_mb=2048 -malloc_limit_mb=64 -max_len=16384 -print_final_stats=1 \
        -artifact_prefix="$work/artifacts/" >"$work/log" 2>&1 &
    pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    work="$build/fuzz-work/$target"
    status=0
    wait "${pids[$i]}" || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
    time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$work/log" | tail -1)
    if [[ $status -eq 0 ]]; then
        printf '%-16s %10s executions in %s s, nothing found\n' "$target" "${runs:-?}" "${time:-$seconds}"
    else
        failed=1
        printf '%-16s FAILED (exit %d); see %s/log and %s/artifacts\n' "$target" "$status" "$work" "$work"
        grep -m1 -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error|.*rule broken)' "$work/log" || true
    fi
done
exit $failed
