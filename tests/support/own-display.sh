# Sourced by the test runners that need an X server of their own. start_own_display SCRATCH starts
# Xvfb on a free display it picks itself (safe for tests run in parallel), writing its log into
# SCRATCH; it sets `xvfb` (the server's process) and `display` (its number, empty when it did not
# come up).
start_own_display() {
    exec 3>"$1/display"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$1/xvfb.log" 2>&1 &
    xvfb=$!
    exec 3>&-
    display=""
    for _ in $(seq 100); do
        display=$(tr -d '[:space:]' <"$1/display")
        [ -n "$display" ] && break
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.1
    done
}
