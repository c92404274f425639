#include "shared/misc/server_time.h"

namespace {
ServerTimeSource s_source = nullptr;
}  // namespace

void SetServerTimeSource(ServerTimeSource source) { s_source = source; }
ServerTimeSource GetServerTimeSource() { return s_source; }
uint32_t GetServerTime() { return s_source ? s_source() : 0; }
