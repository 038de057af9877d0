#!/usr/bin/env bash
# The real program on a virtual display with settings it cannot keep or
# cannot use: a configuration folder that is a file or may not be written, a
# remembered class no plan knows, a remembered plan file gone, a settings
# file too large to read, of binary garbage, unreadable or a link in a loop.
# Each time the program runs with what it has, says so once on standard error
# and in its status line, and keeps what it found. A file with a byte-order
# mark and CR LF lines is read and written as any other, and a remembered
# window larger than the screen opens within it.
#   settings_program_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
source_dir="$(cd "$2" && pwd)"

source "$source_dir/tests/programs.sh"

# The radio on 3.750 MHz LSB: outside a General's privileges; an Extra may
# send phone there (not data: the line says so, without amber).
start_radio --freq 3.75 --mode lsb

# Frame1 lies at (7, 7) on the screen; inside it the readout's box at
# (304, 224), 113 x 33 pixels, and the status line at (128, 154), 408 x 17.
shot() { import -window "$box" "$work/shot.png" 2> /dev/null; }
# The colour of the readout's box, in its left margin.
readout_box() { convert "$work/shot.png" -format '%[hex:p{316,247}]' info: 2> /dev/null | cut -c1-6; }
# How many dark pixels (text) an area holds: X Y W H.
dark_pixels() {
    convert "$work/shot.png" -crop "$3x$4+$1+$2" +repage -colorspace gray -threshold 25% -negate \
        -format '%[fx:round(mean*w*h)]' info: 2> /dev/null
}
digits_heard() { [ "$(dark_pixels 330 236 90 24)" -gt 20 ]; }  # black digits, not grey ones
status_line_text() { dark_pixels 140 163 400 14; }

# Runs the program with ARGS under the configuration folder CONFIG until the
# radio is heard and its readout's box is COLOUR; then looks at the status
# line and ends it. Sets $seen (the box's colour), $status_dark (the status
# line's dark pixels) and leaves standard error in $work/run.err.
#   run_until CONFIG COLOUR ARGS...
run_until() {
    local config="$1" colour="$2"
    shift 2
    seen="" status_dark=0
    XDG_CONFIG_HOME="$config" "$tunemark" --port "$work/radio" "$@" 2> "$work/run.err" &
    local pid=$!
    if ! find_window "Transceiver Tunemark"; then
        kill "$pid" 2> /dev/null || true; seen="no window"; return
    fi
    for _ in $(seq 80); do
        if shot && digits_heard; then
            seen=$(readout_box)
            [ "$seen" = "$colour" ] && break
        fi
        sleep 0.1
    done
    status_dark=$(status_line_text)
    # With end_with_exit set, through the Exit button, as the operator ends
    # it: the program then remembers the window's size.
    if [ -n "${end_with_exit:-}" ]; then exits_cleanly "$end_with_exit" "$pid"
    else kill "$pid"; wait "$pid" 2> /dev/null || true; fi
}

warning=FFB030
white=FFFFFF
said_once() {  # NAME TEXT: standard error says TEXT on exactly one line
    local n
    n=$(grep -cF -- "$2" "$work/run.err" || true)
    if [ "$n" = 1 ]; then pass "$1: says \"$2\" once"
    else fail "$1: \"$2\" said $n times:"; sed 's/^/    /' "$work/run.err"; fi
}
says() {  # NAME TEXT...: standard error says each TEXT
    local name="$1" text
    shift
    for text in "$@"; do
        if ! grep -qF -- "$text" "$work/run.err"; then
            fail "$name: standard error does not say \"$text\":"; sed 's/^/    /' "$work/run.err"; return
        fi
    done
    pass "$name: standard error names $(printf '"%s" ' "$@")"
}
runs_with() {  # NAME COLOUR: the choice was used
    if [ "$seen" = "$2" ]; then pass "$1: runs with the choice (readout box #$2)"
    else fail "$1: readout box #$seen, not #$2"; sed 's/^/    /' "$work/run.err"; fi
}
status_line_says() {  # NAME: the status line holds text
    if [ "${status_dark:-0}" -gt 30 ]; then pass "$1: the status line says it ($status_dark dark pixels)"
    else fail "$1: the status line is empty ($status_dark dark pixels)"; fi
}

# --- a baseline: nothing to say, the status line empty ----------------------
# No class: a class would have the line say what a sideband may carry here.
mkdir -p "$work/plain"
run_until "$work/plain" "$white" --licence none
if [ "$seen" = "$white" ] && [ "$status_dark" -le 30 ]; then pass "baseline: nothing said, the status line empty"
else fail "baseline: box #$seen, $status_dark dark pixels in the status line"; fi

# --- XDG_CONFIG_HOME naming a file --------------------------------------------
touch "$work/a-file"
# Extra, whose privileges hold the signal's phone: no amber warning to stand in
# the notice's place, and the neutral line gives way to the notice.
run_until "$work/a-file" "$white" --licence extra
runs_with "XDG_CONFIG_HOME a file" "$white"
said_once "XDG_CONFIG_HOME a file" "Your choice cannot be remembered"
says "XDG_CONFIG_HOME a file" "$work/a-file/Tunemark/Tunemark.conf" "$work/a-file is a file, not a folder" "XDG_CONFIG_HOME"
status_line_says "XDG_CONFIG_HOME a file"

# --- a configuration folder the operator may not write -------------------------
if id nobody > /dev/null 2>&1 && command -v setpriv > /dev/null; then
    home="$work/nobody"
    mkdir -m 700 "$home" && chown nobody:nogroup "$home"
    mkdir -m 755 "$home/config"  # root's: nobody may read it, not write it
    cp "$tunemark" "$work/tunemark-copy"  # the build may lie where only root may enter
    chmod 755 "$work/tunemark-copy"
    # Through rigctld's dummy radio: another user may not take the serial
    # port's lock, and the port is not what this case is about.
    start_rigctld
    lsan="${LSAN_OPTIONS:-}"
    if [[ "$lsan" == *suppressions=* ]]; then
        suppressions="${lsan#*suppressions=}"
        suppressions="${suppressions%%:*}"
        cp "$suppressions" "$work/lsan.supp"
        lsan="${lsan/"$suppressions"/"$work/lsan.supp"}"
    fi
    setpriv --reuid=nobody --regid=nogroup --clear-groups \
        env HOME="$home" XDG_RUNTIME_DIR="$home" XDG_CONFIG_HOME="$home/config" LSAN_OPTIONS="$lsan" \
        "$work/tunemark-copy" --port "127.0.0.1:$rig_port" --licence general 2> "$work/run.err" &
    pid=$!
    if find_window "Transceiver Tunemark" && wait_for_line "$work/run.err" "cannot be remembered" 10; then
        said_once "a read-only folder" "Your choice cannot be remembered"
        says "a read-only folder" "$home/config/Tunemark/Tunemark.conf" "The folder $home/config is read-only for you"
    else
        fail "a read-only folder: $(cat "$work/run.err")"
    fi
    kill "$pid" 2> /dev/null; wait "$pid" 2> /dev/null || true
    kill_rigctld
    if [ ! -e "$home/config/Tunemark" ]; then pass "a read-only folder: nothing written"
    else fail "a read-only folder: $(ls -l "$home/config")"; fi
else
    echo "SKIP: a read-only folder (no user nobody or no setpriv)"
fi

# --- a remembered class that no plan knows ------------------------------------
mkdir -p "$work/unknown/Tunemark"
conf="$work/unknown/Tunemark/Tunemark.conf"
printf '[licence]\nclass=us:tech-plus\n' > "$conf"
cp "$conf" "$work/before.conf"
run_until "$work/unknown" "$white"
runs_with "a remembered class no plan knows" "$white"
said_once "a remembered class no plan knows" "The remembered licence class \"us:tech-plus\" is set aside"
says "a remembered class no plan knows" "licence/class in $conf" "--licence CLASS"
status_line_says "a remembered class no plan knows"
if cmp -s "$conf" "$work/before.conf"; then pass "a remembered class no plan knows: the setting is kept"
else fail "a remembered class no plan knows: the settings now: $(cat "$conf")"; fi

# --- a remembered plan file that is gone --------------------------------------
mkdir -p "$work/gone/Tunemark"
conf="$work/gone/Tunemark/Tunemark.conf"
printf '[licence]\nclass=xx:b\nplan=%s\n' "$work/moved-away.json" > "$conf"
cp "$conf" "$work/before.conf"
run_until "$work/gone" "$white"
runs_with "a remembered plan file gone" "$white"
said_once "a remembered plan file gone" "The remembered licence plan is set aside: $work/moved-away.json cannot be used"
says "a remembered plan file gone" "licence/plan in $conf" "--plan none" \
    "The remembered licence class \"xx:b\" is set aside"
status_line_says "a remembered plan file gone"
if cmp -s "$conf" "$work/before.conf"; then pass "a remembered plan file gone: the settings are kept"
else fail "a remembered plan file gone: the settings now: $(cat "$conf")"; fi
# With --licence given, that class is used and remembered; the plan setting stays.
run_until "$work/gone" "$warning" --licence general
runs_with "a remembered plan file gone, --licence general" "$warning"
said_once "a remembered plan file gone, --licence general" "The remembered licence plan is set aside"
if grep -q "class=us:general" "$conf" && grep -q "plan=$work/moved-away.json" "$conf"; then
    pass "a remembered plan file gone, --licence general: the class remembered, the plan setting kept"
else fail "a remembered plan file gone, --licence general: $(cat "$conf")"; fi

# --- a settings file larger than 1 MB ------------------------------------------
mkdir -p "$work/large/Tunemark"
conf="$work/large/Tunemark/Tunemark.conf"
{ printf '[licence]\nclass=us:general\n[padding]\n'; head -c 1200000 /dev/zero | tr '\0' 'x'; echo; } > "$conf"
cp "$conf" "$work/before.conf"
# Not read: as on a first run, no class, so no warning on 3.750 MHz LSB.
run_until "$work/large" "$white"
runs_with "a settings file over 1 MB" "$white"
said_once "a settings file over 1 MB" "The settings file is not read: $conf is $(stat -c %s "$conf") bytes, more than the 1048576 bytes (1 MiB)"
status_line_says "a settings file over 1 MB"
run_until "$work/large" "$warning" --licence general
runs_with "a settings file over 1 MB, --licence general" "$warning"
said_once "a settings file over 1 MB, --licence general" "Your choice cannot be remembered: the settings file $conf was not read"
if cmp -s "$conf" "$work/before.conf"; then pass "a settings file over 1 MB: left as it was"
else fail "a settings file over 1 MB: it changed"; fi

# --- a settings file of binary garbage --------------------------------------
mkdir -p "$work/garbage/Tunemark"
conf="$work/garbage/Tunemark/Tunemark.conf"
seq 2000 | gzip -n > "$conf"  # the same bytes on every run
cp "$conf" "$work/before.conf"
# A class chosen on the line is used; nothing is written, at start or at exit.
end_with_exit="binary garbage" run_until "$work/garbage" "$warning" --licence general
runs_with "binary garbage" "$warning"
said_once "binary garbage" "The settings file is not read: $conf holds bytes that are not text"
says "binary garbage" "Mend it" "then start Tunemark again"
status_line_says "binary garbage"
if cmp -s "$conf" "$work/before.conf"; then pass "binary garbage: left as it was, after a choice and an exit"
else fail "binary garbage: it was written over"; fi

# --- a byte-order mark and CR LF lines: read, and written without a complaint -
mkdir -p "$work/bom/Tunemark"
conf="$work/bom/Tunemark/Tunemark.conf"
printf '\xef\xbb\xbf[licence]\r\nclass=us:general\r\n' > "$conf"
# The remembered General is read: amber on 3.750 MHz LSB.
end_with_exit="a byte-order mark and CR LF" run_until "$work/bom" "$warning"
runs_with "a byte-order mark and CR LF: the class read" "$warning"
if grep -q "Tunemark.conf" "$work/run.err"; then
    fail "a byte-order mark and CR LF: a complaint:"; sed 's/^/    /' "$work/run.err"
else pass "a byte-order mark and CR LF: nothing said of the file"; fi
if grep -q "class=us:general" "$conf" && grep -q "size=" "$conf"; then
    pass "a byte-order mark and CR LF: the class kept, the window's size written beside it"
else fail "a byte-order mark and CR LF: the settings now: $(cat -A "$conf")"; fi

# --- a symbolic link in a loop ----------------------------------------------
mkdir -p "$work/loop/Tunemark"
conf="$work/loop/Tunemark/Tunemark.conf"
ln -s Tunemark.conf "$conf"
end_with_exit="a link in a loop" run_until "$work/loop" "$warning" --licence general
runs_with "a link in a loop" "$warning"
said_once "a link in a loop" "The settings file is not read: $conf is a symbolic link that leads round in a loop"
status_line_says "a link in a loop"
if [ -L "$conf" ] && [ "$(readlink "$conf")" = Tunemark.conf ]; then pass "a link in a loop: still the link"
else fail "a link in a loop: $(ls -l "$conf")"; fi

# --- a settings file its owner may not read ---------------------------------
# As root every file is readable: the case runs as nobody, in a folder of
# nobody's, where the settings file could be replaced by a new one.
if id nobody > /dev/null 2>&1 && command -v setpriv > /dev/null; then
    home="$work/nobody-unreadable"
    mkdir -p "$home/config/Tunemark"
    conf="$home/config/Tunemark/Tunemark.conf"
    printf '[licence]\nclass=us:general\n' > "$conf"
    cp "$conf" "$work/before.conf"
    chown -R nobody:nogroup "$home" && chmod 700 "$home" && chmod 000 "$conf"
    [ -x "$work/tunemark-copy" ] || { cp "$tunemark" "$work/tunemark-copy"; chmod 755 "$work/tunemark-copy"; }
    start_rigctld
    # $lsan: the sanitizers' options as the read-only folder's case made them.
    setpriv --reuid=nobody --regid=nogroup --clear-groups \
        env HOME="$home" XDG_RUNTIME_DIR="$home" XDG_CONFIG_HOME="$home/config" LSAN_OPTIONS="$lsan" \
        "$work/tunemark-copy" --port "127.0.0.1:$rig_port" --licence extra 2> "$work/run.err" &
    pid=$!
    if find_window "Transceiver Tunemark" && wait_for_line "$work/run.err" "not readable" 10; then
        said_once "an unreadable file" "The settings file is not read: $conf is not readable for you"
        says "an unreadable file" "chmod u+rw \"$conf\""
    else
        fail "an unreadable file: $(cat "$work/run.err")"
    fi
    kill "$pid" 2> /dev/null; wait "$pid" 2> /dev/null || true
    kill_rigctld
    if [ "$(stat -c %a "$conf")" = 0 ] && cmp -s "$conf" "$work/before.conf"; then
        pass "an unreadable file: left as it was"
    else fail "an unreadable file: $(ls -l "$conf"): $(cat "$conf")"; fi
else
    fail "an unreadable file: no user nobody or no setpriv to run it as"
fi

# --- a remembered window size larger than the screen -------------------------
mkdir -p "$work/huge/Tunemark"
printf '[window]\nsize=30000x30000\n' > "$work/huge/Tunemark/Tunemark.conf"
XDG_CONFIG_HOME="$work/huge" "$tunemark" --port "$work/radio" --licence none 2> "$work/run.err" &
pid=$!
if find_window "Transceiver Tunemark"; then
    eval "$(xdotool getwindowgeometry --shell "$box")"
    # The virtual screen is 1024 x 768, with no panels.
    if [ "$WIDTH" -le 1024 ] && [ "$HEIGHT" -le 768 ]; then pass "30000 x 30000 remembered: opens at ${WIDTH} x ${HEIGHT}"
    else fail "30000 x 30000 remembered: opens at ${WIDTH} x ${HEIGHT}, past the 1024 x 768 screen"; fi
else
    fail "30000 x 30000 remembered: no window: $(cat "$work/run.err")"
fi
kill "$pid" 2> /dev/null; wait "$pid" 2> /dev/null || true

exec {sim_fd}>&-
finish
