#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and undefined-behaviour sanitizers) and runs
# each for SECONDS over its seed corpus in tests/data/fuzz/. New inputs that reach new code
# are kept in build/fuzz/corpus/, so a later run starts where this one stopped.
# A crash, a leak, a hang or a failed check stops with a non-zero exit; the input is left
# as build/fuzz/artifacts/<target>/crash-... and can be replayed by passing it to the target.
#
#   scripts/fuzz.sh SECONDS [TARGET...]     (targets: game_save unlockable_save grave_save
#                                            machine_file grave_payouts scene template
#                                            input_script config journal)
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ $# -lt 1 || ! "$1" =~ ^[0-9]+$ || "$1" -lt 1 ]]; then
    echo "usage: scripts/fuzz.sh SECONDS [TARGET...]" >&2
    exit 2
fi
seconds=$1
shift
targets=("$@")
if ((${#targets[@]} == 0)); then
    targets=(game_save unlockable_save grave_save machine_file grave_payouts scene template
             input_script config journal)
fi

./scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# One target per core (at most four at once), each with its own corpus and artifacts.
jobs=$(nproc)
((jobs > 4)) && jobs=4
pids=()
status=0
run() {
    local t=$1 bin=build/fuzz/fuzz/fuzz_$1
    if [[ ! -x $bin ]]; then
        echo "fuzz: no target named $t" >&2
        return 2
    fi
    local corpus=build/fuzz/corpus/$t artifacts=build/fuzz/artifacts/$t/
    mkdir -p "$corpus" "$artifacts"
    local seeds=tests/data/fuzz/$t
    "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="$artifacts" "$corpus" "$seeds" \
        >"build/fuzz/$t.log" 2>&1
}
for t in "${targets[@]}"; do
    run "$t" &
    pids+=("$!:$t")
    while (($(jobs -rp | wc -l) >= jobs)); do sleep 1; done
done
for entry in "${pids[@]}"; do
    pid=${entry%%:*}
    t=${entry#*:}
    if wait "$pid"; then
        runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "build/fuzz/$t.log" | grep -o '[0-9]*$' || echo "?")
        echo "fuzz $t: ok, $runs inputs in ${seconds} s"
    else
        echo "fuzz $t: FAILED (build/fuzz/$t.log):" >&2
        grep -E 'ERROR|SUMMARY|check failed|Test unit written' "build/fuzz/$t.log" | head -5 >&2
        status=1
    fi
done
exit $status
