#!/usr/bin/env bash
# The real program following the simulated radio's split, VFO B, transmit flag
# and clarifier, as a screen reader reads it over AT-SPI on a virtual display:
# the warning judges where the radio transmits, never where it only listens;
# the dial's words and "TX 14.160.00" say where that is.
#   split_program_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
source_dir="$(cd "$2" && pwd)"

reads_atspi=1
source "$source_dir/tests/programs.sh"
export XDG_CONFIG_HOME="$work/config"

start_radio --freq 14.25 --mode usb
radio() { echo "$*" >&"$sim_fd"; }

"$tunemark" --port "$work/radio" --licence general 2> "$work/run.log" &
pid=$!
if ! find_window "Transceiver Tunemark"; then
    fail "no window"; cat "$work/run.log"; finish; exit
fi

says() {  # waits up to 10 s for the accessible NAME's text to hold TEXT (or, with !, no longer to)
    local name="$1" text="$2" negate="${3:-}" tree=""
    for _ in $(seq 50); do
        tree=$($read_tree tree 2>&1 || true)
        if [ -z "$negate" ]; then grep -F "'$name'" <<< "$tree" | grep -qF -- "$text" && return 0
        else grep -F "'$name'" <<< "$tree" | grep -qF -- "$text" || return 0; fi
        sleep 0.2
    done
    echo "$tree" | grep -F "'$name'" | sed 's/^/    /'
    return 1
}

if says "Frequency" "Outside General" not && says "Dial" "transmitting on" not; then
    pass "14.250 MHz USB, no split: a General may send here, nothing said of a transmitter"
else fail "before split: a warning or a transmitter"; fi

# Split: listening at 14.250 MHz, answering at 14.160 MHz, where a General may not talk.
radio vfob 14.16 usb
radio split on
if says "Frequency" "Outside General privileges: transmitting on 14.160 MHz USB (split)"; then
    pass "split to 14.160 MHz: warned where the radio transmits"
else fail "split to 14.160 MHz: no warning"; fi
if says "Dial" "Listening on 14.250 MHz, transmitting on 14.160 MHz USB (split)."; then
    pass "the dial's words say where it listens and where it transmits"
else fail "the dial's words do not name the split"; fi

# The other way round: listening outside, transmitting inside is never warned.
radio freq 14.16
radio vfob 14.25 usb
if says "Frequency" "Outside General" not && says "Dial" "transmitting on 14.250 MHz USB (split)"; then
    pass "listening at 14.160 MHz, transmitting at 14.250 MHz: not warned"
else fail "listening outside was warned"; fi

# Split off, the clarifier moving the transmitter 5 kHz down out of the phone segment.
radio split off
radio freq 14.228
radio clar -5000 tx
if says "Frequency" "Outside General privileges: transmitting on 14.223 MHz USB (clarifier -5.00 kHz)"; then
    pass "the transmit clarifier: judged where it moves the signal"
else fail "the transmit clarifier: not judged"; fi

radio clar 0 off
if says "Frequency" "Outside General" not && says "Dial" "transmitting on" not; then
    pass "clarifier off: one pointer again, nothing said of a transmitter"
else fail "clarifier off: still a transmitter"; fi

exits_cleanly "split" "$pid"
exec {sim_fd}>&-
finish
