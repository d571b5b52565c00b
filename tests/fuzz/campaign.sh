#!/bin/bash
# Runs a fuzz campaign over the reader and prints its figures: executions,
# executions per second, coverage of the corpus it leaves, findings and wall
# time. Each finding (crash, timeout, out of memory, leak, greedy input) is
# copied into the regression folder, named for what it is; `make test` replays
# that folder (--replay).
#
#     tests/fuzz/campaign.sh [--runs N | --time SECONDS] [--jobs N] [--seed N]
#                            [--work DIR] [--fresh] [--slim] [--findings DIR]
#     tests/fuzz/campaign.sh --replay
#     tests/fuzz/campaign.sh --mutants N [--seed N]
#
# The corpus grows in <work>/corpus and is kept from one campaign to the next
# unless --fresh; the seeds are the slimmed plug-ins and fixtures, the shipped
# plug-ins as they are (left out with --slim, which runs twice as fast) and the
# regression files. Exits 1 when the campaign found anything.
#
# --mutants runs N mutated plug-ins through the containment instead, in the
# 32-bit mutation runner (under qemu-i386 where the kernel cannot run it), and
# prints its figures; it fails when a mutant takes the runner down, and keeps
# that mutant in <work>/escapes.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${BUILD_DIR:-$source_dir/build}
fuzzer=$build_dir/fuzz/reader_fuzzer
runs=1000000
seconds=""
jobs=1
seed=0
work=$build_dir/fuzz/campaign
fresh=""
slim=""
replay=""
mutants=""
regressions=$source_dir/tests/fuzz/regressions
findings_dir=$regressions

while [ $# -gt 0 ]; do
    case $1 in
        --runs) runs=$2; shift 2 ;;
        --time) seconds=$2; shift 2 ;;
        --jobs) jobs=$2; shift 2 ;;
        --seed) seed=$2; shift 2 ;;
        --work) work=$2; shift 2 ;;
        --fresh) fresh=1; shift ;;
        --slim) slim=1; shift ;;
        --findings) findings_dir=$2; shift 2 ;;
        --replay) replay=1; shift ;;
        --mutants) mutants=$2; shift 2 ;;
        *) echo "usage: $0 [--runs N | --time SECONDS] [--jobs N] [--seed N] [--work DIR] [--fresh] [--slim]" \
                "[--findings DIR]" \
                "| --replay | --mutants N [--seed N]" >&2
           exit 2 ;;
    esac
done
if [ -n "$mutants" ]; then
    runner=$build_dir/tests/fuzz/mutated_gauges
    emulator=()
    "$build_dir/native_probe/probe" 2>/dev/null || emulator=(qemu-i386 -L /)
    rm -rf "$work/mutants" "$work/emulator-failures"
    mkdir -p "$work/mutants"
    start=$(date +%s.%N)
    first=0 emulator_failures=0 escapes=0
    : > "$work/mutants.log"
    # qemu-i386 itself fails one of its own assertions on a few mutants; that is no escape from the
    # containment, and the run goes on after that mutant.
    while [ "$first" -lt "$mutants" ]; do
        status=0
        "${emulator[@]}" "$runner" "$build_dir/plugins/gauges" "$work/mutants" "$mutants" --seed "$seed" \
            --first "$first" --library "$build_dir/plugins/fixtures" >> "$work/mutants.log" 2> "$work/stderr" ||
            status=$?
        [ "$status" -eq 0 ] && break
        # The mutant that was running, and the tally of the ones before it.
        read -r current refused faulted hung through other < "$work/mutants/current"
        echo "refused: $refused, stopped by a fault: $faulted, stopped hanging: $hung, ran through: $through," \
            "other errors: $other" >> "$work/mutants.log"
        mutant=$(ls "$work"/mutants/*.gau)
        if grep -Eq 'ERROR:.*assertion failed|^qemu-i386: .*Assertion .* failed' "$work/stderr"; then
            emulator_failures=$((emulator_failures + 1))
            mkdir -p "$work/emulator-failures"
            cp "$mutant" "$work/emulator-failures/$current-$(basename "$mutant")"
        else
            escapes=$((escapes + 1))
            mkdir -p "$work/escapes"
            cp "$mutant" "$work/escapes/$current-$(basename "$mutant")"
            echo "escape: mutant $current ($(basename "$mutant")) took the runner down (status $status):"
            cat "$work/stderr"
            echo "kept as $work/escapes/$current-$(basename "$mutant"); replay it with mutated_gauges --replay"
            break
        fi
        rm -f "$mutant"
        first=$((current + 1))
    done
    end=$(date +%s.%N)
    wall=$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.1f", b - a}')
    awk -v wall="$wall" -F'[:,] *' '/^refused:/ {
            refused += $2; faulted += $4; hung += $6; through += $8; other += $10 }
        END { n = refused + faulted + hung + through + other
            printf "mutants run: %d (%.0f per second)\n", n, n / wall
            printf "refused: %d, stopped by a fault: %d, stopped hanging: %d, ran through: %d, other errors: %d\n",
                refused, faulted, hung, through, other }' "$work/mutants.log"
    echo -n "emulator failures: $emulator_failures"
    [ "$emulator_failures" -eq 0 ] && echo || echo " (mutants kept in $work/emulator-failures)"
    echo "escapes: $escapes"
    echo "wall time: $wall s"
    [ "$escapes" -eq 0 ]
    exit
fi

[ -x "$fuzzer" ] || { echo "no fuzzer at $fuzzer: run make first" >&2; exit 2; }

# What one file may cost before its answer: a second (under the sanitizers),
# 64 MiB in one allocation (the target also holds every input to 64 MiB in
# all), and the whole fuzzing process, corpus and sanitizer quarantine
# included, 2 GiB.
limits=(-timeout=1 -malloc_limit_mb=64 -rss_limit_mb=2048)

if [ -n "$replay" ]; then
    # Given files, the fuzzer runs each once.
    files=("$regressions"/*)
    [ -e "${files[0]}" ] || { echo "no regression files in $regressions" >&2; exit 1; }
    "$fuzzer" "${limits[@]}" "${files[@]}"
    echo "replayed ${#files[@]} regression files"
    exit 0
fi

[ -n "$fresh" ] && rm -rf "$work/corpus"
mkdir -p "$work/corpus" "$work/artifacts" "$work/logs"
rm -f "$work"/artifacts/* "$work"/logs/*
seeds=("$build_dir/fuzz/seeds" "$regressions")
[ -n "$slim" ] || seeds+=("$build_dir/plugins/gauges")

# With several workers the runs go in many short jobs, a new one starting whenever one ends: a finding, or a
# stall of the whole shared machine that times a job out, costs one short job and not a worker.
batches=$jobs
[ "$jobs" -gt 1 ] && batches=$((jobs * 20))
if [ -n "$seconds" ]; then
    budget=(-max_total_time="$seconds")
else
    budget=(-runs=$(( (runs + batches - 1) / batches )))
fi

start=$(date +%s.%N)
common=("${limits[@]}" "${budget[@]}" -print_final_stats=1 -artifact_prefix="$work/artifacts/")
if [ "$jobs" -gt 1 ]; then
    # Each job fuzzes with a seed of its own and writes fuzz-<job>.log.
    (cd "$work/logs" && "$fuzzer" "${common[@]}" -jobs="$batches" -workers="$jobs" \
        "$work/corpus" "${seeds[@]}" > campaign.log 2>&1) || true
else
    # One job is deterministic for a given seed.
    "$fuzzer" "${common[@]}" -seed="$seed" "$work/corpus" "${seeds[@]}" > "$work/logs/fuzz-0.log" 2>&1 || true
fi
end=$(date +%s.%N)

logs=("$work"/logs/fuzz-*.log)
executions=$(cat "${logs[@]}" | awk '/stat::number_of_executed_units/ {sum += $2} END {print sum + 0}')
rates=$(cat "${logs[@]}" | awk '/stat::average_exec_per_sec/ {print $2}' | sort -n | paste -sd' ')
wall=$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.1f", b - a}')

# Coverage of the whole corpus the campaign leaves: one pass over it, no mutation.
coverage=$("$fuzzer" "${limits[@]}" -runs=0 "$work/corpus" 2>&1 |
    grep -o 'INITED cov: [0-9]* ft: [0-9]* corp: [0-9/a-zA-Z]*' | sed 's/INITED //' || true)

findings=0 unconfirmed=0
for artifact in "$work"/artifacts/*; do
    [ -e "$artifact" ] || continue
    kind=$(basename "$artifact" | cut -d- -f1)
    # A timeout is confirmed by running the input again alone: on a shared machine a stall of the whole
    # machine (every job timing out at once) is no slow input.
    if [ "$kind" = timeout ] && "$fuzzer" "${limits[@]}" "$artifact" > "$work/logs/confirm.log" 2>&1; then
        echo "timeout not confirmed: $(basename "$artifact") $(grep -o 'in [0-9]* ms' "$work/logs/confirm.log")" \
            "when run alone"
        unconfirmed=$((unconfirmed + 1))
        continue
    fi
    # Named for what it is: the kind, then what the sanitizer says went wrong and in which source file.
    log=$(grep -l -F "$(basename "$artifact")" "${logs[@]}" | head -1)
    if grep -q 'greedy input' "$log"; then
        summary=greedy-input
    else
        summary=$(grep -m1 '^SUMMARY:' "$log" | awk '{
            what = $3; where = $4; sub(/:.*/, "", where); sub(/.*\//, "", where); sub(/\..*/, "", where)
            print what (where == "" ? "" : "-" where) }' | tr -c 'A-Za-z0-9_\n' '-')
    fi
    [ "$summary" = "$kind" ] && summary=""
    hash=$(sha1sum "$artifact" | cut -c1-8)
    name="$kind${summary:+-$summary}-$hash"
    mkdir -p "$findings_dir"
    cp "$artifact" "$findings_dir/$name"
    echo "finding: $findings_dir/$name"
    findings=$((findings + 1))
done

echo "executions: $executions"
echo "exec/s: $(awk -v n="$executions" -v t="$wall" 'BEGIN {printf "%d", n / t}') in all; per job: ${rates:-none}"
echo "coverage: ${coverage:-unknown}"
echo -n "findings: $findings"
[ "$unconfirmed" -eq 0 ] && echo || echo " (and $unconfirmed timeouts not confirmed when run alone)"
echo "wall time: $wall s"
echo "logs: $work/logs"
[ "$findings" -eq 0 ]
