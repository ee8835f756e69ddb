// The process's standard streams as the run relies on them, whatever its caller left it.
#pragma once

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed: otherwise the next file,
// pipe or socket the program opens takes that number, and whatever is meant for the terminal goes
// there (the private X server gets /dev/null on its 0 to 2, and lost the pipe that tells its
// display number when that pipe was one of them). Ignores SIGPIPE, so that a write to a stderr
// or stdout that nobody reads any more fails, and the run goes on, instead of ending it unlogged.
// Call first, before anything opens a descriptor or writes.
void SettleStandardStreams();
