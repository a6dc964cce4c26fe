// How a noted signal ends the run: the interrupt key shows ^C and ends with
// the program's interrupt code, any other termination signal n with its
// signal code base + n. Either way through the one exit path, so the
// terminal is restored and nothing half-made is left.
#include "consolestate.h"

void EndForSignal() {
  const int signal = NotedSignal == 0 ? SIGINT : NotedSignal;
  NotedSignal = 0;
  Console.EndingForSignal = true;
  DiscardKeys();
  if (signal == SIGINT) {
    Console.Interrupted = true;
    PutText("^C", 2);
    NewLine();
    EndProgram(Console.Options.InterruptCode);
  }
  EndProgram(Console.Options.SignalCodeBase + signal);
}
