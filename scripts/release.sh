#!/usr/bin/env bash
# Makes a release of Quorvel, ready to upload.
#
#   QUORVEL_SIGNING_KEY=/offline/quorvel.key scripts/release.sh [--keys-from-env] OUT_DIR BASE_URL
#
# Builds Quorvel.exe and pond.exe in release mode from a clean tree (the committed sources, in a
# fresh build folder) and writes into OUT_DIR what is uploaded under BASE_URL:
#   Quorvel-<version>-win64.zip   Quorvel.exe, pond.exe, "Read Me First.txt" (a short plain text for
#                                 players: what is in the zip, open the guide, try pond.exe first),
#                                 Guide.html (the player's guide, pictures inside, made with pandoc),
#                                 LICENSE, THIRD-PARTY-NOTICES.txt; the text and the guide name
#                                 BASE_URL and where the program looks for the next release. The
#                                 developers' README.md stays out: it is about building and testing.
#   Quorvel.exe                   the same executable as in the zip; the manifest points at it
#   update.txt                    the tag, the SHA-256 of Quorvel.exe, BASE_URL/Quorvel.exe
#   update.txt.minisig            minisign's signature of update.txt, with QUORVEL_SIGNING_KEY
#
# QUORVEL_SIGNING_KEY names the minisign secret key file (made with `minisign -G`; with -W it signs
# without a password, otherwise minisign asks for it, once for a check before the build and once
# for the manifest). The key must be one of the keys built into the program, or the released
# program could not check its own next update: the script stops before building otherwise.
# BASE_URL follows the program's rule for the download address: https://, or plain http:// only
# to this computer (127.0.0.0/8, localhost, [::1]; for tests).
# Optional: QUORVEL_MANIFEST_URL (the address the released program checks for updates) and
# QUORVEL_UPDATE_KEYS (the public keys built into it, separated by commas); both default to the
# project's own. Keys other than the project's are taken from the environment only with
# --keys-from-env, so that a variable left exported cannot change whom the release trusts.
set -euo pipefail

fail() {
    echo "release: $*" >&2
    exit 2
}

keys_from_env=false
if [ "${1:-}" = "--keys-from-env" ]; then
    keys_from_env=true
    shift
fi
[ $# -eq 2 ] ||
    fail "usage: QUORVEL_SIGNING_KEY=<secret key file> scripts/release.sh [--keys-from-env] OUT_DIR BASE_URL"
[ -n "${QUORVEL_SIGNING_KEY:-}" ] ||
    fail "QUORVEL_SIGNING_KEY is not set: name the minisign secret key file that signs the manifest (see README, Publishing a release). Nothing was built."
[ -f "$QUORVEL_SIGNING_KEY" ] || fail "QUORVEL_SIGNING_KEY names no file: $QUORVEL_SIGNING_KEY. Nothing was built."
out=$1
base=${2%/}

# The program's rule for line 3 of the manifest (updater::IsReleaseUrl).
is_release_url() {
    local url=$1 authority host port
    case "$url" in *[[:space:]]* | *[[:cntrl:]]*) return 1 ;; esac
    if [[ ${url,,} =~ ^https://[^/] ]]; then
        return 0
    fi
    [[ ${url,,} =~ ^http://([^/?#]+) ]] || return 1
    authority=${BASH_REMATCH[1]}
    [[ $authority =~ ^(\[::1\]|[^:@\[]+)(:[0-9]+)?$ ]] || return 1
    host=${BASH_REMATCH[1]}
    [ "$host" = "[::1]" ] || [ "$host" = localhost ] && return 0
    [[ $host =~ ^127\.([0-9]{1,3})\.([0-9]{1,3})\.([0-9]{1,3})$ ]] || return 1
    for part in "${BASH_REMATCH[@]:1}"; do
        [ $((10#$part)) -le 255 ] || return 1
    done
}
is_release_url "$base/Quorvel.exe" ||
    fail "BASE_URL must be an https:// address (plain http:// only to this computer), not '$2'. Nothing was built."
signing_key=$(cd "$(dirname "$QUORVEL_SIGNING_KEY")" && pwd)/$(basename "$QUORVEL_SIGNING_KEY")

root=$(cd "$(dirname "$0")/.." && pwd)
default_keys=$(sed -n '/^ *set(QUORVEL_UPDATE_KEYS/{n;s/^ *"\(.*\)"$/\1/p;}' "$root/src/updater/CMakeLists.txt")
if [ -n "${QUORVEL_UPDATE_KEYS:-}" ] && [ "$QUORVEL_UPDATE_KEYS" != "$default_keys" ] && ! $keys_from_env; then
    fail "QUORVEL_UPDATE_KEYS differs from the project's keys: give --keys-from-env to build those keys in, or unset it. Nothing was built."
fi
"$root/scripts/setup.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-release.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src"

# A clean tree: what is committed, never what happens to lie in this work tree or its build folders.
if git -C "$root" rev-parse --verify -q HEAD >/dev/null 2>&1; then
    if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
        echo "release: note: uncommitted changes are not in the release; it is built from $(git -C "$root" rev-parse --short HEAD)"
    fi
    git -C "$root" archive HEAD | tar -x -C "$work/src"
else
    tar -C "$root" --exclude=./build --exclude=./.git -c . | tar -x -C "$work/src"
fi

options=(-DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=OFF -DQUORVEL_BENCHMARKS=OFF
    -DCMAKE_TOOLCHAIN_FILE="$work/src/cmake/mingw-w64-x86_64.cmake")
[ -n "${QUORVEL_MANIFEST_URL:-}" ] && options+=(-DQUORVEL_MANIFEST_URL="$QUORVEL_MANIFEST_URL")
[ -n "${QUORVEL_UPDATE_KEYS:-}" ] && options+=(-DQUORVEL_UPDATE_KEYS="$QUORVEL_UPDATE_KEYS")
echo "release: configuring in $work/build"
cmake -S "$work/src" -B "$work/build" -G "Unix Makefiles" "${options[@]}" >"$work/configure.log" 2>&1 ||
    { tail -30 "$work/configure.log"; fail "configuration failed"; }
keys=$(sed -n 's/^QUORVEL_UPDATE_KEYS:STRING=//p' "$work/build/CMakeCache.txt")
IFS=',' read -r -a key_list <<<"$keys"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$work/build/CMakeCache.txt")
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] ||
    fail "the project's version '$version' is not MAJOR.MINOR.PATCH, which the program compares. Nothing was built."

# Key ids as minisign shows them: the 8 id bytes of the key, as one little-endian number in hex,
# without leading zeros.
key_id() {
    echo "$1" | tr -d '[:space:]' | base64 -d 2>/dev/null | od -An -tx1 -j2 -N8 | tr -d ' \n' |
        sed 's/../& /g' | awk '{ id = ""; for (i = NF; i > 0; --i) id = id toupper($i);
                                  sub(/^0+/, "", id); print (id == "" ? "0" : id) }'
}
ids=()
for key in "${key_list[@]}"; do
    ids+=("$(key_id "$key")")
done
echo "release: the program will trust the keys ${ids[*]}"

# True when one of the built-in keys verifies `file`'s signature.
signed_by_built_in_key() {
    local key
    for key in "${key_list[@]}"; do
        key=$(echo "$key" | tr -d '[:space:]')
        if minisign -V -q -P "$key" -m "$1" >/dev/null 2>&1; then
            echo "$key"
            return 0
        fi
    done
    return 1
}

# The key must be one the program knows, or the released program could never check its own next
# update: found out on a small probe before the build (a key with a password asks for it here and
# again for the manifest).
echo "Quorvel release key check" >"$work/key-check"
minisign -S -s "$signing_key" -m "$work/key-check" -t "key check" >/dev/null || fail "the signing key could not sign"
signed_by_built_in_key "$work/key-check" >/dev/null ||
    fail "the signing key is none of the keys built into the program ($keys). Nothing was built."

echo "release: building"
cmake --build "$work/build" --target Quorvel pond -j "$(nproc 2>/dev/null || echo 2)" >"$work/build.log" 2>&1 ||
    { tail -30 "$work/build.log"; fail "build failed"; }

name="Quorvel-$version-win64"

stage="$work/stage/$name"
mkdir -p "$stage"
cp "$work/build/src/app/Quorvel.exe" "$work/build/src/pond/pond.exe" "$stage/"
x86_64-w64-mingw32-strip "$stage/Quorvel.exe" "$stage/pond.exe"
cp "$work/src/LICENSE" "$stage/"
"$work/src/scripts/third-party-notices.sh" >"$stage/THIRD-PARTY-NOTICES.txt"

# Where this release lives and where the program looks for the next one, for the player's text and
# the guide in the zip.
manifest_url=$(sed -n 's/^QUORVEL_MANIFEST_URL:STRING=//p' "$work/build/CMakeCache.txt")
published="This is Quorvel v$version, published at $base/ (this zip, Quorvel.exe, update.txt and update.txt.minisig). File ▸ Update looks for the next release at $manifest_url."
# Plain ASCII with Windows line ends, so that every Notepad shows it as written.
{
    cat <<EOF
Quorvel v$version: read me first
================================

Quorvel fishes in World of Warcraft for you. It only looks at the screen and
presses keys and mouse buttons, as you would.

Automating play breaks the game's terms of use, and accounts are banned for
it. Quorvel cannot make that safe. The guide's first section says more: read
it before you use Quorvel in the game.

What is in this folder
----------------------
  Guide.html               the player's guide, with its pictures: open it with
                           a double click
  Quorvel.exe              the program
  pond.exe                 the practice pond: a stand-in for the game, to try
                           Quorvel without the game
  Read Me First.txt        this text
  LICENSE                  the licence (MIT)
  THIRD-PARTY-NOTICES.txt  the notices of the libraries inside the programs

Where to start
--------------
  1. Open Guide.html.
  2. Try pond.exe first: start pond.exe, then Quorvel.exe, and follow the
     guide's section "A first try in the practice pond". It takes a few
     minutes, and the game is not needed for it.
  3. Then set the game up and calibrate in it, as the guide's next sections
     say.

EOF
    echo "${published//▸/>}" | fmt -w 76
} | sed 's/$/\r/' >"$stage/Read Me First.txt"
# One file a player opens with a double click: the guide with its pictures embedded.
printf '<p><em>%s</em></p>\n' "$published" >"$work/published.html"
pandoc --self-contained --standalone --from gfm --to html5 --resource-path="$work/src/docs" \
    --metadata pagetitle="Quorvel: the player's guide" --include-before-body="$work/published.html" \
    -o "$stage/Guide.html" "$work/src/docs/guide.md" 2>"$work/pandoc.log" ||
    { cat "$work/pandoc.log"; fail "the guide could not be made"; }

mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -f "$out/$name.zip" "$out/Quorvel.exe" "$out/update.txt" "$out/update.txt.minisig"
# Every file dated at the commit, so that the same sources give the same zip.
stamp=$(git -C "$root" log -1 --format=%cI 2>/dev/null || date -u +%Y-%m-%dT%H:%M:%SZ)
find "$work/stage" -exec touch -d "$stamp" {} +
(cd "$work/stage" && zip -q -X -r "$out/$name.zip" "$name")
cp "$stage/Quorvel.exe" "$out/Quorvel.exe"

digest=$(sha256sum "$out/Quorvel.exe" | cut -d' ' -f1)
printf 'v%s\n%s\n%s/Quorvel.exe\n' "$version" "$digest" "$base" >"$out/update.txt"
minisign -S -s "$signing_key" -m "$out/update.txt" -t "Quorvel v$version update manifest" >/dev/null ||
    fail "signing failed"

# The program accepts the manifest only if one of its built-in keys verifies it.
if ! verified=$(signed_by_built_in_key "$out/update.txt"); then
    rm -f "$out/update.txt" "$out/update.txt.minisig"
    fail "the manifest's signature is verified by none of the built-in keys; it was removed"
fi
echo "release: v$version in $out (signed; verified with $verified)"
ls -l "$out"
