# Shared by the tests that run the real program on a virtual display: the
# display, passes and failures, the message box, the simulated radio, and how
# the program ends. Sourced, not run, by a script called with BUILD_DIR
# SOURCE_DIR that has set $build and $source_dir; it sets $tunemark, $answer
# and $work. A script that reads the program as a screen reader does sets
# reads_atspi=1 before sourcing: it then also runs on a session bus of its
# own, with $read_tree to read the accessible tree.

# A session bus of its own, on which the AT-SPI bus is started on demand.
if [ -n "${reads_atspi:-}" ] && [ -z "${TUNEMARK_IN_DBUS:-}" ]; then
    TUNEMARK_IN_DBUS=1 exec dbus-run-session -- "$0" "$build" "$source_dir"
fi

# The sourcing script runs again on a virtual display of its own.
# -ac: a case run as another user must reach the display too.
# -noreset: Xvfb otherwise resets when its last client goes, and the next
# case's program, starting in that moment, finds no display.
if [ -z "${TUNEMARK_IN_XVFB:-}" ]; then
    TUNEMARK_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24 -ac -noreset" "$0" "$build" "$source_dir"
fi

tunemark="$build/app/tunemark"
answer="$source_dir/scripts/answer-port-dialog"
work=$(mktemp -d)
chmod 755 "$work"  # a case run as another user reads its copies from here
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

if [ -n "${reads_atspi:-}" ]; then
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    # Debian's own Python, whose python3-pyatspi it is (a python3 of another
    # installation earlier on the PATH would not have it).
    read_tree="/usr/bin/python3 $source_dir/tests/atspi_read.py"
fi

failures=0
passes=0
pass() { echo "PASS: $1"; passes=$((passes + 1)); }
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }
# The last line of a run, which CTest's output shows: fails when anything did.
finish() {
    echo "$passes passed, $failures failed"
    [ "$failures" -eq 0 ]
}

# Starts the simulated FT-1000D on the link $work/radio with ARGS (--freq,
# --mode ...) and waits for the link. Its console takes lines written to
# $sim_fd; what it prints goes to $work/sim.out.
#   start_radio ARGS...
start_radio() {
    mkfifo "$work/sim-in"
    "$build/sim/ft1000d-sim" --link "$work/radio" "$@" < "$work/sim-in" > "$work/sim.out" &
    exec {sim_fd}> "$work/sim-in"
    for _ in $(seq 50); do [ -e "$work/radio" ] && break; sleep 0.1; done
}

# Finds a window whose title matches NAME once it is on the screen; sets $box.
find_window() {
    box=""
    for _ in $(seq 200); do
        box=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
        [ -n "$box" ] && return 0
        sleep 0.05
    done
    return 1
}

# Presses OK on the program's message box (titled "Tunemark"), again if the
# first press came too early, until the program has gone.
dismiss_message() {
    local pid="$1"
    find_window "^Tunemark$" || return 1
    for _ in $(seq 20); do
        xdotool windowfocus --sync "$box" 2>/dev/null || true
        xdotool key Return
        for _ in $(seq 10); do
            kill -0 "$pid" 2>/dev/null || return 0
            sleep 0.05
        done
        find_window "^Tunemark$" || return 0
    done
}

# Waits for a process to end and sets $status to its exit status ("hung" when
# it does not end). Not in a subshell: only this shell can wait for its children.
wait_for_exit() {
    local pid="$1"
    # Generous: a sanitizer build takes its time over the leak check at exit.
    for _ in $(seq 400); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
        status=hung
        return
    fi
    status=0
    wait "$pid" || status=$?
}

# The program PID has put up its message: dismissed, it must end with exit
# status 1, and its standard error (LOG) must say each EXPECTED text.
#   ends_with_message NAME PID LOG EXPECTED...
ends_with_message() {
    local name="$1" pid="$2" log="$3" expected
    shift 3
    if ! dismiss_message "$pid"; then
        fail "$name: no message shown"; kill "$pid" 2>/dev/null || true; return
    fi
    wait_for_exit "$pid"
    if [ "$status" != 1 ]; then fail "$name: exit status $status, not 1"; return; fi
    for expected in "$@"; do
        if ! grep -qF -- "$expected" "$log"; then
            fail "$name: the message does not say \"$expected\":"; sed 's/^/    /' "$log"; return
        fi
    done
    pass "$name: \"$(grep -m1 '^tunemark:' "$log" | cut -c11-100)...\""
}

# While its message waits for the operator, the program PID must sleep, not
# spin on the port or socket that failed.
#   calm_while_message_waits NAME PID
calm_while_message_waits() {
    local name="$1" pid="$2" hz before after cpu
    hz=$(getconf CLK_TCK)
    before=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    sleep 2
    after=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    cpu=$(awk -v t=$((after - before)) -v hz="$hz" 'BEGIN { printf "%.1f", 100 * t / hz / 2 }')
    if awk -v c="$cpu" 'BEGIN { exit !(c < 20) }'; then pass "$name: no spinning while the message waits ($cpu % CPU)"
    else fail "$name: ${cpu} % CPU while the message waits"; fi
}

# CPU share of one core that process PID uses over SECONDS, in per cent; sets $cpu.
cpu_over() {
    local pid="$1" seconds="$2" hz before after
    hz=$(getconf CLK_TCK)
    before=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    sleep "$seconds"
    after=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    cpu=$(awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * t / hz / s }')
}

# Waits until FILE has a line matching PATTERN, at most SECONDS.
wait_for_line() {
    local file="$1" pattern="$2" seconds="$3"
    for _ in $(seq $((seconds * 20))); do
        grep -q -- "$pattern" "$file" 2>/dev/null && return 0
        sleep 0.05
    done
    return 1
}

# Presses the main window's "Exit" button; the program PID must then end at
# once with exit status 0.
#   exits_cleanly NAME PID
exits_cleanly() {
    local name="$1" pid="$2" main
    main=$(xdotool search --onlyvisible --name "^Transceiver Tunemark$" 2>/dev/null | head -1 || true)
    if [ -z "$main" ]; then fail "$name: no main window"; kill "$pid"; return; fi
    # Exit lies at (616, 392) in the frame, 81 x 25, and the frame at (7, 7).
    xdotool mousemove --window "$main" 663 411 click 1
    wait_for_exit "$pid"
    if [ "$status" = 0 ]; then pass "$name: Exit ends it, exit status 0"
    else fail "$name: after Exit, exit status $status"; fi
}

# A loopback port that takes no connection now. It is drawn from below the
# range the kernel hands out for outgoing connections
# (/proc/sys/net/ipv4/ip_local_port_range), so that no other test's client
# can be holding it, and no client of ours can connect to itself on it.
free_port() {
    local first_outgoing=32768 high port
    read -r first_outgoing _ < /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || true
    high=$(( first_outgoing > 11024 ? first_outgoing - 1 : 60000 ))
    for _ in $(seq 100); do
        port=$(shuf -i "10024-$high" -n 1)
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then echo "$port"; return; fi
    done
    return 1
}

# Starts Hamlib's rigctld with its dummy radio on 127.0.0.1, on PORT or on a
# free port; sets $rig_pid and $rig_port. A daemon that could not take its
# port ends at once, and another port is tried (the same one again, if given).
# The connection that finds it listening stays open ($rig_probe) until
# kill_rigctld: rigctld 4.5.4 closes a finished client's descriptor more than
# once, so a probe that hung up at once could close the program's connection
# under it.
start_rigctld() {  # [PORT]
    local given="${1:-}"
    for _ in 1 2 3 4 5; do
        rig_port=${given:-$(free_port)}
        rigctld -m 1 -T 127.0.0.1 -t "$rig_port" > /dev/null 2>&1 &
        rig_pid=$!
        for _ in $(seq 300); do
            kill -0 "$rig_pid" 2>/dev/null || break
            { exec {rig_probe}<>"/dev/tcp/127.0.0.1/$rig_port"; } 2>/dev/null && return 0
            sleep 0.05
        done
        kill -9 "$rig_pid" 2>/dev/null || true
        wait "$rig_pid" 2>/dev/null || true
        sleep 0.2
    done
    fail "rigctld -m 1 would not listen on 127.0.0.1:$rig_port"
    return 1
}

kill_rigctld() {
    kill -9 "$rig_pid" 2>/dev/null || true
    wait "$rig_pid" 2>/dev/null || true
    exec {rig_probe}>&-
}
