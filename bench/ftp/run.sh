#!/usr/bin/env bash
# FTP throughput of mftp (the TMFtp component) beside curl, against one server on loopback
# and one file: upload and download in passive mode (and, for mftp, active mode). Every
# copy is compared byte for byte with the original.
# Usage: bench/ftp/run.sh [SIZE_MIB] [tls|plain] [vsftpd|pyftpdlib]
#   (default 64 MiB, plain, vsftpd; needs mftp built in build/). pyftpdlib's Python server
#   is itself the bottleneck at these speeds; vsftpd is not.
# With "tls" the server requires explicit TLS for login and data, curl runs with
# --ssl-reqd and mftp with --tls, both trusting the server's certificate by --cacert.
# The machine is shared, so the clients take turns and each figure is the best of RUNS
# rounds (default 5).
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
mftp="$top/build/tools/mftp/mftp"
size_mib="${1:-64}"
tls="${2:-}"
server="${3:-vsftpd}"
[ "$tls" = plain ] && tls=""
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
  curl_tls=(--ssl-reqd --cacert "$work/cert.pem")
  mftp_tls=(--tls --cacert "$work/cert.pem")
fi
if [ "$server" = vsftpd ]; then
  # Anonymous with full rights on a free port, as the tests run it (no chroot, no change
  # of user, so it runs without root too).
  port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  chmod 777 "$work/home"
  printf '%s\n' listen=YES listen_address=127.0.0.1 "listen_port=$port" background=NO \
    run_as_launching_user=YES seccomp_sandbox=NO "secure_chroot_dir=$work" \
    anonymous_enable=YES local_enable=NO no_anon_password=YES "anon_root=$work/home" \
    write_enable=YES anon_upload_enable=YES anon_other_write_enable=YES \
    anon_world_readable_only=NO xferlog_enable=NO connect_from_port_20=NO > "$work/vsftpd.conf"
  if [ "$tls" = tls ]; then
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -batch \
      -keyout "$work/key.pem" -out "$work/cert.pem" -days 2 -subj /CN=127.0.0.1 \
      -addext subjectAltName=IP:127.0.0.1 2>/dev/null
    printf '%s\n' ssl_enable=YES allow_anon_ssl=YES force_anon_logins_ssl=YES \
      force_anon_data_ssl=YES ssl_ciphers=HIGH "rsa_cert_file=$work/cert.pem" \
      "rsa_private_key_file=$work/key.pem" >> "$work/vsftpd.conf"
  fi
  /usr/sbin/vsftpd "$work/vsftpd.conf" &
  server_pid=$!
  for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
  done
  url="ftp://127.0.0.1:$port"
else
  if [ "$tls" = tls ]; then
    coproc SERVER { exec /usr/bin/python3 "$top/bench/ftp/ftp_server.py" "$work/home" "$work"; }
  else
    coproc SERVER { exec /usr/bin/python3 "$top/bench/ftp/ftp_server.py" "$work/home"; }
  fi
  server_pid=$SERVER_PID
  read -r port <&"${SERVER[0]}"
  url="ftp://bench:bench@127.0.0.1:$port"
fi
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

echo "file: $size_mib MiB, server: $server${tls:+ (explicit TLS)} on 127.0.0.1:$port, best of $runs rounds"
printf '%-26s %8s %10s\n' "transfer" "seconds" "MiB/s"
for i in "${!names[@]}"; do
  printf '%-26s %8.3f %10.1f\n' "${names[$i]}" "${best[$i]}" \
    "$(awk -v s="$size_mib" -v t="${best[$i]}" 'BEGIN { print s / t }')"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "mftp/curl throughput, passive: upload $(ratio "${best[0]}" "${best[1]}")," \
     "download $(ratio "${best[3]}" "${best[4]}")"
echo "all copies identical"
