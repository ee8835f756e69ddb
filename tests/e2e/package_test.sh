#!/usr/bin/env bash
# What `cmake --install` and `cpack -G DEB` make of a build folder: the installed files, a manual
# page that renders cleanly, a package whose dependencies Debian can satisfy and in which lintian
# finds no error, and a packaged program that writes the sample's report against the test database.
set -u
build=$(realpath "$1")
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
# shellcheck source=../../scripts/lib/packages.sh
source "$(dirname "$0")/../../scripts/lib/packages.sh"
install_packages lintian >"$work/packages.out" 2>&1 || echo "lintian could not be installed: $(tail -3 "$work/packages.out")"

# gzip_header FILE: the first ten bytes of a gzip file in hex; `gzip -9n` writes them as
# 1f 8b 08 00 00 00 00 00 02 03 (no name, no time, best compression), so the file is reproducible.
gzip_header() { od -An -tx1 -N10 "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }
reproducible_gzip='1f 8b 08 00 00 00 00 00 02 03'

case_name="cmake --install puts the program, the manual page, the sample and the package's documents in place"
absent=
docs=$work/prefix/share/doc/reportprint
if ! cmake --install "$build" --prefix "$work/prefix" >"$work/install.out" 2>&1; then
  fail "$(cat "$work/install.out")"
else
  for file in bin/reportprint share/man/man1/reportprint.1.gz share/doc/reportprint/README.md \
    share/doc/reportprint/doc/preview.png share/doc/reportprint/copyright \
    share/doc/reportprint/changelog.Debian.gz \
    share/doc/reportprint/examples/ini/report01.ini share/doc/reportprint/examples/templates/stock.html \
    share/doc/reportprint/examples/sql/stock.sql share/doc/reportprint/examples/temp; do
    [ -e "$work/prefix/$file" ] || absent="$absent $file"
  done
  if [ -n "$absent" ]; then fail "missing:$absent"
  # The README's picture is linked relative to the README itself.
  elif ! grep -q -F '(doc/preview.png)' "$docs/README.md"; then fail "the README no longer links doc/preview.png"
  else pass; fi
fi

case_name="the copyright file is machine-readable Expat, and the manual page and changelog are reproducible gzip"
copyright=$docs/copyright
if ! head -1 "$copyright" 2>/dev/null | grep -q -x -F 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  ! grep -q -x -F 'Files: *' "$copyright" || ! grep -q -x -F 'License: Expat' "$copyright" ||
  ! grep -q -x -F 'Copyright: 2026 The reportprint authors' "$copyright"; then
  fail "copyright: $(cat "$copyright" 2>&1)"
elif ! grep -q -F ' SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY' "$copyright"; then fail "no licence text: $(cat "$copyright")"
elif [ "$(gzip_header "$work/prefix/share/man/man1/reportprint.1.gz")" != "$reproducible_gzip" ] ||
  [ "$(gzip_header "$docs/changelog.Debian.gz")" != "$reproducible_gzip" ]; then
  fail "gzip headers: $(gzip_header "$work/prefix/share/man/man1/reportprint.1.gz") and $(gzip_header "$docs/changelog.Debian.gz")"
else pass; fi

case_name="the manual page renders without warnings"
page=$work/prefix/share/man/man1/reportprint.1.gz
warnings=$(gzip -dc "$page" | LC_ALL=C.UTF-8 groff -k -man -Tutf8 -ww -z 2>&1)
text=$(LC_ALL=C.UTF-8 MANWIDTH=100 man -l "$page" 2>&1)
sections=
for section in NAME SYNOPSIS OPTIONS "EXIT STATUS" FILES; do
  grep -q "^$section\$" <<<"$text" || sections="$sections '$section'"
done
if [ -n "$warnings" ]; then fail "$warnings"
elif [ -n "$sections" ]; then fail "no section$sections"
elif ! grep -q -F "(предварительный просмотр)" <<<"$text"; then fail "Cyrillic did not survive: $(grep -m1 -i preview <<<"$text")"
else pass; fi

case_name="cpack -G DEB makes a package that names its libraries, recommends xvfb, has its documents, a changelog of its version, and installs on this system"
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.out" 2>&1; then
  fail "$(cat "$work/cpack.out")"
else
  deb=$(find "$work/package" -maxdepth 1 -name 'reportprint_*.deb')
  depends=$(dpkg-deb -f "$deb" Depends)
  contents=$(dpkg-deb -c "$deb")
  version=$(dpkg-deb -f "$deb" Version)
  dpkg-deb --fsys-tarfile "$deb" | tar -x -O ./usr/share/doc/reportprint/changelog.Debian.gz 2>/dev/null |
    gzip -dc >"$work/changelog" 2>/dev/null
  unnamed=
  for library in libwxgtk3.2-1 libwxbase3.2-1 libmariadb3; do
    grep -q -E "(^|, )$library( |,|$)" <<<"$depends" || unnamed="$unnamed $library"
  done
  if [ -n "$unnamed" ]; then fail "Depends ($depends) lacks$unnamed"
  elif [ "$(dpkg-deb -f "$deb" Recommends)" != xvfb ]; then fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"
  elif [ "$(dpkg-parsechangelog -l "$work/changelog" -S Version 2>&1)" != "$version" ]; then
    fail "the changelog's latest entry is not version $version: $(head -3 "$work/changelog")"
  elif ! grep -q ' \./usr/bin/reportprint$' <<<"$contents" ||
    ! grep -q ' \./usr/share/man/man1/reportprint\.1\.gz$' <<<"$contents" ||
    ! grep -q ' \./usr/share/doc/reportprint/copyright$' <<<"$contents" ||
    ! grep -q ' \./usr/share/doc/reportprint/changelog\.Debian\.gz$' <<<"$contents" ||
    ! grep -q ' \./usr/share/doc/reportprint/doc/preview\.png$' <<<"$contents"; then fail "contents: $contents"
  elif ! simulated=$(apt-get install --simulate "$deb" 2>&1); then fail "apt-get cannot install it: $simulated"
  else pass; fi
fi

case_name="lintian finds no error in the package"
if [ -z "${deb:-}" ]; then
  fail "no package"
else
  lintian --fail-on error "$deb" >"$work/lintian.out" 2>&1
  status=$?
  # Status 2 means tags at error level, which the E: lines show; any other but 0 means lintian failed.
  if [ "$status" != 0 ] && [ "$status" != 2 ]; then fail "lintian status $status: $(cat "$work/lintian.out")"
  elif grep -q '^E:' "$work/lintian.out"; then fail "$(grep '^E:' "$work/lintian.out")"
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
