// Whether the program can show windows at all.
#pragma once

// True when a Wayland display is named, or the X display that DISPLAY names can be opened. A
// DISPLAY that names no reachable server counts as none. The connection made to find out stays
// open until the process ends.
bool CanOpenDisplay();
