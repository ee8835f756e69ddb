# A private X server for the tests and the demo, on a display number of its own choosing, and the
# windows of a process found, typed into and pictured through an X server.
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

# windows_of PID: the ids of the visible top-level windows of the process, one a line. A window of
# another client that goes while xdotool walks the tree ends the search with an X error and no
# ids (a fifth of the searches while windows come and go), so such a search is made again.
windows_of() {
  local found
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    found=$(xdotool search --onlyvisible --pid "$1" 2>&1)
    if [[ $found != *"X Error"* ]]; then
      grep -x '[0-9][0-9]*' <<<"$found"
      return 0
    fi
  done
  return 1
}

# window_shown PID WINDOW: true while the window is one of them.
window_shown() { windows_of "$1" | grep -q -x -F "$2"; }

# answer_windows PID [SECONDS]: presses Return in each visible window of the process, as a user
# closing its message boxes would, until it has ended or SECONDS (30) have passed.
answer_windows() {
  local pid=$1 deadline=$((SECONDS + ${2:-30})) w
  while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do
    for w in $(windows_of "$pid"); do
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
    for w in $(windows_of "$pid"); do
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

# press_until_gone PID WINDOW KEY...: types the keys into the window of the process, and again
# each time it is still there half a second later, until it has gone (30 s at most): a window
# takes no keys for a moment after it is mapped. Sets PRESSED_AT (microseconds) to when the keys
# were last typed, and PRESSES to how many times they were.
press_until_gone() {
  local pid=$1 w=$2 deadline=$((SECONDS + 30)) key
  shift 2
  PRESSES=0 PRESSED_AT=
  while ((SECONDS < deadline)) && window_shown "$pid" "$w"; do
    for key in "$@"; do press_key "$w" "$key" 2>/dev/null; done
    PRESSED_AT=${EPOCHREALTIME/[^0-9]/}
    PRESSES=$((PRESSES + 1))
    for _ in {1..25}; do
      window_shown "$pid" "$w" || return 0
      sleep 0.02
    done
  done
  ! window_shown "$pid" "$w"
}

# picture_of_page WINDOW FILE [SECONDS]: a picture of a preview window in FILE, taken once the
# window shows text on its page or, failing that, after SECONDS (10). The page is drawn blank a
# moment before its text; text is what is dark away from the page's edges and shadow, the control
# bar and the status line.
picture_of_page() {
  local deadline=$((SECONDS + ${3:-10})) width height dark
  while ((SECONDS < deadline)); do
    if import -window "$1" "$2" 2>/dev/null && read -r width height < <(identify -format '%w %h\n' "$2" 2>/dev/null); then
      dark=$(convert "$2" -crop "$((width * 8 / 10))x$((height - 100))+$((width / 10))+70" -colorspace gray \
        -threshold 40% -negate -format '%[fx:mean]' info: 2>/dev/null)
      awk -v d="${dark:-0}" 'BEGIN {exit !(d > 0.001)}' && return 0
    fi
    sleep 0.1
  done
  return 1
}
