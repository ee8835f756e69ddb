# A private X server for the tests and the demo, on a display number of its own choosing.
# Source this file, then: start_xvfb (exports DISPLAY), stop_xvfb. -noreset: without it the server
# resets whenever its last client leaves, and a client connecting meanwhile is refused.

start_xvfb() {
  local number_file
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 &
  XVFB_PID=$!
  local tries=0
  while [ ! -s "$number_file" ]; do
    if ! kill -0 "$XVFB_PID" 2>/dev/null || [ $tries -ge 100 ]; then
      echo "Xvfb did not start" >&2
      rm -f "$number_file"
      return 1
    fi
    tries=$((tries + 1))
    sleep 0.1
  done
  export DISPLAY=":$(tr -d '\n' <"$number_file")"
  rm -f "$number_file"
}

stop_xvfb() {
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
  fi
}

# answer_windows PID [SECONDS]: presses Return in each visible window of the process, as a user
# closing its message boxes would, until it has ended or SECONDS (30) have passed.
answer_windows() {
  local pid=$1 deadline=$((SECONDS + ${2:-30})) w
  while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      xdotool windowfocus "$w" 2>/dev/null && xdotool key --clearmodifiers Return 2>/dev/null
    done
    sleep 0.2
  done
}

# window_named PID NAME [SECONDS]: prints the id of the visible window of the process that has
# exactly that name, once it appears (30 s at most); fails when the process ends first.
window_named() {
  local pid=$1 name=$2 deadline=$((SECONDS + ${3:-30})) w
  while ((SECONDS < deadline)) && kill -0 "$pid" 2>/dev/null; do
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      # Cyrillic titles come back from the X server only in a UTF-8 locale.
      [ "$(LC_ALL=C.UTF-8 xdotool getwindowname "$w" 2>/dev/null)" = "$name" ] && { echo "$w"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

# press_key WINDOW KEY: a key typed into the window; GTK ignores keys sent to a window directly.
press_key() {
  xdotool windowfocus "$1" 2>/dev/null
  xdotool key --clearmodifiers "$2"
}
