// The loopback server's task share ("task=1"): right after game entry the
// player's task record (command 81: the sample task 1 held and tracked)
// and the task dialogue of the sample NPC (command 86: kind 3, handing the
// sample task in).
// The client's task commands are kept with its other requests and answered
// plainly: an accept (84) with 82 and the record holding the task, a finish
// (82) with 83 and the record without it; the tracked list (85) is kept.
#include <cstring>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "loopback_log.h"
#include "net/ev_net_client_tcp.h"
#include "support/loopback/loopback_messages.h"
#include "support/loopback/loopback_server.h"
#include "loopback_args.h"

namespace {

enum { TASK_RECORD = 81, TASK_ACCEPTED = 82, TASK_FINISHED = 83, TASK_DIALOG = 86 };
enum { REQ_FINISH = 82, REQ_ACCEPT = 84, REQ_TRACKED = 85, REQ_ANSWER = 86 };

using loopback_args::Put;

// The saved form of a task record: the finished bits, the tracked ids, no
// finish records, then each held task with one kill counter.
void WriteRecord(ev_base::EvMemPacket& p, const std::vector<uint32_t>& held, const std::vector<uint32_t>& tracked) {
  const std::vector<uint8_t> bits(512, 0);
  p.WriteBlock(bits.data(), static_cast<int>(bits.size()));
  Put(p, static_cast<uint32_t>(tracked.size()));
  for (uint32_t id : tracked) Put(p, id);
  Put(p, uint32_t(0));
  for (uint32_t id : held) {
    Put(p, id);
    Put(p, uint8_t(0));    // state
    Put(p, uint32_t(0));   // accept time
    Put(p, uint32_t(1));   // one kill counter
    Put(p, int16_t(0));
    Put(p, int16_t(0));    // related progress
    Put(p, uint32_t(0));   // no use counters
    Put(p, int32_t(0));    // bound NPC
  }
}

}  // namespace

bool LoopbackServer::SendTaskShare(EV_NetClientTcp* s, Session& state) {
  (void)state;
  m_taskHeld = {LOOPBACK_TASK_HELD};
  if (m_scenario.question) m_taskHeld.push_back(LOOPBACK_QUESTION_TASK);
  m_taskTracked = {LOOPBACK_TASK_HELD};
  ev_base::EvMemPacket p;
  p.BeginWrite();
  WriteRecord(p, m_taskHeld, m_taskTracked);
  std::string record(reinterpret_cast<const char*>(p.GetByteBuffer()), static_cast<size_t>(p.GetBytePosition()));
  if (!SendSystemCommandTo(s, "task", TASK_RECORD, record)) return false;
  ev_base::EvMemPacket d;
  d.BeginWrite();
  Put(d, uint32_t(LOOPBACK_TASK_HELD));
  Put(d, uint8_t(3));
  Put(d, uint32_t(LOOPBACK_SAMPLE_NPC_OBJECT_ID));
  d.WriteString(kLoopbackTaskDialogText);
  const std::string dialog(reinterpret_cast<const char*>(d.GetByteBuffer()), static_cast<size_t>(d.GetBytePosition()));
  if (!SendSystemCommandTo(s, "task", TASK_DIALOG, dialog)) return false;
  LOOPBACK_INFO("loopback: game session %s: task record and dialogue sent\n", s->GetName());
  return !m_scenario.question || SendQuestion(s);
}

bool LoopbackServer::OnTaskRequest(EV_NetClientTcp* s, int command, const std::string& body) {
  uint32_t id = 0;
  if (body.size() >= 4) memcpy(&id, body.data(), 4);
  auto answer = [&](int reply) {
    std::string idBytes(reinterpret_cast<const char*>(&id), 4);
    if (!SendSystemCommandTo(s, "task", reply, idBytes)) return false;
    ev_base::EvMemPacket p;
    p.BeginWrite();
    WriteRecord(p, m_taskHeld, m_taskTracked);
    return SendSystemCommandTo(s, "task", TASK_RECORD,
                           std::string(reinterpret_cast<const char*>(p.GetByteBuffer()),
                                       static_cast<size_t>(p.GetBytePosition())));
  };
  if (command == REQ_ANSWER && m_scenario.question) return OnQuestionAnswer(s, body);
  if (command == REQ_ACCEPT && body.size() >= 8) {
    m_taskHeld.push_back(id);
    LOOPBACK_INFO("loopback: game session %s: task %u accepted\n", s->GetName(), id);
    return answer(TASK_ACCEPTED);
  }
  if (command == REQ_FINISH && body.size() >= 12) {
    for (size_t i = 0; i < m_taskHeld.size(); ++i)
      if (m_taskHeld[i] == id) m_taskHeld.erase(m_taskHeld.begin() + static_cast<long>(i));
    LOOPBACK_INFO("loopback: game session %s: task %u finished\n", s->GetName(), id);
    return answer(TASK_FINISHED);
  }
  if (command == REQ_TRACKED && body.size() >= 4) {
    uint32_t n = 0;
    memcpy(&n, body.data(), 4);
    m_taskTracked.clear();
    for (uint32_t i = 0; i < n && 4 + 4 * (i + 1) <= body.size(); ++i) {
      uint32_t v = 0;
      memcpy(&v, body.data() + 4 + 4 * i, 4);
      m_taskTracked.push_back(v);
    }
  }
  return true;
}

const char kLoopbackTaskDialogText[] =
    "<?xml version=\"1.0\" encoding=\"gb2312\"?><UiRichText><Line><Items>"
    "<Item text=\"狼群已经赶走了，多谢你。\"/></Items></Line></UiRichText>";
