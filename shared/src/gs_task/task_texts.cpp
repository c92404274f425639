// The three task texts: what a task asks, how far a user has got with a
// held task, and what it gives. Lines are formatted in the engine's one
// scratch buffer; names and dialogue texts are cut (on a character
// boundary) so that every line fits it.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/core/ev_base.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_task/gs_task.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/game_markup.h"
#include "shared/misc/gs_localize.h"

namespace {

enum { TEXT_SCRATCH = 2048, TEXT_NAME_MAX = 256, TALK_MAX = 1024 };

const uint32_t kDone = 0xffffff00u;
const uint32_t kExpired = 0xffff0000u;
const uint32_t kDropLink = 0xff00ff00u;

struct SStyle {
  bool title;
  uint32_t titleColour;
  uint32_t body;
};

SStyle StyleOf(int style) {
  switch (style) {
    case 0: return {true, 0xffffffffu, 0xffbc681eu};
    case 1: return {true, 0xff8276f4u, 0xffbc681eu};
    case 2: return {false, 0, 0xffeeeeeeu};
    default: return {false, 0, 0xffbc681eu};
  }
}

// At most max bytes of the text, never half of a two-byte character.
std::string TextCut(const std::string& text, size_t max) {
  if (text.size() <= max) return text;
  size_t at = 0;
  while (at < text.size()) {
    const size_t step = static_cast<unsigned char>(text[at]) >= 0x81 && at + 1 < text.size() ? 2 : 1;
    if (at + step > max) break;
    at += step;
  }
  return text.substr(0, at);
}

char* Scratch() { return GetTempTextBuffer(); }

void TextTitleLine(std::string& out, const SStyle& s, const char* message) {
  GameMarkupToRichLine(out, LanFind(message), s.titleColour, LanFind("font_title"), 17, 0, 0, nullptr);
}

void BodyLine(std::string& out, const char* text, uint32_t colour, int x = 0, int y = 0, const char* hint = nullptr) {
  GameMarkupToRichLine(out, text, colour, "", 0, x, y, hint);
}

// "hh:mm:ss" appended to the text, each part with a 10-byte limit.
void AppendTime(std::string& text, int32_t seconds) {
  char part[10];
  const int32_t values[3] = {seconds / 3600, seconds % 3600 / 60, seconds % 60};
  for (int i = 0; i < 3; ++i) {
    snprintf(part, sizeof part, values[i] < 10 ? "0%d%s" : "%d%s", static_cast<int>(values[i]), i < 2 ? ":" : "");
    text += part;
  }
}

const SNpc* Npc(int32_t id) { return id ? GetNpcData(id) : nullptr; }

// The item template's name; null for an id without one or without an item system.
const CTableText* TextItemName(int32_t id) {
  if (!id) return nullptr;
  CGsItem* items = FindGameSystemAs<CGsItem>("item");
  const CItemClass* item = items ? items->FindItemClass(static_cast<uint32_t>(id)) : nullptr;
  return item ? &item->m_Name : nullptr;
}

int HeldItems(CGameCreature* user, int32_t id) {
  CItemContainer* bag = user ? user->GetBag() : nullptr;
  return bag ? bag->GetItemCount(static_cast<uint16_t>(id)) : 0;
}

// The locate target of an NPC: its own point, or the task's ultra point
// when the NPC has none at all.
bool NpcTarget(const SNpc* npc, const STaskInfo* task, int* x, int* y) {
  if (npc->Coor[0] && npc->Coor[1]) {
    *x = npc->Coor[0];
    *y = npc->Coor[1];
    return true;
  }
  if (!npc->Coor[0] && !npc->Coor[1] && task->ultraCoordX && task->ultraCoordY) {
    *x = task->ultraCoordX;
    *y = task->ultraCoordY;
    return true;
  }
  *x = *y = 0;
  return false;
}

std::string RelatedPrefix(const STaskInfo* task) {
  std::string prefix = "    ";
  switch (task->relatedType) {
    case 2: prefix += LanFind("msg_task_convoy"); break;
    case 3: prefix += LanFind("msg_task_catch"); break;
    case 4: prefix += LanFind("msg_task_duel_win"); break;
    default: break;
  }
  return TextCut(prefix, TEXT_NAME_MAX);
}

void RewardLine(std::string& out, const char* text, const SStyle& s) {
  if (strstr(text, "<Item")) {
    out += "<Line><Items>";
    out += "<Item font=\"title\" text=\"   \" />";
    out += text;
    out += "</Items></Line>";
    return;
  }
  BodyLine(out, (std::string("   ") + text).c_str(), s.body);
}

void RewardLines(std::string& out, EvTaskExpr* const* list, size_t count, const SStyle& s) {
  CGameExpression* expressions = GetGameExpression();
  for (size_t i = 0; i < count; ++i) {
    EvTaskExpr* expr = list[i];
    char* buffer = Scratch();
    buffer[0] = 0;
    if (!expressions->EvalString(expr, buffer, TEXT_SCRATCH)) continue;
    const std::string text = buffer;  // the next line formats into the same buffer
    RewardLine(out, text.c_str(), s);
  }
}

}  // namespace

void CGameSystemTask::GetTaskReqText(std::string& out, STaskInfo* task, CGameCreature* user, int style) {
  (void)user;
  if (!task) return;
  const SStyle s = StyleOf(style);
  if (s.title) TextTitleLine(out, s, "msg_task_title_req");
  char* buffer = Scratch();
  if (task->timeLimit) {
    snprintf(buffer, TEXT_SCRATCH, "  %s ", TextCut(LanFind("msg_task_req_time"), TEXT_NAME_MAX).c_str());
    std::string line = buffer;
    AppendTime(line, task->timeLimit);
    BodyLine(out, line.c_str(), s.body);
  }
  for (size_t i = 0; i < task->killNpcId.size() && i < task->killNpcNum.size(); ++i) {
    const SNpc* npc = Npc(task->killNpcId[i]);
    if (!npc) continue;
    snprintf(buffer, TEXT_SCRATCH, "  %s%s %d\n", TextCut(LanFind("msg_task_req_kill"), TEXT_NAME_MAX).c_str(),
             TextCut(npc->Name, TEXT_NAME_MAX).c_str(), static_cast<int>(task->killNpcNum[i]));
    BodyLine(out, buffer, s.body);
  }
  for (size_t i = 0; i < task->getItemId.size() && i < task->getItemNum.size(); ++i) {
    const CTableText* name = TextItemName(task->getItemId[i]);
    if (!name) continue;
    snprintf(buffer, TEXT_SCRATCH, "  %s %d\n", TextCut(*name, TEXT_NAME_MAX).c_str(), static_cast<int>(task->getItemNum[i]));
    BodyLine(out, buffer, s.body);
  }
  for (size_t i = 0; i < task->useItemId.size() && i < task->useItemNum.size(); ++i) {
    const CTableText* name = TextItemName(task->useItemId[i]);
    if (!name) continue;
    snprintf(buffer, TEXT_SCRATCH, "  %s %d\n", TextCut(*name, TEXT_NAME_MAX).c_str(), static_cast<int>(task->useItemNum[i]));
    BodyLine(out, buffer, s.body);
  }
  if (const SNpc* npc = Npc(task->relatedNpcId)) {
    const std::string prefix = RelatedPrefix(task);
    snprintf(buffer, TEXT_SCRATCH, "%s %s %d\n", prefix.c_str(), TextCut(npc->Name, TEXT_NAME_MAX).c_str(),
             static_cast<int>(task->relatedNpcNum));
    BodyLine(out, buffer, s.body);
  }
}

void CGameSystemTask::GetTaskProgressText(std::string& out, SUserTaskInfo* slot, CGameCreature* user, int style) {
  STaskInfo* d = slot ? slot->info : nullptr;
  if (!d) return;
  const SStyle s = StyleOf(style);
  if (s.title) TextTitleLine(out, s, "msg_task_title_req");
  char* buffer = Scratch();
  if (style == TASK_TEXT_TRACK && CanFinish(d, user, false, 0)) {
    if (const SNpc* npc = Npc(d->finishNpc)) {
      const std::string name = TextCut(npc->Name, TEXT_NAME_MAX);
      snprintf(buffer, TEXT_SCRATCH, "    %s:#h%s", TextCut(LanFind("msg_task_finish_task"), TEXT_NAME_MAX).c_str(), name.c_str());
      const bool located = npc->Coor[0] && npc->Coor[1];
      BodyLine(out, buffer, kDone, located ? npc->Coor[0] : 0, located ? npc->Coor[1] : 0,
               located ? name.c_str() : nullptr);
      return;
    }
  }
  if (d->timeLimit) {
    const int64_t left = static_cast<int64_t>(slot->acceptTime) + d->timeLimit - static_cast<int64_t>(GetServerTime());
    if (left > 0) {
      snprintf(buffer, TEXT_SCRATCH, "  %s ", TextCut(LanFind("msg_task_req_time_left"), TEXT_NAME_MAX).c_str());
      std::string line = buffer;
      AppendTime(line, static_cast<int32_t>(left));
      BodyLine(out, line.c_str(), s.body);
    } else {
      snprintf(buffer, TEXT_SCRATCH, "  %s", TextCut(LanFind("msg_task_req_time_out"), TEXT_NAME_MAX).c_str());
      BodyLine(out, buffer, kExpired);
    }
  }
  const bool ultra = d->ultraCoordX || d->ultraCoordY;
  for (size_t i = 0; i < d->killNpcId.size() && i < d->killNpcNum.size(); ++i) {
    const SNpc* npc = Npc(d->killNpcId[i]);
    if (!npc) continue;
    const int16_t count = i < slot->killCount.size() ? slot->killCount[i] : 0;
    const int16_t need = static_cast<int16_t>(d->killNpcNum[i]);
    const std::string name = TextCut(npc->Name, TEXT_NAME_MAX);
    snprintf(buffer, TEXT_SCRATCH, "    %s #h%s#n %d/%d\n", TextCut(LanFind("msg_task_req_kill"), TEXT_NAME_MAX).c_str(),
             name.c_str(), static_cast<int>(std::min(count, need)), static_cast<int>(d->killNpcNum[i]));
    int x = 0, y = 0;
    NpcTarget(npc, d, &x, &y);
    BodyLine(out, buffer, count < need ? s.body : kDone, x, y, name.c_str());
  }
  for (size_t i = 0; i < d->getItemId.size() && i < d->getItemNum.size(); ++i) {
    const int32_t id = d->getItemId[i];
    if (!id) continue;
    if (const CTableText* item = TextItemName(id)) {
      const int held = HeldItems(user, id);
      const std::string name = TextCut(*item, TEXT_NAME_MAX);
      const int shown = std::min(held, static_cast<int>(d->getItemNum[i]));
      const uint32_t colour = held < d->getItemNum[i] ? s.body : kDone;
      if (ultra) {
        snprintf(buffer, TEXT_SCRATCH, "    #h%s#n %d/%d\n", name.c_str(), shown, static_cast<int>(d->getItemNum[i]));
        BodyLine(out, buffer, colour, d->ultraCoordX, d->ultraCoordY, name.c_str());
      } else {
        snprintf(buffer, TEXT_SCRATCH, "    %s %d/%d\n", name.c_str(), shown, static_cast<int>(d->getItemNum[i]));
        BodyLine(out, buffer, colour);
      }
    }
    for (size_t j = 0; j < d->itemDropId.size() && j < d->itemDropNpcId.size(); ++j) {
      if (d->itemDropId[j] != id) continue;
      const SNpc* npc = Npc(d->itemDropNpcId[j]);
      if (!npc || !npc->Coor[0] || !npc->Coor[1]) continue;
      const std::string name = TextCut(npc->Name, TEXT_NAME_MAX);
      snprintf(buffer, TEXT_SCRATCH,
               "<Line><Items> <Item font=\"\" text=\"    \" /> <Item font=\"\" text=\"%s%s\" color=\"#%08x\" "
               "hlink=\"String:task:locate?px=%d&py=%d&hint=%s\"/> </Items></Line>",
               name.c_str(), "", kDropLink, npc->Coor[0], npc->Coor[1], name.c_str());
      out += buffer;
    }
  }
  for (size_t i = 0; i < d->useItemId.size() && i < d->useItemNum.size(); ++i) {
    const CTableText* item = TextItemName(d->useItemId[i]);
    if (!item) continue;
    const int16_t count = i < slot->useCount.size() ? slot->useCount[i] : 0;
    const int shown = std::min(static_cast<int>(count), static_cast<int>(d->useItemNum[i]));
    const uint32_t colour = count < d->useItemNum[i] ? s.body : kDone;
    const std::string name = TextCut(*item, TEXT_NAME_MAX);
    if (ultra) {
      snprintf(buffer, TEXT_SCRATCH, "    #h%s#n %d/%d\n", name.c_str(), shown, static_cast<int>(d->useItemNum[i]));
      BodyLine(out, buffer, colour, d->ultraCoordX, d->ultraCoordY, name.c_str());
    } else {
      snprintf(buffer, TEXT_SCRATCH, "    %s %d/%d\n", name.c_str(), shown, static_cast<int>(d->useItemNum[i]));
      BodyLine(out, buffer, colour);
    }
  }
  if (d->relatedNpcId) {
    if (const SNpc* npc = Npc(d->relatedNpcId)) {
      const std::string prefix = RelatedPrefix(d);
      const int shown = std::min(static_cast<int>(slot->relatedCount), static_cast<int>(d->relatedNpcNum));
      snprintf(buffer, TEXT_SCRATCH, "%s#h %s#n %d/%d\n", prefix.c_str(), TextCut(npc->Name, TEXT_NAME_MAX).c_str(), shown,
               static_cast<int>(d->relatedNpcNum));
      const std::string hint = TextCut(d->talkAccept.str(), TALK_MAX);
      BodyLine(out, buffer, slot->relatedCount < d->relatedNpcNum ? s.body : kDone, npc->Coor[0], npc->Coor[1],
               hint.c_str());
    }
  } else if (d->killNpcId.empty() && d->getItemId.empty() && d->useItemId.empty()) {
    const uint32_t colour = CanFinish(d, user, true, 0) ? kDone : s.body;
    const std::string talk = TextCut(d->talkAccept.str(), TALK_MAX);
    buffer = Scratch();
    if (ultra) {
      snprintf(buffer, TEXT_SCRATCH, "    #h%s#n\n", talk.c_str());
      BodyLine(out, buffer, colour, d->ultraCoordX, d->ultraCoordY, talk.c_str());
    } else {
      BodyLine(out, ("    " + talk).c_str(), colour);
    }
  }
}

void CGameSystemTask::GetTaskRewardText(std::string& out, STaskInfo* task, CGameCreature* user, int style) {
  if (!task) return;
  const SStyle s = StyleOf(style);
  if (s.title) TextTitleLine(out, s, "msg_task_title_reward");
  CGameExpression* expressions = GetGameExpression();
  expressions->m_fRewardRate = 1.0f;
  CUserTask* data = GetUserTask(user);
  if (task->dayRate && data && data->GetFinishCount(task->id) < 3)
    expressions->m_fRewardRate = static_cast<float>(task->dayRate);
  RewardLines(out, task->rewardFixExpExpr.data(), task->rewardFixExpExpr.size(), s);
  expressions->m_fRewardRate = 1.0f;
  RewardLines(out, task->rewardFixExpr.data(), task->rewardFixExpr.size(), s);
  const int32_t party = user ? user->GetData().m_party : -1;
  for (const STaskPartyReward& reward : task->partyRewardExpr) {
    if (reward.party != party) continue;
    RewardLines(out, &reward.expr, 1, s);
  }
  if (!task->rewardSelect.empty()) {
    RichText_EmptyLine(out);
    if (s.title) TextTitleLine(out, s, "msg_task_title_reward_sel");
    RewardLines(out, task->rewardSelectExpr.data(), task->rewardSelectExpr.size(), s);
  }
}
