#include "ui/ui_events.h"

EvEvent g_evButtonEnable("ButtonEnable", "i", ED_LOCAL);
