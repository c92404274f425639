// The rows of an answer to the instance inspection window's queries: after
// a 32-bit count, 32-bit object ids (kind 1, shown unsigned), queue weights
// (kind 2, shown signed) or user names (kinds 3 and 4, packet strings).
// Reading stops where the packet does, whatever the count claims.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ev_base {
class EvMemPacket;
}

struct SEctypeInfoAnswer {
  enum Status { OK, NO_COUNT, CUT_SHORT, UNKNOWN_KIND };
  Status status = OK;
  uint32_t count = 0;  // as the answer claims it
  bool users = false;  // the rows name users (the second list)
  std::vector<std::string> rows;
};

// Reads from the packet's current position.
SEctypeInfoAnswer ReadEctypeInfoAnswer(int32_t kind, ev_base::EvMemPacket& packet);
