// The question scenario ("question=1", with the task share): the player's
// record also holds the sample question task, and right after the record
// the server asks its first question (88: three choices, three lives, three
// questions left). The answer (request 86) gets the verdict (89): right
// for the first choice, failed for any other; a later answer, or one for
// another task, changes nothing.
#include <cstring>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "loopback_log.h"
#include "net/ev_net_client_tcp.h"
#include "support/loopback/loopback_server.h"
#include "loopback_args.h"

namespace {

enum { TASK_ASK_QUESTION = 88, TASK_QUESTION_RESULT = 89 };

using loopback_args::Put;

}  // namespace

const char* const kLoopbackQuestionChoices[LOOPBACK_QUESTION_CHOICES] = {"陈长老", "灰狼", "铁匠"};
const char kLoopbackQuestion[] = "是谁在照看这个村子？";

bool LoopbackServer::SendQuestion(EV_NetClientTcp* s) {
  m_questionOpen = true;
  ev_base::EvMemPacket p(1024, 8);
  p.BeginWrite();
  Put(p, uint32_t(LOOPBACK_QUESTION_TASK));
  Put(p, uint8_t(LOOPBACK_QUESTION_LIVES));
  Put(p, uint32_t(LOOPBACK_QUESTION_LEFT));
  p.WriteString(kLoopbackQuestion);
  Put(p, uint32_t(LOOPBACK_QUESTION_CHOICES));
  for (const char* choice : kLoopbackQuestionChoices) p.WriteString(choice);
  if (p.IsError()) return false;
  LOOPBACK_INFO("loopback: game session %s: question of task %u asked\n", s->GetName(),
                static_cast<unsigned>(LOOPBACK_QUESTION_TASK));
  return SendSystemCommandTo(
      s, "task", TASK_ASK_QUESTION,
      std::string(reinterpret_cast<const char*>(p.GetByteBuffer()), static_cast<size_t>(p.GetBytePosition())));
}

bool LoopbackServer::OnQuestionAnswer(EV_NetClientTcp* s, const std::string& body) {
  ev_base::EvMemPacket in;
  uint32_t task = 0;
  const char* answer = nullptr;
  uint8_t gm = 0;
  if (!in.LoadForRead(body.data(), static_cast<int>(body.size()), nullptr, 0) || !in.ReadBytes(&task, 4) || !in.ReadString(&answer) || !in.ReadBytes(&gm, 1)) {
    LOOPBACK_ERROR("loopback: game session %s: an answer that does not read\n", s->GetName());
    return true;
  }
  if (task != LOOPBACK_QUESTION_TASK || !m_questionOpen) {
    LOOPBACK_INFO("loopback: game session %s: an answer to no open question\n", s->GetName());
    return true;
  }
  m_questionOpen = false;
  const uint8_t failed = strcmp(answer, kLoopbackQuestionChoices[0]) == 0 ? 0 : 1;
  LOOPBACK_INFO("loopback: game session %s: answer '%s' is %s\n", s->GetName(), answer, failed ? "wrong" : "right");
  ev_base::EvMemPacket p(16, 8);
  p.BeginWrite();
  Put(p, task);
  Put(p, failed);
  return SendSystemCommandTo(
      s, "task", TASK_QUESTION_RESULT,
      std::string(reinterpret_cast<const char*>(p.GetByteBuffer()), static_cast<size_t>(p.GetBytePosition())));
}
