#!/usr/bin/env bash
# The project's own scripts against stand-ins for apt, cmake and the
# programs they start: install-deps waits for another apt's lock, and the
# demo fails, saying what failed, when the simulated radio, the simulated
# node or the program does.
#   scripts_test.sh SOURCE_DIR
set -uo pipefail
source_dir="$(cd "$1" && pwd)"
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

failures=0
passes=0
pass() { echo "PASS: $1"; passes=$((passes + 1)); }
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }

# Stand-ins on the PATH: no package is installed, apt-get and sudo only
# write down how they were called, cmake builds nothing.
mkdir -p "$work/bin"
cat > "$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
[ -n "$ALL_INSTALLED" ] && echo "install ok installed"
exit 0
STUB
cat > "$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >> "$APT_LOG"
STUB
cat > "$work/bin/sudo" <<'STUB'
#!/bin/sh
exec "$@"
STUB
printf '#!/bin/sh\nexit 0\n' > "$work/bin/cmake"
chmod +x "$work/bin/"*
export PATH="$work/bin:$PATH" APT_LOG="$work/apt.log" ALL_INSTALLED=""

# install-deps: every apt-get call waits for the lock.
bash "$source_dir/scripts/install-deps" > /dev/null 2>&1
calls=$(grep -c . "$APT_LOG" 2>/dev/null); calls=${calls:-0}
waiting=$(grep -c -- "-o DPkg::Lock::Timeout=600 " "$APT_LOG" 2>/dev/null); waiting=${waiting:-0}
if [ "$calls" -ge 2 ] && [ "$calls" -eq "$waiting" ]; then
    pass "install-deps: update and install both wait for another apt's lock"
else fail "install-deps: $waiting of $calls apt-get calls wait for the lock: $(cat "$APT_LOG" 2>/dev/null)"; fi

# The demo, with a build folder of stand-ins whose behaviour each case picks.
export ALL_INSTALLED=1 TUNEMARK_DEMO_BUILD="$work/build" DISPLAY=":stand-in" TMPDIR="$work/tmp"
mkdir -p "$work/build/sim" "$work/build/app" "$work/tmp"
cat > "$work/build/sim/ft1000d-sim" <<'STUB'
#!/bin/bash
[ "$SIM" = fails ] && { echo "cannot open a pseudo-terminal" >&2; exit 1; }
while [ $# -gt 0 ]; do [ "$1" = --link ] && touch "$2"; shift; done
[ "$SIM" = dies ] && exec sleep 0.3
exec sleep 30
STUB
cat > "$work/build/sim/cluster-sim" <<'STUB'
#!/bin/bash
[ "$NODE" = fails ] && { echo "address in use" >&2; exit 1; }
echo "cluster-sim: listening on 127.0.0.1:7300"
exec sleep 30
STUB
cat > "$work/build/app/tunemark" <<'STUB'
#!/bin/bash
sleep 1
exit "${APP_STATUS:-0}"
STUB
chmod +x "$work/build/sim/"* "$work/build/app/tunemark"

check_demo() {  # NAME EXPECTED-STATUS(0 or fail) WORDS  (with SIM, NODE, APP_STATUS set)
    local out status
    out=$(cd "$work" && bash "$source_dir/scripts/demo" 2>&1 < /dev/null); status=$?
    if [ "$2" = 0 ]; then
        [ "$status" -eq 0 ] && pass "demo, $1: exits 0" || fail "demo, $1: status $status: $out"
    elif [ "$status" -ne 0 ] && grep -q "$3" <<< "$out"; then
        pass "demo, $1: fails and says '$3'"
    else fail "demo, $1: status $status, output: $out"; fi
}
export SIM="" NODE="" APP_STATUS=0
SIM="" NODE="" APP_STATUS=0 check_demo "all runs" 0
SIM=fails NODE="" APP_STATUS=0 check_demo "the simulated radio fails" fail "ft1000d-sim) did not start"
SIM="" NODE=fails APP_STATUS=0 check_demo "the node fails" fail "cluster-sim) did not start"
SIM="" NODE="" APP_STATUS=1 check_demo "the program fails" fail "tunemark ended with status 1"
SIM=dies NODE="" APP_STATUS=0 check_demo "the radio stops" fail "ft1000d-sim) stopped during the demo"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
