// The fault seam: host calls a test makes fail, counted per kind of call.
#include <cerrno>

#include "host.h"
#include "internal/faults.h"
#include "internal/platform.h"

bool FaultArmed = false;
void (*FaultDueHook)() = nullptr;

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

}  // namespace

void InjectFault(HostCall call, int nth, int error, int signal) {
  ClearFault();
  AddFault(call, nth, error, signal);
}

void AddFault(HostCall call, int nth, int error, int signal) {
  for (ArmedFault& fault : Faults) {
    if (fault.Armed) continue;
    fault = {call, nth, error, signal, true};
    FaultArmed = true;
    return;
  }
}

void ClearFault() {
  FaultArmed = false;
  for (ArmedFault& fault : Faults) fault.Armed = false;
  for (int& count : CallCounts) count = 0;
}

bool TakeFault(HostCall call) {
  ++CallCounts[call];
  for (ArmedFault& fault : Faults) {
    if (!fault.Armed || fault.Call != call || CallCounts[call] != fault.Nth) continue;
    fault.Armed = false;
    FaultArmed = false;
    for (const ArmedFault& other : Faults) FaultArmed = FaultArmed || other.Armed;
    if (FaultDueHook != nullptr) FaultDueHook();
    if (fault.Signal != 0) DeliverFaultSignal(fault.Signal);
    if (fault.Error == 0) return false;
    errno = fault.Error;
    return true;
  }
  return false;
}
