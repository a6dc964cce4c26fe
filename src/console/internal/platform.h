// The console's platform seam: the few calls its shared files make to the
// system it runs on. One folder of the console implements them for its system
// (posix/), picked once when the build is configured; nothing else in the
// console knows which system that is.
#pragma once

#include <cstddef>
#include <cstdint>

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
// mode, entered in the undo list. False, with the reason in the system's
// words and the terminal's modes as they were, when the terminal refuses.
bool EnterRawMode(char (&reason)[128]);
// Sets the terminal's modes as EnterRawMode kept them (raw false) or raw
// again (raw true); false when the terminal does not take them. Safe in a
// signal handler.
bool ApplyKeyModes(bool raw);
// Asks the terminal device for keys as the bytes a terminal sends (on) or
// as it gives them by itself (off), while pastes are taken: a device that
// gives DOS keys from console events (Windows) turns its console's
// virtual-terminal input on, so a paste's marks come through. Returns
// whether the keys now come as terminal bytes.
bool TakeKeyBytes(bool on);
// What the user does about a terminal whose modes could not be put back.
extern const char KeyModesRepair[];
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
// The same for the nth setting of the terminal's key modes (tcsetattr;
// SetConsoleMode on Windows).
void InjectKeyModesFault(int nth, int error);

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

// The character set the terminal takes, by name: the sysop's setting (the
// environment variable MUSTERLY_CHARSET) when it names one, else the
// locale's (LC_ALL, LC_CTYPE, LANG), read without changing the program's own
// locale; fromSetting tells which. A system whose console takes UTF-16 names
// none (UTF-8).
constexpr size_t CharsetNameCapacity = 64;
void FindTerminalCharset(char (&name)[CharsetNameCapacity], bool& fromSetting);
// The Unicode code point of each byte 0x80..0xFF of the named 8-bit set (0
// where the byte is no character of its own); false when the system knows
// no such set.
bool ReadEightBitSet(const char* name, uint32_t (&codePoints)[128]);
