#!/usr/bin/env bash
# Writes to standard output the notices of every library linked into Quorvel.exe and pond.exe,
# from the Debian packages they are built with: their versions, licences and where their source is.
# scripts/release.sh puts the result in the release as THIRD-PARTY-NOTICES.txt.
set -euo pipefail

version_of() { dpkg-query -W -f='${Version}' "$1"; }
source_of() { dpkg-query -W -f='${source:Package}' "$1"; }

cat <<TEXT
Quorvel: third-party notices
============================

Quorvel.exe and pond.exe are statically linked with the libraries below. Quorvel's own code is
under the MIT licence (LICENSE).

1. Libgcrypt $(version_of libgcrypt-mingw-w64-dev) and Libgpg-error $(version_of libgpg-error-mingw-w64-dev)
   (Quorvel.exe only: they verify the update manifest's signature and the new executable's digest)
   Licence: GNU Lesser General Public License, version 2.1 or later (full text below).
   Source: https://www.gnupg.org/download/ and, exactly as built, the Debian source packages
   $(source_of libgcrypt-mingw-w64-dev) $(version_of libgcrypt-mingw-w64-dev) and $(source_of libgpg-error-mingw-w64-dev) $(version_of libgpg-error-mingw-w64-dev) at https://sources.debian.org/ (apt-get source).
   Relinking: Quorvel's complete source is public (MIT) and builds with scripts/release.sh, so
   the program can be relinked with a modified version of these libraries.

2. The MinGW-w64 runtime $(version_of mingw-w64-x86-64-dev), including winpthreads
   Licence: a collection of permissive licences (ZPL 2.1, MIT-style and public domain); details below.
   Source: https://www.mingw-w64.org/ and the Debian source package $(source_of mingw-w64-x86-64-dev).

3. The GCC runtime libraries (libstdc++, libgcc) of the MinGW-w64 GCC $(version_of gcc-mingw-w64-x86-64-posix-runtime)
   Licence: GNU General Public License version 3 with the GCC Runtime Library Exception 3.1,
   which allows them in programs under any licence; details below.
   Source: https://gcc.gnu.org/ and the Debian source package $(source_of gcc-mingw-w64-x86-64-posix-runtime).

TEXT

for package in libgcrypt-mingw-w64-dev libgpg-error-mingw-w64-dev mingw-w64-x86-64-dev gcc-mingw-w64-base; do
    echo
    echo "----------------------------------------------------------------------------------------------"
    echo "Copyright and licence of $package (Debian's copyright file)"
    echo "----------------------------------------------------------------------------------------------"
    cat "/usr/share/doc/$package/copyright"
done
for licence in LGPL-2.1 GPL-3; do
    echo
    echo "----------------------------------------------------------------------------------------------"
    echo "$licence"
    echo "----------------------------------------------------------------------------------------------"
    cat "/usr/share/common-licenses/$licence"
done
