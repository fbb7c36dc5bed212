// The fault door: every DOS call is counted under its kind, and the fault table
// may make it fail, so that tests prove failure paths on the real services.
#include "platform/dos/host.h"

namespace {

DosFaults::Slot& slot(DosServices& dos, DosCall call) { return dos.faults.slots[static_cast<int>(call)]; }
const DosFaults::Slot& slot(const DosServices& dos, DosCall call) { return dos.faults.slots[static_cast<int>(call)]; }

}  // namespace

void dos_inject_fault(DosServices& dos, const DosFault& fault) { arm_fault(slot(dos, fault.call), fault); }

void dos_clear_faults(DosServices& dos) {
  for (DosFaults::Slot& kind : dos.faults.slots) kind.at = 0;
  HostFaults& host_faults = dos.host->host_faults;
  for (HostFaults::Slot& kind : host_faults.slots) kind.at = 0;
  host_faults.break_arrived = false;
}

uint32_t dos_calls(const DosServices& dos, DosCall call) { return slot(dos, call).calls; }
uint32_t dos_faults_fired(const DosServices& dos, DosCall call) { return slot(dos, call).fired; }

FaultEffect dos_enter(DosServices& dos, DosCall call) {
  dos_check_break(dos);
  begin_call(*dos.host);
  dos.host->current_call = call;
  dos.host->current_name.clear();
  // Bytes a write held reach the host before any other call can look at the file.
  if (call != DosCall::read && call != DosCall::write && call != DosCall::standard_handle) write_all_held(dos);
  return dos_fault(dos, call);
}

void begin_call(DosHost& host) {
  if (++host.call_number == 0) ++host.call_number;  // 0 stands for no call
}

FaultEffect dos_fault(DosServices& dos, DosCall call) {
  DosFaults::Slot& kind = slot(dos, call);
  if (!fault_due(kind)) return kNoFault;
  return kind.armed.short_move ? kFaultShort : kFaultFail;
}
