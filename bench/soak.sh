#!/usr/bin/env bash
# An evening beside the radio, shortened: the real tunemark against
# ft1000d-sim tuning at random, on a virtual display, for a while (ten minutes
# unless told otherwise), then the radio falls silent for a while (two
# minutes) and speaks again. Prints figures; fails on nothing but a crash.
#   bench/soak.sh BUILD_DIR [SECONDS] [SILENT SECONDS]
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
seconds="${2:-600}"
silence="${3:-120}"

if [ -z "${TUNEMARK_IN_XVFB:-}" ]; then
    TUNEMARK_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$0" "$build" "$seconds" "$silence"
fi

source "$(dirname "$0")/../scripts/waits.sh"

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
mkfifo "$work/sim-in"
"$build/sim/ft1000d-sim" --link "$work/radio" < "$work/sim-in" > "$work/sim-out" &
watch $! "ft1000d-sim"
exec 3> "$work/sim-in"
wait_until 5 "simulated radio at $work/radio" test -e "$work/radio"

now_ms() { date +%s%3N; }
rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

: > "$work/tunemark.log"
start=$(now_ms)
QT_LOGGING_RULES="tunemark.startup.debug=true;tunemark.tick.debug=true" \
    "$build/app/tunemark" 2> "$work/tunemark.log" &
tm=$!
watch "$tm" "tunemark"
trap 'kill $(jobs -p) 2>/dev/null || true; tail "$work/tunemark.log" >&2; rm -rf "$work"' ERR
wait_until 10 "port dialog" grep -q "port dialog shown" "$work/tunemark.log"
dialog_ms=$(( $(now_ms) - start ))

"$(dirname "$0")/../scripts/answer-port-dialog" "$work/radio"
wait_until 5 "first answered tick" grep -q "^tunemark.tick: answer" "$work/tunemark.log"

rss_start=$(rss_kb "$tm")
cpu_start=$(cpu_ticks "$tm")
t0=$(now_ms)
rss_max=$rss_start
modes=(lsb usb cw am fm rtty)
while [ $(( $(now_ms) - t0 )) -lt $(( seconds * 1000 )) ]; do
    # Anywhere from 1.7 to 30 MHz, in 10 Hz steps, in any mode.
    tens_of_hz=$(( 170000 + (RANDOM * 32768 + RANDOM) % 2830001 ))
    mhz=$(printf "%d.%05d" $((tens_of_hz / 100000)) $((tens_of_hz % 100000)))
    echo "freq $mhz" >&3
    echo "mode ${modes[$((RANDOM % ${#modes[@]}))]}" >&3
    sleep 0.$((3 + RANDOM % 7))
    still_running
    rss=$(rss_kb "$tm"); [ "$rss" -gt "$rss_max" ] && rss_max=$rss
done
elapsed_ms=$(( $(now_ms) - t0 ))
cpu_end=$(cpu_ticks "$tm")
rss_end=$(rss_kb "$tm")
answered=$(grep -c "^tunemark.tick: answer" "$work/tunemark.log" || true)
unanswered=$(grep -c "^tunemark.tick: no answer$" "$work/tunemark.log" || true)

distinct=$(grep "answer, readout" "$work/tunemark.log" | sort -u | wc -l)

# The radio falls silent; meanwhile it is retuned; then it speaks again.
echo "silent" >&3
sleep 0.5
silent_from=$(wc -l < "$work/tunemark.log")
shown=$(grep "answer, readout" "$work/tunemark.log" | tail -1 | sed 's/.*readout //')
silent_cpu_start=$(cpu_ticks "$tm")
s0=$(now_ms)
echo "freq 21.3" >&3
sleep "$silence"
still_running
silent_ms=$(( $(now_ms) - s0 ))
silent_cpu=$(( $(cpu_ticks "$tm") - silent_cpu_start ))
answered_silent=$(tail -n +"$((silent_from + 1))" "$work/tunemark.log" | grep -c "^tunemark.tick: answer" || true)
polls_silent=$(tail -n +"$((silent_from + 1))" "$work/tunemark.log" | grep -c "^tunemark.tick: no answer" || true)
spoke_from=$(wc -l < "$work/tunemark.log")
echo "speak" >&3
spoke=$(now_ms)
answered_since_speaking() { tail -n +"$((spoke_from + 1))" "$work/tunemark.log" | grep -q "^tunemark.tick: answer"; }
wait_until 5 "answer after the radio spoke again" answered_since_speaking
follow_ms=$(( $(now_ms) - spoke ))
first_after=$(tail -n +"$((spoke_from + 1))" "$work/tunemark.log" | grep -m1 "^tunemark.tick: answer" | sed 's/.*readout //')
kill "$tm"; wait "$tm" 2>/dev/null || true

cpu_pct=$(awk -v t=$(( cpu_end - cpu_start )) -v hz="$hz" -v ms="$elapsed_ms" \
    'BEGIN { printf "%.2f", 100 * (t / hz) / (ms / 1000) }')

echo "Soak: $((elapsed_ms / 1000)) s at 10 ticks a second against ft1000d-sim tuning at random"
echo "  start to port dialog shown:   ${dialog_ms} ms (target <= 300 ms)"
echo "  ticks answered:               $answered of $((answered + unanswered)) (target: all); $distinct different readouts"
echo "  resident memory, start / end: $((rss_start / 1024)).$(( (rss_start % 1024) * 10 / 1024 )) MB / $((rss_end / 1024)).$(( (rss_end % 1024) * 10 / 1024 )) MB, growth $(( rss_end - rss_start )) kB (target <= 1 MB)"
echo "  resident memory, largest:     $((rss_max / 1024)).$(( (rss_max % 1024) * 10 / 1024 )) MB (target <= 60 MB)"
echo "  CPU used by tunemark:         ${cpu_pct} % of one core (target <= 3 %)"
echo "Silence: the radio quiet for $((silent_ms / 1000)) s, retuned to 21.3 MHz meanwhile, then speaking again"
echo "  polls while silent:           $polls_silent, of which answered $answered_silent; readout kept: $shown"
echo "  CPU used while silent:        $(awk -v t="$silent_cpu" -v hz="$hz" -v ms="$silent_ms" 'BEGIN { printf "%.2f", 100 * (t / hz) / (ms / 1000) }') % of one core"
echo "  first answer after speaking:  readout $first_after, $follow_ms ms after the radio spoke again"
