#!/usr/bin/env bash
# norvique-eval beside the limit stand-in (bench/limit_stand_in.cpp) and bc on one batch of
# mixed formulas: the output bytes of norvique-eval and of the stand-in must be the same,
# in canonical output (--no-two-decimals --no-separator) and with the default display, on
# that batch and on random formulas over many magnitudes (make_batch.py --random), and the
# stand-in's own ways of writing a double must agree with the standard conversions; then
# all run in alternated rounds and the medians give norvique-eval's speed as a
# percentage of the stand-in's, and as a multiple of bc's (bc -q).
#
#   bench/compare_limit.sh [BUILD_FOLDER] [COUNT] [ROUNDS]
#
# BUILD_FOLDER defaults to build (norvique-eval and bench/limit_stand_in in it), COUNT to
# 1000000 (bench/make_batch.py), ROUNDS to 11; RANDOM_COUNT (environment) random formulas,
# 300000 by default, are only compared. Everything runs in an empty scratch folder,
# so norvique-eval finds no VARIABLES.TXT. The instructions per formula are counted too
# (perf, or valgrind's cachegrind where perf cannot count them).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
build=$(realpath "${1:-$repo/build}")
count=${2:-1000000}
rounds=${3:-11}
norvique="$build/norvique-eval"
stand_in="$build/bench/limit_stand_in"
for program in "$norvique" "$stand_in"; do
    [[ -x "$program" ]] || { echo "no program at $program (build it first)" >&2; exit 2; }
done
command -v bc >/dev/null || { echo "missing bc (scripts/install-deps test)" >&2; exit 2; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
random_count=${RANDOM_COUNT:-300000}
python3 "$here/make_batch.py" --count "$count" "$scratch"
python3 "$here/make_batch.py" --random --count "$random_count" "$scratch/random"
cd "$scratch"
mkdir run
export BC_LINE_LENGTH=0

"$stand_in" --check-formatting 1000000

canonical_options="--no-two-decimals --no-separator"
# The same bytes, or the times compare different work.
same_bytes() { # FORMULAS COUNT
    local formulas=$1 expected=$2 mode options lines
    for mode in default canonical; do
        options=""
        [[ $mode == canonical ]] && options=$canonical_options
        # shellcheck disable=SC2086 # the options are words
        (cd run && "$norvique" $options < "../$formulas" > "../norvique.$mode.out") || {
            echo "norvique-eval reported messages ($mode, $formulas):" >&2
            grep -v '^Résultat : ' "norvique.$mode.out" | sort | uniq -c | sort -rn | head >&2
            exit 1
        }
        # shellcheck disable=SC2086
        "$stand_in" $options < "$formulas" > "stand_in.$mode.out"
        if ! cmp "norvique.$mode.out" "stand_in.$mode.out"; then
            echo "different output bytes ($mode, $formulas):" >&2
            diff "norvique.$mode.out" "stand_in.$mode.out" | head >&2
            exit 1
        fi
        lines=$(wc -l < "norvique.$mode.out")
        [[ "$lines" -eq "$expected" ]] || {
            echo "$mode: $lines lines for $expected formulas" >&2
            exit 1
        }
    done
}
same_bytes random/formulas.txt "$random_count"
echo "output bytes: norvique-eval = stand-in in both modes ($random_count random formulas)"
same_bytes formulas.txt "$count"
bc -q < formulas.bc > bc.out 2> bc.err
[[ -s bc.err ]] && { echo "bc reported errors:" >&2; head bc.err >&2; exit 1; }
echo "output bytes: norvique-eval = stand-in in both modes ($count formulas)"

python3 - "$norvique" "$stand_in" "$count" "$rounds" "$canonical_options" <<'EOF'
import os, shutil, statistics, subprocess, sys, time

norvique, stand_in, count, rounds, canonical = sys.argv[1:6]
count, rounds = int(count), int(rounds)
canonical = canonical.split()
commands = {
    "norvique default": ([norvique], "run"),
    "stand-in default": ([stand_in], "."),
    "norvique canonical": ([norvique] + canonical, "run"),
    "stand-in canonical": ([stand_in] + canonical, "."),
    "bc -q": (["bc", "-q"], "."),
}
inputs = {name: "formulas.bc" if name == "bc -q" else "formulas.txt" for name in commands}

def run(name):
    argv, folder = commands[name]
    with open(inputs[name], "rb") as source, open(os.devnull, "wb") as sink:
        start = time.perf_counter()
        subprocess.run(argv, stdin=source, stdout=sink, cwd=folder, check=True)
        return time.perf_counter() - start

names = list(commands)
times = {name: [] for name in names}
for name in names:  # warm-up
    run(name)
for r in range(rounds):
    order = names if r % 2 == 0 else names[::-1]  # alternated
    for name in order:
        times[name].append(run(name))
median = {name: statistics.median(values) for name, values in times.items()}

# Instructions per formula, repeatable where the times are noisy: perf where it counts
# them, else cachegrind on the first 100,000 formulas (bc left out: too slow under it).
instructions = {}
if shutil.which("perf"):
    for name in names:
        argv, folder = commands[name]
        with open(inputs[name], "rb") as source, open(os.devnull, "wb") as sink:
            done = subprocess.run(["perf", "stat", "-x,", "-e", "instructions:u"] + argv,
                                  stdin=source, stdout=sink, stderr=subprocess.PIPE,
                                  cwd=folder, text=True)
        for line in done.stderr.splitlines():
            fields = line.split(",")
            if len(fields) > 2 and fields[2].startswith("instructions") and fields[0].isdigit():
                instructions[name] = int(fields[0]) / count
if not instructions and shutil.which("valgrind"):
    sample = min(count, 100_000)
    with open("formulas.txt", "rb") as whole, open("sample.txt", "wb") as part:
        part.writelines(line for _, line in zip(range(sample), whole))
    for name in names:
        if name == "bc -q":
            continue
        argv, folder = commands[name]
        with open("sample.txt", "rb") as source, open(os.devnull, "wb") as sink:
            done = subprocess.run(["valgrind", "--tool=cachegrind", "--cache-sim=no",
                                   "--cachegrind-out-file=/dev/null"] + argv,
                                  stdin=source, stdout=sink, stderr=subprocess.PIPE,
                                  cwd=folder, text=True)
        for line in done.stderr.splitlines():
            if "I   refs:" in line or "I refs:" in line:
                instructions[name] = int(line.split(":")[1].replace(",", "")) / sample

print(f"formulas: {count}, medians of {rounds} alternated rounds")
for name in names:
    extra = ""
    if name in instructions:
        extra = f"  {instructions[name]:8.0f} instructions/formula"
    print(f"  {name:20} {median[name] * 1e3:9.1f} ms  {count / median[name]:12,.0f} formulas/s{extra}")
for mode in ("canonical", "default"):
    share = median[f"stand-in {mode}"] / median[f"norvique {mode}"]
    print(f"norvique-eval, {mode:9}: {share * 100:5.1f} % of the stand-in's speed (aim: 90 %)")
    if f"norvique {mode}" in instructions:
        share = instructions[f"stand-in {mode}"] / instructions[f"norvique {mode}"]
        print(f"                          {share * 100:5.1f} % by instructions")
for mode in ("default", "canonical"):
    ratio = median["bc -q"] / median[f"norvique {mode}"]
    print(f"norvique-eval, {mode:9}: {ratio:5.2f}x the speed of bc -q (aim: 5x)")
EOF
