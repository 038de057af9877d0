#!/usr/bin/env bash
# The real program following the radio through Hamlib's rigctld, on a virtual
# display: its command line, the addresses it cannot reach, and a daemon that
# dies while it runs. Each address it cannot reach at start must show one
# message naming the address and the fix, print it on standard error, and end
# with exit status 1 once the message is dismissed. A daemon that dies is
# waited for, without spinning the CPU, and followed again once it is back.
#   network_program_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
source_dir="$(cd "$2" && pwd)"

source "$source_dir/tests/programs.sh"

# --- the command line -------------------------------------------------------
# On a console with no display at all, as from ssh or a start-up script.
console() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }

status=0; console "$tunemark" --help > "$work/help.out" 2> /dev/null || status=$?
if [ "$status" = 0 ] && grep -q -- "--port <name>" "$work/help.out"; then pass "--help prints the usage, exit 0"
else fail "--help: exit status $status"; fi

status=0; out=$(console "$tunemark" --version 2> /dev/null) || status=$?
if [ "$status" = 0 ] && [[ "$out" == "Tunemark "* ]]; then pass "--version prints \"$out\", exit 0"
else fail "--version: exit status $status, \"$out\""; fi

for wrong in --no-such-option "a-stray-argument"; do
    status=0; console "$tunemark" "$wrong" > "$work/wrong.out" 2> "$work/wrong.err" || status=$?
    if [ "$status" = 2 ] && grep -q "Usage:" "$work/wrong.err" && [ ! -s "$work/wrong.out" ]; then
        pass "$wrong: the usage on standard error, exit 2"
    else
        fail "$wrong: exit status $status"; sed 's/^/    /' "$work/wrong.err"
    fi
done

# --- addresses with nothing to follow ----------------------------------------
bad_address() {  # NAME ADDRESS EXPECTED
    local name="$1" address="$2" expected="$3" log="$work/$1.log"
    "$tunemark" --port "$address" 2> "$log" &
    local pid=$!
    ends_with_message "$name" "$pid" "$log" "$expected" "$address"
}
bad_address "nothing listening" "127.0.0.1:$(free_port)" "rigctld -m MODEL -r DEVICE"
bad_address "name that does not resolve" "radio.invalid:4532" "does not resolve"
bad_address "port past 65535" "localhost:65536" "from 1 to 65535"

# --- --port skips the dialog ---------------------------------------------------
start_rigctld
QT_LOGGING_RULES="tunemark.tick.debug=true" "$tunemark" --port "localhost:$rig_port" 2> "$work/autostart.log" &
pid=$!
for _ in $(seq 100); do grep -q "tick: answer" "$work/autostart.log" && break; sleep 0.05; done
if grep -q "tick: answer, readout 145.0000" "$work/autostart.log" \
    && [ -z "$(xdotool search --onlyvisible --name '^Select Com Port$' 2>/dev/null || true)" ]; then
    pass "--port localhost:$rig_port follows rigctld with no dialog"
else
    fail "--port: no answer, or a dialog"; tail -3 "$work/autostart.log" | sed 's/^/    /'
fi
kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true

# --- the daemon dies while the program follows it (typed in the dialog) -------
rigctl -m 2 -r "127.0.0.1:$rig_port" F 7074000 > /dev/null || fail "rigctl could not set rigctld to 7.074 MHz"
QT_LOGGING_RULES="tunemark.tick.debug=true" "$tunemark" 2> "$work/gone.log" &
pid=$!
"$answer" "127.0.0.1:$rig_port"
wait_for_line "$work/gone.log" "tick: answer" 5 || true
grep -q "tick: answer, readout 7.07400" "$work/gone.log" && pass "the dialog's 127.0.0.1:$rig_port follows rigctld" \
    || fail "the dialog's address: no answer"
kill_rigctld
if ! wait_for_line "$work/gone.log" "rigctld at 127.0.0.1:$rig_port went away.*waiting for it to come back" 5; then
    fail "daemon killed: nothing said"; sed 's/^/    /' "$work/gone.log"; kill "$pid"
elif [ -n "$(xdotool search --onlyvisible --name '^Tunemark$' 2>/dev/null || true)" ] || ! kill -0 "$pid" 2>/dev/null; then
    fail "daemon killed: a message box, or the program ended"
else
    pass "daemon killed: the window waits, and says so on standard error"
    cpu_over "$pid" 3
    echo "daemon killed: ${cpu} % of a core while waiting for rigctld"
    if awk -v c="$cpu" 'BEGIN { exit !(c < 5) }'; then pass "daemon killed: no spinning while it waits"
    else fail "daemon killed: ${cpu} % CPU while it waits"; fi
    # Started again on the same port, on another frequency.
    start_rigctld "$rig_port"
    back_at=$(date +%s%3N)
    rigctl -m 2 -r "127.0.0.1:$rig_port" F 3573000 > /dev/null || fail "rigctl could not set rigctld to 3.573 MHz"
    if wait_for_line "$work/gone.log" "tick: answer, readout 3.57300" 10; then
        echo "daemon killed: followed again $(( $(date +%s%3N) - back_at )) ms after rigctld was back"
        pass "daemon started again: followed again"
    else
        fail "daemon started again: not followed"; tail -3 "$work/gone.log" | sed 's/^/    /'
    fi
    lines=$(grep -c "^tunemark:" "$work/gone.log")
    if [ "$lines" = 2 ] && grep -q "is back: following the radio again" "$work/gone.log"; then
        pass "daemon killed: one line for the loss, one for the return"
    else
        fail "daemon killed: $lines lines on standard error"; grep "^tunemark:" "$work/gone.log" | sed 's/^/    /'
    fi
    exits_cleanly "daemon killed" "$pid"
fi
kill_rigctld

# --- serving other programs: clients that end their side, a slow radio --------
# The program serves the simulated radio, which answers 80 ms late, with
# tuning allowed. A client that sends its lines and then ends its side
# (nc -N) gets every answer, its tuning carried out; after RPRT 0 to F the
# next f says the new frequency, every time; and the reads rigctld answers for
# this radio are answered.
mkfifo "$work/sim-in-serve"
"$build/sim/ft1000d-sim" --link "$work/radio-serve" --delay 80 < "$work/sim-in-serve" > /dev/null &
sim_pid=$!
exec {sim_fd}> "$work/sim-in-serve"
for _ in $(seq 50); do [ -e "$work/radio-serve" ] && break; sleep 0.1; done
export XDG_CONFIG_HOME="$work/config"
serve_port=$(free_port)
QT_LOGGING_RULES="tunemark.tick.debug=true" "$tunemark" --port "$work/radio-serve" \
    --serve "$serve_port" --allow-tuning 2> "$work/serve.log" &
pid=$!
wait_for_line "$work/serve.log" "tick: answer" 10 || true
ask() { printf "$1" | timeout 10 nc -N 127.0.0.1 "$serve_port" | tr '\n' ' ' | sed 's/ *$//'; }
got=$(ask 'F 7074000\nf\n')
if [ "$got" = "RPRT 0 7074000" ]; then pass "serve: nc -N gets RPRT 0 and the new frequency, then the end"
else fail "serve: nc -N got \"$got\""; fi
stale=0
for round in $(seq 0 19); do
    hz=$((7040000 + 1000 * round))
    got=$(ask "F $hz\nf\n")
    [ "$got" = "RPRT 0 $hz" ] || { stale=$((stale + 1)); echo "    F $hz, then: $got"; }
done
if [ "$stale" = 0 ]; then pass "serve: 20 of 20 reads after RPRT 0 show the new frequency (80 ms radio)"
else fail "serve: $stale of 20 reads after RPRT 0 were not the new frequency"; fi
got=$(ask 'j\nz\ni\nx\n\\get_vfo_info VFOA\nV VFOA\nS 0 VFOA\nT 0\n')
if [ "$got" = "0 0 0  0 7059000 USB 2400 0 0 RPRT 0 RPRT 0 RPRT 0" ]; then
    pass "serve: j z i x \\get_vfo_info and the settings that change nothing, as rigctld answers them"
else fail "serve: the reads and unchanged settings got \"$got\""; fi
exits_cleanly "serve" "$pid"
kill "$sim_pid" 2>/dev/null || true

finish
