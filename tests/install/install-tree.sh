#!/bin/sh
# The install tree as `cmake --install` lays it out, in a fresh prefix: the
# programs, both desktop entries valid (desktop-file-validate, no error and
# no warning), each naming a program that is installed and an icon that is.
#   install-tree.sh BUILD_DIR
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install-tree: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for program in corvelane corvelane-today corvelane-gateway-server; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
done

entries=$(find "$prefix/share/applications" -name '*.desktop' | sort)
[ "$(echo "$entries" | wc -l)" -eq 2 ] || fail "expected two desktop entries, found: $entries"
for entry in $entries; do
  report=$(desktop-file-validate "$entry" 2>&1) || fail "$entry: $report"
  [ -z "$report" ] || fail "$entry: $report"
  exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry" | head -n 1)
  [ -x "$prefix/bin/$exec_program" ] || fail "$entry runs $exec_program, which is not installed"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -n "$icon" ] || fail "$entry names no icon"
  found=$(find "$prefix/share/icons/hicolor" -path '*/apps/*' -name "$icon.*" | head -n 1)
  [ -n "$found" ] || fail "$entry names the icon $icon, which is not installed"
done
echo "install tree: $(echo "$entries" | wc -l) desktop entries valid"
