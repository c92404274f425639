// The server time in seconds that the shared rules stamp and compare (death
// and revive times, contact times, item cool-downs and task limits). The
// shared layer does not keep the clock: the program does. The client's shell
// installs its clock, synchronised with the server, when it is made; a
// program without the shell installs its own. Without a clock the time is 0.
#pragma once

#include <cstdint>

typedef uint32_t (*ServerTimeSource)();

void SetServerTimeSource(ServerTimeSource source);
ServerTimeSource GetServerTimeSource();
uint32_t GetServerTime();
