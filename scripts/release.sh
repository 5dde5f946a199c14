#!/usr/bin/env bash
# Builds the release files from this checkout's committed files (its HEAD, cloned into a
# temporary folder) and writes them into DIR:
#   vkr-VERSION-dos.zip          INTRO.EXE, FONTDEMO.EXE, FILE_ID.DIZ and README.TXT, as the
#                                scene passes DOS programs on (8.3 names, CRLF, code page 437)
#   vkr_VERSION_amd64.deb        vkr-intro and vkr-fontdemo for Debian 12, with desktop entries,
#                                an icon and manual pages
#   intro-standalone.html, fontdemo-standalone.html   the one-file pages
#   SHA256SUMS                   the sums of the others (sha256sum -c SHA256SUMS)
# VERSION is CMake's project(VERSION), with ~git<commits since the tag vVERSION>.<commit> on
# any other commit, as --version shows it. The same commit gives the same bytes in any folder.
#   scripts/release.sh DIR
# Status: 0 done, 1 a build or tool failed, 2 bad usage or DIR not empty, 4 DIR cannot be written.
# Nothing is left in DIR unless every file was made.
set -euo pipefail

fail() {  # fail STATUS MESSAGE
  echo "release: $2" >&2
  exit "$1"
}

[ $# -eq 1 ] && [ -n "$1" ] || fail 2 "usage: scripts/release.sh DIR (an absent or empty folder)"
checkout=$(cd "$(dirname "$0")/.." && pwd)
target=$1
case $target in /*) ;; *) target=$PWD/$target ;; esac
target=${target%/}
[ -n "$target" ] || fail 2 "DIR / is not an empty folder"

# The folder first: a run that cannot write its files fails before it builds anything.
if [ -e "$target" ] || [ -L "$target" ]; then
  [ -d "$target" ] || fail 2 "$1 exists and is not a folder"
  [ -z "$(ls -A "$target" 2>/dev/null)" ] || fail 2 "$1 is not empty"
  staging_parent=$target
else
  staging_parent=$(dirname "$target")
  [ -d "$staging_parent" ] || fail 4 "cannot write $1: no folder $staging_parent"
fi
staging=$(mktemp -d "$staging_parent/.vkr-release.XXXXXX" 2>/dev/null) || fail 4 "cannot write in $staging_parent"
work=
builds=()
cleanup() {
  local build
  for build in "${builds[@]}"; do kill -- "-$build" 2>/dev/null || true; done
  for build in "${builds[@]}"; do wait "$build" 2>/dev/null || true; done
  rm -rf "$staging"
  [ -z "$work" ] || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Each tool and the Debian package that brings it (bash scripts/setup.sh test installs them).
for pair in git:git cmake:cmake ninja:ninja-build g++:g++ nasm:nasm em++:emscripten zip:zip \
  unzip:unzip dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev convert:imagemagick iconv:libc-bin strip:binutils \
  gzip:gzip sha256sum:coreutils md5sum:coreutils; do
  command -v "${pair%%:*}" >/dev/null ||
    fail 1 "needs ${pair%%:*}: install the package ${pair#*:} (apt-get install ${pair#*:}, or bash scripts/setup.sh test)"
done

commit=$(git -C "$checkout" rev-parse HEAD 2>/dev/null) || fail 1 "$checkout is not a git checkout"
SOURCE_DATE_EPOCH=$(git -C "$checkout" log -1 --format=%ct HEAD)
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C.UTF-8
umask 022

work=$(mktemp -d "${TMPDIR:-/tmp}/vkr-release.XXXXXX")
src=$work/src
echo "release: building $(git -C "$checkout" rev-parse --short HEAD) in $work"
git clone -q --no-hardlinks "$checkout" "$src"
git -C "$src" checkout -q --detach "$commit"

# Build paths are mapped away, so that the folder leaves no trace in the files.
map="-ffile-prefix-map=$src/=./"
# The native programs with Debian's hardening flags.
native_flags="$map -fstack-protector-strong -Wformat -Werror=format-security -D_FORTIFY_SOURCE=2"
build() {  # build PRESET CXXFLAGS LDFLAGS TARGET...
  local preset=$1 flags=$2 link_flags=$3
  shift 3
  (cd "$src" && CXXFLAGS=$flags LDFLAGS=$link_flags cmake --preset "$preset" &&
    cmake --build --preset "$preset" --target "$@") >"$work/$preset.log" 2>&1
}
# The three builds side by side, each in a process group of its own that a signal's clean-up ends.
set -m
build play "$native_flags" "-Wl,-z,relro -Wl,-z,now" intro fontdemo manual_pages & builds+=($!)
build dos "$map" "" intro fontdemo & builds+=($!)
build web "$map" "" intro_standalone_page fontdemo_standalone_page & builds+=($!)
set +m
presets=(play dos web)
for i in 0 1 2; do
  wait "${builds[i]}" || { tail -30 "$work/${presets[i]}.log" >&2; fail 1 "the ${presets[i]} build failed (its log's end is above)"; }
done
builds=()

bin=$src/build/play/bin
version=$("$bin/intro" --version | sed -n 's/^intro //p')
[ -n "$version" ] || fail 1 "the built intro gives no version"
[ "$version" = "$(cat "$src/build/web/version/version.txt")" ] || fail 1 "the pages' version is not the programs'"
packaging=$src/packaging
stamp() {  # every file and folder below $1 dated at the last commit
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# The DOS zip. FILE_ID.DIZ must fit 10 lines of 45 columns, README.TXT an 80-column screen.
dos=$work/dos
mkdir "$dos"
cp "$src/build/dos/bin/INTRO.EXE" "$src/build/dos/bin/FONTDEMO.EXE" "$dos/"
text_file() {  # text_file NAME COLUMNS LINES: the template in code page 437 with CRLF
  local name=$1 columns=$2 lines=$3 text
  text=$(sed "s/@VERSION@/$version/g" "$packaging/dos/$name")
  [ "$(wc -L <<<"$text")" -le "$columns" ] && [ "$(wc -l <<<"$text")" -le "$lines" ] ||
    fail 1 "$name is larger than $lines lines of $columns columns"
  iconv -f UTF-8 -t CP437 <<<"$text" | sed 's/$/\r/' >"$dos/$name"
}
text_file FILE_ID.DIZ 45 10
text_file README.TXT 80 1000
chmod 644 "$dos"/*
stamp "$dos"
zip_name=vkr-$version-dos.zip
(cd "$dos" && ls | sort | zip -X -q -9 "$staging/$zip_name" -@)

# The Debian package.
root=$work/deb
mkdir -p "$root/DEBIAN" "$root/usr/bin" "$root/usr/libexec/vkr" "$root/usr/share/applications" \
  "$root/usr/share/man/man6" "$root/usr/share/doc/vkr"
for program in intro fontdemo; do
  strip --remove-section=.comment --remove-section=.note -o "$root/usr/bin/vkr-$program" "$bin/$program"
  gzip -9n <"$src/build/play/man/vkr-$program.6" >"$root/usr/share/man/man6/vkr-$program.6.gz"
  cp "$packaging/debian/vkr-$program.desktop" "$root/usr/share/applications/"
done
cp "$packaging/debian/vkr-desktop" "$root/usr/libexec/vkr/"
cp "$packaging/debian/copyright" "$root/usr/share/doc/vkr/"
maintainer=$(git -C "$src" log -1 --format='%cn <%ce>')
sed -e "s/@VERSION@/$version/" -e "s/@COMMIT@/$commit/" -e "s|@MAINTAINER@|$maintainer|" \
  -e "s/@DATE@/$(date -R -d "@$SOURCE_DATE_EPOCH")/" "$packaging/debian/changelog.in" |
  gzip -9n >"$root/usr/share/doc/vkr/changelog.gz"
# The icon: the title scene as the program renders it, shown at 4:3 (a pixel 5 wide, 6 tall)
# and letterboxed to a square.
"$bin/intro" --headless --until 2.7 --screenshot "2.6:$work/title.png" >/dev/null 2>&1 || [ $? -eq 124 ] ||
  fail 1 "the intro did not render its title scene"
convert "$work/title.png" -filter point -resize 1600x1200! "$work/title-4x3.png"
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "$root/usr/share/icons/hicolor/${size}x$size/apps"
  convert "$work/title-4x3.png" -resize "${size}x$size" -background none -gravity center -extent "${size}x$size" \
    -strip -define png:exclude-chunks=date,time "PNG32:$root/usr/share/icons/hicolor/${size}x$size/apps/vkr.png"
done
# Depends as dpkg-shlibdeps gives it, which wants a source package's control file.
mkdir -p "$work/shlibs/debian"
printf 'Source: vkr\n\nPackage: vkr\nArchitecture: amd64\n' >"$work/shlibs/debian/control"
depends=$(cd "$work/shlibs" && dpkg-shlibdeps -O -e"$root/usr/bin/vkr-intro" -e"$root/usr/bin/vkr-fontdemo" 2>"$work/shlibdeps.log" |
  sed -n 's/^shlibs:Depends=//p') || { cat "$work/shlibdeps.log" >&2; fail 1 "dpkg-shlibdeps failed"; }
[ -n "$depends" ] || fail 1 "dpkg-shlibdeps found no libraries"
find "$root" -type d -exec chmod 755 {} +
find "$root" -type f -exec chmod 644 {} +
chmod 755 "$root/usr/bin/"* "$root/usr/libexec/vkr/vkr-desktop"
(cd "$root" && find usr -type f | sort | xargs md5sum) >"$root/DEBIAN/md5sums"
installed_size=$(du -sk --apparent-size "$root/usr" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s|@MAINTAINER@|$maintainer|" -e "s/@INSTALLED_SIZE@/$installed_size/" \
  -e "s/@DEPENDS@/$depends/" "$packaging/debian/control.in" >"$root/DEBIAN/control"
chmod 644 "$root/DEBIAN/"*
stamp "$root"
deb_name=vkr_${version}_amd64.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$staging/$deb_name" >/dev/null

cp "$src/build/web/site/intro-standalone.html" "$src/build/web/site/fontdemo-standalone.html" "$staging/"
sums=$(cd "$staging" && ls | sort | xargs sha256sum)
echo "$sums" >"$staging/SHA256SUMS"
chmod 644 "$staging"/*

# Into DIR: the finished folder itself when DIR did not exist, else file by file (each a rename).
if [ "$staging_parent" = "$target" ]; then
  for file in "$staging"/*; do mv "$file" "$target/"; done
else
  chmod 755 "$staging"
  mv -T "$staging" "$target" || fail 4 "cannot write $1"
fi
echo "release: $version in $1:"
(cd "$target" && ls -l --time-style=+ | tail -n +2 | awk '{ printf "  %-36s %9d bytes\n", $NF, $5 }')
