// The viewer's platform seam: what its shared files ask of the system they
// run on beside the host (which opens, looks at and maps the list): a read of
// the mapping guarded, and what standard output is. src/viewer/posix/ and
// windows/ answer it. A failure is the system's own number as the host's
// HostError, which the host maps onto a DOS error and words.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host.h"

// Runs work(context) with a fault on a read of [begin, end) caught: returns
// false, the work cut off where it was, when such a read faulted (the file
// was cut short under its mapping, or its disk failed). Only for the time of
// the call is such a fault the guard's; any other goes where it went before.
bool RunGuarded(const uint8_t* begin, const uint8_t* end, void (*work)(void* context), void* context);

// Standard output is written by the host's WriteStream, but for a console
// window that takes text its own way (on Windows as UTF-16, its escape
// sequences acted on): this writes all count bytes there, error set on a
// failure, and returns true; false, writing nothing, when the handle is no
// such window (a POSIX terminal takes the bytes as they are).
bool WriteViewedConsole(int handle, const void* data, size_t count, HostError& error);
// True when the handle is a terminal.
bool IsTerminalOutput(int handle);
// The exit code of a run whose reader went away (a pipe closed at its other
// end), as a shell reports the signal such a write raises.
int ReaderGoneExitCode();
