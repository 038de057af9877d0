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
start_radio --freq 3.75 --mode lsb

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

# --- a plan of the operator's own ------------------------------------------------
cat > "$work/plan.json" <<'JSON'
{
  "country": "xx",
  "name": "Testland",
  "classes": [{"id": "b", "name": "Class B"}],
  "legend": [{"classes": ["b"], "colour": "#00FF00", "caption": "B"}],
  "privileges": [{"from": 7.0, "to": 7.2, "classes": ["b"], "emissions": ["cw", "phone"]}]
}
JSON
sed 's/"phone"/"morse"/' "$work/plan.json" > "$work/broken.json"
truncate -s 10M "$work/big.json"

status=0
env -u DISPLAY "$tunemark" --licence xx:b > /dev/null 2> "$work/nox.err" || status=$?
if [ "$status" = 2 ] && grep -q "'xx:b' is not a licence class" "$work/nox.err"; then
    pass "--licence xx:b without its plan: exit 2"
else fail "--licence xx:b without its plan: exit status $status"; fi

# A plan that cannot be used: a message naming the file, the line and the
# column; exit 1; and nothing of the settings changed.
cp "$settings" "$work/settings.before"
refused() {
    local name="$1" file="$2"; shift 2
    "$tunemark" --port "$work/radio" --plan "$file" --licence xx:b 2> "$work/refused.log" &
    ends_with_message "$name" $! "$work/refused.log" "$@"
    if cmp -s "$settings" "$work/settings.before"; then pass "$name: the settings are as they were"
    else fail "$name: the settings changed"; fi
}
refused "a plan with a wrong emission" "$work/broken.json" \
    "The licence plan $work/broken.json cannot be used" "broken.json, line 6, column 81: " '"morse" is not an emission'
refused "a plan of 10 MB" "$work/big.json" "$work/big.json is 10 MB or more"
refused "a plan that is not there" "$work/none-such.json" "The licence plan $work/none-such.json cannot be read"
# Not a file: refused at once, never opened in a way that waits for a writer.
mkfifo "$work/pipe.json"
refused "a named pipe with no writer" "$work/pipe.json" \
    "The licence plan $work/pipe.json cannot be read: it is a named pipe (FIFO), not a regular file"
refused "a folder" "$work" "The licence plan $work cannot be read: it is a folder, not a regular file"

# A good one: its class is chosen, the dial warns (3.750 MHz is in none of its
# bands), and plan and class are remembered.
shows "--plan plan.json --licence xx:b on 3.750" "$warning" --plan "$work/plan.json" --licence xx:b
if grep -q "plan=$work/plan.json" "$settings" && grep -q "class=xx:b" "$settings"; then
    pass "--plan and its class are remembered"
else fail "--plan: $(cat "$settings")"; fi
shows "the next run, the remembered plan" "$warning"
shows "--plan none: the plan forgotten, and its class with it" "$white" --plan none
if ! grep -q "plan=" "$settings"; then pass "--plan none forgets the plan file"
else fail "--plan none: $(cat "$settings")"; fi

# A file for a built-in country draws its own segments, whatever rows it has:
# the US plan less its 160 m row, with a General on 3.750 MHz LSB.
grep -v '"from": 1.800, "to": 2.000' "$source_dir/licence/plans/us.json" > "$work/us-less.json"
shows "--plan us-less.json, a US plan less a row" "$warning" --plan "$work/us-less.json" --licence general
shows "--plan none" "$white" --plan none --licence none

# --- a class chosen from the dial's menu is remembered -----------------------
"$tunemark" --port "$work/radio" 2> "$work/menu.log" &
pid=$!
if find_window "Transceiver Tunemark"; then
    # The right mouse button on the dial, then by keys: My licence class,
    # United States, and its third class, General.
    xdotool mousemove --window "$box" 300 100 click 3
    sleep 0.5
    xdotool key Down Right Down Right Down Down Return
    if wait_for_line "$settings" "class=us:general" 10; then pass "General chosen from the dial's menu is remembered"
    else fail "the dial's menu: $(cat "$settings")"; fi
else
    fail "the dial's menu: no window"
fi
kill "$pid"; wait "$pid" 2> /dev/null || true
shows "the next run, the class chosen from the menu" "$warning"

exec {sim_fd}>&-

# --- the status line through rigctld's dummy radio, for any frequency -------
# Hamlib's dummy radio keeps the mode and passband rigctl gives it, and the
# program judges that passband as the signal's reach. Each case: the radio
# set with rigctl, then the line the window logs for it.
cat > "$work/sixty.json" <<'JSON'
{
  "country": "zz", "name": "Testland", "source": "Test rules", "inForceFrom": "2026-02-13",
  "classes": [{"id": "a", "name": "Class A"}, {"id": "b", "name": "Class B"}],
  "legend": [{"classes": ["a"], "colour": "#00FF00", "caption": "A"},
             {"classes": ["a", "b"], "colour": "#0000FF", "caption": "A and B"}],
  "privileges": [
    {"from": 5.3305, "to": 5.3335, "classes": ["a"], "emissions": ["cw", "data", "phone"], "maxBandwidthHz": 2800, "maxPower": "100 W ERP"},
    {"from": 7.0, "to": 7.2, "classes": ["a", "b"], "emissions": ["cw", "data", "phone"]}
  ]
}
JSON
start_rigctld
says() {  # NAME HZ MODE PASSBAND LINE ARGS...
    local name="$1" hz="$2" mode="$3" passband="$4" line="$5"
    shift 5
    rigctl -m 2 -r "127.0.0.1:$rig_port" F "$hz" M "$mode" "$passband" > /dev/null \
        || { fail "$name: rigctl could not set the dummy radio"; return; }
    QT_LOGGING_RULES="tunemark.tick.debug=true" "$tunemark" --port "127.0.0.1:$rig_port" "$@" 2> "$work/says.log" &
    local pid=$!
    if wait_for_line "$work/says.log" "status line: $line" 10; then pass "$name: \"$line\""
    else fail "$name: no line \"$line\""; grep "status line" "$work/says.log" | tail -2 | sed 's/^/    /'; fi
    kill "$pid"; wait "$pid" 2> /dev/null || true
}
says "General on 28.300 LSB" 28300000 LSB 3000 \
    "LSB on 28.300 MHz: data only for General; phone begins at 28.300 MHz, and LSB here reaches 28.297 MHz" \
    --licence general
says "Extra on 3.500 CW" 3500000 CW 500 \
    "Outside Amateur Extra privileges: CW on 3.500 MHz reaches 3.49975 MHz; CW on 80 m begins at 3.500 MHz" \
    --licence extra
says "General on 10.120 AM" 10120000 AM 6000 "Outside General privileges: no phone on 30 m" --licence general
says "Class N on 29.005 FM" 29005000 FM 16000 \
    "Outside Class N privileges: FM needs 16 kHz; 28.000-29.000 MHz allows at most 7 kHz" --licence de:n
says "General on 60 m, a plan without it" 5351500 USB 2400 \
    "No licence privileges shown for 5.3515 MHz: the United States plan has no rows for 60 m" --licence general
says "a plan file's 60 m channel, USB on its dial" 5330500 USB 2400 \
    "Data on 60 m: at most 2.8 kHz wide for Class A; at most 100 W ERP on 5.3305-5.3335 MHz" \
    --plan "$work/sixty.json" --licence zz:a
says "a plan file's 60 m channel, USB on its centre" 5332000 USB 2400 \
    "Outside Class A privileges: USB on 5.332 MHz reaches 5.3344 MHz; phone on 60 m ends at 5.3335 MHz" \
    --plan "$work/sixty.json" --licence zz:a
says "a class with nothing on 60 m" 5330500 USB 2400 "Outside Class B privileges: 60 m is not open to Class B" \
    --plan "$work/sixty.json" --licence zz:b
kill_rigctld

finish
