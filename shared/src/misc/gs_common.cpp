#include "shared/misc/gs_common.h"

#include "base/core/ev_log.h"
#include "script/ev_script.h"
