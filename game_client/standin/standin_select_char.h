// Stand-in of the selection stage's security-password sending until the
// selection stage itself has it.
#pragma once

#include <cstdint>

enum { MSG_SECURITY_PASSWORD = 5002 };

// Message 5002 followed by the text in the packet's string form, sent through
// the client; false when it was not sent.
bool SendSecurityPassword(const char* text);
