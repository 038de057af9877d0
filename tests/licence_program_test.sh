#!/usr/bin/env bash
# The real program on a virtual display with the operator's licence class:
# --licence and its mistakes, the warning on the readout against the simulated
# radio, and the class remembered from one run to the next in a configuration
# folder of the test's own.
#   licence_program_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
source_dir="$(cd "$2" && pwd)"

source "$source_dir/tests/programs.sh"

export XDG_CONFIG_HOME="$work/config"
settings="$XDG_CONFIG_HOME/Tunemark/Tunemark.conf"

# --- a word that is no class -------------------------------------------------
status=0
env -u DISPLAY "$tunemark" --licence plus > /dev/null 2> "$work/bad.err" || status=$?
if [ "$status" = 2 ] && grep -q "'plus' is not a licence class" "$work/bad.err" \
   && grep -q -- "--port <name>" "$work/bad.err"; then
    pass "--licence plus: the usage on standard error, exit 2"
else
    fail "--licence plus: exit status $status"; sed 's/^/    /' "$work/bad.err"
fi
if [ ! -e "$settings" ]; then pass "--licence plus: nothing remembered"
else fail "--licence plus: wrote $settings"; fi

# --- the radio on 3.750 MHz LSB: outside a General's privileges ---------------
mkfifo "$work/sim-in"
"$build/sim/ft1000d-sim" --link "$work/radio" --freq 3.75 --mode lsb < "$work/sim-in" > /dev/null &
exec {sim_fd}> "$work/sim-in"
for _ in $(seq 50); do [ -e "$work/radio" ] && break; sleep 0.1; done

# The colour of the readout's box, left of its digits, as the screen shows it.
readout_box() {
    import -window "$box" "$work/shot.png" 2> /dev/null || return 1
    # Frame1 at (7, 7), Text1 at (304, 224) inside it: a pixel in the box's left margin.
    convert "$work/shot.png" -format '%[hex:p{316,247}]' info: 2> /dev/null | cut -c1-6
}

# Runs the program with ARGS until its readout box shows COLOUR (hex RRGGBB).
#   shows NAME COLOUR ARGS...
shows() {
    local name="$1" colour="$2" seen=""
    shift 2
    "$tunemark" --port "$work/radio" "$@" 2> "$work/run.log" &
    local pid=$!
    if ! find_window "Transceiver Tunemark"; then
        fail "$name: no window"; kill "$pid" 2> /dev/null || true; return
    fi
    # White is also the box before the first answer: give the ticks a second.
    [ "$colour" = FFFFFF ] && sleep 1
    for _ in $(seq 60); do
        seen=$(readout_box || true)
        [ "$seen" = "$colour" ] && break
        sleep 0.1
    done
    kill "$pid"; wait "$pid" 2> /dev/null || true
    if [ "$seen" = "$colour" ]; then pass "$name: the readout's box is #$colour"
    else fail "$name: the readout's box is #$seen, not #$colour"; sed 's/^/    /' "$work/run.log"; fi
}

warning=FFB030
white=FFFFFF
shows "--licence general on 3.750 LSB" "$warning" --licence general
if grep -q "class=us:general" "$settings"; then pass "--licence general is remembered"
else fail "--licence general: $(cat "$settings" 2>&1)"; fi
shows "the next run, remembered General" "$warning"
shows "--licence extra" "$white" --license extra
shows "the next run, remembered Extra" "$white"
shows "--licence none" "$white" --licence none
if grep -q "class=none" "$settings"; then pass "--licence none is remembered"
else fail "--licence none: $(cat "$settings" 2>&1)"; fi

exec {sim_fd}>&-
finish
