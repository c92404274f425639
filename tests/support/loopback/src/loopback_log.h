// The loopback server's log category, "Loopback" under the root log.
#pragma once

#include "base/core/ev_log.h"

// Null when the engine base has not been started.
ev_base::EvLog* LoopbackLog();

#define LOOPBACK_ERROR(...)                                  \
  do {                                                       \
    if (ev_base::EvLog* lb_log_ = LoopbackLog()) lb_log_->Error(__VA_ARGS__); \
  } while (0)
#define LOOPBACK_INFO(...)                                   \
  do {                                                       \
    if (ev_base::EvLog* lb_log_ = LoopbackLog()) lb_log_->Info(__VA_ARGS__); \
  } while (0)
