#!/usr/bin/env bash
# Makes a release with scripts/release.sh for the update tests and checks what it wrote; then
# signs the further manifests the tests serve (cases/). Run by CTest before the update window's
# tests, which install this release under Wine.
#
#   release_script_test.sh OUT_DIR BASE_URL KEYS_DIR INSTALLED_VERSION
# KEYS_DIR holds the tests' own minisign key pairs, release.{key,pub} and stranger.{key,pub}.
set -euo pipefail
out=$1 base=$2 keys=$3 installed=$4
root=$(cd "$(dirname "$0")/../.." && pwd)
public=$(sed -n 2p "$keys/release.pub")
# The tests' key id, as minisign names it.
release_id=$(sed -n 's/.*public key \([0-9A-F]*\).*/\1/p' "$keys/release.pub")

fail() {
    echo "release script test: $*" >&2
    exit 1
}

# Without a signing key the script stops at once, before building.
if env -u QUORVEL_SIGNING_KEY "$root/scripts/release.sh" "$out.unused" "$base" >"$out.nokey.log" 2>&1; then
    fail "it ran without QUORVEL_SIGNING_KEY"
fi
grep -q "QUORVEL_SIGNING_KEY is not set" "$out.nokey.log" || fail "no clear message without a key: $(cat "$out.nokey.log")"
[ ! -e "$out.unused" ] || fail "it wrote something without a key"
rm -f "$out.nokey.log"

# Refused before building: a download address in the clear to another computer, and keys from
# the environment that nobody asked for.
for url in "http://example.org/releases" "http://127.0.0.1.example.org"; do
    if QUORVEL_SIGNING_KEY="$keys/release.key" "$root/scripts/release.sh" "$out.unused" "$url" >"$out.refused.log" 2>&1; then
        fail "it built for $url"
    fi
    grep -q "BASE_URL must be an https:// address" "$out.refused.log" || fail "no clear message for $url"
done
if QUORVEL_SIGNING_KEY="$keys/release.key" QUORVEL_UPDATE_KEYS="$public" "$root/scripts/release.sh" "$out.unused" \
    "$base" >"$out.refused.log" 2>&1; then
    fail "it built in keys from the environment without --keys-from-env"
fi
grep -q "give --keys-from-env" "$out.refused.log" || fail "no clear message for keys from the environment"
[ ! -e "$out.unused" ] || fail "a refused release wrote something"
rm -f "$out.refused.log"

rm -rf "$out"
QUORVEL_SIGNING_KEY="$keys/release.key" QUORVEL_UPDATE_KEYS="$public" QUORVEL_MANIFEST_URL="$base/update.txt" \
    "$root/scripts/release.sh" --keys-from-env "$out" "$base" | tee "$out.log"
# The key ids it builds in, as minisign names them.
grep -q "will trust the keys $release_id" "$out.log" ||
    fail "the built-in key ids are not printed: $(cat "$out.log")"
rm -f "$out.log"

version=$(sed -n 1p "$out/update.txt")
zip="$out/Quorvel-${version#v}-win64.zip"
[ -f "$zip" ] || fail "no $zip"
listing=$(unzip -Z1 "$zip")
for file in Quorvel.exe pond.exe "Read Me First.txt" Guide.html LICENSE THIRD-PARTY-NOTICES.txt; do
    grep -qxF "Quorvel-${version#v}-win64/$file" <<<"$listing" || fail "$file is missing from the zip"
done
# The developers' README (building, testing) is not the players'.
grep -qi "readme.md" <<<"$listing" && fail "the zip holds the developers' README"
unzip -p "$zip" "Quorvel-${version#v}-win64/Quorvel.exe" | cmp - "$out/Quorvel.exe" || fail "the zip's Quorvel.exe differs"
[ "$(sed -n 2p "$out/update.txt")" = "$(sha256sum "$out/Quorvel.exe" | cut -d' ' -f1)" ] || fail "wrong digest"
[ "$(sed -n 3p "$out/update.txt")" = "$base/Quorvel.exe" ] || fail "wrong address"
minisign -V -p "$keys/release.pub" -m "$out/update.txt" || fail "minisign -V refuses the manifest"
notices=$(unzip -p "$zip" "Quorvel-${version#v}-win64/THIRD-PARTY-NOTICES.txt")
grep -q "Libgcrypt" <<<"$notices" || fail "no notices"

# The guide is one file with its pictures inside; the player's text and the guide both say where
# this release was published and where the next is looked for.
guide=$(unzip -p "$zip" "Quorvel-${version#v}-win64/Guide.html")
pictures=$(grep -o '](pictures/[a-z-]*\.png)' "$root/docs/guide.md" | wc -l)
[ "$pictures" -gt 0 ] || fail "the guide shows no pictures"
[ "$(grep -o '<img src="data:image/png;base64,' <<<"$guide" | wc -l)" -eq "$pictures" ] ||
    fail "Guide.html does not hold its $pictures pictures"
grep -q 'src="pictures/' <<<"$guide" && fail "Guide.html points at picture files outside it"
grep -q "Setting the game up" <<<"$guide" || fail "Guide.html is not the guide"
first=$(unzip -p "$zip" "Quorvel-${version#v}-win64/Read Me First.txt")
# Plain text that Notepad shows as written: ASCII, every line ended by CR LF.
LC_ALL=C grep -q '[^[:print:][:space:]]' <<<"$first" && fail "Read Me First.txt is not plain ASCII"
[ "$(tr -cd '\n' <<<"$first" | wc -c)" -eq "$(grep -c $'\r$' <<<"$first")" ] ||
    fail "Read Me First.txt has lines without Windows line ends"
for text in Guide.html pond.exe "Quorvel v${version#v}"; do
    grep -qF "$text" <<<"$first" || fail "Read Me First.txt does not name $text"
done
# The guide's section that it sends the player to.
section=$(grep -o 'section "[^"]*"' <<<"$first" | sed 's/section "\(.*\)"/\1/')
[ -n "$section" ] && grep -qxE "#+ ([0-9]+\. )?$section" "$root/docs/guide.md" ||
    fail "the guide has no section \"$section\" that Read Me First.txt names"
first=$(tr -d '\r' <<<"$first" | tr '\n' ' ' | tr -s ' ')
for text in "$first" "$guide"; do
    grep -qF "published at $base/" <<<"$text" || fail "Read Me First.txt or the guide does not say where the release is"
    grep -qF "$base/update.txt" <<<"$text" || fail "Read Me First.txt or the guide does not say where the next one is looked for"
done

# A key that is not built in is refused: the released program could never verify it. Beside the
# tests' key, a key nobody holds whose id starts with zero bytes (00 00 01 23 45 67 89 AB), which
# minisign shows without them.
nobodys_key=$(printf 'Ed\xab\x89\x67\x45\x23\x01\x00\x00%032d' 0 | base64 -w0)
if QUORVEL_SIGNING_KEY="$keys/stranger.key" QUORVEL_UPDATE_KEYS="$public,$nobodys_key" "$root/scripts/release.sh" \
    --keys-from-env "$out.stranger" "$base" >"$out.stranger.log" 2>&1; then
    fail "it published with a key the program does not know"
fi
grep -q "none of the keys built into the program" "$out.stranger.log" || fail "no clear message for an unknown key"
grep -q "will trust the keys $release_id 123456789AB$" \
    "$out.stranger.log" || fail "key ids are not printed as minisign prints them: $(cat "$out.stranger.log")"
grep -q "release: building" "$out.stranger.log" && fail "it built before refusing an unknown key"
[ ! -e "$out.stranger/update.txt" ] || fail "a manifest signed by an unknown key was left"
rm -rf "$out.stranger" "$out.stranger.log"

# The further manifests the update tests serve.
mkdir -p "$out/cases"
cp "$out/update.txt" "$out/cases/stranger.txt"
minisign -S -s "$keys/stranger.key" -m "$out/cases/stranger.txt" -x "$out/cases/stranger.minisig" >/dev/null
release_digest=$(sed -n 2p "$out/update.txt")
other_digest=$(sha256sum "$root/LICENSE" | cut -d' ' -f1)
# name, version, digest, address
for case in "equal $installed $release_digest $base/Quorvel.exe" "older v0.9.9 $release_digest $base/Quorvel.exe" \
    "big $version $release_digest $base/big.exe" "mismatch $version $other_digest $base/Quorvel.exe"; do
    read -r name tag digest address <<<"$case"
    file="$out/cases/$name.txt"
    printf '%s\n%s\n%s\n' "$tag" "$digest" "$address" >"$file"
    minisign -S -s "$keys/release.key" -m "$file" >/dev/null
done
echo "release script test: passed"
