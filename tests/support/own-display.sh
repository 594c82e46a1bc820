# Sourced by the test runners that need an X server of their own. open_own_display makes a throwaway
# folder (`scratch`, with a private runtime folder run/ and a home home/), starts Xvfb on a free
# display it picks itself (safe for tests run in parallel) with its log in the folder, and removes
# both when the runner exits. Its screen is 1280 x 800, or the size given as its argument (WxH). It
# sets `xvfb` (the server's process) and `display` (its number, empty when the server did not come
# up; `own_display_failure` then says why).
open_own_display() {
    local size=${1:-1280x800}
    scratch=$(mktemp -d)
    mkdir -p "$scratch/run" "$scratch/home"
    chmod 700 "$scratch/run"
    exec 3>"$scratch/display"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
    xvfb=$!
    exec 3>&-
    trap close_own_display EXIT
    display=""
    for _ in $(seq 100); do
        display=$(tr -d '[:space:]' <"$scratch/display")
        [ -n "$display" ] && break
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.1
    done
    own_display_failure="Xvfb did not start: $(tail -n 3 "$scratch/xvfb.log" | tr '\n' ' ')"
}

close_own_display() {
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    rm -rf "$scratch"
}
