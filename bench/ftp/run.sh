#!/usr/bin/env bash
# FTP throughput of mftp (the TMFtp component) beside curl, against one pyftpdlib server
# on loopback and one file: upload and download in passive mode (and, for mftp, active
# mode). Every copy is compared byte for byte with the original.
# Usage: bench/ftp/run.sh [SIZE_MIB] [tls]   (default 64; needs mftp built in build/)
# With "tls" the server requires explicit TLS for login and data, curl runs with
# --ssl-reqd and mftp with --tls, both trusting the server's certificate by --cacert.
# The machine is shared, so the clients take turns and each figure is the best of RUNS
# rounds (default 5).
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
mftp="$top/build/tools/mftp/mftp"
size_mib="${1:-64}"
tls="${2:-}"
runs="${RUNS:-5}"
[ -x "$mftp" ] || { echo "build mftp first: cmake --build build --target mftp" >&2; exit 1; }
command -v curl >/dev/null || { echo "curl is not installed" >&2; exit 1; }
work="$(mktemp -d)"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home" "$work/local"
head -c "$((size_mib * 1024 * 1024))" /dev/urandom > "$work/local/data.bin"

curl_tls=()
mftp_tls=()
if [ "$tls" = tls ]; then
  coproc SERVER { exec /usr/bin/python3 "$top/bench/ftp/ftp_server.py" "$work/home" "$work"; }
  curl_tls=(--ssl-reqd --cacert "$work/cert.pem")
  mftp_tls=(--tls --cacert "$work/cert.pem")
else
  coproc SERVER { exec /usr/bin/python3 "$top/bench/ftp/ftp_server.py" "$work/home"; }
fi
server_pid=$SERVER_PID
read -r port <&"${SERVER[0]}"
url="ftp://bench:bench@127.0.0.1:$port"
data="$work/local/data.bin"

same() { cmp -s "$data" "$1" || { echo "MISMATCH: $1" >&2; exit 1; }; }
# Runs a command and prints the seconds it took, to the millisecond.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

names=("curl upload (passive)" "mftp upload (passive)" "mftp upload (active)"
       "curl download (passive)" "mftp download (passive)" "mftp download (active)")
declare -a best
for ((r = 0; r < runs; r++)); do
  times=(
    "$(seconds curl -sS "${curl_tls[@]}" --ftp-pasv -T "$data" "$url/curl.bin")"
    "$(seconds "$mftp" put "$data" "$url/mftp.bin" --passive "${mftp_tls[@]}")"
    "$(seconds "$mftp" put "$data" "$url/mftp-a.bin" "${mftp_tls[@]}")"
    "$(seconds curl -sS "${curl_tls[@]}" --ftp-pasv -o "$work/local/curl-back.bin" "$url/curl.bin")"
    "$(seconds "$mftp" get "$url/mftp.bin" "$work/local/mftp-back.bin" --passive "${mftp_tls[@]}")"
    "$(seconds "$mftp" get "$url/mftp-a.bin" "$work/local/mftp-a-back.bin" "${mftp_tls[@]}")"
  )
  for f in "$work/home/curl.bin" "$work/home/mftp.bin" "$work/home/mftp-a.bin" \
           "$work/local/curl-back.bin" "$work/local/mftp-back.bin" "$work/local/mftp-a-back.bin"; do
    same "$f"
  done
  for i in "${!times[@]}"; do
    if [ -z "${best[$i]:-}" ] || awk -v t="${times[$i]}" -v b="${best[$i]}" 'BEGIN { exit !(t < b) }'; then
      best[$i]=${times[$i]}
    fi
  done
done

echo "file: $size_mib MiB, server: pyftpdlib${tls:+ (explicit TLS)} on 127.0.0.1:$port, best of $runs rounds"
printf '%-26s %8s %10s\n' "transfer" "seconds" "MiB/s"
for i in "${!names[@]}"; do
  printf '%-26s %8.3f %10.1f\n' "${names[$i]}" "${best[$i]}" \
    "$(awk -v s="$size_mib" -v t="${best[$i]}" 'BEGIN { print s / t }')"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "mftp/curl throughput, passive: upload $(ratio "${best[0]}" "${best[1]}") (target >= 0.5)," \
     "download $(ratio "${best[3]}" "${best[4]}") (target >= 0.8)"
echo "all copies identical"
