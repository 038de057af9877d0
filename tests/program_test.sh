#!/usr/bin/env bash
# The real program, as the operator meets it, on a virtual display: what it
# says for every port it cannot open, and what it does when the radio's port
# goes away while it runs. Each port it cannot open must show one message
# naming the device and the fix, print it on standard error, and end with exit
# status 1 once the message is dismissed. A port that goes away is waited for,
# without spinning the CPU, and followed again once it is back.
#   program_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
source_dir="$(cd "$2" && pwd)"

source "$source_dir/tests/programs.sh"

start_sim() {  # NAME [LINK NAME, when another than NAME's]
    local link="$work/radio-${2:-$1}"
    mkfifo "$work/sim-in-$1"
    "$build/sim/ft1000d-sim" --link "$link" < "$work/sim-in-$1" > /dev/null &
    sim_pid=$!
    exec {sim_fd}> "$work/sim-in-$1"
    for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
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
# so its pseudo-terminal hangs up, as when a USB adapter is pulled out): the
# window stays and waits, says so once on standard error, and follows the
# radio again once it is back under the same name.
start_sim hangup
QT_LOGGING_RULES="tunemark.tick.debug=true" "$tunemark" 2> "$work/hangup.log" &
pid=$!
"$answer" "$work/radio-hangup"
wait_for_line "$work/hangup.log" "tick: answer" 5
kill -9 "$sim_pid"; wait "$sim_pid" 2>/dev/null || true
if ! wait_for_line "$work/hangup.log" "went away.*waiting for it to come back" 5; then
    fail "hang-up: nothing said"; sed 's/^/    /' "$work/hangup.log"
elif [ -n "$(xdotool search --onlyvisible --name '^Tunemark$' 2>/dev/null || true)" ] || ! kill -0 "$pid" 2>/dev/null; then
    fail "hang-up: a message box, or the program ended"
else
    pass "hang-up: the window waits, and says so on standard error"
    cpu_over "$pid" 3
    echo "hang-up: ${cpu} % of a core while waiting for the port"
    if awk -v c="$cpu" 'BEGIN { exit !(c < 5) }'; then pass "hang-up: no spinning while it waits"
    else fail "hang-up: ${cpu} % CPU while it waits"; fi
    # The radio again, at the same name.
    start_sim hangup-again hangup
    back_at=$(date +%s%3N)
    answers_before=$(grep -c "tick: answer" "$work/hangup.log")
    for _ in $(seq 100); do
        [ "$(grep -c "tick: answer" "$work/hangup.log")" -gt "$answers_before" ] && break
        sleep 0.05
    done
    if [ "$(grep -c "tick: answer" "$work/hangup.log")" -gt "$answers_before" ]; then
        echo "hang-up: followed again $(( $(date +%s%3N) - back_at )) ms after the port came back"
        pass "hang-up: followed again once the port is back"
    else
        fail "hang-up: not followed again"; tail -3 "$work/hangup.log" | sed 's/^/    /'
    fi
    lines=$(grep -c "^tunemark:" "$work/hangup.log")
    if [ "$lines" = 2 ] && grep -q "is back: following the radio again" "$work/hangup.log"; then
        pass "hang-up: one line for the loss, one for the return"
    else
        fail "hang-up: $lines lines on standard error"; grep "^tunemark:" "$work/hangup.log" | sed 's/^/    /'
    fi
    exits_cleanly "hang-up" "$pid"
fi

# Other programs read the radio through the program: Hamlib's own client,
# rigctl -m 2, as a logger or a digital-mode program uses it, and a rigctld
# -m 2 chained in front. Served from the radio's last status; refused while
# tuning is not allowed; PTT never; "timed out" while the radio is silent.
start_sim serve
export XDG_CONFIG_HOME="$work/config"
serve_port=$((20000 + RANDOM % 20000))
QT_LOGGING_RULES="tunemark.tick.debug=true" "$tunemark" --port "$work/radio-serve" \
    --serve "$serve_port" 2> "$work/serve.log" &
pid=$!
wait_for_line "$work/serve.log" "tick: answer" 5
read_through() {  # PORT COMMAND...: what rigctl -m 2 prints, on one line
    local port="$1"; shift
    timeout 20 rigctl -m 2 -r "127.0.0.1:$port" "$@" 2>&1 | tr '\n' ' ' | sed 's/ *$//'
}
got=$(read_through "$serve_port" f m v t s)
if [ "$got" = "14250000 USB 2400 VFOA 0 0 VFOA" ]; then pass "serve: rigctl -m 2 reads f m v t s"
else fail "serve: rigctl -m 2 read \"$got\""; fi
echo "freq 7.074" >&"$sim_fd"
for _ in $(seq 40); do [ "$(read_through "$serve_port" f)" = 7074000 ] && break; sleep 0.05; done
got=$(read_through "$serve_port" f)
if [ "$got" = 7074000 ]; then pass "serve: the radio's new frequency, at once"
else fail "serve: after the radio moved, f read \"$got\""; fi
for refused in "F 14074000" "T 1"; do
    # shellcheck disable=SC2086
    if read_through "$serve_port" $refused | grep -q "Command rejected by the rig"; then
        pass "serve: $refused refused"
    else fail "serve: $refused not refused"; fi
done
chained_port=$((serve_port + 1))
rigctld -m 2 -r "127.0.0.1:$serve_port" -t "$chained_port" > /dev/null 2>&1 &
chained=$!
for _ in $(seq 50); do [ "$(read_through "$chained_port" f)" = 7074000 ] && break; sleep 0.1; done
got=$(read_through "$chained_port" f m)
if [ "$got" = "7074000 USB 2400" ]; then pass "serve: rigctld -m 2 chained in front reads through it"
else fail "serve: through rigctld -m 2: \"$got\""; fi
kill "$chained"; wait "$chained" 2>/dev/null || true
echo "silent" >&"$sim_fd"
wait_for_line "$work/serve.log" "tick: no answer" 5
sleep 1.5  # the window's "No answer" comes after a second of silence
got=$(read_through "$serve_port" f)
if [[ "$got" == *"timed out"* ]]; then pass "serve: a silent radio reads as timed out (RPRT -5)"
else fail "serve: a silent radio read \"$got\""; fi
if grep -q "address=$serve_port" "$work/config/Tunemark/Tunemark.conf"; then pass "serve: remembered"
else fail "serve: not remembered"; fi
exits_cleanly "serve" "$pid"
kill "$sim_pid" 2>/dev/null || true

# Records held up inside for longer than the poll's one-second patience (a far
# end that loses the processor for seconds): the poll gives them up and asks
# again while their rest is still to come. Every reading shown must be a
# frequency the radio was tuned to, never one read from the wrong byte.
start_sim pauses
echo "pause 40 3000" >&"$sim_fd"
XDG_CONFIG_HOME="$work/config-pauses" QT_LOGGING_RULES="tunemark.tick.debug=true" \
    "$tunemark" --port "$work/radio-pauses" 2> "$work/pauses.log" &
pid=$!
wait_for_line "$work/pauses.log" "tick: answer" 10
tuned=" 14.25000 "
for mhz in 7.03 21.2 3.59 28.4 10.12 18.1 5.5 24.95 1.85 26.2 14.07 29.5 0.9 7.2; do
    tuned+="$(printf '%.5f' "$mhz") "
    echo "freq $mhz" >&"$sim_fd"
    sleep 1
done
readings=$(grep -c "answer, readout" "$work/pauses.log" || true)
distinct=$(grep "answer, readout" "$work/pauses.log" | sed 's/.*readout //' | sort -u | wc -l)
wrong=$(grep "answer, readout" "$work/pauses.log" | sed 's/.*readout //' | sort -u \
        | while read -r shown; do [[ "$tuned" == *" $shown "* ]] || echo "$shown"; done)
if [ -n "$wrong" ]; then fail "pauses: readouts the radio never sent: $(echo $wrong)"
elif [ "$distinct" -lt 3 ]; then fail "pauses: the radio not followed, $readings readings of $distinct frequencies"
else pass "pauses of up to 3 s inside 40 % of the records: $readings readings of $distinct frequencies, none the radio never sent"; fi
exits_cleanly "pauses" "$pid"
kill "$sim_pid" 2>/dev/null || true

finish
