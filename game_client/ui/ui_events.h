// The engine events of the UI root's screens, declared at program start with
// the UI's classes.
#pragma once

#include "base/core/ev_event.h"

// "ButtonEnable" i: a submitting button's widget id, posted 3000 ms after the
// button was disabled so that it comes back.
extern EvEvent g_evButtonEnable;
