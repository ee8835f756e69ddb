#!/usr/bin/env bash
# Preview and direct-print speed of reportprint on tables of 5,000, 20,000 and 50,000 rows, with
# headless Chromium printing the same report files to PDF beside it:
#   preview:  start -> preview window mapped -> Escape, again every 0.1 s -> exit (the exit is the
#             figure: the program draws the first page before it reads the key; the first page
#             alone is bench/first_page_bench.sh's figure);
#   Chromium: the report file the preview run left in temp/, printed to PDF;
#   print:    start -> GTK printer dialog answered with "Print to File" -> exit, and the PDF's pages.
# The contenders take turns in each round, and the median of the rounds is shown.
# Usage: bench/preview_bench.sh [ROUNDS]   (3 when not given)
set -euo pipefail
rounds=${1:-3}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [ROUNDS]" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
sizes=(5000 20000 50000)
caption='Остатки на складе'
title_suffix=' (предварительный просмотр)'

# shellcheck source=../scripts/lib/packages.sh
source "$root/scripts/lib/packages.sh"
install_packages xdotool poppler-utils chromium time
# shellcheck source=../scripts/lib/xvfb.sh
source "$root/scripts/lib/xvfb.sh"
# shellcheck source=../scripts/lib/printing.sh
source "$root/scripts/lib/printing.sh"
# shellcheck source=../scripts/lib/mariadb.sh
source "$root/scripts/lib/mariadb.sh"
# shellcheck source=lib/goods.sh
source "$root/bench/lib/goods.sh"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/reportprint-preview-bench-XXXXXX")
pid=
# A program still running when the script is stopped would otherwise outlive its servers.
trap 'if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi; stop_mariadb; stop_xvfb; rm -rf "$tmp"' EXIT

echo "Building..."
build_release_program "$root/build-bench" "$tmp/build.log"
program=$root/build-bench/reportprint

start_goods_servers

# The settings and templates of every size, copied into each run's own folder.
sources=$tmp/sources
mkdir -p "$sources"
write_goods_reports "$sources" "$caption" "${sizes[*]}" "0 1"
chromium_home=$tmp/chromium-home
mkdir -p "$chromium_home"

declare -A figures   # "contender size" -> space-separated figures of the rounds
declare -A broken=() # "contender size" -> what went wrong
declare -A crashes=() # size -> rounds in which Chromium's renderer crashed

# Kept quietly, unlike the shared record.
record() { figures[$1 $2]+="$3 "; }

# new_run NAME: a fresh folder that is both the working folder and HOME of one run, so that GTK's
# state and the "Print to File" output (output.pdf) stay in it.
new_run() {
  run=$tmp/run-$1
  rm -rf "$run"
  mkdir -p "$run/temp"
  cp "$sources"/* "$run/"
}

# launch SETTINGS: the program in the background in $run, under time and a 900 s timeout; sets
# $started (microseconds), $timer (the time process) and $pid (the program itself).
launch() {
  local middle=''
  started=${EPOCHREALTIME/[^0-9]/}
  # "localhost" goes through Connector/C's default socket, set here to the private one.
  (cd "$run" && exec "${isolated[@]}" HOME="$run" TMPDIR="$run" MYSQL_UNIX_PORT="$REPORTPRINT_TEST_DB_SOCKET" \
    /usr/bin/time -f '%M' -o "$run/peak" timeout 900 "$program" -s localhost -u root -d bench -f "$1" \
    >"$run/stdout" 2>"$run/stderr") &
  timer=$!
  pid=
  while [ -z "$pid" ] && kill -0 "$timer" 2>/dev/null; do
    [ -n "$middle" ] || middle=$(cat "/proc/$timer/task/$timer/children" 2>/dev/null || true)
    [ -n "$middle" ] && pid=$(cat "/proc/${middle%% *}/task/${middle%% *}/children" 2>/dev/null || true)
    pid=${pid%% *}
  done
}

# wait_for_run: waits for the timed run of launch; sets $ended (microseconds) and $status.
wait_for_run() {
  status=0
  wait "$timer" || status=$?
  ended=${EPOCHREALTIME/[^0-9]/}
  pid=
}

why() { echo "status $status; error.log: $(tail -n 1 "$run/error.log" 2>/dev/null || echo '(none)');" \
  "stderr: $(grep -v -e D-Bus -e '^$' "$run/stderr" | tail -n 2 | tr '\n' ' ')"; }

# run_preview ROWS: one preview run; its report file is left as $tmp/report-ROWS.html.
run_preview() {
  local n=$1 w mapped report rows
  new_run "preview-$n"
  rm -f "$tmp/report-$n.html"
  launch "method0-$n.ini"
  if w=$(window_named "$pid" "$caption$title_suffix" 600); then
    mapped=${EPOCHREALTIME/[^0-9]/}
    # A long report is laid out under a progress window that keeps the keys from the preview, and
    # a key pressed as that window goes can be lost with the focus it had: Escape until it ends.
    while kill -0 "$pid" 2>/dev/null; do
      press_key "$w" Escape 2>/dev/null || break
      for _ in $(seq 10); do kill -0 "$pid" 2>/dev/null && sleep 0.01 || break; done
    done
    wait_for_run
  else
    wait_for_run
    broken[preview $n]="no preview window: $(why)"
    return
  fi
  if [ "$status" != 0 ]; then
    broken[preview $n]="exit $(why)"
    return
  fi
  record preview "$n" "$(seconds_between "$started" "$ended")"
  record mapped "$n" "$(seconds_between "$started" "$mapped")"
  record peak "$n" "$(tail -n 1 "$run/peak")"
  report=$(find "$run/temp" -maxdepth 1 -name '*.html' | head -n 1)
  if [ -z "$report" ]; then
    broken[chromium $n]="the preview run left no report in temp/"
    return
  fi
  # Chromium's figures compare like with like only if the report holds every row.
  rows=$(grep -o '<tr>' "$report" | wc -l || true)
  [ "$rows" = "$n" ] || echo "NOTE: the report of $n rows holds $rows table rows." >&2
  mv "$report" "$tmp/report-$n.html"
}

dumps() { find "$chromium_home" -name '*.dmp' 2>/dev/null | wc -l; }

# run_chromium ROWS: Chromium printing the report of the preview run. A crashed renderer still
# ends Chromium with 0 but writes no PDF; the time until then is kept as a lower bound.
run_chromium() {
  local n=$1 start end pages before
  [ -f "$tmp/report-$n.html" ] || return 0
  rm -f "$tmp/chromium.pdf"
  before=$(dumps)
  start=${EPOCHREALTIME/[^0-9]/}
  status=0
  "${isolated[@]}" HOME="$chromium_home" TMPDIR="$chromium_home" timeout 900 \
    chromium --headless --no-sandbox --disable-gpu --print-to-pdf="$tmp/chromium.pdf" \
    "file://$tmp/report-$n.html" >"$tmp/chromium.log" 2>&1 || status=$?
  end=${EPOCHREALTIME/[^0-9]/}
  pages=$(pdf_pages "$tmp/chromium.pdf")
  if [ "$status" = 0 ] && [ -z "$pages" ] && [ "$(dumps)" -gt "$before" ]; then
    crashes[$n]=$((${crashes[$n]:-0} + 1))
  elif [ "$status" != 0 ] || [ -z "$pages" ]; then
    broken[chromium $n]="status $status, pages '$pages': $(tail -n 2 "$tmp/chromium.log" | tr '\n' ' ')"
    return
  else
    record "chromium pages" "$n" "$pages"
  fi
  record chromium "$n" "$(seconds_between "$start" "$end")"
  rm -f "$tmp/chromium.pdf" "$tmp/report-$n.html"
}

# run_print ROWS: one direct print answered with "Print to File".
run_print() {
  local n=$1 w shown confirmed attempts pages
  new_run "print-$n"
  launch "method1-$n.ini"
  if ! w=$(window_named "$pid" Print 600); then
    wait_for_run
    broken[print $n]="no printer dialog: $(why)"
    return
  fi
  shown=${EPOCHREALTIME/[^0-9]/}
  print_to_file "$pid" "$w" || true
  confirmed=$PRESSED_AT attempts=$PRESSES
  wait_for_run
  pages=$(pdf_pages "$run/output.pdf")
  if [ "$status" != 0 ] || [ -z "$pages" ]; then
    broken[print $n]="pages '$pages' after $attempts confirmations: $(why)"
    return
  fi
  record print "$n" "$(seconds_between "$started" "$ended")"
  record dialog "$n" "$(seconds_between "$started" "$shown")"
  record "after dialog" "$n" "$(seconds_between "$confirmed" "$ended")"
  record pages "$n" "$pages"
  if [ "$attempts" -gt 1 ]; then record confirmations "$n" "$attempts"; fi
  rm -rf "$run"
}

for round in $(seq "$rounds"); do
  echo "Round $round of $rounds..."
  for n in "${sizes[@]}"; do
    run_preview "$n"
    run_chromium "$n"
    run_print "$n"
  done
  rm -rf "$tmp"/run-*
done

take_medians
# Time per row at the largest size over time per row at the smallest.
growth() {
  local small=${sizes[0]} large=${sizes[-1]}
  quotient "$(awk -v t="$(get "$1" "$large")" -v n="$large" 'BEGIN {if (t != "") print t / n}')" \
    "$(awk -v t="$(get "$1" "$small")" -v n="$small" 'BEGIN {if (t != "") print t / n}')" '%.2f'
}

echo
echo "== Preview, Chromium and direct print of a 5-column cp1251 table, median of $rounds rounds"
echo "   preview: start to exit, Escape sent as soon as the window is mapped (mapped: start to map)"
echo "   print: start to exit; dialog: start to printer dialog shown; after: dialog confirmed to exit"
printf '%7s %8s %7s %9s %9s %8s | %8s %7s %7s %6s %6s\n' rows preview mapped "peak MiB" chromium \
  ratio print dialog after pages "chr.pg"
for n in "${sizes[@]}"; do
  printf '%7s %8s %7s %9s %9s %8s | %8s %7s %7s %6s %6s\n' "$n" \
    "$(fmt %.3f "$(get preview "$n")")" "$(fmt %.3f "$(get mapped "$n")")" \
    "$(mib "$(get peak "$n")" %.1f)" \
    "$(fmt %.3f "$(get chromium "$n")")${crashes[$n]:+!}" \
    "${crashes[$n]:+<}$(quotient "$(get preview "$n")" "$(get chromium "$n")" '%.3f')" \
    "$(fmt %.3f "$(get print "$n")")" "$(fmt %.3f "$(get dialog "$n")")" \
    "$(fmt %.3f "$(get "after dialog" "$n")")" "$(fmt %d "$(get pages "$n")")" \
    "$(fmt %d "$(get "chromium pages" "$n")")"
done
echo "   ratio = preview / chromium (goal: at most 0.100 at every size); chr.pg = Chromium's pages"
for n in "${!crashes[@]}"; do
  echo "   !: at $n rows Chromium's renderer crashed in ${crashes[$n]} of $rounds rounds and wrote no PDF;" \
    "the figure is the time until it gave up"
done
echo
echo "== Time per row at ${sizes[-1]} rows over time per row at ${sizes[0]} rows (goal: at most 1.50)"
printf '  %-34s %6s\n' preview "$(growth preview)" "print, start to exit" "$(growth print)" \
  "print, dialog confirmed to exit" "$(growth "after dialog")"

for key in "${!figures[@]}"; do
  if [[ $key == confirmations* ]]; then
    echo "NOTE: the printer dialog of ${key#* } rows needed several confirmations: ${figures[$key]}" >&2
  fi
done
exit_if_broken
