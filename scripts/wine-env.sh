# Sourced by the scripts that run Windows programs: a project-local Wine prefix, one persistent
# wineserver and, when no display is given, an Xvfb display, all started on demand and stopped by
# wine_session_end (by pid, and only what this script started).
# Usage: . scripts/wine-env.sh BUILD_DIR; wine_session_begin; ...; wine_session_end
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
export WINEDEBUG=-all
# No Mono or Gecko prompts, and no debugger that would wait on a crashed test.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
export WINEPREFIX="$(cd "${1:-build}" && pwd)/wineprefix"

# Debian's Wine starts without a preloader, so nothing keeps the loader's C heap, which address
# randomisation may put anywhere in the gigabyte above the loader, off the page Windows programs
# expect at 0x7ffe0000; about one start in two thousand then fails with "failed to map the shared
# user data". A script calls this first, with its own arguments, and so runs again, with everything
# it starts, with a fixed layout.
wine_fixed_layout() {
    [[ -n "${VSHELL_FIXED_LAYOUT:-}" ]] && return 0
    export VSHELL_FIXED_LAYOUT=1
    exec setarch -R bash "$@"
}

_wine_started_server=""
_wine_started_xvfb=""

_wine_prepare_prefix() {
    [[ -f "$WINEPREFIX/.vshell-ready" ]] && return 0
    echo "wine: preparing the prefix in $WINEPREFIX (once)"
    rm -rf "$WINEPREFIX"
    "$WINE" wineboot -i >"$WINEPREFIX.log" 2>&1 || { cat "$WINEPREFIX.log"; return 1; }
    "$WINESERVER" -w
    # The built-in texts of the shell and the viewer are Chinese: link the GUI fonts to a CJK font.
    local reg="$WINEPREFIX/fonts.reg"
    cat >"$reg" <<'REG'
REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink]
"Tahoma"=hex(7):77,00,71,00,79,00,2d,00,6d,00,69,00,63,00,72,00,6f,00,68,00,65,00,69,00,2e,00,74,00,74,00,63,00,2c,00,57,00,65,00,6e,00,51,00,75,00,61,00,6e,00,59,00,69,00,20,00,4d,00,69,00,63,00,72,00,6f,00,20,00,48,00,65,00,69,00,00,00,00,00
"MS Shell Dlg"=hex(7):77,00,71,00,79,00,2d,00,6d,00,69,00,63,00,72,00,6f,00,68,00,65,00,69,00,2e,00,74,00,74,00,63,00,2c,00,57,00,65,00,6e,00,51,00,75,00,61,00,6e,00,59,00,69,00,20,00,4d,00,69,00,63,00,72,00,6f,00,20,00,48,00,65,00,69,00,00,00,00,00
"DejaVu Sans"=hex(7):77,00,71,00,79,00,2d,00,6d,00,69,00,63,00,72,00,6f,00,68,00,65,00,69,00,2e,00,74,00,74,00,63,00,2c,00,57,00,65,00,6e,00,51,00,75,00,61,00,6e,00,59,00,69,00,20,00,4d,00,69,00,63,00,72,00,6f,00,20,00,48,00,65,00,69,00,00,00,00,00

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"SimSun"="WenQuanYi Micro Hei"
"Microsoft YaHei"="WenQuanYi Micro Hei"
REG
    "$WINE" regedit /S "$(echo "Z:$reg" | tr / '\\')" >>"$WINEPREFIX.log" 2>&1
    "$WINESERVER" -w
    touch "$WINEPREFIX/.vshell-ready"
}

wine_session_begin() {
    # Inside a running session (a script called by the test run) there is nothing to start.
    if [[ -n "${VSHELL_WINE_SESSION:-}" ]]; then return 0; fi
    mkdir -p "$(dirname "$WINEPREFIX")"
    _wine_prepare_prefix || return 1
    if [[ -z "${DISPLAY:-}" ]]; then
        local n
        for n in $(seq 90 140); do
            [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
            Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
            _wine_started_xvfb=$!
            export DISPLAY=":$n"
            local i
            for i in $(seq 50); do [[ -e /tmp/.X11-unix/X$n ]] && break; sleep 0.1; done
            break
        done
    fi
    # One wineserver for the whole run: a program then starts in a tenth of a second.
    "$WINESERVER" -f -p >/dev/null 2>&1 &
    _wine_started_server=$!
    # The first program starts the prefix's services; its output goes to a file (a pipe would
    # stay open as long as the server lives).
    "$WINE" cmd /c exit >"$WINEPREFIX.log" 2>&1 || true
    export VSHELL_WINE_SESSION=1
}

wine_session_end() {
    if [[ -n "$_wine_started_server$_wine_started_xvfb" ]]; then unset VSHELL_WINE_SESSION; fi
    if [[ -n "$_wine_started_server" ]]; then
        "$WINESERVER" -k >/dev/null 2>&1 || true
        wait "$_wine_started_server" 2>/dev/null || true
        _wine_started_server=""
    fi
    if [[ -n "$_wine_started_xvfb" ]]; then
        kill "$_wine_started_xvfb" 2>/dev/null || true
        wait "$_wine_started_xvfb" 2>/dev/null || true
        _wine_started_xvfb=""
    fi
}

# A Windows path for a Linux path (Wine maps / to Z:).
to_windows_path() { echo "Z:$(cd "$(dirname "$1")" && pwd)/$(basename "$1")" | tr / '\\'; }
