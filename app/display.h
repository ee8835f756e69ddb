// Whether the program can show windows at all.
#pragma once

#include <string>

// How long a display may take to answer before the run goes on as without one.
constexpr int kDisplayAnswerSeconds = 5;

// True when the Wayland socket that WAYLAND_DISPLAY names takes a connection, or the X display
// that DISPLAY names can be opened. A name that nothing answers counts as none: a stale Wayland
// socket, an X server that refuses, or one that accepts the connection and then says nothing for
// kDisplayAnswerSeconds. The X connection made to find out stays open until the process ends.
bool CanOpenDisplay();

// The DISPLAY that CanOpenDisplay gave up on because its X server did not answer in time, for a
// run that needed it to say so; empty otherwise.
std::string UnansweredDisplay();
