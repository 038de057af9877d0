#!/usr/bin/env bash
# The real program, as the operator meets it, on a virtual display: what it
# says for every port it cannot open, and what it does when the radio's port
# goes away while it runs. Each case must show one message naming the device
# and the fix, print it on standard error, and end with exit status 1 once the
# message is dismissed, without spinning the CPU while it waits.
#   program_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
source_dir="$(cd "$2" && pwd)"

source "$source_dir/tests/programs.sh"

start_sim() {
    mkfifo "$work/sim-in-$1"
    "$build/sim/ft1000d-sim" --link "$work/radio-$1" < "$work/sim-in-$1" > /dev/null &
    sim_pid=$!
    exec {sim_fd}> "$work/sim-in-$1"
    for _ in $(seq 50); do [ -e "$work/radio-$1" ] && break; sleep 0.1; done
}

# One port the program cannot open: TEXT typed, EXPECTED in the message.
# Runs as the given user (root unless told).
bad_port() {
    local name="$1" text="$2" expected="$3"; shift 3
    local log="$work/$name.log"
    "$@" env QT_QPA_PLATFORM=xcb "${program:-$tunemark}" 2> "$log" &
    local pid=$!
    if ! "$answer" "$text"; then
        kill "$pid" 2>/dev/null || true
        fail "$name: no port dialog"; sed 's/^/    /' "$log"; return
    fi
    ends_with_message "$name" "$pid" "$log" "$expected"
}

bad_port "no such device" /dev/ttyUSB97 "/dev/ttyUSB97 does not exist"
bad_port "port 0" 0 "port numbers start at 1"
bad_port "negative port" -4 "port -4 is not valid"
bad_port "past 16 bits" 70000 "outside -32768 to 32767"
bad_port "nothing typed" "" "No port was typed"
bad_port "text that names nothing" "radio" "\"radio\" does not name a serial port"

# A port another program already has open: a first tunemark holds the radio.
start_sim busy
QT_LOGGING_RULES="tunemark.tick.debug=true" "$tunemark" 2> "$work/holder.log" &
holder=$!
"$answer" "$work/radio-busy"
for _ in $(seq 100); do grep -q "tick: answer" "$work/holder.log" && break; sleep 0.05; done
bad_port "port in use" "$work/radio-busy" "is in use by another program"
kill "$holder"; wait "$holder" 2>/dev/null || true

# A port we may not open: the radio's pseudo-terminal, owned by root and closed
# to others, opened by an ordinary user.
start_sim perm
chmod 600 "$(readlink -f "$work/radio-perm")"
if id nobody > /dev/null 2>&1 && command -v setpriv > /dev/null; then
    home="$work/nobody"
    mkdir -m 700 "$home" && chown nobody:nogroup "$home"
    # The build may lie in a folder only root may enter: the other user runs a
    # copy, and a sanitizer build reads a copy of its leak suppressions.
    cp "$tunemark" "$work/tunemark"
    lsan="${LSAN_OPTIONS:-}"
    if [[ "$lsan" == *suppressions=* ]]; then
        suppressions="${lsan#*suppressions=}"
        suppressions="${suppressions%%:*}"
        cp "$suppressions" "$work/lsan.supp"
        lsan="${lsan/"$suppressions"/"$work/lsan.supp"}"
    fi
    program="$work/tunemark" bad_port "permission denied" "$work/radio-perm" "dialout" \
        setpriv --reuid=nobody --regid=nogroup --clear-groups \
        env HOME="$home" XDG_RUNTIME_DIR="$home" LSAN_OPTIONS="$lsan"
else
    echo "SKIP: permission denied (no user nobody or no setpriv)"
fi

# The radio's port goes away while the program runs (the simulator is killed,
# so its pseudo-terminal hangs up, as when a USB adapter is pulled out).
start_sim hangup
QT_LOGGING_RULES="tunemark.tick.debug=true" "$tunemark" 2> "$work/hangup.log" &
pid=$!
"$answer" "$work/radio-hangup"
for _ in $(seq 100); do grep -q "tick: answer" "$work/hangup.log" && break; sleep 0.05; done
killed_at=$(date +%s%3N)
kill -9 "$sim_pid"
find_window "^Tunemark$" || true
shown_ms=$(( $(date +%s%3N) - killed_at ))
if [ -z "$box" ]; then
    fail "hang-up: no message shown"
else
    echo "hang-up: message shown ${shown_ms} ms after the port went away"
    calm_while_message_waits "hang-up" "$pid"
    ends_with_message "hang-up" "$pid" "$work/hangup.log" "went away"
fi

finish
