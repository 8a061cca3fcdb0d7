#!/usr/bin/env bash
# The close-request tool that the closing tests rely on times the end of a process truly: through a
# pidfd, and through /proc where pidfd_open is unavailable (forced here with
# DRUVEL_CLOSE_REQUEST_NO_PIDFD). A process that ends while it waits (left a zombie, as a process
# whose parent has not yet collected it is) ends the wait when it ends, not before; one that outlives
# the time gives status 3; one already gone counts as ended at once. The request goes to the root
# window, which ignores it.
source "$(dirname "$0")/lib.sh"
CLOSE_REQUEST=$2
CHILDREN=()

end_children() {
  local pid
  for pid in "${CHILDREN[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${CHILDREN[@]}"; do wait "$pid" 2>/dev/null || true; done
  CHILDREN=()
}
trap 'end_children; cleanup' EXIT

# Starts the process of the named case and sets CASE_PID to the id to wait for.
start_case_process() {
  case $1 in
    ends_as_zombie)
      # The parent execs a long sleep and never collects the short one: it stays a zombie.
      rm -f "$WORK_DIR/pid"
      (
        sleep 1 &
        echo $! >"$WORK_DIR/pid"
        exec sleep 10
      ) &
      CHILDREN+=($!)
      for _ in $(seq 1 100); do [[ -s "$WORK_DIR/pid" ]] && break; sleep 0.01; done
      CASE_PID=$(cat "$WORK_DIR/pid")
      ;;
    outlives)
      sleep 10 &
      CASE_PID=$!
      CHILDREN+=($!)
      ;;
    gone)
      true &
      CASE_PID=$!
      wait "$CASE_PID"
      ;;
  esac
}

start_display
root=$(xwininfo -root | awk '/Window id:/ {print $4}')

# case, patience (ms), expected status, least and most milliseconds the wait may take (the zombie
# ends about a second after it starts, so an answer much sooner is a guess)
cases=(
  "ends_as_zombie 3000 0 500 2000"
  "outlives 300 3 250 1000"
  "gone 2000 0 0 200"
)
for way in pidfd proc; do
  for row in "${cases[@]}"; do
    read -r name patience want least most <<<"$row"
    start_case_process "$name"
    status=0
    if [[ $way == proc ]]; then
      took=$(DRUVEL_CLOSE_REQUEST_NO_PIDFD=1 "$CLOSE_REQUEST" "$root" "$patience" "$CASE_PID") || status=$?
    else
      took=$("$CLOSE_REQUEST" "$root" "$patience" "$CASE_PID") || status=$?
    fi
    echo "$way, $name: status $status after ${took:-?} ms"
    [[ $status == "$want" ]] || fail "$way, $name: status $status, expected $want"
    ((took >= least && took <= most)) || fail "$way, $name: took $took ms, expected $least to $most ms"
    end_children
  done
done
echo "close request wait test passed"
