#!/usr/bin/env bash
# One campaign in a PostgreSQL database, run by two orvoconf processes at once as two machines
# of a head office would, each through its own simulated modem that reaches every station: each
# station's prices are written once in all. A run killed during a call loses its station to the
# other after the lease, and a database stopped and started during a run loses and doubles no
# station. PostgreSQL does not run as root: there the script skips (77).
set -euo pipefail
sim="$1"
orvoconf="$2"
[ "$(id -u)" -ne 0 ] || { echo "skipped: PostgreSQL does not run as root; run the tests as an ordinary user"; exit 77; }
pgbin=$(find /usr/lib/postgresql -mindepth 2 -maxdepth 2 -name bin -type d 2>/dev/null | sort -V | tail -1)
[ -x "$pgbin/initdb" ] || { echo "skipped: no PostgreSQL server (scripts/install-deps test installs it)"; exit 77; }
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

pids=()
on_exit() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  "$pgbin/pg_ctl" -D "$work/pg" -w -s -m immediate stop >/dev/null 2>&1 || true
}

"$pgbin/initdb" -D "$work/pg" -U orvo -A trust -E UTF8 --no-locale -N >"$work/initdb.log" 2>&1 || fail "initdb"
pg_start() {
  "$pgbin/pg_ctl" -D "$work/pg" -l "$work/pg.log" -w -s \
    -o "-p $port -k $work -c listen_addresses=127.0.0.1 -c fsync=off" start >/dev/null 2>&1
}
for _ in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 30000))
  if pg_start; then break; fi
  port=
done
[ -n "$port" ] || fail "PostgreSQL did not start: $(tail -5 "$work/pg.log")"
db="postgresql://orvo@127.0.0.1:$port/postgres"

# Four modem stations (a modem call takes its 15 s before the console is spoken to), each with its number; a station's console answers that number.
stations=()
for i in 1 2 3 4; do
  "$orvoconf" new "$work/st$i.ocf" --name "Station $i" --telephone "555-010$i" >/dev/null
  "$orvoconf" apply "$work/st$i.ocf" - <<<'{"products": [{"code": "P001", "name": "Regular"}, {}, {}, {}, {}, {}, {}, {}], "tanks": [{"product": 1, "volume": 20000}, {}, {}, {}, {}, {}, {}, {}], "prices": [{"self": 1999}, {}, {}, {}, {}, {}, {}, {}]}' \
    || fail "station $i not made"
  stations+=(--station "555-010$i=$work/st$i.ocf")
done
printf 'product,self\n1,2.049\n' >"$work/p.csv"

# A simulated modem per machine, both reaching the whole fleet; their logs carry every frame.
modem() {  # modem NAME: starts it, sets modem_NAME to its device
  local log="$work/$1.log"
  "$sim" --modem --connect-delay 50 --pace "${stations[@]}" >"$work/$1.out" 2>"$log" &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/$1.out" ] && break; sleep 0.1; done
  printf -v "modem_$1" '%s' "$(head -1 "$work/$1.out")"
}
# Price writes (class 12, code 04) the consoles behind a modem took, for one number.
writes() { grep -c "\[$2\] rx .*02 12 04 " "$work/$1.log" || true; }
each_station_once() {  # each_station_once CAMPAIGN MODEM...
  local campaign=$1 i total m
  shift
  for i in 1 2 3 4; do
    total=0
    for m in "$@"; do total=$((total + $(writes "$m" "555-010$i"))); done
    [ "$total" -eq 1 ] || fail "$campaign: station $i got $total price writes"
  done
  "$orvoconf" campaign status "$campaign" --db "$db" >"$work/status" 2>&1 || fail "$campaign not done: $(cat "$work/status")"
  [ "$(grep -c ': done$' "$work/status")" -eq 4 ] || fail "$campaign: $(cat "$work/status")"
}
run() {  # run CAMPAIGN MODEM [OPTIONS...]: in the background, pid in run_pid
  local campaign=$1 device=$2
  shift 2
  "$orvoconf" campaign run "$campaign" --db "$db" --modem "$device" --attempts 5 --retry-wait 1 "$@" \
    >>"$work/run-$campaign.log" 2>&1 </dev/null &
  run_pid=$!
  pids+=("$run_pid")
}

# 1. Two machines at once: every station once.
modem a
modem b
"$orvoconf" campaign new two --db "$db" --prices "$work/p.csv" "$work"/st*.ocf >"$work/new.log" 2>&1 \
  || fail "campaign new: $(cat "$work/new.log")"
grep -qx two <<<"$("$orvoconf" campaign list --db "$db")" || fail "list does not name the campaign"
run two "$modem_a" --pause-ms 0
first=$run_pid
run two "$modem_b" --pause-ms 0
wait "$first" || fail "machine a ended with $?: $(tail -5 "$work/run-two.log")"
wait "$run_pid" || fail "machine b ended with $?: $(tail -5 "$work/run-two.log")"
each_station_once two a b
echo "two machines on one campaign: ok"

# 2. A machine killed during a call: the other takes its station once the lease runs out.
kill "${pids[@]}" 2>/dev/null || true
pids=()
modem c
modem d
# Each part plans a new price: the station files hold the last part's.
printf 'product,self\n1,2.099\n' >"$work/p.csv"
"$orvoconf" campaign new killed --db "$db" --prices "$work/p.csv" "$work"/st*.ocf >"$work/new.log" 2>&1 \
  || fail "campaign new killed"
run killed "$modem_c" --pause-ms 500 --lease 3
victim=$run_pid
for _ in $(seq 200); do grep -q 'modem > CONNECT' "$work/c.log" && break; sleep 0.05; done
grep -q 'modem > CONNECT' "$work/c.log" || fail "machine c never called: $(tail -5 "$work/c.log")"
kill -KILL "$victim"
wait "$victim" 2>/dev/null || true
for i in 1 2 3 4; do
  [ "$(writes c "555-010$i")" -eq 0 ] || fail "the killed machine wrote before it was killed"
done
run killed "$modem_d" --pause-ms 0 --lease 3
wait "$run_pid" || fail "machine d ended with $?: $(tail -5 "$work/run-killed.log")"
each_station_once killed c d
echo "a machine killed mid-station, its station taken over after the lease: ok"

# 3. The database stopped and started during a run: a new price through a third modem.
printf 'product,self\n1,2.149\n' >"$work/p2.csv"
modem e
"$orvoconf" campaign new restart --db "$db" --prices "$work/p2.csv" "$work"/st*.ocf >"$work/new.log" 2>&1 \
  || fail "campaign new restart: $(cat "$work/new.log")"
run restart "$modem_e" --pause-ms 100
for _ in $(seq 400); do grep -q ': done$' "$work/run-restart.log" && break; sleep 0.05; done
grep -q ': done$' "$work/run-restart.log" || fail "no station done before the restart"
"$pgbin/pg_ctl" -D "$work/pg" -w -s -m fast stop >/dev/null 2>&1 || fail "PostgreSQL did not stop"
status=0
"$orvoconf" campaign status restart --db "$db" >"$work/status" 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "status on a stopped database ended with $status"
grep -q 'cannot reach the campaign database' "$work/status" || fail "status: $(cat "$work/status")"
sleep 2
pg_start || fail "PostgreSQL did not start again"
wait "$run_pid" || fail "the run ended with $? after the restart: $(tail -5 "$work/run-restart.log")"
each_station_once restart e
echo "the database stopped and started during a run: ok"
echo "shared campaign end-to-end: ok"
