#!/usr/bin/env bash
# Builds the Debian package from a configured and built tree, checks what it holds, validates the
# desktop file and the AppStream metainfo, unpacks it into a temporary root and runs the three
# programs from there: both version outputs, the bash completion, the Wireshark dissector (tshark
# loads it from the unpacked plugin folder) and the configurator's start-up check (offscreen, from
# an empty folder, without network interfaces where that can be arranged).
#   check-package.sh BUILD_DIR PROJECT_VERSION
set -euo pipefail

BUILD="$(cd "$1" && pwd)"
SOURCE="$(cd "$(dirname "$0")/../.." && pwd)"
VERSION="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli lintian; do
  command -v "$tool" >/dev/null || fail "$tool is missing (bash scripts/setup installs it)"
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The version text the programs must print: the generated header of this build.
version_text="$(sed -n 's/^#define TARVEK_VERSION_TEXT "\(.*\)"$/\1/p' "$BUILD/generated/common/BuildVersion.h")"
[[ $version_text == "$VERSION" || $version_text == "$VERSION+"* ]] ||
  fail "version text '$version_text' does not start with the project version $VERSION"

step "cpack"
cpack --config "$BUILD/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
deb="$work/out/tarvek-configurator_${VERSION}_amd64.deb"
[ -f "$deb" ] || { ls "$work/out"; fail "no $(basename "$deb")"; }
echo "built $(basename "$deb") ($(stat -c %s "$deb") bytes)"

step "lintian"
# Debian's package checker: no error and no warning (information tags are listed, not fatal).
lintian --fail-on error,warning --info "$deb" 2>&1 | tee "$work/lintian.log" || fail "lintian: $(grep -E '^[EW]:' "$work/lintian.log" | head -5)"

step "control fields"
dpkg-deb --field "$deb" Package Version Architecture Section Maintainer Depends | tee "$work/control"
grep -qx "Package: tarvek-configurator" "$work/control" || fail "package name"
grep -qx "Version: $VERSION" "$work/control" || fail "package version"
grep -qx "Architecture: amd64" "$work/control" || fail "architecture"
grep -q "^Maintainer: ..*<.*@.*>" "$work/control" || fail "maintainer"
# The dependencies come from the programs' shared libraries.
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6; do
  grep -q "^Depends:.*\b$lib\b" "$work/control" || fail "Depends lacks $lib"
done

step "contents"
dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|' | sort >"$work/files"
cat "$work/files" | grep -v '/$'
expected=(
  /usr/bin/tarvek-configurator /usr/bin/tarvek /usr/bin/tarvek-sim
  /usr/share/applications/org.example.TarvekConfigurator.desktop
  /usr/share/metainfo/org.example.TarvekConfigurator.metainfo.xml
  /usr/share/icons/hicolor/scalable/apps/tarvek-configurator.svg
  /usr/share/man/man1/tarvek-configurator.1.gz /usr/share/man/man1/tarvek.1.gz /usr/share/man/man1/tarvek-sim.1.gz
  /usr/share/bash-completion/completions/tarvek
  /usr/share/doc/tarvek-configurator/copyright /usr/share/doc/tarvek-configurator/changelog.gz
  /usr/lib/x86_64-linux-gnu/wireshark/plugins/tarvek.lua
)
for size in 16 24 32 48 64 128 256; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/tarvek-configurator.png")
done
for f in "${expected[@]}"; do
  grep -qx "$f" "$work/files" || fail "the package lacks $f"
done
# The pictures live inside the configurator, not beside it.
if grep -E '\.(png|svg)$' "$work/files" | grep -v '^/usr/share/icons/hicolor/'; then
  fail "picture files outside the icon theme"
fi

step "unpack"
root="$work/root"
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/org.example.TarvekConfigurator.desktop" || fail "desktop file"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.example.TarvekConfigurator.metainfo.xml" ||
  fail "metainfo"
grep -q "^Icon=tarvek-configurator$" "$root/usr/share/applications/org.example.TarvekConfigurator.desktop" ||
  fail "the desktop file names another icon"
for page in tarvek-configurator tarvek tarvek-sim; do
  zcat "$root/usr/share/man/man1/$page.1.gz" >"$work/$page.1"
  grep -q '^\.TH' "$work/$page.1" || fail "man page $page has no title"
  grep -qF -- '\-\-version' "$work/$page.1" || fail "man page $page lacks the options"
done
echo "man pages: $(grep -c '' "$work/tarvek.1") lines for tarvek"

step "versions"
empty="$work/empty"
mkdir "$empty"
cd "$empty"
for program in tarvek tarvek-sim tarvek-configurator; do
  out="$("$root/usr/bin/$program" --version)"
  echo "$out"
  [ "$out" = "$program $version_text" ] || fail "$program --version printed '$out'"
done

step "bash completion"
complete_words() { # complete_words WORD... (the last word is the one being completed)
  (
    PATH="$root/usr/bin:$PATH"
    # shellcheck disable=SC1091
    source "$root/usr/share/bash-completion/completions/tarvek"
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    _tarvek
    printf '%s\n' "${COMPREPLY[@]}"
  )
}
got="$(complete_words tarvek "")"
for c in discover status show system export configure map firmware identify factory-reset --version; do
  grep -qx -- "$c" <<<"$got" || fail "completion of commands lacks $c: $(echo $got)"
done
[ "$(complete_words tarvek fa)" = "factory-reset" ] || fail "completion of 'fa'"
grep -qx -- "--link-down" <<<"$(complete_words tarvek system 198.18.0.10 --li)" || fail "completion of system options"
[ "$(complete_words tarvek system --link-down "" | sort | tr '\n' ' ')" = "disable hold stop " ] ||
  fail "completion of --link-down values: $(complete_words tarvek system --link-down "")"
echo "completion: commands, options and option values"

step "Wireshark dissector"
lua_dir=/usr/lib/x86_64-linux-gnu/wireshark/plugins
if command -v tshark >/dev/null; then
  # The package's folder is the one an installed tshark reads its global Lua plugins from ...
  global="$(tshark -G folders 2>/dev/null | sed -n 's/^Global Lua Plugins:[[:space:]]*//p')"
  [ "$global" = "$lua_dir" ] || fail "tshark's global Lua plugin folder is '$global', the package uses $lua_dir"
  # ... and tshark loads the unpacked file from there. WIRESHARK_PLUGIN_DIR points tshark at the
  # unpacked folder; tshark ignores it when run as root, so root runs it as nobody.
  as_user=()
  if [ "$(id -u)" -eq 0 ]; then
    chmod 755 "$work"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$work/empty-home")
  fi
  tshark_unpacked() { "${as_user[@]}" env WIRESHARK_PLUGIN_DIR="$root$lua_dir" tshark "$@" 2>"$work/tshark.err"; }
  tshark_unpacked -G plugins | grep -P "^tarvek\.lua\t.*lua script\t\Q$root$lua_dir/tarvek.lua\E$" ||
    { cat "$work/tshark.err"; fail "tshark -G plugins does not list the unpacked tarvek.lua"; }
  tshark_unpacked -G protocols | grep -qP '^TARVEK Coupler Protocol\tTARVEK\ttarvek$' ||
    { cat "$work/tshark.err"; fail "the dissector did not register its protocol"; }
  grep -i 'lua' "$work/tshark.err" && fail "tshark reported a Lua error for the dissector"
  echo "tshark loads tarvek.lua from the unpacked $lua_dir"
else
  echo "tshark is not installed (bash scripts/setup installs it): only the file's place is checked"
fi

step "configurator start-up check (offscreen, empty folder, no pictures on disk)"
run_check=("$root/usr/bin/tarvek-configurator" --check-startup)
export QT_QPA_PLATFORM=offscreen
# With root rights the check runs in a network namespace of its own (loopback only) and with the
# source tree's pictures hidden; the check itself never scans, so it is safe without either.
if [ "$(id -u)" -eq 0 ] && unshare --net --mount true 2>/dev/null; then
  src_assets="$SOURCE/assets"
  timeout 120 unshare --net --mount sh -c '
    mount -t tmpfs none "$1" && shift && echo "(own network namespace, interfaces: $(tail -n +3 /proc/net/dev | cut -d: -f1 | tr -d " " | tr "\n" " "); $0 hidden)" && exec "$@"
  ' "$src_assets" "$src_assets" "${run_check[@]}" >"$work/check.out" 2>"$work/check.err" || {
    cat "$work/check.out" "$work/check.err"; fail "start-up check failed"; }
else
  timeout 120 "${run_check[@]}" >"$work/check.out" 2>"$work/check.err" || {
    cat "$work/check.out" "$work/check.err"; fail "start-up check failed"; }
fi
cat "$work/check.out"
n="$(sed -n 's/^Pictures: \([0-9]*\) of \([0-9]*\) .*/\1 \2/p' "$work/check.out")"
[ -n "$n" ] && [ "${n% *}" = "${n#* }" ] && [ "${n% *}" -gt 40 ] || fail "not every picture loaded"
grep -q "^Window shown: TARVEK Configurator v$version_text " "$work/check.out" || fail "window title"
echo "PASS"
