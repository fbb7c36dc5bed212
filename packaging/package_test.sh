#!/usr/bin/env bash
# The manual page formats without a warning; an install puts exactly the
# program, stripped, and its manual into DESTDIR; the Debian package holds exactly those
# and Debian's copyright and changelog, with dependencies taken from the
# shared libraries.
#   package_test.sh SOURCE_DIR BUILD_DIR
set -u
source_dir=$1
build_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

warnings=$(groff -man -t -ww -z "$source_dir/doc/brimstave.1" 2>&1) || fail "groff exit status"
[ -z "$warnings" ] || fail "groff warnings: $warnings"
if command -v man >/dev/null; then
  warnings=$(MANWIDTH=80 man --warnings -l "$source_dir/doc/brimstave.1" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warnings: $warnings"
fi

DESTDIR=$scratch/root cmake --install "$build_dir" --prefix /usr/local >/dev/null || fail "cmake --install"
installed=$(cd "$scratch/root" && find . -type f | sort | tr '\n' ' ')
[ "$installed" = "./usr/local/bin/brimstave ./usr/local/share/man/man1/brimstave.1.gz " ] \
  || fail "installed files: $installed"
[ -x "$scratch/root/usr/local/bin/brimstave" ] || fail "the installed program is not executable"
kind=$(file -b "$scratch/root/usr/local/bin/brimstave")
case "$kind" in
  *", stripped"*) ;;
  *) fail "the installed program is not stripped: $kind" ;;
esac
gzip -dc "$scratch/root/usr/local/share/man/man1/brimstave.1.gz" | cmp -s - "$source_dir/doc/brimstave.1" \
  || fail "the installed manual is not doc/brimstave.1"

(cd "$scratch" && cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1) \
  || fail "cpack: $(cat "$scratch/cpack.log")"
deb=$(ls "$scratch"/package/*.deb 2>/dev/null | head -n 1)
if [ -z "$deb" ]; then
  fail "no package was built"
else
  contents=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | sort | tr '\n' ' ')
  want="./usr/bin/brimstave ./usr/share/doc/brimstave/changelog.Debian.gz ./usr/share/doc/brimstave/copyright ./usr/share/man/man1/brimstave.1.gz "
  [ "$contents" = "$want" ] || fail "package contents: $contents"
  depends=$(dpkg-deb --field "$deb" Depends)
  for library in libc6 libncursesw6 libstdc++6; do
    case ", $depends," in
      *", $library "*) ;;
      *) fail "Depends lacks $library: $depends" ;;
    esac
  done
  [ "$(dpkg-deb --field "$deb" Package)" = brimstave ] || fail "package name"
fi

[ "$failures" = 0 ] && echo "packaging: all checks passed"
exit $((failures > 0))
