# What the benchmarks share: a Release build of the program, the table the preview, first-page and
# PDF benchmarks read, their templates and settings, and how they keep and sum up their figures.
# Source it after scripts/lib/mariadb.sh.

# A run's environment: no XDG folders inherited from the caller.
isolated=(env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME -u XDG_RUNTIME_DIR)

# build_release_program FOLDER LOG: builds reportprint in FOLDER (Release, no tests), the output
# into LOG; on failure shows its end and exits.
build_release_program() {
  if ! { cmake -S "$root" -B "$1" -DCMAKE_BUILD_TYPE=Release -DREPORTPRINT_TESTS=OFF &&
         cmake --build "$1" -j "$(nproc)" --target reportprint; } >"$2" 2>&1; then
    tail -n 30 "$2" >&2
    echo "ERROR: the build failed." >&2
    exit 1
  fi
}

# build_contenders BUILD BASELINE: builds the program in BUILD (into $tmp/build.log), adds the
# contender baseline to the caller's contenders and program[] when BASELINE names another build of
# it, and builds bench/page_shown.c as $tmp/page_shown.
build_contenders() {
  echo "Building..."
  build_release_program "$1" "$tmp/build.log"
  if [ -n "$2" ]; then
    [ -x "$2" ] || { echo "ERROR: REPORTPRINT_BENCH_BASELINE=$2 is no program" >&2; exit 2; }
    contenders+=(baseline)
    program[baseline]=$2
  fi
  cc -O2 -o "$tmp/page_shown" "$root/bench/page_shown.c" -lX11
}

# share_one_home: one HOME for every run, made in the first, so that its caches are there from
# then on, as a user's are.
share_one_home() {
  mkdir -p "$tmp/home"
  isolated+=(HOME="$tmp/home")
}

# start_goods_servers [ROWS]: the X server and the database (scripts/lib/xvfb.sh and mariadb.sh),
# with the table filled.
start_goods_servers() {
  echo "Starting the servers and filling the table..."
  start_xvfb
  start_mariadb
  fill_goods_table "$@"
}

# fill_goods_table [ROWS]: the database bench with ROWS (50,000) rows of goods on the started
# server, in one statement. Every name is Russian, every fifth note NULL; the client speaks cp1251,
# hence the iconv.
fill_goods_table() {
  local rows=${1:-50000}
  [[ $rows =~ ^[1-9][0-9]*$ ]] || { echo "fill_goods_table: $rows is no row count" >&2; return 1; }
  iconv -f utf-8 -t cp1251 <<SQL | "${MARIADB_CLIENT[@]}"
create database bench character set cp1251;
use bench;
create table goods (id int primary key, name varchar(60) not null, qty int not null,
                    price decimal(10,2) not null, note varchar(60) null) default charset=cp1251;
insert into goods
  select seq,
         concat(elt(seq % 5 + 1, 'Болт М8', 'Гайка шестигранная', 'Шайба', 'Ёрш (щётка)', 'Винт'), ' №', seq),
         seq % 1000, (seq % 100000) / 100,
         if(seq % 5 = 0, null, concat('примечание ', seq % 97))
  from seq_1_to_$rows;
SQL
}

# write_goods_reports FOLDER CAPTION SIZE_LIST METHOD_LIST: for every size N, goods-N.html (a
# table block of the first N goods) and methodM-N.ini for every PrintMetod M, all in cp1251.
write_goods_reports() {
  local folder=$1 caption=$2 n method
  for n in $3; do
    iconv -f utf-8 -t cp1251 >"$folder/goods-$n.html" <<HTML
<html><head>
<meta http-equiv="Content-Type" content="text/html; charset=windows-1251">
<title>$caption</title></head><body>
<h3>$caption</h3>
<QUERY_TABLE TableStatement='border=1' NameFields='Код|Наименование|Кол-во|Цена|Примечание'>select id, name, qty, price, note from goods order by id limit $n</QUERY_TABLE>
</body></html>
HTML
    for method in $4; do
      printf '%s\r\n' "PrintMetod=$method" "CaptionWindow=$caption" \
        "HeaderTemplate=<b>$caption</b>, страница @PAGENUM@ из @PAGESCNT@" \
        "FooterTemplate=<i>Страница @PAGENUM@ / @PAGESCNT@</i>" "TemplateFile=goods-$n.html" |
        iconv -f utf-8 -t cp1251 >"$folder/method$method-$n.ini"
    done
  done
}

# record CONTENDER SIZE FIGURE: one figure of a round into the caller's figures[], shown as it
# comes; an empty one is none.
record() {
  [ -n "$3" ] || return 0
  figures[$1 $2]+="$3 "
  printf '  %s, %s rows: %s\n' "$1" "$2" "$3"
}

# median "FIGURES...": the median of space-separated figures; nothing for none.
median() { tr ' ' '\n' <<<"$1" | { grep . || true; } | sort -g | awk '{v[NR] = $1}
  END {if (NR) print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# seconds_between START END: the seconds from one microsecond count to another.
seconds_between() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", (b - a) / 1e6}'; }

# take_medians: med[KEY], the median of the caller's figures[KEY], and none for a key of broken[].
take_medians() {
  declare -g -A med=()
  local key
  for key in "${!figures[@]}"; do med[$key]=$(median "${figures[$key]}"); done
  for key in "${!broken[@]}"; do med[$key]=''; done
}

# get CONTENDER SIZE: the median taken of its figures.
get() { echo "${med[$1 $2]:-}"; }

# fmt FORMAT FIGURE: the figure in a printf format; n/a for none.
fmt() { if [ -z "$2" ]; then echo n/a; else awk -v v="$2" "BEGIN {printf \"$1\", v}"; fi; }

# mib KIB [FORMAT]: KiB as MiB, whole unless FORMAT says otherwise; n/a for none.
mib() { fmt "${2:-%.0f}" "$(awk -v k="$1" 'BEGIN {if (k != "") print k / 1024}')"; }

# quotient A B [FORMAT]: A / B, two decimals unless FORMAT says otherwise; n/a without both or
# with B not above 0.
quotient() { awk -v a="$1" -v b="$2" -v f="${3:-%.2f}" 'BEGIN {if (a == "" || b == "" || b <= 0) print "n/a"; else printf f, a / b}'; }

# exit_if_broken: what went wrong in the runs of the caller's broken[], a line each, and exit 1;
# nothing when nothing did.
exit_if_broken() {
  [ ${#broken[@]} -gt 0 ] || return 0
  local key
  echo
  for key in "${!broken[@]}"; do echo "ERROR: $key rows: ${broken[$key]}" >&2; done
  exit 1
}

# preview_first_page CONTENDER INI KEY: one preview run of INI in a folder of its own ($tmp/run,
# from the files of $sources): start -> the first page drawn on screen (bench/page_shown.c, built
# as $tmp/page_shown) -> Escape -> exit. Sets preview_started, preview_drawn and preview_ended
# (microseconds) and leaves the run's peak memory in $tmp/run/peak; on failure it says what went
# wrong in broken[KEY] and returns 1.
preview_first_page() {
  local name=$1 ini=$2 key=$3 run=$tmp/run status=0 pid='' w=''
  rm -rf "$run"
  mkdir -p "$run/temp"
  cp "$sources"/* "$run/"
  preview_started=${EPOCHREALTIME/[^0-9]/}
  preview_drawn=
  # "localhost" goes through Connector/C's default socket, set here to the private one.
  (cd "$run" && exec "${isolated[@]}" TMPDIR="$run" MYSQL_UNIX_PORT="$REPORTPRINT_TEST_DB_SOCKET" \
    /usr/bin/time -f '%M' -o "$run/peak" timeout 600 "${program[$name]}" -s localhost -u root -d bench \
    -f "$ini" >"$run/stdout" 2>"$run/stderr") &
  timer=$!
  while [ -z "$pid" ] && kill -0 "$timer" 2>/dev/null; do
    pid=$(pgrep -f -n "$ini" 2>/dev/null | while read -r p; do
      [ "$(cat "/proc/$p/comm" 2>/dev/null)" = reportprint ] && echo "$p"; done || true)
  done
  if [ -n "$pid" ] && w=$(window_named "$pid" "$caption$title_suffix" 600) && "$tmp/page_shown" "$w" "$pid" 600; then
    preview_drawn=${EPOCHREALTIME/[^0-9]/}
    # A key pressed while the progress window goes away can be lost with the focus it had.
    for _ in $(seq 50); do
      press_key "$w" Escape 2>/dev/null || break
      for _ in $(seq 20); do kill -0 "$pid" 2>/dev/null && sleep 0.01 || break 2; done
    done
  else
    broken[$key]="no page shown: $(tail -n 2 "$run/stderr" 2>/dev/null | tr '\n' ' ')"
    pkill -P "$timer" 2>/dev/null || true
  fi
  wait "$timer" || status=$?
  preview_ended=${EPOCHREALTIME/[^0-9]/}
  timer=
  [ -z "${broken[$key]:-}" ] || return 1
  if [ "$status" != 0 ]; then
    broken[$key]="exit status $status: $(tail -n 2 "$run/stderr" | tr '\n' ' ')"
    return 1
  fi
}
