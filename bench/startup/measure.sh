#!/usr/bin/env bash
# Start-up time and memory of the calculator, side by side with a bare Qt Widgets window
# (bare_window.cpp: one label, the calculator's Qt settings), both under the same Xvfb +
# openbox + session bus.
#
#   bench/startup/measure.sh [NORVIQUE_PROGRAM] [RUNS]
#
# NORVIQUE_PROGRAM defaults to build/norvique, RUNS to 20 (after 3 warm-up runs each).
# NORVIQUE_DEFINITIONS=FILE in the environment: the calculator's folder holds that file as
# its VARIABLES.TXT instead of the default content, and the calculator beside the default
# file is measured too, in the same alternation, as the anchor of that file's ratio.
# Time is from launch to the window being viewable under the window manager, taken by
# map_waiter itself; memory is VmRSS one second after the window appeared, and VmHWM.
# Targets: within 1.10x of the bare window's time, under 35 MB resident; with
# NORVIQUE_DEFINITIONS, within 1.30x of the time beside the default file.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
program=$(realpath "${1:-$repo/build/norvique}")
runs=${2:-20}
warmup=3
[[ -x "$program" ]] || { echo "no program at $program (build it first)" >&2; exit 2; }
for tool in Xvfb openbox dbus-daemon xprop cmake; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps test)" >&2; exit 2; }
done

work=$(mktemp -d /tmp/norvique-startup.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

echo "== building the bare window and the map waiter"
cmake -S "$here" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/build" >/dev/null
bare="$work/build/bare_window"
waiter="$work/build/map_waiter"

echo "== starting Xvfb, a session bus and openbox"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 200); do [[ -s "$work/display" ]] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"
dbus-daemon --session --nofork --print-address >"$work/bus" 2>/dev/null &
pids+=($!)
for _ in $(seq 200); do [[ -s "$work/bus" ]] && break; sleep 0.05; done
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done
unset QT_LINUX_ACCESSIBILITY_ALWAYS_ON
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The calculator starts as a user's does: a definitions file and a memory file present.
mkdir -p "$work/calc" "$work/bare" "$work/default"
printf '%s\n' "' Ce fichier contient les variables et fonctions" "TxTVA_TN=20%" \
    "TxTVA_TR=TxTVA_TN/2" "Calcul_TTC[Base;Taux]=Base*(1+Taux)" "FonctionA[x]=x^2" \
    "FonctionB[y]=FonctionA[y]+10" >"$work/calc/VARIABLES.TXT"
printf '%s\n' 12 "" 3.5 "" "" >"$work/calc/MEMOIRE.TXT"
# NORVIQUE_DEFINITIONS=FILE starts it beside that definitions file instead (a big one, say).
anchor=false
if [[ -n "${NORVIQUE_DEFINITIONS:-}" ]]; then
    cp "$work/calc/VARIABLES.TXT" "$work/calc/MEMOIRE.TXT" "$work/default/"
    cp "$NORVIQUE_DEFINITIONS" "$work/calc/VARIABLES.TXT"
    anchor=true
fi

measure() { # folder program -> appends "map_ms rss_kb hwm_kb" to folder/results
    (cd "$1" && "$waiter" --settle 1000 -- "$2") | sed -E 's/[a-z_]+=//g' >>"$1/results"
}

# Each round starts with the next one of them in turn: the first start of a round is a
# little slower, and no program may always get it.
folders=("$work/bare" "$work/calc")
programs=("$bare" "$program")
if $anchor; then
    folders+=("$work/default")
    programs+=("$program")
fi
round() { # round number
    local i k count=${#folders[@]}
    for ((i = 0; i < count; i++)); do
        k=$(((i + $1) % count))
        measure "${folders[k]}" "${programs[k]}"
    done
}
echo "== $warmup warm-up and $runs measured runs of each, alternating"
for r in $(seq "$warmup"); do round "$r"; done
: >"$work/bare/results"
: >"$work/calc/results"
: >"$work/default/results"
for r in $(seq "$runs"); do round "$r"; done

summary() { # results file -> "median_ms min_ms median_rss_mb median_hwm_mb"
    local times rss hwm
    times=$(cut -d' ' -f1 "$1" | sort -g)
    rss=$(cut -d' ' -f2 "$1" | sort -g)
    hwm=$(cut -d' ' -f3 "$1" | sort -g)
    median() { awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
    printf '%s %s %s %s\n' "$(median <<<"$times")" "$(head -n1 <<<"$times")" \
        "$(median <<<"$rss" | awk '{ printf "%.1f", $1 / 1024 }')" \
        "$(median <<<"$hwm" | awk '{ printf "%.1f", $1 / 1024 }')"
}
read -r bare_ms bare_min bare_rss bare_hwm < <(summary "$work/bare/results")
read -r calc_ms calc_min calc_rss calc_hwm < <(summary "$work/calc/results")

echo
printf '%-18s %12s %10s %12s %10s\n' "" "median (ms)" "min (ms)" "VmRSS (MB)" "VmHWM (MB)"
printf '%-18s %12s %10s %12s %10s\n' "bare Qt window" "$bare_ms" "$bare_min" "$bare_rss" "$bare_hwm"
printf '%-18s %12s %10s %12s %10s\n' "norvique" "$calc_ms" "$calc_min" "$calc_rss" "$calc_hwm"
if $anchor; then
    read -r default_ms default_min default_rss default_hwm < <(summary "$work/default/results")
    printf '%-18s %12s %10s %12s %10s\n' "norvique, default" "$default_ms" "$default_min" \
        "$default_rss" "$default_hwm"
fi
# The targets against the bare window are those of the calculator beside the default file:
# the one measured beside it as the anchor when NORVIQUE_DEFINITIONS is given.
if $anchor; then
    base_ms=$default_ms base_rss=$default_rss base_name="norvique, default"
else
    base_ms=$calc_ms base_rss=$calc_rss base_name="norvique"
fi
ratio=$(awk -v a="$base_ms" -v b="$bare_ms" 'BEGIN { printf "%.2f", a / b }')
echo
echo "time ratio $base_name / bare window: ${ratio}x (target: at most 1.10x)"
echo "$base_name resident after start: ${base_rss} MB (target: under 35 MB)"
awk -v r="$ratio" -v m="$base_rss" 'BEGIN { exit !(r <= 1.1 && m < 35) }' &&
    echo "both targets met" || echo "TARGET MISSED"
if $anchor; then
    file_ratio=$(awk -v a="$calc_ms" -v b="$default_ms" 'BEGIN { printf "%.2f", a / b }')
    echo "time ratio with $(basename "$NORVIQUE_DEFINITIONS") / with the default file:" \
        "${file_ratio}x (target: at most 1.30x)"
    awk -v r="$file_ratio" 'BEGIN { exit !(r <= 1.3) }' && echo "target met" ||
        echo "TARGET MISSED"
fi

if command -v hyperfine >/dev/null; then
    echo
    echo "== cross-check with hyperfine (launch, wait for the window, end it)"
    cd "$work/calc"
    hyperfine -N --style basic --warmup 2 --runs "$runs" \
        -n "bare Qt window" "$waiter --settle 0 -- $bare" \
        -n norvique "$waiter --settle 0 -- $program"
fi
