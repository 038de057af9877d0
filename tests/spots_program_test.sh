#!/usr/bin/env bash
# The real program with spots, on a virtual display and its own session bus,
# against the simulated radio and the simulated DX-cluster node: it logs in
# with the call given, the node's spots become tags on the dial and words for
# a screen reader, a click on a tag tunes the radio only when tuning is
# allowed, and the node, the call and the minutes are remembered until
# --cluster off forgets the node.
#   spots_program_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
source_dir="$(cd "$2" && pwd)"

reads_atspi=1
source "$source_dir/tests/programs.sh"
export XDG_CONFIG_HOME="$work/config"
settings="$XDG_CONFIG_HOME/Tunemark/Tunemark.conf"

# The radio on 14.250 MHz USB.
start_radio --freq 14.25 --mode usb
radio_status() { : > "$work/sim.out"; echo status >&"$sim_fd"; sleep 0.3; cat "$work/sim.out"; }

# The node, on a free port of its own choosing.
mkfifo "$work/node-in"
"$build/sim/cluster-sim" --port 0 < "$work/node-in" > "$work/node.out" &
exec {node_fd}> "$work/node-in"
wait_for_line "$work/node.out" "listening on" 5 || { fail "cluster-sim did not start"; finish; exit; }
node_port=$(sed -n 's/.*listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$work/node.out" | head -1)

# The dial's tags are light yellow boxes (#FFFFE8, a little darker where the
# backlight shows through its fading); the 20 m row's tags lie between y 181
# and 192 of the frame, which sits at (7, 7) in the window. A spot at 14.200
# MHz puts its tag's left end at x 4360 twips, 291 pixels. Counts the
# yellowish pixels (red high, blue clearly below it) there, out of 400.
tag_pixels() { import -window "$box" "$work/shot.png" 2> /dev/null && \
    convert "$work/shot.png" -crop 40x10+300+189 +repage -fx '(r>0.9 && r-b>0.04) ? 1 : 0' \
        -format '%[fx:round(mean*w*h)]' info: 2> /dev/null; }
click_tag() { xdotool mousemove --window "$box" 305 193 click 1; }
# The accessible tree, once it holds TEXT (the bus takes a moment to find the program).
tree_with() {
    local t=""
    for _ in $(seq 40); do
        t=$($read_tree tree 2>&1 || true)
        grep -qF -- "$1" <<< "$t" && break
        sleep 0.25
    done
    echo "$t"
}

# --- logging in, the tags, the words ----------------------------------------------
QT_LOGGING_RULES="tunemark.tick.debug=true" "$tunemark" --port "$work/radio" \
    --cluster "127.0.0.1:$node_port" --call k1abc --spot-minutes 15 2> "$work/run.log" &
pid=$!
find_window "Transceiver Tunemark" || { fail "no window"; cat "$work/run.log"; finish; exit; }
if wait_for_line "$work/node.out" "in K1ABC" 10; then pass "logs in to the node as K1ABC"
else fail "no login as K1ABC"; sed 's/^/    /' "$work/node.out"; fi
seen=0
before=$(tag_pixels || echo 0)
echo "spot 14200.0 JA1XYZ CW" >&"$node_fd"
echo "skim 14240.3 DL1AA CW 17 dB 25 WPM" >&"$node_fd"
for _ in $(seq 50); do seen=$(tag_pixels || echo 0); [ "$seen" -gt 200 ] && break; sleep 0.1; done
if [ "$before" -lt 20 ] && [ "$seen" -gt 200 ]; then pass "JA1XYZ's tag is on the 20 m row at 14.200 MHz ($seen of 400 pixels)"
else fail "no tag at 14.200 MHz: $before yellowish pixels before the spot, $seen after"; fi
t=$(tree_with "Spots: SIM-1 at 127.0.0.1:$node_port, 2 spots")
if grep -q "Spots: SIM-1 at 127.0.0.1:$node_port, 2 spots" <<< "$t"; then pass "the spots' line names the node and counts 2 spots"
else fail "the spots' line:"; echo "$t" | sed 's/^/    /'; fi
t=$(tree_with "Spots on 20 m: DL1AA 14240.3 CW, 0 min; JA1XYZ 14200.0 CW, 0 min.")
if grep -q "Spots on 20 m: DL1AA 14240.3 CW, 0 min; JA1XYZ 14200.0 CW, 0 min." <<< "$t"; then
    pass "the dial's words name the band's spots, nearest first"
else fail "the dial's words:"; echo "$t" | grep Dial | sed 's/^/    /' || true; fi

# --- a click without leave to tune: nothing sent, the line says how ---------------
click_tag
t=$(tree_with "not tuned to JA1XYZ")
if grep -q "not tuned to JA1XYZ at 14200.0 kHz CW: tuning is not allowed" <<< "$t"; then
    pass "a click without leave to tune says how to allow it"
else fail "a click without leave: the line does not say so"; echo "$t" | grep -i spots | sed 's/^/    /' || true; fi
if radio_status | grep -q "freq=14.250000 mode=usb"; then pass "without leave nothing is sent to the radio"
else fail "without leave the radio moved: $(cat "$work/sim.out")"; fi
exits_cleanly "spots" "$pid"
if grep -q "cluster=127.0.0.1:$node_port" "$settings" && grep -q "call=K1ABC" "$settings" \
   && grep -q "minutes=15" "$settings"; then pass "the node, the call and the minutes are remembered"
else fail "not remembered:"; sed 's/^/    /' "$settings"; fi

# --- remembered, with leave to tune: a click tunes the radio ---------------------
: > "$work/node.out"
QT_LOGGING_RULES="tunemark.tick.debug=true" "$tunemark" --port "$work/radio" --allow-tuning 2> "$work/run2.log" &
pid=$!
find_window "Transceiver Tunemark" || { fail "no window"; cat "$work/run2.log"; finish; exit; }
if wait_for_line "$work/node.out" "in K1ABC" 10; then pass "the next start logs in to the remembered node as K1ABC"
else fail "the next start: no login"; fi
echo "spot 14200.0 JA1XYZ CW" >&"$node_fd"
for _ in $(seq 50); do seen=$(tag_pixels || echo 0); [ "$seen" -gt 200 ] && break; sleep 0.1; done
click_tag
if wait_for_line "$work/run2.log" "readout 14.20000" 10; then pass "a click with leave to tune moves the readout to 14.20000"
else fail "a click with leave: the readout did not move"; tail -3 "$work/run2.log" | sed 's/^/    /'; fi
if radio_status | grep -q "freq=14.200000 mode=cw"; then pass "the radio is tuned to 14.200 MHz CW"
else fail "the radio: $(cat "$work/sim.out")"; fi
exits_cleanly "spots, tuning" "$pid"

# --- --cluster off forgets the node --------------------------------------------
: > "$work/node.out"
"$tunemark" --port "$work/radio" --cluster off 2> "$work/run3.log" &
pid=$!
find_window "Transceiver Tunemark" || { fail "no window"; finish; exit; }
sleep 2
if ! grep -q "in K1ABC" "$work/node.out"; then pass "--cluster off: no login"
else fail "--cluster off: logged in"; fi
exits_cleanly "--cluster off" "$pid"
if ! grep -q "^cluster=" "$settings" && grep -q "call=K1ABC" "$settings"; then pass "--cluster off forgets the node, keeps the call"
else fail "--cluster off:"; sed 's/^/    /' "$settings"; fi

finish
