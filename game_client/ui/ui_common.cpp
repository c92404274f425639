#include "ui/ui_common.h"

#include "base/core/ev_base.h"
#include "ui/evui_desktop.h"
