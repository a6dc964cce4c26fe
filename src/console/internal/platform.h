// The console's platform seam: the few calls its shared files make to the
// system it runs on. One folder of the console implements them for its system
// (posix/), picked once when the build is configured; nothing else in the
// console knows which system that is.
#pragma once

#include <cstddef>

#include "consoledevice.h"

// The devices of the system's own terminal and standard streams.
extern const ConsoleDevice TerminalDevice;  // escape sequences on standard output, keys from standard input
extern const ConsoleDevice PlainDevice;     // a transcript on standard output at the end

// A standard stream the caller closed is opened on the null device, so no
// file the program opens later takes its place and receives screen output.
void FillStandardStreams();
// True when standard output is a terminal that takes escape sequences.
bool UsableTerminal();
// True when standard input is a terminal whose modes can be read: raw keys
// need one.
bool KeyTerminal();
// Keeps the modes of the terminal on standard input and puts it into raw
// mode, entered in the undo list.
void EnterRawMode();
// Sets the terminal's modes as EnterRawMode kept them (raw false) or raw
// again (raw true). Safe in a signal handler.
void ApplyKeyModes(bool raw);
// Writes bytes straight to standard output, with no buffer and no wait; safe
// in a signal handler (the crash path).
void WriteAtCrash(const char* bytes, size_t count);

// Opens a descriptor of the terminal of its own for the terminal device's
// output, one that never blocks, so that a terminal that takes nothing never
// holds up a signal; standard output stays in use when there is none.
void OpenTerminalOutput();
// Closes it again; standard output is in use from then on.
void CloseTerminalOutput();
// Arms one fault for tests: the nth write (1-based, counted from now) of the
// console's own devices fails with errno error without writing; 0 disarms.
void InjectOutputFault(int nth, int error);

// Installs the signal handling of a console on standard output (a terminal
// or not); with stopHandling, the stop key suspends the program.
void InstallSignalHandlers(bool terminal, bool stopHandling);
// Puts back what InstallSignalHandlers replaced. A closed pipe and the file
// size limit stay failed writes (the host's, for good).
void RemoveSignalHandlers();
// The console closes as the program ends: what of the signal handling must
// go before the process does goes now; handlers that only note a signal may
// stay for the program's last steps, which a signal then cannot cut short.
void RemoveSignalHandlersAtExit();
// Stops the program as the stop key does when nobody handles it; returns
// once it runs again.
void StopProgram();
// Ends the program as the terminal's hang-up does: its input has ended.
[[noreturn]] void EndForHangUp();
