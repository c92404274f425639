#include "gs_ectype/ectype_info_answer.h"

#include <cstdio>

#include "base/core/ev_mem_packet.h"

SEctypeInfoAnswer ReadEctypeInfoAnswer(int32_t kind, ev_base::EvMemPacket& packet) {
  SEctypeInfoAnswer answer;
  if (kind < 1 || kind > 4) {
    answer.status = SEctypeInfoAnswer::UNKNOWN_KIND;
    return answer;
  }
  answer.users = kind >= 3;
  packet.SerializeValue(answer.count);
  if (packet.IsError()) {
    answer.status = SEctypeInfoAnswer::NO_COUNT;
    return answer;
  }
  for (uint32_t i = 0; i < answer.count; ++i) {
    std::string text;
    if (answer.users) {
      packet.SerializeStdString(text);
    } else {
      uint32_t value = 0;
      packet.SerializeValue(value);
      char buffer[16];
      if (kind == 1)
        snprintf(buffer, sizeof buffer, "%u", value);
      else
        snprintf(buffer, sizeof buffer, "%d", static_cast<int32_t>(value));
      text = buffer;
    }
    if (packet.IsError()) {
      answer.status = SEctypeInfoAnswer::CUT_SHORT;
      break;
    }
    answer.rows.push_back(text);
  }
  return answer;
}
