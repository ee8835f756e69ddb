#!/usr/bin/env bash
# What `cmake --install` and `cpack -G DEB` make of a build folder: the installed files, a manual
# page that renders cleanly, a package whose dependencies Debian can satisfy, and a packaged
# program that writes the sample's report against the test database.
set -u
build=$(realpath "$1")
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"

case_name="cmake --install puts the program, the manual page and the sample in place"
missing=
if ! cmake --install "$build" --prefix "$work/prefix" >"$work/install.out" 2>&1; then
  fail "$(cat "$work/install.out")"
else
  for file in bin/reportprint share/man/man1/reportprint.1 share/doc/reportprint/README.md \
    share/doc/reportprint/examples/ini/report01.ini share/doc/reportprint/examples/templates/stock.html \
    share/doc/reportprint/examples/sql/stock.sql share/doc/reportprint/examples/temp; do
    [ -e "$work/prefix/$file" ] || missing="$missing $file"
  done
  if [ -n "$missing" ]; then fail "missing:$missing"; else pass; fi
fi

case_name="the manual page renders without warnings"
page=$work/prefix/share/man/man1/reportprint.1
warnings=$(LC_ALL=C.UTF-8 groff -k -man -Tutf8 -ww -z "$page" 2>&1)
text=$(LC_ALL=C.UTF-8 MANWIDTH=100 man -l "$page" 2>&1)
sections=
for section in NAME SYNOPSIS OPTIONS "EXIT STATUS" FILES; do
  grep -q "^$section\$" <<<"$text" || sections="$sections '$section'"
done
if [ -n "$warnings" ]; then fail "$warnings"
elif [ -n "$sections" ]; then fail "no section$sections"
elif ! grep -q -F "(предварительный просмотр)" <<<"$text"; then fail "Cyrillic did not survive: $(grep -m1 -i preview <<<"$text")"
else pass; fi

case_name="cpack -G DEB makes a package that names its libraries, recommends xvfb and installs on this system"
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.out" 2>&1; then
  fail "$(cat "$work/cpack.out")"
else
  deb=$(find "$work/package" -maxdepth 1 -name 'reportprint_*.deb')
  depends=$(dpkg-deb -f "$deb" Depends)
  contents=$(dpkg-deb -c "$deb")
  unnamed=
  for library in libwxgtk3.2-1 libwxbase3.2-1 libmariadb3; do
    grep -q -E "(^|, )$library( |,|$)" <<<"$depends" || unnamed="$unnamed $library"
  done
  if [ -n "$unnamed" ]; then fail "Depends ($depends) lacks$unnamed"
  elif [ "$(dpkg-deb -f "$deb" Recommends)" != xvfb ]; then fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"
  elif ! grep -q ' \./usr/bin/reportprint$' <<<"$contents" ||
    ! grep -q ' \./usr/share/man/man1/reportprint\.1$' <<<"$contents"; then fail "contents: $contents"
  elif ! simulated=$(apt-get install --simulate "$deb" 2>&1); then fail "apt-get cannot install it: $simulated"
  else pass; fi
fi

case_name="the packaged program writes the sample's report"
if [ -z "${REPORTPRINT_TEST_DB_PORT:-}" ] || [ -z "${REPORTPRINT_TEST_DB_SOCKET:-}" ]; then
  fail "no test database server: run the tests through scripts/test, which starts one"
elif [ -z "${deb:-}" ]; then
  fail "no package"
else
  dpkg-deb -x "$deb" "$work/root"
  sample=$work/sample
  cp -r "$work/root/usr/share/doc/reportprint/examples" "$sample"
  mariadb --no-defaults --socket="$REPORTPRINT_TEST_DB_SOCKET" -uroot --default-character-set=cp1251 \
    <"$sample/sql/stock.sql"
  sed -i 's/^PrintMetod=.*/PrintMetod=2/' "$sample/ini/report01.ini"
  (cd "$sample" && "$work/root/usr/bin/reportprint" -s 127.0.0.1 -p "$REPORTPRINT_TEST_DB_PORT" -u root \
    -d stock >"$work/run.out" 2>&1)
  status=$?
  report=$(find "$sample/temp" -name '*.html')
  row=$(printf '<td>Ёрш для труб</td><td align=right>12</td>' | iconv -f UTF-8 -t CP1251)
  if [ "$status" != 0 ]; then fail "status $status: $(cat "$work/run.out")"
  elif [ -z "$report" ] || ! grep -q -F "$row" "$report"; then fail "report '$report': $(cat "$sample/error.log" 2>/dev/null)"
  else pass; fi
  mariadb --no-defaults --socket="$REPORTPRINT_TEST_DB_SOCKET" -uroot -e "drop database stock"
fi

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
