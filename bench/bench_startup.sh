#!/usr/bin/env bash
# Start-up of orvo-configure on a virtual X display: the time from launch to its first mapped
# window (as the X server reports it), and its resident memory one second after that.
# Usage: bench_startup.sh PATH-TO-orvo-configure [ignored benchmark options]
# ORVO_STARTUP_RUNS sets the number of runs (default 5); the median is printed.
set -euo pipefail

program=${1:?usage: bench_startup.sh PATH-TO-orvo-configure}
runs=${ORVO_STARTUP_RUNS:-5}
for tool in xvfb-run xev xprop; do
  if ! command -v "$tool" >/dev/null; then
    echo "Startup: skipped, $tool missing (scripts/install-deps installs it)"
    exit 0
  fi
done

if [ "${ORVO_BENCH_INSIDE:-}" != 1 ]; then
  ORVO_BENCH_INSIDE=1 exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$program"
fi

work=$(mktemp -d)
app=""
watcher=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$watcher" ] && kill "$watcher" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# A settings folder and a home of its own, so the run neither reads nor writes the user's.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

now_us() { echo $(( $(date +%s%N) / 1000 )); }

startup_us=()
rss_kb=()
for ((run = 0; run < runs; ++run)); do
  # Watch the root window for windows being mapped; a property change tells us it listens.
  exec 3< <(exec stdbuf -oL xev -root -event substructure -event property)
  watcher=$!
  listening=""
  for ((probe = 0; probe < 100; ++probe)); do
    [ -z "$listening" ] || break
    xprop -root -f _ORVO_BENCH_PROBE 8s -set _ORVO_BENCH_PROBE "$run.$probe"
    while read -r -t 0.1 -u 3 line; do
      if [[ $line == PropertyNotify* ]]; then listening=1; break; fi
    done
  done
  if [ -z "$listening" ]; then
    echo "Startup: the window watcher does not answer" >&2
    exit 1
  fi

  start=$(now_us)
  "$program" >/dev/null 2>&1 &
  app=$!
  mapped=""
  while read -r -t 30 -u 3 line; do
    if [[ $line == MapNotify* ]]; then
      mapped=$(now_us)
      break
    fi
  done
  if [ -z "$mapped" ]; then
    echo "Startup: no window within 30 s" >&2
    exit 1
  fi
  startup_us+=($((mapped - start)))
  sleep 1
  rss_kb+=("$(awk '/^VmRSS:/ { print $2 }' "/proc/$app/status")")

  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
  kill "$watcher" 2>/dev/null || true
  exec 3<&-
  watcher=""
done

# Median, minimum and maximum of the values, each divided by the scale.
summary() {
  local scale=$1
  shift
  printf '%s\n' "$@" | sort -n | awk -v s="$scale" '{ v[NR] = $1 / s }
    END { printf "%8.1f   (min %.1f, max %.1f, %d runs", v[int((NR + 1) / 2)], v[1], v[NR], NR }'
}

echo "Startup/first_window_ms    $(summary 1000 "${startup_us[@]}"); target < 500)"
echo "Startup/resident_after_MB  $(summary 1024 "${rss_kb[@]}"); target < 80)"
