// The answers of the instance inspection window (ReadEctypeInfoAnswer): the
// input is a byte kind (0 to 5), then the answer packet. A full read holds
// exactly the claimed rows, a short one fewer; number rows never outnumber
// the packet's 32-bit words and read back as the numbers they show.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "game_client/gs_ectype/ectype_info_answer.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  evfuzz::Reader in(data, size);
  const int32_t kind = in.U8() % 6;
  const std::string bytes = in.Rest();
  ev_base::EvMemPacket packet(ev_base::EvMemPacket::MAX_BYTES, 0);
  if (!packet.LoadForRead(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0)) return 0;
  const SEctypeInfoAnswer answer = ReadEctypeInfoAnswer(kind, packet);
  if (kind < 1 || kind > 4) {
    if (answer.status != SEctypeInfoAnswer::UNKNOWN_KIND || !answer.rows.empty()) abort();
    return 0;
  }
  if (answer.rows.size() > answer.count) abort();
  if (answer.status == SEctypeInfoAnswer::OK && answer.rows.size() != answer.count) abort();
  if (answer.status == SEctypeInfoAnswer::NO_COUNT && (bytes.size() >= 4 || !answer.rows.empty())) abort();
  if (!answer.users) {
    if (answer.rows.size() > bytes.size() / 4) abort();
    for (const std::string& row : answer.rows) {
      char* end = nullptr;
      const long long v = strtoll(row.c_str(), &end, 10);
      if (row.empty() || *end != '\0') abort();
      if (kind == 1 ? (v < 0 || v > 0xFFFFFFFFLL) : (v < INT32_MIN || v > INT32_MAX)) abort();
    }
  }
  return 0;
}
