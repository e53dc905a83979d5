#!/usr/bin/env bash
# A throwaway PostgreSQL server for the archive's tests.
#
#   scripts/postgres-test-server.sh start STATE-DIR
#   scripts/postgres-test-server.sh stop STATE-DIR
#
# start: initdb into a fresh temporary folder, start the server on a free
# loopback port (trust authentication, loopback only) and write its URL into
# STATE-DIR/url. Where the machine has no server binary it writes the reason
# into STATE-DIR/absent instead and succeeds, so the tests can say why they
# skip. The server refuses to run as root: as root, the folder is given to
# the "postgres" system user (else "nobody") and the server runs as that user.
# stop: stops the server the state names (immediately) and removes its folder.
set -uo pipefail

action="${1:-}"
state="${2:-}"
if [[ -z "$action" || -z "$state" ]]; then
  echo "usage: $0 start|stop STATE-DIR" >&2
  exit 2
fi
mkdir -p "$state"

# Runs a command as the server's user.
as_server() {
  if [[ -n "${server_user:-}" ]]; then
    runuser -u "$server_user" -- "$@"
  else
    "$@"
  fi
}

server_user=""
if [[ "$(id -u)" -eq 0 ]]; then
  if id postgres >/dev/null 2>&1; then server_user=postgres; else server_user=nobody; fi
fi

stop_server() {
  [[ -f "$state/folder" ]] || return 0
  local folder bin
  folder="$(cat "$state/folder")"
  bin="$(cat "$state/bin" 2>/dev/null || true)"
  if [[ -n "$bin" && -d "$folder/data" ]]; then
    as_server "$bin/pg_ctl" -D "$folder/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  case "$folder" in
    */kv-pg.*) rm -rf "$folder" ;;
  esac
  rm -f "$state/folder" "$state/url" "$state/bin"
}

case "$action" in
  stop)
    stop_server
    exit 0
    ;;
  start) ;;
  *)
    echo "usage: $0 start|stop STATE-DIR" >&2
    exit 2
    ;;
esac

stop_server
rm -f "$state/absent"
bin=""
for candidate in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
  if [[ -x "$candidate/initdb" && -x "$candidate/pg_ctl" ]]; then
    bin="$candidate"
    break
  fi
done
if [[ -z "$bin" ]] && command -v initdb >/dev/null && command -v pg_ctl >/dev/null; then
  bin="$(dirname "$(command -v initdb)")"
fi
if [[ -z "$bin" ]]; then
  echo "no PostgreSQL server binary (initdb, pg_ctl) on this machine; install the package postgresql" \
    >"$state/absent"
  echo "postgres-test-server: $(cat "$state/absent")"
  exit 0
fi

folder="$(mktemp -d /tmp/kv-pg.XXXXXX)"
echo "$folder" >"$state/folder"
echo "$bin" >"$state/bin"
[[ -n "$server_user" ]] && chown "$server_user" "$folder"
chmod 700 "$folder"
if ! as_server "$bin/initdb" -D "$folder/data" -U kvinta -A trust -E UTF8 --locale=C.UTF-8 \
     >"$folder/initdb.log" 2>&1; then
  echo "postgres-test-server: initdb failed:" >&2
  cat "$folder/initdb.log" >&2
  stop_server
  exit 1
fi
for attempt in 1 2 3 4 5 6 7 8; do
  port=$((20000 + (RANDOM % 20000)))
  if as_server "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 \
       -o "-p $port -k $folder -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off" \
       start >/dev/null 2>&1; then
    echo "postgresql://kvinta@127.0.0.1:$port/postgres" >"$state/url"
    echo "postgres-test-server: $(cat "$state/url") (data in $folder)"
    exit 0
  fi
done
echo "postgres-test-server: the server did not start:" >&2
cat "$folder/server.log" >&2
stop_server
exit 1
