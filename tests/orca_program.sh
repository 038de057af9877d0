#!/usr/bin/env bash
# What a blind operator hears: Debian's Orca, with its speech logged instead
# of sent to a synthesiser, follows the real program on a virtual display
# with a window manager, against the simulated radio. The warning, its
# going, "No answer" and the radio's return are each spoken once, as they
# happen, while the readout holds the focus; Tab to the dial, the buttons and
# back to the readout is spoken.
#   orca_program.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
source_dir="$(cd "$2" && pwd)"

reads_atspi=1
source "$source_dir/tests/programs.sh"
for tool in orca openbox; do
    if ! command -v "$tool" > /dev/null; then
        fail "$tool is not installed: run scripts/install-deps"; finish; exit
    fi
done
# Orca keeps its settings under the home and data folders: temporary ones.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"

# Orca runs once per user: one still ending (an earlier run of this test)
# is waited for.
for _ in $(seq 300); do
    pgrep -u "$(id -u)" -x orca > /dev/null || break
    sleep 0.1
done
if others=$(pgrep -u "$(id -u)" -x orca); then
    fail "another Orca of this user runs (pid $others): Orca allows one per user; end it and run again"
    finish; exit
fi
# Orca follows only the active window, which needs a window manager.
openbox > "$work/openbox.log" 2>&1 &
# -d speech: no synthesiser; every utterance is still written to the debug
# file as a "SPEECH OUTPUT:" line, word for word what would be said. Orca
# writes that file through a buffer that a quiet moment does not empty, but
# line by line to a terminal: it writes to one of script's, which script
# copies to the log as it comes (-f).
script -q -f -e -c "exec orca -d speech --debug-file /dev/tty" "$work/orca.log" \
    < /dev/null > "$work/orca.out" 2>&1 &
orca_pid=$!
if ! wait_for_line "$work/orca.log" "Screen reader on" 30; then
    fail "Orca did not start"; sed 's/^/    /' "$work/orca.out"; finish; exit
fi

start_radio --freq 14.03 --mode cw

"$tunemark" --port "$work/radio" --licence general 2> "$work/run.log" &
pid=$!
if ! find_window "Transceiver Tunemark"; then
    fail "no window"; cat "$work/run.log"; finish; exit
fi

# What Orca has said, one utterance a line.
spoken_at() { grep "SPEECH OUTPUT" "$work/orca.log"; }
spoken() { sed -n "s/.*SPEECH OUTPUT: '\(.*\)' *{.*/\1/p" "$work/orca.log"; }
# How often Orca has said TEXT (a fixed string, anywhere in an utterance).
times_said() { spoken | grep -cF -- "$1" || true; }
# Waits until Orca has said TEXT, at most SECONDS.
heard() {
    for _ in $(seq $(($2 * 10))); do
        [ "$(times_said "$1")" -gt 0 ] && return 0
        sleep 0.1
    done
    return 1
}
# The radio is heard and the focus is on the readout before anything happens.
heard "The radio answers again." 20 || true
heard "Frequency read only text" 20 || true

step() {  # NAME EXPECTED SIM-COMMAND...
    local name="$1" expected="$2"
    shift 2
    local before
    before=$(times_said "$expected")
    for command in "$@"; do echo "$command" >&"$sim_fd"; done
    # Generous: Orca and the program share a busy machine.
    for _ in $(seq 300); do
        [ "$(times_said "$expected")" -gt "$before" ] && break
        sleep 0.1
    done
    if [ "$(times_said "$expected")" -gt "$before" ]; then pass "$name is spoken as it happens: \"$expected\""
    else fail "$name is not spoken (\"$expected\") by $(date +%T.%N)"; fi
}
lines_before=$(wc -l < "$work/orca.log")
step "the warning" "Outside General privileges" "freq 3.75" "mode lsb"
# The readout's description changed once: the screen reader is told once.
sleep 1
events=$(tail -n +"$lines_before" "$work/orca.log" \
    | grep -c "EVENT MANAGER: object:property-change:accessible-description for \[text | Frequency\]" || true)
if [ "$events" = 1 ]; then pass "the readout's new description is told once"
else fail "the readout's new description is told $events times"; fi
step "the warning's going" "No longer outside the privileges" "freq 14.03" "mode cw"
step "the radio's silence" "No answer from the radio since" "silent"
answered=$(times_said "The radio answers again.")
step "the radio's return" "The radio answers again." "speak"
# Once each: a second utterance would come within a tick or two.
sleep 2
for expected in "Outside General privileges" "No longer outside the privileges" "No answer from the radio since"; do
    count=$(times_said "$expected")
    if [ "$count" = 1 ]; then pass "said once: \"$expected\""
    else fail "said $count times: \"$expected\""; fi
done
count=$(( $(times_said "The radio answers again.") - answered ))
if [ "$count" = 1 ]; then pass "said once: the radio's return"
else fail "the radio's return said $count times"; fi

# Tab from the readout round the window and back.
tab() {  # EXPECTED
    local before
    before=$(times_said "$1")
    xdotool key Tab
    for _ in $(seq 50); do
        [ "$(times_said "$1")" -gt "$before" ] && break
        sleep 0.1
    done
    if [ "$(times_said "$1")" -gt "$before" ]; then pass "Tab: \"$1\""
    else fail "Tab: \"$1\" is not spoken"; fi
}
tab "Dial panel"
if spoken | grep -A1 -F "Dial panel" | tail -1 | grep -qF "14.030 MHz, 20 m."; then
    pass "the dial's words follow its name"
else fail "the dial's words are not spoken with it"; fi
# An on/off switch, said with its state: the lights are on at start.
tab "Lights on/off check box checked"
tab "Exit push button"
tab "Frequency read only text"

if [ "$failures" -gt 0 ]; then
    echo "  What Orca said:"; spoken_at | sed 's/^/    /'
fi
kill "$pid"; wait "$pid" 2> /dev/null || true
# Orca (script's child) ended before the next run of this test looks for it.
orca_child=$(pgrep -P "$orca_pid" -x orca || true)
[ -n "$orca_child" ] && kill "$orca_child" 2> /dev/null
wait "$orca_pid" 2> /dev/null || true
for _ in $(seq 100); do
    [ -n "$orca_child" ] && kill -0 "$orca_child" 2> /dev/null || break
    sleep 0.1
done
exec {sim_fd}>&-
finish
