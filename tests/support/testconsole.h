// Test devices for the console: a memory console (the grid only, DOS key
// bytes from a script, nothing sent anywhere) and a capture console (the
// console behaves as on a real terminal of a given size, the bytes it sends
// are kept and the terminal's key bytes come from a script). Neither sleeps:
// pauses are only counted.
#pragma once

#include <cstddef>

#include "console.h"

// A blank grid in light grey on black, cursor at 1,1, keys from the script;
// the interrupt key ends with 255, signal n with 128 + n.
void OpenMemoryConsole();
// A terminal of the given size for a program with these options.
void OpenCaptureConsole(const ConsoleOptions& options, int columns, int rows);
// Copies up to cap of the bytes sent so far by a capture console into out;
// returns how many were copied.
size_t CapturedOutput(char* out, size_t cap);
// Forgets the bytes captured so far.
void ClearCapturedOutput();
// Gives a capture console a new size, as a window resize would.
void ResizeCaptureConsole(int columns, int rows);
// Appends bytes to the key script: DOS key bytes for a memory console, the
// bytes a terminal sends for a capture console. When the script runs out,
// GetKey ends the program as the interrupt key does.
void ScriptKeys(const void* keys, size_t count);
// Marks the end of the keys scripted so far as a pause of the terminal: the
// next read that waits with a time-out there times out (once), as when a
// slow link holds the rest of a sequence back beyond the wait.
void ScriptGap();
// Milliseconds the console has been asked to pause since it was opened.
long PausedMilliseconds();
// Notes the interrupt key as the signal handler would.
void RaiseInterrupt();
