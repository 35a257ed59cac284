#!/usr/bin/env bash
# A batch of mixed formulas through norvique-eval and through bc, side by side: formulas
# per second for each and their ratio.
#
#   bench/compare_bc.sh [NORVIQUE_EVAL] [COUNT]
#
# NORVIQUE_EVAL defaults to build/norvique-eval, COUNT to 10000 (bench/make_batch.py).
# Both run in an empty scratch folder, so norvique-eval finds no VARIABLES.TXT (bc has
# no definitions either). Uses hyperfine when present, else bash's time over a few runs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
program=$(realpath "${1:-$repo/build/norvique-eval}")
count=${2:-10000}
[[ -x "$program" ]] || { echo "no program at $program (build it first)" >&2; exit 2; }
command -v bc >/dev/null || { echo "missing bc (scripts/install-deps test)" >&2; exit 2; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
python3 "$here/make_batch.py" --count "$count" "$scratch"
cd "$scratch"
mkdir run
export BC_LINE_LENGTH=0

# Both must get through the whole batch, or the times mean nothing.
if ! (cd run && "$program" < ../formulas.txt > ../norvique.out); then
    echo "norvique-eval reported messages:" >&2
    grep -v '^Résultat : ' norvique.out | sort | uniq -c | sort -rn | head >&2
    exit 1
fi
bc -q < formulas.bc > bc.out 2> bc.err
[[ -s bc.err ]] && { echo "bc reported errors:" >&2; head bc.err >&2; exit 1; }
for out in norvique.out bc.out; do
    lines=$(wc -l < "$out")
    [[ "$lines" -eq "$count" ]] || { echo "$out: $lines lines for $count formulas" >&2; exit 1; }
done

norvique_cmd="cd run && '$program' < ../formulas.txt > /dev/null"
bc_cmd="bc -q < formulas.bc > /dev/null"
if command -v hyperfine >/dev/null; then
    hyperfine --warmup 3 --min-runs 20 --export-json times.json \
        -n norvique-eval "$norvique_cmd" -n bc "$bc_cmd" >&2
    read -r norvique_s bc_s < <(python3 -c '
import json, sys
results = {r["command"]: r["median"] for r in json.load(open("times.json"))["results"]}
print(results["norvique-eval"], results["bc"])')
else
    seconds_of() { # median of 11 runs
        local runs=() start end
        for _ in $(seq 11); do
            start=$(date +%s.%N)
            bash -c "$1"
            end=$(date +%s.%N)
            runs+=("$(echo "$end - $start" | bc -l)")
        done
        printf '%s\n' "${runs[@]}" | sort -g | sed -n 6p
    }
    norvique_s=$(seconds_of "$norvique_cmd")
    bc_s=$(seconds_of "$bc_cmd")
fi

python3 - "$count" "$norvique_s" "$bc_s" <<'EOF'
import sys
count, norvique_s, bc_s = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3])
print(f"formulas:       {count}")
print(f"norvique-eval:  {count / norvique_s:12,.0f} formulas/s  ({norvique_s * 1e3:.1f} ms)")
print(f"bc:             {count / bc_s:12,.0f} formulas/s  ({bc_s * 1e3:.1f} ms)")
print(f"norvique-eval is {bc_s / norvique_s:.2f}x the speed of bc (aim: 3x)")
EOF
