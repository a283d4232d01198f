# Sourced by the test scripts: a PostgreSQL cluster in a temporary folder,
# listening on loopback only, that the storage tests may create and drop
# databases in. Exports VELNOR_TEST_POSTGRES_URL while it runs.

start_test_postgres() {
  local bindir
  bindir=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
  PG_TEST_DIR=$(mktemp -d /tmp/velnor-pg.XXXXXX)
  PG_TEST_PORT=${VELNOR_TEST_POSTGRES_PORT:-54329}
  local run_as=()
  if [[ $(id -u) -eq 0 ]]; then
    chown postgres: "$PG_TEST_DIR"
    run_as=(runuser -u postgres --)
  fi
  "${run_as[@]}" "$bindir/initdb" -D "$PG_TEST_DIR/data" -U velnor --auth=trust >/dev/null
  "${run_as[@]}" "$bindir/pg_ctl" -D "$PG_TEST_DIR/data" -l "$PG_TEST_DIR/log" -w \
      -o "-c listen_addresses=127.0.0.1 -p $PG_TEST_PORT -k $PG_TEST_DIR" start >/dev/null
  PG_TEST_BINDIR=$bindir
  PG_TEST_RUN_AS=("${run_as[@]}")
  export VELNOR_TEST_POSTGRES_URL="postgresql://velnor@127.0.0.1:$PG_TEST_PORT/postgres"
}

stop_test_postgres() {
  if [[ -n "${PG_TEST_DIR:-}" ]]; then
    "${PG_TEST_RUN_AS[@]}" "$PG_TEST_BINDIR/pg_ctl" -D "$PG_TEST_DIR/data" -m fast stop >/dev/null 2>&1 || true
    rm -rf "$PG_TEST_DIR"
  fi
}
