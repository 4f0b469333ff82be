#!/usr/bin/env bash
# Prepares a private Wine prefix for the test bed, once, and optionally gives it a desktop
# configuration other than the default.
#
#   scripts/wine-prefix.sh <prefix> [standard|large-font|144dpi]
#
# standard:   96 DPI, Wine's default message font (Tahoma 8 pt)
# large-font: 96 DPI, a message font of Tahoma at 16 pixels, as a user with larger text has
# 144 DPI:    150 % scaling (LogPixels 144) and the same large message font
#
# Every prefix:
# - draws window frames and title bars itself (as Windows does) instead of leaving them to an X
#   window manager, which a bare Xvfb does not have: captures then show real frames;
# - has Wine's own fonts in its Windows font folder. Wine maps the classic dialog face ("MS Shell
#   Dlg") to its own Tahoma; without the fonts in the prefix this Wine finds none of them and falls
#   back to whatever the Linux system has (DejaVu Sans), which no Windows desktop shows;
# - prints a crashing program's backtrace (winedbg's, with the symbols of the build) on the standard
#   error that the program inherited, which is the test's log, and ends the debugger at once instead
#   of leaving a "Program Error" box open for every later check to fail on;
# - checks the heap of Quorvel.exe and pond.exe (the global flags for free checking, 0x20, and tail
#   checking, 0x10): a freed block is filled with 0xFEEE..., so that memory read after it was freed
#   faults at once instead of only when the freed page happens to be unmapped, and a freed block
#   written to or a block written past its end is reported on Wine's "heap" channel (the test bed
#   turns it on, and scripts/wine_run.py fails a run that shows it).
set -u
prefix=$1
config=${2:-standard}
marker="$prefix/.quorvel-prefix-v4-$config"
[ -f "$marker" ] && exit 0

export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
echo "wine-prefix: preparing a private Wine prefix ($config) in $prefix (once)" >&2
mkdir -p "$prefix"
wineboot -i >/dev/null 2>&1
reg() { wine reg add "$@" /f >/dev/null 2>&1; }
reg 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N
reg 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N
reg 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d 'winedbg --auto %ld %ld'
reg 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /t REG_SZ /d 1
reg 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0
for program in Quorvel.exe pond.exe; do
    reg "HKLM\Software\Microsoft\Windows NT\CurrentVersion\Image File Execution Options\\$program" \
        /v GlobalFlag /t REG_DWORD /d 0x30
done

fonts="$prefix/drive_c/windows/Fonts"
mkdir -p "$fonts"
for font in /usr/share/wine/fonts/*.ttf; do
    [ -e "$fonts/$(basename "$font")" ] || cp "$font" "$fonts/"
done

# LOGFONTW of the message font: height -16, weight 400, DEFAULT_CHARSET, face "Tahoma".
large_message_font="f0ffffff000000000000000000000000900100000000000100000000540061006800\
6f006d006100$(printf '0%.0s' $(seq 1 104))"
case "$config" in
    standard) ;;
    large-font | 144dpi)
        reg 'HKCU\Control Panel\Desktop\WindowMetrics' /v MessageFont /t REG_BINARY /d "$large_message_font"
        if [ "$config" = 144dpi ]; then
            reg 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144
            reg 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' /v LogPixels /t REG_DWORD /d 144
        fi
        ;;
    *) echo "wine-prefix: unknown desktop configuration $config" >&2; exit 2 ;;
esac
wineserver -w
touch "$marker"
