// Stand-in of the window that an item opens in a system the client does
// not have yet: the murder-contract window of the "murder" system. It keeps
// the operation its owner will have and writes each call to the stand-in
// call log.
#pragma once

#include <cstdint>

// The murder-contract window, given the item's serial and shown.
void MurderWindowShowFor(uint32_t serial);
