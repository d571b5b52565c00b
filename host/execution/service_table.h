// The host's PanelServices table and the platform stand-ins gauge imports bind to.
#pragma once

#include <string_view>

#include "frame/services.h"

// Gauge code keeps only 4-byte stack alignment; the host realigns on entry.
#define HOST_CALL __attribute__((stdcall, force_align_arg_pointer))

namespace host {

PanelServices* serviceTable();

// The host's stand-in for DLL!function, or nullptr when it has none.
void* platformStandIn(std::string_view dll, std::string_view function);

}  // namespace host
