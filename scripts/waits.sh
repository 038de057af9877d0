# Waits that end, for the scripts that run the real program and the simulated
# radio. Sourced, not run.
#   watch PID NAME              a process whose end fails every later wait
#   wait_until SECONDS WHAT COMMAND...
#                               runs COMMAND every 5 ms until it succeeds; fails,
#                               naming WHAT, when SECONDS pass or a watched
#                               process has ended
#   still_running               fails, naming it, when a watched process has ended

declare -A watched_processes=()

watch() { watched_processes[$1]="$2"; }

still_running() {
    local pid
    for pid in "${!watched_processes[@]}"; do
        if ! kill -0 "$pid" 2> /dev/null; then
            echo "$(basename "$0"): ${watched_processes[$pid]} (process $pid) has ended" >&2
            return 1
        fi
    done
}

wait_until() {
    local seconds="$1" what="$2"
    shift 2
    local deadline=$(( $(date +%s%3N) + seconds * 1000 ))
    until "$@"; do
        if ! still_running; then
            echo "$(basename "$0"): ... while waiting for $what" >&2
            return 1
        fi
        if [ "$(date +%s%3N)" -ge "$deadline" ]; then
            echo "$(basename "$0"): no $what within $seconds s" >&2
            return 1
        fi
        sleep 0.005
    done
}
