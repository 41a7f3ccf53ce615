#!/bin/sh
# Start-up time: from launch until the login window is mapped, beside an
# empty Qt window and an empty Qt window showing one Chinese label (the same
# fonts), interleaved, each run with a fresh copy of the program folder and a
# runtime folder of its own. Prints each run and the medians (wall time, the
# main thread's processor time, peak memory) and the program's ratio to the
# window with the Chinese label. Target: within 1.3 x of it. The program is
# timed as it starts every day (see the first start below).
#
# usage: bench/startup.sh [BUILD_DIR] [RUNS]
#   needs an X server (DISPLAY); without one it starts Xvfb on :93 when installed.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-11}
tools="$build/startup-tools"
cmake -S "$here/startup" -B "$tools" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$tools" >/dev/null
work=$(mktemp -d)
xvfb=""
if [ -z "${DISPLAY:-}" ]; then
    Xvfb :93 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY=:93
    sleep 2
fi
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
run() { # name command...
    name=$1; shift
    rm -rf "$work/xdg"; mkdir -m 700 "$work/xdg"
    line=$(XDG_RUNTIME_DIR="$work/xdg" "$tools/mapwait" "$@")
    echo "$name $line" | tee -a "$work/all"
}
# The program folder as a shop has it from its second start on: one start
# (ended at its login window, as each timed run is) has written the settings
# a first start writes and put the database in the program's journal mode.
cp -r "$build/program" "$work/used"
run first "$work/used/ICProject" >/dev/null
for i in $(seq "$runs"); do
    rm -rf "$work/program"; cp -r "$work/used" "$work/program"
    run program "$work/program/ICProject"
    run cjk "$tools/empty" --cjk
    run empty "$tools/empty"
done
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
figure() { # name field
    grep "^$1 " "$work/all" | sed -n "s/.*$2=\([0-9.]*\).*/\1/p" | median
}
wall() { grep "^$1 " "$work/all" | awk '{print $2}' | median; }
printf "\n| %-10s | %8s | %8s | %8s |\n" "window" "wall ms" "cpu ms" "peak MB"
for n in program cjk empty; do
    printf "| %-10s | %8s | %8s | %8.0f |\n" "$n" "$(wall $n)" "$(figure $n cpu_ms)" "$(figure $n hwm_kB | awk '{print $1 / 1024}')"
done
awk -v p="$(wall program)" -v c="$(wall cjk)" -v pc="$(figure program cpu_ms)" -v cc="$(figure cjk cpu_ms)" \
    'BEGIN { printf "program / Chinese label: wall %.2f, cpu %.2f (target 1.3)\n", p / c, pc / cc }'
