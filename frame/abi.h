// Calling convention shared by gauge code and host code: the called function
// removes its arguments; doubles come back in st(0) on both sides.
#pragma once

#define GAUGE_CALL __attribute__((stdcall))
