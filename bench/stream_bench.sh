#!/usr/bin/env bash
# Very long reports: the 5-column table of pdf_bench.sh at 50,000, 1,000,000 and 5,000,000 rows,
# laid out a band of rows at a time (the columns measured over every band first, the pages cut band
# by band, each page drawn from its band laid out again), against the goals of a streamed layout.
#   -o:      start -> PDF written -> exit: wall seconds, peak RSS, pages, exit status and the lines
#            of error.log when refused or failed; beside wkhtmltopdf turning the report file of a
#            generate-only run (PrintMetod=2, made once per size) into a PDF;
#   preview: at 5,000, 50,000 and 1,000,000 rows, the seconds from the report file named in temp/
#            (the report generated; it is written under a temporary name and renamed once whole)
#            to the first page drawn on screen (bench/page_shown.c watches the window's pixels),
#            and the peak memory of the whole run.
# Every run has a time limit ("timeout") and a memory ceiling ("over cap": killed once the RSS of
# its processes passes it, so that a contender does not take the memory of everything else on the
# machine). The contenders take turns in each round, each round starting with the next one, and
# the median of the rounds is shown; refusals and failures are shown as such, with their figures.
# With REPORTPRINT_BENCH_BASELINE naming another build of the program (an earlier version), it runs
# as one more contender, for figures before and after a change.
# Usage: bench/stream_bench.sh [ROUNDS]   (1 when not given)
#   SIZES="50000 1000000": only these of the sizes above, in each part that has them;
#   PARTS="preview": only these of the parts "pdf" and "preview";
#   STREAM_BENCH_TIMEOUT: seconds a run may take (1200);
#   STREAM_BENCH_MEMORY_CAP_MIB: the memory ceiling of a run (half the machine's memory);
#   REPORTPRINT_BENCH_BUILD: the build folder (build-bench when not set).
set -Eeuo pipefail
# A step of the script itself that fails ends it with a line that says which.
trap 'echo "ERROR: bench/stream_bench.sh line $LINENO: $BASH_COMMAND: status $?" >&2' ERR
rounds=${1:-1}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [ROUNDS]" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
build=${REPORTPRINT_BENCH_BUILD:-$root/build-bench}
baseline=${REPORTPRINT_BENCH_BASELINE:-}
time_limit=${STREAM_BENCH_TIMEOUT:-1200}
memory_cap_mib=${STREAM_BENCH_MEMORY_CAP_MIB:-$(awk '/^MemTotal:/ {printf "%d", $2 / 2048}' /proc/meminfo)}
[[ $time_limit =~ ^[1-9][0-9]*$ ]] || { echo "ERROR: STREAM_BENCH_TIMEOUT=$time_limit is no count of seconds" >&2; exit 2; }
[[ $memory_cap_mib =~ ^[1-9][0-9]*$ ]] || { echo "ERROR: STREAM_BENCH_MEMORY_CAP_MIB=$memory_cap_mib is no count of MiB" >&2; exit 2; }
pdf_sizes=(50000 1000000 5000000)
preview_sizes=(5000 50000 1000000)
caption='Остатки на складе'
title_suffix=' (предварительный просмотр)'
# The goals of a page engine that streams its pages, shown beside today's figures.
goal_peak_mib=300
goal_growth_mib=50
goal_time_ratio=0.5
goal_first_page_seconds=0.5

# only_chosen SIZE...: those of the sizes that SIZES names, all of them without it.
only_chosen() {
  local n
  for n in "$@"; do
    [ -z "${SIZES:-}" ] || [[ " $SIZES " == *" $n "* ]] && echo "$n"
  done
  return 0
}
if [ -n "${SIZES:-}" ]; then
  for n in $SIZES; do
    [[ " ${pdf_sizes[*]} ${preview_sizes[*]} " == *" $n "* ]] ||
      { echo "ERROR: SIZES: $n is none of ${pdf_sizes[*]} ${preview_sizes[*]}" >&2; exit 2; }
  done
fi
parts=${PARTS:-pdf preview}
for part in $parts; do
  [[ $part == pdf || $part == preview ]] || { echo "ERROR: PARTS: $part is neither pdf nor preview" >&2; exit 2; }
done
mapfile -t pdf_sizes < <([[ " $parts " == *" pdf "* ]] && only_chosen "${pdf_sizes[@]}")
mapfile -t preview_sizes < <([[ " $parts " == *" preview "* ]] && only_chosen "${preview_sizes[@]}")
all_sizes=$(printf '%s\n' "${pdf_sizes[@]}" "${preview_sizes[@]}" | grep . | sort -n -u | tr '\n' ' ')
largest=$(tr ' ' '\n' <<<"$all_sizes" | grep . | tail -n 1)

# shellcheck source=../scripts/lib/packages.sh
source "$root/scripts/lib/packages.sh"
install_packages wkhtmltopdf xdotool poppler-utils time libx11-dev
# shellcheck source=../scripts/lib/xvfb.sh
source "$root/scripts/lib/xvfb.sh"
# shellcheck source=../scripts/lib/printing.sh
source "$root/scripts/lib/printing.sh"
# shellcheck source=../scripts/lib/mariadb.sh
source "$root/scripts/lib/mariadb.sh"
# shellcheck source=lib/goods.sh
source "$root/bench/lib/goods.sh"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/reportprint-stream-bench-XXXXXX")
session=
timer=
watcher=
stop_runs() {
  if [ -n "$session" ]; then pkill -KILL -s "$session" 2>/dev/null || true; fi
  if [ -n "$timer" ]; then pkill -P "$timer" 2>/dev/null || true; fi
  if [ -n "$watcher" ]; then kill "$watcher" 2>/dev/null || true; fi
}
trap 'stop_runs; stop_mariadb; stop_xvfb; rm -rf "$tmp"' EXIT

contenders=(reportprint)
declare -A program=([reportprint]=$build/reportprint)
build_contenders "$build" "$baseline"

filled_at=$EPOCHREALTIME
start_goods_servers "$largest"
echo "  $largest rows of goods in $(seconds_between "${filled_at/[^0-9]/}" "${EPOCHREALTIME/[^0-9]/}") s"

sources=$tmp/sources
mkdir -p "$sources"
write_goods_reports "$sources" "$caption" "$all_sizes" "0 2"

declare -A figures   # "contender size" -> space-separated figures of the rounds
declare -A broken=() # "contender size" -> what went wrong, for the lines under the tables
declare -A outcome=() # "contender size" -> how its runs ended: ok, refused, timeout, over cap, status N

share_one_home

# note_outcome CONTENDER SIZE OUTCOME [DETAIL]: how one run ended, and what went wrong if it did.
note_outcome() {
  local key="$1 $2" previous=${outcome[$1 $2]:-}
  [[ ",$previous," == *",$3,"* ]] || outcome[$key]=${previous:+$previous,}$3
  [ -z "${4:-}" ] || broken[$key]=$4
}

# log_lines FOLDER: the entries of the run's error.log without their timestamps, on one line.
log_lines() {
  [ -s "$1/error.log" ] || { echo "(error.log empty)"; return 0; }
  cut -c 27- "$1/error.log" | head -n 4 | paste -s -d '|' | sed 's/|/ | /g' | cut -c 1-400
}

# session_rss SESSION: the KiB of resident memory of every process of the session, none when it
# has gone (ps then fails, and a run can end between two looks at it).
session_rss() { { ps -o rss= -s "$1" 2>/dev/null || true; } | awk '{kib += $1} END {print kib + 0}'; }

# capped_run FOLDER COMMAND...: the command in FOLDER, in a session of its own, under the time limit
# and the memory ceiling; its output into FOLDER/out.log. Sets run_seconds, run_peak (KiB; time's
# figure, or the RSS seen when it was stopped over the ceiling) and run_end (ok, timeout, over
# cap, status N).
capped_run() {
  local folder=$1 start end status=0 rss seen=0
  shift
  rm -f "$tmp/peak"
  start=${EPOCHREALTIME/[^0-9]/}
  # A background job of a script is no group leader, so setsid makes the session without a fork
  # and its id is the job's.
  (cd "$folder" && exec setsid /usr/bin/time -f '%M' -o "$tmp/peak" timeout -k 10 "$time_limit" "$@" \
    >"$folder/out.log" 2>&1) &
  session=$!
  while kill -0 "$session" 2>/dev/null; do
    rss=$(session_rss "$session")
    ((rss <= seen)) || seen=$rss
    if ((rss > memory_cap_mib * 1024)); then
      # By the session: timeout puts itself and the command into a process group of their own.
      pkill -KILL -s "$session" 2>/dev/null || true
      break
    fi
    sleep 0.2
  done
  wait "$session" || status=$?
  end=${EPOCHREALTIME/[^0-9]/}
  session=
  run_seconds=$(seconds_between "$start" "$end")
  run_peak=$(tail -n 1 "$tmp/peak" 2>/dev/null | grep -x '[0-9][0-9]*' || echo "$seen")
  case $status in
    0) run_end=ok ;;
    124) run_end=timeout ;;
    *) if ((seen > memory_cap_mib * 1024)); then run_end="over cap"; else run_end="status $status"; fi ;;
  esac
}

# reportprint_command CONTENDER SETTINGS [ARGS...]: the command line of the program in a work
# folder, into command[]; "localhost" goes through Connector/C's default socket, set here to the private one.
reportprint_command() {
  local name=$1 settings=$2
  shift 2
  command=("${isolated[@]}" TMPDIR="$tmp/work" MYSQL_UNIX_PORT="$REPORTPRINT_TEST_DB_SOCKET" "${program[$name]}"
    -s localhost -u root -d bench -f "$settings" "$@")
}

# fresh_work_folder: the work folder with the templates and settings, temp/, and no logs.
fresh_work_folder() {
  rm -rf "$tmp/work"
  mkdir -p "$tmp/work/temp"
  cp "$sources"/* "$tmp/work/"
}

# generate ROWS: the report file of a PrintMetod=2 run, kept as $tmp/report-ROWS.html.
generate() {
  local n=$1 report
  fresh_work_folder
  reportprint_command reportprint "method2-$n.ini"
  capped_run "$tmp/work" "${command[@]}"
  report=$(find "$tmp/work/temp" -maxdepth 1 -name '*.html' | head -n 1)
  if [ "$run_end" = ok ] && [ -n "$report" ]; then
    mv "$report" "$tmp/report-$n.html"
    record generate "$n" "$run_seconds"
    record "generate peak" "$n" "$run_peak"
    record "generate MiB" "$n" "$(($(stat -c %s "$tmp/report-$n.html") >> 20))"
  else
    note_outcome generate "$n" "$run_end" "$run_end after $run_seconds s: $(log_lines "$tmp/work")"
  fi
  rm -rf "$tmp/work"
}

# pdf_run CONTENDER ROWS: one -o run of reportprint (or of the baseline), or wkhtmltopdf's run on the
# report file of that size.
pdf_run() {
  local name=$1 n=$2 pdf=$tmp/out.pdf pages
  fresh_work_folder
  rm -f "$pdf"
  if [ "$name" = wkhtmltopdf ]; then
    [ -f "$tmp/report-$n.html" ] || { note_outcome wkhtmltopdf "$n" "no report" "no report file to convert"; return 0; }
    capped_run "$tmp/work" "${isolated[@]}" wkhtmltopdf -q "$tmp/report-$n.html" "$pdf"
  else
    reportprint_command "$name" "method0-$n.ini" -o "$pdf"
    capped_run "$tmp/work" "${command[@]}"
  fi
  record "$name" "$n" "$run_seconds"
  record "$name peak" "$n" "$run_peak"
  pages=''
  [ "$run_end" != ok ] || pages=$(pdf_pages "$pdf")
  if [ "$run_end" = ok ] && [ -n "$pages" ]; then
    note_outcome "$name" "$n" ok
    record "$name pages" "$n" "$pages"
  elif [ "$name" = wkhtmltopdf ]; then
    note_outcome "$name" "$n" "${run_end/#ok/no PDF}" \
      "${run_end/#ok/no PDF} after $run_seconds s: $(tail -n 2 "$tmp/work/out.log" | paste -s -d ' ' | cut -c 1-300)"
  else
    local end=$run_end
    grep -q 'Not enough memory to lay out' "$tmp/work/error.log" 2>/dev/null && end=refused
    note_outcome "$name" "$n" "$end" "$end ($run_end) after $run_seconds s: $(log_lines "$tmp/work")"
  fi
  rm -rf "$tmp/work" "$pdf"
}

# preview CONTENDER ROWS: start -> report file named -> first page drawn on screen -> Escape ->
# exit, in the work folder; the peak memory is that of the whole run. A refusal's message box is
# answered with Return, as a user would.
preview() {
  local name=$1 n=$2 run=$tmp/work started named='' drawn='' w='' status=0 pid='' end='' deadline
  fresh_work_folder
  reportprint_command "$name" "method0-$n.ini"
  started=${EPOCHREALTIME/[^0-9]/}
  (cd "$run" && exec /usr/bin/time -f '%M' -o "$run/peak" timeout -k 10 "$time_limit" "${command[@]}" \
    >"$run/stdout" 2>"$run/stderr") &
  timer=$!
  while [ -z "$pid" ] && kill -0 "$timer" 2>/dev/null; do
    pid=$(pgrep -f -n "method0-$n.ini" 2>/dev/null | while read -r p; do
      [ "$(cat "/proc/$p/comm" 2>/dev/null)" = reportprint ] && echo "$p"; done || true)
  done
  if [ -n "$pid" ]; then
    # The window and its page are waited for beside the watch on error.log, which a refusal writes
    # while its message box stands over the window.
    (w=$(window_named "$pid" "$caption$title_suffix" "$time_limit") && "$tmp/page_shown" "$w" "$pid" "$time_limit" &&
      echo "${EPOCHREALTIME/[^0-9]/} $w" >"$run/drawn") >/dev/null 2>&1 &
    watcher=$!
    deadline=$((SECONDS + time_limit))
    while kill -0 "$watcher" 2>/dev/null; do
      if [ -z "$named" ] && compgen -G "$run/temp/*.html" >/dev/null; then named=${EPOCHREALTIME/[^0-9]/}; fi
      if [ -s "$run/error.log" ] && grep -q 'Not enough memory to lay out' "$run/error.log"; then end=refused; break; fi
      ((SECONDS < deadline)) || { end=timeout; break; }
      sleep 0.005
    done
    kill "$watcher" 2>/dev/null || true
    wait "$watcher" 2>/dev/null || true
    watcher=
  fi
  if [ -s "$run/drawn" ]; then
    read -r drawn w <"$run/drawn"
    # A key pressed while the progress window goes away can be lost with the focus it had.
    for _ in $(seq 50); do
      press_key "$w" Escape 2>/dev/null || break
      for _ in $(seq 20); do kill -0 "$pid" 2>/dev/null && sleep 0.01 || break 2; done
    done
  elif [ "$end" = refused ]; then
    answer_windows "$pid" 30
  fi
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then pkill -P "$timer" 2>/dev/null || true; fi
  wait "$timer" || status=$?
  timer=
  record "$name preview peak" "$n" "$(tail -n 1 "$run/peak" 2>/dev/null | grep -x '[0-9][0-9]*' || true)"
  [ -z "$named" ] || record "$name generated" "$n" "$(seconds_between "$started" "$named")"
  if [ -n "$drawn" ] && [ "$status" = 0 ]; then
    note_outcome "$name preview" "$n" ok
    record "$name preview" "$n" "$(seconds_between "${named:-$started}" "$drawn")"
    record "$name drawn" "$n" "$(seconds_between "$started" "$drawn")"
  else
    [ -n "$end" ] || end="no page"
    note_outcome "$name preview" "$n" "$end" "$end, status $status: $(log_lines "$run")"
  fi
  rm -rf "$run"
}

for n in "${pdf_sizes[@]}"; do
  echo "Generating the report file of $n rows..."
  generate "$n"
done
pdf_contenders=("${contenders[@]}" wkhtmltopdf)
for round in $(seq "$rounds"); do
  echo "Round $round of $rounds..."
  # Each round starts with the next contender, so that none always runs first.
  shift_by=$(((round - 1) % ${#pdf_contenders[@]}))
  turn=("${pdf_contenders[@]:$shift_by}" "${pdf_contenders[@]:0:$shift_by}")
  for n in "${pdf_sizes[@]}"; do
    for name in "${turn[@]}"; do pdf_run "$name" "$n"; done
  done
  shift_by=$(((round - 1) % ${#contenders[@]}))
  turn=("${contenders[@]:$shift_by}" "${contenders[@]:0:$shift_by}")
  for n in "${preview_sizes[@]}"; do
    for name in "${turn[@]}"; do preview "$name" "$n"; done
  done
done

declare -g -A med=()
# shellcheck disable=SC2034 # read by get (bench/lib/goods.sh)
for key in "${!figures[@]}"; do med[$key]=$(median "${figures[$key]}"); done
# status CONTENDER ROWS: how its runs ended.
status_of() { echo "${outcome[$1 $2]:-n/a}"; }
# completed CONTENDER ROWS: true when every run of it ended well.
completed() { [ "$(status_of "$1" "$2")" = ok ]; }
# when_completed CONTENDER ROWS FIGURE: the figure, or nothing unless every run ended well.
when_completed() { if completed "$1" "$2"; then echo "$3"; fi; }
# per_100k SECONDS ROWS: seconds per 100,000 rows.
per_100k() { awk -v s="$1" -v n="$2" 'BEGIN {if (s == "") print ""; else printf "%.3f", s * 100000 / n}'; }
# verdict VALUE LIMIT: met or MISSED against a goal of at most LIMIT; n/a for no value.
verdict() { awk -v v="$1" -v l="$2" 'BEGIN {if (v == "") print "n/a"; else print (v <= l) ? "met" : "MISSED"}'; }

echo
echo "== -o PDF of the 5-column cp1251 table, and wkhtmltopdf on the report file; median of $rounds rounds"
echo "   seconds from start to exit, peak MiB, pages, how the runs ended; s/100k: seconds per 100,000 rows"
echo "   (limits: $time_limit s and $memory_cap_mib MiB a run)"
for name in "${contenders[@]}"; do
  printf '%-11s %7s | %8s %6s | %8s %6s %6s %-8s %7s | %8s %6s %6s %-8s %7s | %5s | %s\n' "$name" rows \
    generate "MiB" seconds MiB pages ended s/100k wkhtmltopdf MiB pages ended s/100k "t/wk" \
    "goals: peak <= $goal_peak_mib MiB, t/wk <= $goal_time_ratio"
  for n in "${pdf_sizes[@]}"; do
    seconds=$(get "$name" "$n") peak=$(get "$name peak" "$n")
    wk_seconds=$(get wkhtmltopdf "$n")
    ratio=''
    completed "$name" "$n" && completed wkhtmltopdf "$n" && ratio=$(quotient "$seconds" "$wk_seconds")
    printf '%-11s %7s | %8s %6s | %8s %6s %6s %-8s %7s | %8s %6s %6s %-8s %7s | %5s | peak %s, time %s\n' '' "$n" \
      "$(fmt %.3f "$(get generate "$n")")" "$(fmt %d "$(get "generate MiB" "$n")")" \
      "$(fmt %.3f "$seconds")" "$(mib "$peak")" "$(fmt %d "$(get "$name pages" "$n")")" "$(status_of "$name" "$n")" \
      "$(fmt %.3f "$(when_completed "$name" "$n" "$(per_100k "$seconds" "$n")")")" \
      "$(fmt %.3f "$wk_seconds")" "$(mib "$(get "wkhtmltopdf peak" "$n")")" \
      "$(fmt %d "$(get "wkhtmltopdf pages" "$n")")" "$(status_of wkhtmltopdf "$n")" \
      "$(fmt %.3f "$(when_completed wkhtmltopdf "$n" "$(per_100k "$wk_seconds" "$n")")")" "${ratio:-n/a}" \
      "$(verdict "$(when_completed "$name" "$n" "$(mib "$peak" %.1f)")" "$goal_peak_mib")" \
      "$(verdict "$ratio" "$goal_time_ratio")"
  done
  first='' last=''
  ((${#pdf_sizes[@]} == 0)) || first=${pdf_sizes[0]} last=${pdf_sizes[-1]}
  if [ "$first" = 50000 ] && [ "$last" = 5000000 ] && completed "$name" "$first" && completed "$name" "$last"; then
    growth=$(awk -v a="$(get "$name peak" "$first")" -v b="$(get "$name peak" "$last")" 'BEGIN {printf "%.1f", (b - a) / 1024}')
    echo "   peak growth from 50,000 to 5,000,000 rows: $growth MiB (goal: under $goal_growth_mib MiB):" \
      "$(awk -v g="$growth" -v l="$goal_growth_mib" 'BEGIN {print (g < l) ? "met" : "MISSED"}')"
  else
    echo "   peak growth from 50,000 to 5,000,000 rows (goal: under $goal_growth_mib MiB): n/a, not both measured to the end"
  fi
  echo "   time linear in the rows (goal): s/100k the same at every size"
done
echo "   ended: ok, refused (the memory estimate), timeout, over cap (killed above $memory_cap_mib MiB), status N"

echo
echo "== Preview: report file named (generated) -> first page drawn on screen; median of $rounds rounds"
for name in "${contenders[@]}"; do
  printf '%-11s %7s | %9s %9s %9s %6s %-8s | %s\n' "$name" rows generated "1st page" "from start" MiB ended \
    "goal: 1st page within $goal_first_page_seconds s"
  for n in "${preview_sizes[@]}"; do
    first_page=$(get "$name preview" "$n")
    printf '%-11s %7s | %9s %9s %9s %6s %-8s | %s\n' '' "$n" "$(fmt %.3f "$(get "$name generated" "$n")")" \
      "$(fmt %.3f "$first_page")" "$(fmt %.3f "$(get "$name drawn" "$n")")" "$(mib "$(get "$name preview peak" "$n")")" \
      "$(status_of "$name preview" "$n")" \
      "$(verdict "$(when_completed "$name preview" "$n" "$first_page")" "$goal_first_page_seconds")"
  done
done
echo "   generated: start -> report file named in temp/; 1st page: from then to the page drawn;"
echo "   from start: start -> page drawn; MiB: peak of the whole run"

if [ ${#broken[@]} -gt 0 ]; then
  echo
  echo "== Runs that did not complete"
  for key in "${!broken[@]}"; do echo "$key rows: ${broken[$key]}"; done | sort -k 1,1 -k 2n
fi
