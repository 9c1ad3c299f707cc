#!/usr/bin/env bash
# Records a real 8-bit RDP session and turns it into a test movie.
#
# Not run by CI. Needs the Debian packages xrdp, freerdp2-x11, xvfb, x11-apps,
# xterm, tigervnc-standalone-server and imagemagick, and a configured build
# folder, in which it builds the converter (convert_capture.cpp, beside this file):
#
#   bash player/movie/tests/recording/record.sh build/<dir> [seconds]
#
# What happens, everything on 127.0.0.1 only:
#   1. Xvnc (display :71, VNC port 5971, no authentication, local only) shows a
#      small desktop: an xterm that prints coloured text, xclock and xlogo.
#   2. xrdp (port 3391, TLS, its own configuration below) serves that desktop
#      through its VNC module, at 8 bits per pixel, without bulk compression.
#   3. xfreerdp connects from its own Xvfb (display :72) at /bpp:8 with
#      compression and the offscreen cache off. FreeRDP's transport log at
#      TRACE level writes every PDU after TLS into a packet capture
#      (/tmp/wlog/<pid>.pcap).
#   4. At the end the desktop programs are paused, the client's screen is
#      saved (xwd, then PNG), the client is stopped, and convert_capture turns the
#      server's updates into a movie (Share Data PDUs and fast-path update
#      lists; the packet times become the record delays).
# Results: player/movie/tests/data/xrdp_session.qmv and xrdp_session_end.png,
# and a copy of the movie as player/demo/demo.qmv.
set -euo pipefail

build=${1:?a configured build folder}
seconds=${2:-25}
size=400x300
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
work=$(mktemp -d /tmp/player-recording.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -CONT "$pid" 2>/dev/null || true; kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

start() {  # start <log> <command...>: runs in the background, remembers the process
  local log=$1; shift
  "$@" >"$work/$log" 2>&1 &
  pids+=($!)
}

# 1. The desktop.
start xvnc.log Xvnc :71 -geometry "$size" -depth 24 -rfbport 5971 -localhost -nolisten tcp \
  -SecurityTypes None -AlwaysShared
sleep 1
desktop=()
start xterm.log env DISPLAY=:71 xterm -geometry 44x14+8+8 -e bash -c '
  colours=(31 32 33 34 35 36)
  for i in $(seq 1 200); do
    c=${colours[$((i % 6))]}
    printf "\e[1;%sm%3d\e[0m  recorded line of text %s\n" "$c" "$i" "$(date +%T)"
    sleep 0.25
  done'
desktop+=("${pids[-1]}")
start xclock.log env DISPLAY=:71 xclock -geometry 110x110+280+180 -update 1
desktop+=("${pids[-1]}")
start xlogo.log env DISPLAY=:71 xlogo -geometry 90x90+300+20
sleep 1

# 2. The server.
cat >"$work/xrdp.ini" <<INI
[Globals]
ini_version=1
fork=false
port=tcp://127.0.0.1:3391
use_vsock=false
security_layer=tls
crypt_level=none
certificate=/etc/xrdp/cert.pem
key_file=/etc/xrdp/key.pem
ssl_protocols=TLSv1.2, TLSv1.3
autorun=session
allow_channels=true
allow_multimon=false
bitmap_cache=true
bitmap_compression=true
bulk_compression=false
max_bpp=8
new_cursors=false
use_fastpath=both
require_credentials=true

[Logging]
LogFile=$work/xrdp.log
LogLevel=INFO
EnableSyslog=false

[session]
name=session
lib=libvnc.so
ip=127.0.0.1
port=5971
username=na
password=na
INI
start xrdp.out xrdp --nodaemon --config "$work/xrdp.ini"
sleep 1

# 3. The client, with the transport capture.
start xvfb.log Xvfb :72 -screen 0 "${size}x24" -nolisten tcp
sleep 1
rm -rf /tmp/wlog
env DISPLAY=:72 WLOG_LEVEL=INFO WLOG_FILTER="com.freerdp.core.transport:TRACE" \
  xfreerdp /v:127.0.0.1:3391 /u:na /p:na /bpp:8 -compression -offscreen-cache /cert:ignore \
  /size:"$size" -decorations -clipboard /relax-order-checks >"$work/xfreerdp.log" 2>&1 &
client=$!
pids+=($client)
sleep "$seconds"

# 4. The desktop is held still so that nothing reaches the client after the
#    last picture is taken; then the movie.
kill -STOP "${desktop[@]}"
sleep 2
DISPLAY=:72 xwd -root -silent >"$work/end.xwd"
kill "$client"
sleep 1
capture=$(ls /tmp/wlog/*.pcap | head -n 1)
convert "xwd:$work/end.xwd" -strip "png24:$here/../data/xrdp_session_end.png"
cmake --build "$build" --target convert_capture
"$build/player/movie/convert_capture" "$capture" "$here/../data/xrdp_session.qmv" "$size"
mkdir -p "$root/player/demo"
cp "$here/../data/xrdp_session.qmv" "$root/player/demo/demo.qmv"
echo "recorded into $work"
