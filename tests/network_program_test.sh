#!/usr/bin/env bash
# The real program following the radio through Hamlib's rigctld, on a virtual
# display: its command line, the addresses it cannot reach, and a daemon that
# dies while it runs. Each fault must show one message naming the address and
# the fix, print it on standard error, and end with exit status 1 once the
# message is dismissed, without spinning the CPU while it waits.
#   network_program_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
source_dir="$(cd "$2" && pwd)"

source "$source_dir/tests/programs.sh"

free_port() {  # a loopback port that takes no connection now
    local port
    for _ in $(seq 100); do
        port=$(shuf -i 20000-60000 -n 1)
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then echo "$port"; return; fi
    done
    return 1
}

start_rigctld() {  # sets $rig_pid and $rig_port
    rig_port=$(free_port)
    rigctld -m 1 -T 127.0.0.1 -t "$rig_port" > /dev/null 2>&1 &
    rig_pid=$!
    for _ in $(seq 100); do
        (exec 3<>"/dev/tcp/127.0.0.1/$rig_port") 2>/dev/null && return 0
        sleep 0.05
    done
    return 1
}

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
kill "$pid"; wait "$pid" 2>/dev/null || true

# --- the daemon dies while the program follows it (typed in the dialog) -------
rigctl -m 2 -r "127.0.0.1:$rig_port" F 7074000 > /dev/null
QT_LOGGING_RULES="tunemark.tick.debug=true" "$tunemark" 2> "$work/gone.log" &
pid=$!
"$answer" "127.0.0.1:$rig_port"
for _ in $(seq 100); do grep -q "tick: answer" "$work/gone.log" && break; sleep 0.05; done
grep -q "tick: answer, readout 7.07400" "$work/gone.log" && pass "the dialog's 127.0.0.1:$rig_port follows rigctld" \
    || fail "the dialog's address: no answer"
killed_at=$(date +%s%3N)
kill -9 "$rig_pid"; wait "$rig_pid" 2>/dev/null || true
if ! find_window "^Tunemark$"; then
    fail "daemon killed: no message shown"; kill "$pid"
else
    shown_ms=$(( $(date +%s%3N) - killed_at ))
    echo "daemon killed: message shown ${shown_ms} ms after"
    calm_while_message_waits "daemon killed" "$pid"
    ends_with_message "daemon killed" "$pid" "$work/gone.log" "went away"
fi

finish
