#!/usr/bin/env bash
# The Debian package made from the build tree: every file the desktop and the
# shell need is in it, its Depends name the Qt libraries, and, extracted into
# a temporary root, the programs run and the manual pages render without
# warnings. The desktop entry and the AppStream record are validated, and the
# bash completion answers as the program takes its arguments.
#
# Without the package tools the installed tree (cmake --install) is checked
# instead, and the test says so.
#
# usage: package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
have() { command -v "$1" >/dev/null 2>&1; }

version=$(grep -o 'set(CPACK_PACKAGE_VERSION "[^"]*"' "$build/CPackConfig.cmake" | cut -d'"' -f2)
[ -n "$version" ] || { echo "no package version in $build/CPackConfig.cmake" >&2; exit 1; }

root="$work/root"
if have cpack && have dpkg-deb && have dpkg-shlibdeps && have file; then
  (cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log" >&2; exit 1; }
  deb=$(ls "$work"/package/provendex_"${version}"_*.deb)
  echo "package: $(basename "$deb")"
  contents=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  for library in libqt6widgets6 libqt6gui6 libqt6core6; do
    grep -q "\b$library\b" <<<"$depends" || fail "Depends does not name $library"
  done
  [ "$(dpkg-deb -f "$deb" Package)" = provendex ] || fail "the package is not named provendex"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
  [ "$(dpkg-deb -f "$deb" Section)" = utils ] || fail "the package's section is not utils"
  [ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "the package has no maintainer"
  dpkg-deb -x "$deb" "$root"
  # Nothing runs at install or removal: the caches follow through triggers.
  dpkg-deb -e "$deb" "$work/control"
  for script in preinst postinst prerm postrm; do
    [ ! -e "$work/control/$script" ] || fail "the package has a $script script"
  done
else
  echo "NOTE: cpack, dpkg-deb, dpkg-shlibdeps or file is missing:" \
    "checking the installed tree (cmake --install), not a package" >&2
  cmake --install "$build" --prefix "$root/usr" >"$work/install.log"
  contents=$(cd "$root" && find . -type f | sed 's|^\./|/|')
fi

expected=(
  /usr/bin/provendex
  /usr/bin/provendex-cli
  /usr/share/applications/org.provendex.Provendex.desktop
  /usr/share/metainfo/org.provendex.Provendex.metainfo.xml
  /usr/share/mime/packages/provendex-mime.xml
  /usr/share/icons/hicolor/48x48/apps/provendex.png
  /usr/share/icons/hicolor/256x256/apps/provendex.png
  /usr/share/icons/hicolor/scalable/apps/provendex.svg
  /usr/share/man/man1/provendex.1.gz
  /usr/share/man/man1/provendex-cli.1.gz
  /usr/share/bash-completion/completions/provendex-cli
)
for path in "${expected[@]}"; do
  grep -qxF "$path" <<<"$contents" || fail "$path is not installed"
done

# The programs, as installed.
for program in provendex-cli provendex; do
  shown=$("$root/usr/bin/$program" --version 2>&1) || fail "$program --version failed"
  [ "$shown" = "$program $version" ] || fail "$program --version said '$shown'"
done

# The manual pages render without a warning.
for page in "$root"/usr/share/man/man1/*.1.gz; do
  if have groff; then
    warnings=$(zcat "$page" | groff -ww -z -man 2>&1)
  else
    warnings=$(man --warnings -l "$page" 2>&1 >/dev/null)
  fi
  [ -z "$warnings" ] || fail "$(basename "$page") renders with warnings: $warnings"
  zcat "$page" | grep -q '^\.SH EXIT STATUS' || fail "$(basename "$page") has no EXIT STATUS"
done

# The desktop entry and the AppStream record, by their own validators.
if have desktop-file-validate; then
  desktop-file-validate "$root/usr/share/applications/org.provendex.Provendex.desktop" ||
    fail "desktop-file-validate"
else
  echo "NOTE: desktop-file-validate is not installed; the desktop entry is not validated" >&2
fi
metainfo="$root/usr/share/metainfo/org.provendex.Provendex.metainfo.xml"
if have appstreamcli; then
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
else
  echo "NOTE: appstreamcli is not installed; the AppStream record is not validated" >&2
fi
grep -q "<release version=\"$version\"" "$metainfo" ||
  fail "the AppStream record has no release $version"

# The completion, in a shell of its own: with and without the helpers of
# the bash-completion package.
complete_words() {  # completion script, helpers to source or "", words...
  local script=$1 helpers=$2
  shift 2
  (cd "$work/names" && bash -c '
    [ -z "$1" ] || source "$1"
    source "$2"
    shift 2
    COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _provendex_cli
    printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$helpers" "$script" "$@")
}
mkdir -p "$work/names/records"
touch "$work/names/photos.md5" "$work/names/OLD.MD5" "$work/names/report.txt" "$work/names/-notes"
touch "$work/names/records/SHA256SUMS" "$work/names/records/B2SUMS" "$work/names/records/x.Sha512" \
      "$work/names/records/SUMS.txt"
script="$root/usr/share/bash-completion/completions/provendex-cli"
helper_sets=("")
[ -f /usr/share/bash-completion/bash_completion ] && helper_sets+=(/usr/share/bash-completion/bash_completion)
for helpers in "${helper_sets[@]}"; do
  with=${helpers:+with bash-completion}
  check() {  # expected (one per line), words...
    local expected=$1
    shift
    local got
    got=$(complete_words "$script" "$helpers" "$@")
    [ "$got" = "$(sort <<<"$expected")" ] ||
      fail "completing '$*' ${with:-without bash-completion} gave: $(tr '\n' ' ' <<<"$got")"
  }
  check $'--\n--help\n--quiet\n--version' provendex-cli --
  check $'recalc\nrecalc_so\nrecord\nrecords\nreport.txt' provendex-cli re
  check $'recalc\nrecalc_so\nrecords\nreport.txt' provendex-cli --quiet re
  check $'records\nreport.txt' provendex-cli recalc photos.md5 re
  check 'photos.md5' provendex-cli update ph
  check '-notes' provendex-cli -- -n
  check '-notes' provendex-cli recalc -n
  check '' provendex-cli --version ''
  # The verbs: only as the first argument; their options stand anywhere
  # before "--"; a list is a folder or a .md5 file in any letter case.
  check 'check' provendex-cli ch
  check $'recalc\nrecalc_so\nrecords\nreport.txt' provendex-cli -- re
  check '-notes' provendex-cli --quiet record -
  check $'--\n--digest\n--format\n--help\n--output\n--quiet\n-o' provendex-cli record -
  check $'--\n--all\n--base\n--help\n--json\n--new\n--quiet\n--update' provendex-cli check --
  check '--update' provendex-cli check photos.md5 --up
  check $'--\n--help\n--json' provendex-cli diff -
  check $'-notes\nOLD.MD5\nphotos.md5\nrecords\nreport.txt' provendex-cli record ''
  check '-notes' provendex-cli record -- -n
  check $'OLD.MD5\nphotos.md5\nrecords' provendex-cli record -o ''
  check $'records\nreport.txt' provendex-cli record -o photos.md5 re
  check $'OLD.MD5\nphotos.md5\nrecords' provendex-cli check --all ''
  check $'OLD.MD5\nphotos.md5\nrecords' provendex-cli diff --json photos.md5 ''
  check '' provendex-cli diff photos.md5 OLD.MD5 ''
  check '' provendex-cli check -- -n
  # The values of options: the next word, or after "=" (split off or not).
  check $'bsd\ngnu\nprovendex' provendex-cli record --format ''
  check 'gnu' provendex-cli record --format = g
  check '--format=gnu' provendex-cli record --format=g
  check $'-notes\nOLD.MD5\nphotos.md5\nrecords\nreport.txt' provendex-cli record --format = gnu ''
  check $'sha256\nsha512\nsha1' provendex-cli record --digest s
  check '--digest=blake2b' provendex-cli record --digest=b
  check $'records/B2SUMS\nrecords/SHA256SUMS\nrecords/x.Sha512' provendex-cli check -- records/
  check 'records' provendex-cli check -C r
  check 'records' provendex-cli check --base = r
  check '--base=records' provendex-cli check --base=r
  check $'OLD.MD5\nphotos.md5\nrecords' provendex-cli check -C records ''
done

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all package checks passed"
