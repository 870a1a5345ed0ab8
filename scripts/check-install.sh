#!/usr/bin/env bash
# Builds the program as the package does (no tests, release), installs it into a staging folder
# and checks what an installed program needs: the file list, the launcher, the AppStream file
# and the file type pass their validators, the file type maps *.hybrids, the binary is stripped
# and answers --version without a display; then builds the Debian package and checks its files.
# Build in $QRN_PACKAGE_BUILD_DIR (default: the test build folder with "-package" appended).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QRN_PACKAGE_BUILD_DIR:-${QRN_BUILD_DIR:-$root/build}-package}
stage=$build/stage

fail() {
  echo "check-install: $*" >&2
  exit 1
}

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" --parallel "$(nproc)" >/dev/null
rm -rf "$stage"
DESTDIR=$stage cmake --install "$build" --strip >/dev/null

expected=$(cat <<'LIST'
./usr/bin/quorrin-hybrids
./usr/share/applications/org.quorrin.hybrids.desktop
./usr/share/doc/quorrin-hybrids/changelog.Debian.gz
./usr/share/doc/quorrin-hybrids/copyright
./usr/share/icons/hicolor/16x16/apps/quorrin-hybrids.png
./usr/share/icons/hicolor/16x16/mimetypes/application-x-quorrin-hybrids.png
./usr/share/icons/hicolor/32x32/apps/quorrin-hybrids.png
./usr/share/icons/hicolor/32x32/mimetypes/application-x-quorrin-hybrids.png
./usr/share/icons/hicolor/48x48/apps/quorrin-hybrids.png
./usr/share/icons/hicolor/48x48/mimetypes/application-x-quorrin-hybrids.png
./usr/share/icons/hicolor/64x64/apps/quorrin-hybrids.png
./usr/share/icons/hicolor/64x64/mimetypes/application-x-quorrin-hybrids.png
./usr/share/icons/hicolor/scalable/apps/quorrin-hybrids.svg
./usr/share/icons/hicolor/scalable/mimetypes/application-x-quorrin-hybrids.svg
./usr/share/man/man1/quorrin-hybrids.1.gz
./usr/share/metainfo/org.quorrin.hybrids.metainfo.xml
./usr/share/mime/packages/quorrin-hybrids.xml
LIST
)
installed=$(cd "$stage" && find . \( -type f -o -type l \) | LC_ALL=C sort)
diff <(echo "$expected") <(echo "$installed") || fail "the installed files differ from the list above"

share=$stage/usr/share
echo "== desktop-file-validate"
out=$(desktop-file-validate "$share/applications/org.quorrin.hybrids.desktop" 2>&1) || fail "$out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
echo "passed"
echo "== appstreamcli validate --no-net"
appstreamcli validate --no-net "$share/metainfo/org.quorrin.hybrids.metainfo.xml" || fail "AppStream file refused"
echo "== xmllint"
xmllint --noout "$share/metainfo/org.quorrin.hybrids.metainfo.xml" "$share/mime/packages/quorrin-hybrids.xml"
echo "passed"

# The file type as a desktop's MIME database sees it once the package's trigger has run.
mime=$build/mime-check/mime
rm -rf "$mime" && mkdir -p "$mime/packages"
cp "$share/mime/packages/quorrin-hybrids.xml" /usr/share/mime/packages/freedesktop.org.xml "$mime/packages/"
XDG_DATA_DIRS=$build/mime-check update-mime-database "$mime" >/dev/null
grep -qx '50:application/x-quorrin-hybrids:\*\.hybrids:cs' "$mime/globs2" || fail "*.hybrids is not mapped"
grep -qx 'application/x-quorrin-hybrids application/json' "$mime/subclasses" || fail "not a kind of JSON"
grep -qx 'application/x-quorrin-hybrids:application-x-quorrin-hybrids' "$mime/icons" || fail "no icon"
desktop=$share/applications/org.quorrin.hybrids.desktop
grep -qx 'MimeType=application/x-quorrin-hybrids;' "$desktop" || fail "the launcher does not open the file type"
# Started from the menu, settings.ini goes to the user's configuration folder.
grep -qx 'Exec=quorrin-hybrids --user-settings %f' "$desktop" || fail "the launcher's Exec line"

echo "== man page"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$share/man/man1/quorrin-hybrids.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man page: $warnings"
echo "renders without warnings"

for size in 16 32 48 64; do
  identify_out=$(file -b "$share/icons/hicolor/${size}x${size}/apps/quorrin-hybrids.png")
  [[ $identify_out == "PNG image data, $size x $size, "* ]] || fail "${size}px icon: $identify_out"
done

binary=$stage/usr/bin/quorrin-hybrids
if readelf -S "$binary" | grep -qE '\.symtab|\.debug_'; then
  fail "the installed binary is not stripped"
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
answer=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$binary" --version)
[ "$answer" = "Quorrin Hybrids $version" ] || fail "--version said: $answer"
echo "== --version: $answer"

(cd "$build" && rm -f ./*.deb && cpack -G DEB >cpack.log 2>&1) || fail "cpack failed: $(cat "$build/cpack.log")"
deb=$(ls "$build"/quorrin-hybrids_"$version"-*_*.deb)
packaged=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | LC_ALL=C sort)
diff <(echo "$expected") <(echo "$packaged") || fail "the package's files differ from the list above"
[ "$(dpkg-deb -f "$deb" Package)" = quorrin-hybrids ] || fail "package name"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "no dependencies computed from the binary"
echo "== package: $deb"
dpkg-deb -f "$deb" Package Version Depends Recommends
