#!/usr/bin/env bash
# The real program with WSJT-X's UDP messages, as a screen reader reads it
# over AT-SPI on a virtual display: --wsjtx listens and is remembered, the
# warning judges WSJT-X's tones instead of the whole sideband, red while it
# transmits outside, decodes are named in the dial's words and go at Clear,
# bad datagrams and a flood change nothing, --wsjtx off forgets the address.
#   wsjtx_program_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
source_dir="$(cd "$2" && pwd)"

reads_atspi=1
source "$source_dir/tests/programs.sh"
export XDG_CONFIG_HOME="$work/config"
send="/usr/bin/python3 $source_dir/tests/wsjtx_sender.py"
settings="$XDG_CONFIG_HOME/Tunemark/Tunemark.conf"

# 14.149 MHz USB: a sideband there reaches past General's data segment, which
# ends at 14.150 MHz; only WSJT-X can tell where its tones go.
start_radio --freq 14.149 --mode usb

port=$($send free)
"$tunemark" --port "$work/radio" --licence general --wsjtx "127.0.0.1:$port" 2> "$work/run.log" &
pid=$!
if ! find_window "Transceiver Tunemark"; then
    fail "no window"; cat "$work/run.log"; finish; exit
fi

# Until now: the radio's own judgement of the whole sideband.
frequency_says() {  # waits up to 10 s for the readout's description to hold TEXT
    local text="$1" tree=""
    for _ in $(seq 50); do
        tree=$($read_tree tree 2>&1 || true)
        grep -qF -- "'Frequency': '$text" <<< "$tree" && return 0
        sleep 0.2
    done
    echo "$tree" | grep -F "'Frequency'" | sed 's/^/    /'
    return 1
}
dial_says() {  # the dial's words, up to 10 s, hold TEXT (or, with !, no longer do)
    local text="$1" negate="${2:-}" tree=""
    for _ in $(seq 50); do
        tree=$($read_tree tree 2>&1 || true)
        if [ -z "$negate" ]; then grep -qF -- "$text" <<< "$(grep -F "'Dial'" <<< "$tree")" && return 0
        else grep -F "'Dial'" <<< "$tree" | grep -qF -- "$text" || return 0; fi
        sleep 0.2
    done
    echo "$tree" | grep -F "'Dial'" | sed 's/^/    /'
    return 1
}
if frequency_says "Outside General privileges: USB on 14.149 MHz reaches 14.152 MHz"; then
    pass "before WSJT-X speaks: the whole sideband judged"
else fail "before WSJT-X speaks: no warning of the sideband"; fi

# FT8 at 900 Hz: 14.1499-14.14995 MHz, inside.
$send "$port" status 14149000 900 0
if frequency_says "'"; then pass "FT8 inside the data segment: no warning, no \"data or phone\" line"
else fail "FT8 inside the data segment: the line still speaks"; fi

# FT8 at 1000 Hz, transmitting: its top tone leaves the segment.
$send "$port" status 14149000 1000 1
if frequency_says "Outside General privileges: transmitting FT8 at 14.150 MHz (WSJT-X, Tx 1000 Hz)"; then
    pass "FT8 a tone past the segment, transmitting: warned with WSJT-X's offset"
else fail "FT8 past the segment: no warning naming WSJT-X"; fi

# A decode is named in the dial's words.
$send "$port" decode "CQ K1ABC FN42" 1200 -10
if dial_says "Decodes: K1ABC -10 dB at 14.1502 MHz."; then pass "a decode is named in the dial's words"
else fail "the decode is not in the dial's words"; fi

# Bad datagrams and a flood of 1,200 change nothing and stop nothing.
$send "$port" bad
$send "$port" flood 1200 14149000 1000 1
sleep 1
if kill -0 "$pid" 2>/dev/null && frequency_says "Outside General privileges: transmitting FT8 at 14.150 MHz" \
   && dial_says "Decodes: K1ABC -10 dB"; then
    pass "bad datagrams and 1,200 at once: the program runs, the verdict and the decodes stay"
else fail "after bad datagrams and a flood"; fi

# WSJT-X's Clear takes the decodes away.
$send "$port" clear
if dial_says "Decodes:" not; then pass "Clear: the decodes are gone from the dial's words"
else fail "Clear: the decodes stay"; fi

exits_cleanly "wsjtx" "$pid"
if grep -q "address=127.0.0.1:$port" "$settings"; then pass "the address is remembered"
else fail "the address is not remembered:"; sed 's/^/    /' "$settings"; fi

# --- the next start listens at the remembered address; --wsjtx off forgets it
"$tunemark" --port "$work/radio" 2> "$work/run2.log" &
pid=$!
find_window "Transceiver Tunemark" || { fail "no window"; cat "$work/run2.log"; finish; exit; }
$send "$port" status 14149000 1000 0
if frequency_says "Outside General privileges: transmitting FT8 at 14.150 MHz"; then
    pass "the next start listens at the remembered address"
else fail "the next start does not listen"; fi
exits_cleanly "wsjtx remembered" "$pid"

"$tunemark" --port "$work/radio" --wsjtx off 2> "$work/run3.log" &
pid=$!
find_window "Transceiver Tunemark" || { fail "no window"; cat "$work/run3.log"; finish; exit; }
exits_cleanly "--wsjtx off" "$pid"
if ! grep -q "^address=" "$settings"; then pass "--wsjtx off forgets the address"
else fail "--wsjtx off:"; sed 's/^/    /' "$settings"; fi

exec {sim_fd}>&-
finish
