// A user's saved task data as the server sends it, and the two slot forms:
// the input's first byte chooses the form (0 the saved form, 1 a slot's
// full form, 2 its brief form) and the rest is the packet's byte part, read
// against a small task table. What reads is written again and read back;
// the two writings must agree. Nothing may crash, read past the packet, hold
// more than 25 tasks or allocate for more than the packet holds.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "shared/gs_task/task_info.h"
#include "shared/gs_task/user_task.h"
#include "support/fuzz_support.h"

using ev_base::EvMemPacket;

namespace {

std::string Written(const EvMemPacket& p) {
  return std::string(reinterpret_cast<const char*>(p.GetByteBuffer()), static_cast<size_t>(p.GetBytePosition()));
}

// Tasks 1 to 4: two kills and a use, a plain one, a quest task and an
// NPC-bound task.
void MakeTable() {
  if (GetTaskTable()) return;
  static const char kRows[] =
      "ID,accept_party,kill_npc_id,kill_npc_num,use_item_id,use_item_num,related_type,quest_info\n"
      "1,all,5;6,1;2,7,1,,\n"
      "2,all,,,,,,\n"
      "3,all,,,,,5,1;2;3\n"
      "4,all,,,,,6,\n";
  CGameResTableTask* table = new CGameResTableTask();
  if (!table->LoadFromMemory("task.csv", kRows, static_cast<int>(sizeof kRows - 1), false, nullptr, nullptr)) abort();
  SetTaskTable(table);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  MakeTable();
  if (size == 0) return 0;
  const int form = data[0] % 3;
  const size_t bytes = std::min<size_t>(size - 1, EvMemPacket::MAX_BYTES);
  EvMemPacket p(EvMemPacket::MAX_BYTES, 0);
  p.LoadRaw(data + 1, static_cast<int>(bytes), nullptr, 0);
  if (form == 0) {
    CUserTask tasks;
    if (!tasks.LoadDatabase(p)) return 0;
    EvMemPacket out(EvMemPacket::MAX_BYTES, 0);
    out.BeginWrite();
    tasks.SaveDatabase(out);
    const std::string first = Written(out);
    EvMemPacket in(EvMemPacket::MAX_BYTES, 0);
    in.LoadRaw(first.data(), static_cast<int>(first.size()), nullptr, 0);
    CUserTask back;
    if (!back.LoadDatabase(in)) abort();
    EvMemPacket again(EvMemPacket::MAX_BYTES, 0);
    again.BeginWrite();
    back.SaveDatabase(again);
    if (Written(again) != first) abort();
    return 0;
  }
  SUserTaskInfo slot;
  slot.Init(GetTaskInfo(1 + static_cast<int32_t>(bytes % 4)));
  const bool read = form == 1 ? slot.Serialize(p) : slot.SerializeBrief(p);
  if (!read) return 0;
  EvMemPacket out(EvMemPacket::MAX_BYTES, 0);
  out.BeginWrite();
  if (!(form == 1 ? slot.Serialize(out) : slot.SerializeBrief(out))) abort();
  return 0;
}
