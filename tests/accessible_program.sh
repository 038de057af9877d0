#!/usr/bin/env bash
# The real program as a screen reader meets it, over AT-SPI on a session bus
# of its own and a virtual display: the readout named "Frequency" with the
# status line as its description, the dial named "Dial" saying in words what
# the pointer shows, and the changes told as events when the radio moves.
#   accessible_program.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
source_dir="$(cd "$2" && pwd)"

reads_atspi=1
source "$source_dir/tests/programs.sh"
export XDG_CONFIG_HOME="$work/config"

start_radio --freq 3.75 --mode lsb

"$tunemark" --port "$work/radio" --licence general 2> "$work/run.log" &
pid=$!
if ! find_window "Transceiver Tunemark"; then
    fail "no window"; cat "$work/run.log"; finish; exit
fi

# The tree, once the warning is on the readout.
tree=""
for _ in $(seq 50); do
    tree=$($read_tree tree 2>&1 || true)
    grep -q "'Frequency': 'Outside" <<< "$tree" && break
    sleep 0.2
done
echo "$tree" | sed 's/^/    /'
if grep -q "'Frequency': 'Outside General privileges" <<< "$tree"; then
    pass "the readout is named Frequency and described by the warning"
else fail "the readout: no 'Frequency' described by the warning"; fi
if grep -q "'Dial': '3.750 MHz, 80 m. Segment: Amateur Extra and Advanced may send CW and phone." <<< "$tree"; then
    pass "the dial is named Dial and says what the pointer shows"
else fail "the dial: no 'Dial' saying 3.750 MHz, 80 m"; fi
if grep -q "push button 'Exit'" <<< "$tree"; then pass "the button 'Exit' is in the tree"
else fail "the button 'Exit' is not in the tree"; fi
# Lights on/off is a switch that says whether the lights are on (they are at
# start). Its role says it can be checked: Qt's AT-SPI bridge sends no
# "checkable" state of its own.
if grep -q "check box 'Lights on/off': '' \[checked\]" <<< "$tree"; then
    pass "'Lights on/off' is in the tree, checked while the lights are on"
else fail "'Lights on/off' is not a checked switch in the tree"; fi

# The radio moves inside a General's privileges: the dial's words change and
# the warning goes, each told as an event.
$read_tree wait Dial "14.230 MHz, 20 m" 10 > "$work/dial-event.log" 2>&1 &
listener=$!
sleep 1
echo "freq 14.23" >&"$sim_fd"
echo "mode usb" >&"$sim_fd"
if wait "$listener"; then pass "the dial's new words are told: $(cat "$work/dial-event.log")"
else fail "the dial's new words are not told"; sed 's/^/    /' "$work/dial-event.log"; fi

# Silence: "No answer" comes to the readout, told as an event.
$read_tree wait Frequency "No answer" 10 > "$work/silence-event.log" 2>&1 &
listener=$!
sleep 1
echo "silent" >&"$sim_fd"
if wait "$listener"; then pass "\"No answer\" is told: $(cat "$work/silence-event.log")"
else fail "\"No answer\" is not told"; sed 's/^/    /' "$work/silence-event.log"; fi

kill "$pid"; wait "$pid" 2> /dev/null || true
exec {sim_fd}>&-
finish
