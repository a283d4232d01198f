#!/usr/bin/env bash
# Load run of velnor-accountd on loopback, side by side with GET /healthz (the
# bare HTTP stack of the same process) so the figures read as ratios that
# survive a busy or slow machine:
#   - GET /sync/download of a 1 MiB vault, 64 connections
#   - POST /sync/upload of a 1 MiB vault, 64 connections
#   - POST /auth/login latency, one connection (Argon2id dominates)
# Every run must end with zero failed requests; the script fails otherwise.
# Usage: run-load.sh PATH/TO/velnor-accountd [SECONDS]   (database: SQLite, or
# PostgreSQL when VELNOR_BENCH_DATABASE is a postgresql:// URL)
set -euo pipefail

binary=${1:?usage: run-load.sh PATH/TO/velnor-accountd [SECONDS]}
seconds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/velnor-bench.XXXXXX)
server_pid=""
cleanup() {
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

database=${VELNOR_BENCH_DATABASE:-sqlite:$work/accounts.sqlite}
"$binary" --listen 127.0.0.1:0 --database "$database" --mail "dir:$work/mail" \
    --jwt-secret-file "$work/secret" --threads 80 \
    --auth-burst 1000000 --auth-per-minute 1000000 >"$work/stdout" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 100); do
  grep -q "listening on" "$work/stdout" 2>/dev/null && break
  sleep 0.1
done
base=$(sed -n 's/^velnor-accountd listening on //p' "$work/stdout")
[[ -n $base ]] || { cat "$work/server.log"; echo "server did not start" >&2; exit 1; }

email="bench.$$@example.com"
post() { curl -sf -X POST -H 'Content-Type: application/json' -d "$2" "$base$1"; }
post /auth/signup "{\"email\":\"$email\",\"password\":\"Bench-Password-1\"}" >/dev/null
code=$(sed -n 's/.*"code": "\([0-9]*\)".*/\1/p' "$work"/mail/*.json | head -1)
token=$(post /auth/verify "{\"email\":\"$email\",\"code\":\"$code\"}" |
        sed -n 's/.*"token":"\([^"]*\)".*/\1/p')
[[ -n $token ]] || { echo "could not sign in" >&2; exit 1; }
export VELNOR_BENCH_TOKEN=$token VELNOR_BENCH_EMAIL=$email

# The vault must exist before downloads.
VELNOR_BENCH_TOKEN=$token wrk -t1 -c1 -d1s -s "$here/upload.lua" "$base/sync/upload" >/dev/null

failed=0
run() { # name, wrk arguments...
  local name=$1; shift
  local out
  out=$(wrk --timeout 30s --latency "$@")
  local rps p50 p99 errors
  rps=$(awk '/Requests\/sec/ {print $2}' <<<"$out")
  p50=$(awk '$1 == "50%" {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
  errors=$(awk '/Non-2xx/ {n += $NF} /Socket errors/ {gsub(/[^0-9 ]/, " "); n += $1 + $2 + $3 + $4} END {print n + 0}' <<<"$out")
  printf '%-28s %10s req/s   p50 %9s   p99 %9s   failed %s\n' "$name" "$rps" "$p50" "$p99" "$errors"
  eval "rps_${name//[^a-z]/_}=$rps"
  if ((errors != 0)); then
    failed=1
    grep -E 'Socket errors|Non-2xx' <<<"$out" >&2
  fi
}

echo "velnor-accountd load run: $seconds s each, database ${database%%:*}, $(nproc) cores"
run healthz_64 -t2 -c64 -d"${seconds}s" "$base/healthz"
run download_64 -t2 -c64 -d"${seconds}s" -H "Authorization: Bearer $token" "$base/sync/download"
run upload_64 -t2 -c64 -d"${seconds}s" -s "$here/upload.lua" "$base/sync/upload"
run healthz_1 -t1 -c1 -d"${seconds}s" "$base/healthz"
run login_1 -t1 -c1 -d"${seconds}s" -s "$here/login.lua" "$base/auth/login"

awk -v h="$rps_healthz___" -v d="$rps_download___" -v u="$rps_upload___" 'BEGIN {
  printf "download / healthz throughput: %.3f\nupload / healthz throughput:   %.3f\n", d / h, u / h }'
awk -v h="$rps_healthz__" -v l="$rps_login__" 'BEGIN {
  printf "login / healthz time per request (1 connection): %.0fx\n", h / l }'

if ((failed != 0)); then
  echo "FAILED: some requests failed; answers by route and status:" >&2
  awk '{print $1, $2, $3}' "$work/server.log" | sort | uniq -c >&2
  grep -v '^[A-Z]* /' "$work/server.log" | tail -5 >&2
  exit 1
fi
