#!/usr/bin/env bash
# The line proof: stations of one line drawing serial numbers from one
# records database (batchline-cli run --serial-source records), each a real
# production run on a simulated bench of its own with its own copy of the
# .cfg. Three scenes:
#   1. STATIONS stations on one PostgreSQL database, DEVICES devices in all:
#      every serial on a page distinct, the set contiguous, every device
#      recorded once;
#   2. the same with one station killed (SIGKILL) in the middle of a run:
#      no serial twice, every device of a finished run recorded;
#   3. 4 processes of one station on its SQLite file.
# The serials are read from the bridges' pages in the simulator's state,
# not from what the runs print. The PostgreSQL server is the script's own
# (initdb/pg_ctl in a temporary folder, Unix socket only; run as "nobody"
# under root). Exit status 0 when every check holds.
#
#   bash scripts/line-proof.sh [--short] [--cli PATH]
#
# --short: 4 stations and 48 devices per scene (the test suite's form).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cli="$root/build/cli/batchline-cli"
stations=8
devices=1000
bridges=5
while [ $# -gt 0 ]; do
  case "$1" in
    --short) stations=4; devices=48; bridges=4 ;;
    --cli) cli="$2"; shift ;;
    *) echo "usage: $0 [--short] [--cli PATH]" >&2; exit 2 ;;
  esac
  shift
done
[ -x "$cli" ] || { echo "line-proof: $cli not built (bash scripts/build.sh batchline-cli)" >&2; exit 1; }

pg_bindir() {
  local initdb
  if [ -n "${BATCHLINE_PG_BINDIR:-}" ]; then echo "$BATCHLINE_PG_BINDIR"; return; fi
  if initdb=$(command -v initdb); then dirname "$(readlink -f "$initdb")"; return; fi
  ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1
}
bindir=$(pg_bindir)
if [ -z "$bindir" ] || [ ! -x "$bindir/pg_ctl" ]; then
  echo "line-proof: PostgreSQL server programs not found: install the postgresql package" \
    "(scripts/install-deps.sh does) or set BATCHLINE_PG_BINDIR" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/batchline-line-proof-XXXXXX")
chmod 755 "$work"
as_server=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody "$work"
  as_server=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups --)
fi
cleanup() {
  "${as_server[@]}" "$bindir/pg_ctl" -D "$work/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
echo "line-proof-secret" >"$work/pw"
(cd "$work" && "${as_server[@]}" "$bindir/initdb" -D "$work/data" -U line --pwfile="$work/pw" \
  --auth-local=scram-sha-256 -E UTF8 --no-sync >"$work/initdb.log" 2>&1) ||
  { cat "$work/initdb.log" >&2; exit 1; }
(cd "$work" && "${as_server[@]}" "$bindir/pg_ctl" -D "$work/data" -l "$work/server.log" -w \
  -o "-h '' -k $work -c fsync=off -c max_connections=50" start >/dev/null) ||
  { cat "$work/server.log" >&2; exit 1; }
# The stations take the password from the environment, as libpq does.
export PGPASSWORD=line-proof-secret
psql_line() { "$bindir/psql" -h "$work" -U line -At "$@"; }

# One bench file: $bridges KX5530B bridges with no timing of their own.
bench="$work/bench.json"
python3 - "$bench" "$bridges" <<'EOF'
import json, sys
path, n = sys.argv[1], int(sys.argv[2])
bridge = lambda i: {"name": "b%d" % i, "model_id": 7, "boot_mode": "flash",
                    "flash_size": "0x400000", "flash_jedec_id": "0x00C84016"}
json.dump({"bridges": [bridge(i) for i in range(n)]}, open(path, "w"))
EOF

# The serials on the pages of a station's bench, one a line: the SERIAL
# record (tag 7, a USB string descriptor) of each page, read from the bytes.
pages() {
  python3 - "$1" "$bridges" <<'EOF'
import sys
state, n = sys.argv[1], int(sys.argv[2])
for b in range(1, n + 1):
    try:
        page = open("%s/bridge%d/param.bin" % (state, b), "rb").read()[2048:4096]
    except OSError:
        continue
    for at in range(len(page) - 2):
        length = page[at + 1]
        if page[at] == 7 and page[at + 2] == 3 and 2 < length <= 66 and length % 2 == 0:
            text = page[at + 3:at + 1 + length].decode("utf-16-le", "replace")
            if text.startswith("KX5530BCG"):
                print(text)
                break
EOF
}

# A station: its folder, its .cfg copy, rounds of runs until `share`
# devices are done; after each finished run the serials on its pages go
# to serials.txt.
station() {
  local folder=$1 records=$2 share=$3 done=0
  mkdir -p "$folder"
  cp "$root/configure/KX5530B_CG.cfg" "$folder/"
  while [ "$done" -lt "$share" ]; do
    (cd "$folder" && "$cli" --bench "$bench" --sim-state "$folder/state" --records "$records" run --steps pg \
      --cfg "$folder/KX5530B_CG.cfg" --increment-serial --serial-source records --parallel --json \
      >"$folder/last.json" 2>>"$folder/err.log") || { echo "station $folder: run failed" >&2; return 1; }
    pages "$folder/state" >>"$folder/serials.txt"
    done=$((done + bridges))
  done
}

failures=0
check() {
  if [ "$2" = "$3" ]; then echo "  ok: $1"; else echo "  FAILED: $1: $2, expected $3"; failures=$((failures + 1)); fi
}

# Scene: $1 name, $2 records URL, $3 processes, $4 devices, $5 "kill" to
# kill one station in the middle of a run; $6 a command that lists the
# serials of the device records.
scene() {
  local name=$1 records=$2 procs=$3 total=$4 kill=$5 list=$6
  local dir="$work/$name" pids=() i
  mkdir -p "$dir"
  local share=$(((total + procs - 1) / procs / bridges * bridges))
  [ "$share" -ge "$bridges" ] || share=$bridges
  echo "$name: $procs processes, $((share * procs)) devices"
  for ((i = 0; i < procs; i++)); do
    station "$dir/s$i" "$records" "$share" &
    pids+=($!)
  done
  if [ "$kill" = kill ]; then
    # Station 0 dies while one of its runs is under way.
    local victim=""
    while [ ! -s "$dir/s0/serials.txt" ]; do sleep 0.05; done
    while [ -z "$victim" ]; do victim=$(pgrep -f "$dir/s0/state" | head -n 1 || true); done
    kill -KILL "${pids[0]}" "$victim" 2>/dev/null || true
  fi
  for ((i = 0; i < procs; i++)); do
    if ! wait "${pids[$i]}" && [ "$i" -ne 0 -o "$kill" != kill ]; then
      echo "  FAILED: station $i" && cat "$dir/s$i/err.log" && failures=$((failures + 1))
    fi
  done
  cat "$dir"/s*/serials.txt 2>/dev/null | sort >"$dir/all.txt"
  # The killed run's pages: numbers it wrote that no finished run shows.
  touch "$dir/killed.txt"
  if [ "$kill" = kill ]; then
    pages "$dir/s0/state" | sort | comm -23 - <(sort "$dir/s0/serials.txt") >"$dir/killed.txt"
  fi
  check "every serial on a page once" "$(sort "$dir/all.txt" "$dir/killed.txt" | uniq -d | wc -l)" 0
  $list | grep . | sort >"$dir/recorded.txt" || true
  check "no device recorded twice" "$(uniq -d "$dir/recorded.txt" | wc -l)" 0
  check "every device of a finished run recorded" "$(comm -23 "$dir/all.txt" "$dir/recorded.txt" | wc -l)" 0
  local finished
  finished=$(wc -l <"$dir/all.txt")
  if [ "$kill" != kill ]; then
    check "devices recorded" "$(wc -l <"$dir/recorded.txt")" "$finished"
    local first last
    first=$(sed 's/KX5530BCG//' "$dir/all.txt" | sort -n | head -n 1)
    last=$(sed 's/KX5530BCG//' "$dir/all.txt" | sort -n | tail -n 1)
    check "serials contiguous" "$((10#$last - 10#$first + 1))" "$finished"
  fi
}

for db in line line_kill; do "$bindir/createdb" -h "$work" -U line "$db"; done
pg_url() { echo "postgresql://line@/$1?host=$work"; }
pg_serials() { psql_line -d "$1" -c "select serial from devices"; }
sqlite_serials() {
  python3 -c "import sqlite3,sys; [print(r[0]) for r in sqlite3.connect(sys.argv[1]).execute('select serial from devices')]" "$1"
}

scene postgresql "$(pg_url line)" "$stations" "$devices" - "pg_serials line"
scene postgresql-kill "$(pg_url line_kill)" "$stations" "$devices" kill "pg_serials line_kill"
scene sqlite "sqlite:$work/station.sqlite" 4 "$devices" - "sqlite_serials $work/station.sqlite"

if [ "$failures" -ne 0 ]; then
  echo "line-proof: $failures checks failed" >&2
  exit 1
fi
echo "line-proof: every check holds"
