// The fault seam: host calls a test makes fail, counted per kind of call.
// Arming a fault routes that call's entries of the platform's table of
// system calls through TakeFault; the fault taken, they go back to the system.
#include "host.h"
#include "faults.h"
#include "platform.h"

namespace {

struct ArmedFault {
  HostCall Call;
  int Nth;
  int Error;
  int Signal;
  bool Armed;
};
// A test arms one fault, or a few on different calls.
ArmedFault Faults[4];
int CallCounts[HostCallCount];

bool ArmedOn(HostCall call) {
  for (const ArmedFault& fault : Faults) {
    if (fault.Armed && fault.Call == call) return true;
  }
  return false;
}

}  // namespace

void InjectFault(HostCall call, int nth, int error, int signal) {
  ClearFault();
  AddFault(call, nth, error, signal);
}

void AddFault(HostCall call, int nth, int error, int signal) {
  for (ArmedFault& fault : Faults) {
    if (fault.Armed) continue;
    fault = {call, nth, error, signal, true};
    RouteThroughFaults(call, true);
    return;
  }
}

void ClearFault() {
  for (ArmedFault& fault : Faults) {
    if (fault.Armed) RouteThroughFaults(fault.Call, false);
    fault.Armed = false;
  }
  for (int& count : CallCounts) count = 0;
}

bool TakeFault(HostCall call) {
  ++CallCounts[call];
  for (ArmedFault& fault : Faults) {
    if (!fault.Armed || fault.Call != call || CallCounts[call] != fault.Nth) continue;
    fault.Armed = false;
    if (!ArmedOn(call)) RouteThroughFaults(call, false);
    if (fault.Signal != 0) DeliverFaultSignal(fault.Signal);
    if (fault.Error == 0) return false;
    SetFaultError(fault.Error);
    return true;
  }
  return false;
}
