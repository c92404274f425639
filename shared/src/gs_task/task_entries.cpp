#include "shared/gs_task/task_entries.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/core/ev_base.h"
#include "sdk/base/core/ev_random.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_item/item_names.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_task/gs_task.h"
#include "shared/gs_task/task_info.h"
#include "shared/gs_task/traffic_manager.h"
#include "shared/gs_task/user_task.h"
#include "shared/misc/gs_localize.h"

namespace {

enum { ENTRY_SCRATCH = 2048, ENTRY_NAME_MAX = 256, GROUP_SHOWN = 6, ORDER_PASSES = 100 };

const char kEmptyLine[] = "<Line><Items></Items></Line>";

CGameCreature* AsUser(CGameObject* object) {
  if (!object || !object->IsKindOf(&CGameCreature::ms_classType)) return nullptr;
  CGameCreature* creature = static_cast<CGameCreature*>(object);
  return creature->IsUser() ? creature : nullptr;
}

// The whole text or nothing: a cut markup would leave a tag open, so a text
// that does not fit the caller's buffer writes an empty one and answers
// false, as the other menu entries do.
bool CopyOut(const std::string& text, char* buffer, int size) {
  if (!buffer || size <= 0) return false;
  if (text.size() + 1 > static_cast<size_t>(size)) {
    buffer[0] = 0;
    return false;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

// At most max bytes of the text, never half of a two-byte character.
std::string Cut(const std::string& text, size_t max) {
  if (text.size() <= max) return text;
  size_t at = 0;
  while (at < text.size()) {
    const size_t step = static_cast<unsigned char>(text[at]) >= 0x81 && at + 1 < text.size() ? 2 : 1;
    if (at + step > max) break;
    at += step;
  }
  return text.substr(0, at);
}

void TitleLine(std::string& out, const char* message) {
  char* buffer = GetTempTextBuffer();
  snprintf(buffer, ENTRY_SCRATCH, "<Line><Items> <Item text=\"%s\" font=\"%s\" fontsize=\"%d\" color=\"#%08x\"/> </Items></Line>",
           Cut(LanFind(message), ENTRY_NAME_MAX).c_str(), Cut(LanFind("font_title"), ENTRY_NAME_MAX).c_str(),
           atoi(LanFind("font_s_17")), 0xffff7733u);
  out += buffer;
}

enum ELineKind { FINISH, ACCEPT, GROUP, DOING };

// One task line: its icon, its name (with the level from 2 up, always in a
// group line), its link to the task module's command.
void TaskLine(std::string& out, ELineKind kind, const STaskInfo* task, int32_t npcObjectId) {
  const std::string name = Cut(task->name.str(), ENTRY_NAME_MAX);
  const std::string font = Cut(LanFind("f_Link"), ENTRY_NAME_MAX);
  const unsigned lev = static_cast<unsigned>(task->lev);
  const bool withLevel = kind == GROUP || lev >= 2;
  const char* icon = task->dif == 21 ? "ic_task3" : "ic_task1";
  char* b = GetTempTextBuffer();
  switch (kind) {
    case FINISH:
      if (withLevel)
        snprintf(b, ENTRY_SCRATCH,
                 "<Line><Items><Item type=\"IMAGE\"><Image File=\"ic_task2\"/></Item><Item text=\"%s(%s%u)\" font=\"title\" "
                 "hlink=\"ImgString:task:TryFinish?id=%d&npc=%d\" /> </Items></Line>",
                 name.c_str(), "Lev", lev, task->id, npcObjectId);
      else
        snprintf(b, ENTRY_SCRATCH,
                 "<Line><Items><Item type=\"IMAGE\"><Image File=\"ic_task2\"/></Item><Item text=\"%s\" font=\"title\" "
                 "hlink=\"ImgString:task:TryFinish?id=%d&npc=%d\" /> </Items></Line>",
                 name.c_str(), task->id, npcObjectId);
      break;
    case ACCEPT:
    case GROUP:
      if (withLevel)
        snprintf(b, ENTRY_SCRATCH,
                 "<Line><Items><Item type=\"IMAGE\"><Image File=\"%s\"/></Item><Item text=\"%s(%s%u)\" font=\"%s\" "
                 "hlink=\"ImgString:task:TryAccept?id=%d&npc=%d\" /> </Items></Line>",
                 icon, name.c_str(), "Lev", lev, font.c_str(), task->id, npcObjectId);
      else
        snprintf(b, ENTRY_SCRATCH,
                 "<Line><Items><Item type=\"IMAGE\"><Image File=\"%s\"/></Item><Item text=\"%s\" font=\"%s\" "
                 "hlink=\"ImgString:task:TryAccept?id=%d&npc=%d\" /> </Items></Line>",
                 icon, name.c_str(), font.c_str(), task->id, npcObjectId);
      break;
    case DOING:
      if (withLevel)
        snprintf(b, ENTRY_SCRATCH,
                 "<Line><Items><Item type=\"IMAGE\"><Image File=\"ic_task1\"/></Item><Item text=\"%s(%s%u)\" font=\"%s\" "
                 "hlink=\"ImgString:task:Doing?id=%d&npc=%d\" /> </Items></Line>",
                 name.c_str(), "Lev", lev, font.c_str(), task->id, npcObjectId);
      else
        snprintf(b, ENTRY_SCRATCH,
                 "<Line><Items><Item type=\"IMAGE\"><Image File=\"ic_task1\"/></Item><Item text=\"%s\" font=\"%s\" "
                 "hlink=\"ImgString:task:Doing?id=%d&npc=%d\" /> </Items></Line>",
                 name.c_str(), font.c_str(), task->id, npcObjectId);
      break;
  }
  out += b;
}

// A section lists its tasks under its title and ends with an empty line;
// without a task it adds nothing.
void Section(std::string& out, const char* title, ELineKind kind, const std::vector<STaskInfo*>& tasks,
             int32_t npcObjectId) {
  if (tasks.empty()) return;
  TitleLine(out, title);
  for (const STaskInfo* task : tasks) TaskLine(out, kind, task, npcObjectId);
  out += kEmptyLine;
}

std::vector<int32_t> GroupTaskIds(int32_t group) {
  std::vector<STaskInfo*> infos;
  GetGroupTasks(group, infos);
  std::vector<int32_t> ids;
  for (const STaskInfo* t : infos)
    if (t) ids.push_back(t->id);
  return ids;
}

// A new order of the group's tasks: in each pass an id moves to the end of
// the order with a chance of two in ten; the last pass takes what is left.
std::vector<int32_t> NewGroupOrder(std::vector<int32_t> s) {
  std::vector<int32_t> order;
  for (int pass = 0; pass < ORDER_PASSES && !s.empty(); ++pass) {
    if (pass == ORDER_PASSES - 1) {
      order.insert(order.end(), s.begin(), s.end());
      s.clear();
      break;
    }
    for (size_t i = 0; i < s.size();) {
      if (EvRandRange(10, 0) > 7) {
        order.push_back(s[i]);
        s.erase(s.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
  }
  return order;
}

}  // namespace

CTaskEntry::CTaskEntry() {
  m_bOwned = 1;
  m_strName = "task";
}

bool CTaskEntry::BuildMarkup(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) {
  CGameCreature* user = AsUser(viewer);
  SNpc* row = owner ? owner->GetNpcRes() : nullptr;
  if (!user || !row) return false;
  const int32_t npcObjectId = owner->GetObjectId();
  const int32_t npcId = row->ID;
  m_strText.clear();
  CGameSystemTask* tasks = GetGsTask();
  if (!tasks) return false;

  // Can finish: the NPC's own hand-in tasks, then those of its groups.
  std::vector<int32_t> finishIds = row->FinishTask;
  for (int32_t g : row->GroupTask) {
    const std::vector<int32_t> ids = GroupTaskIds(g);
    finishIds.insert(finishIds.end(), ids.begin(), ids.end());
  }
  std::vector<STaskInfo*> list;
  for (int32_t id : finishIds) {
    STaskInfo* task = GetTaskInfo(id);
    if (task && tasks->CanFinishById(id, user, false, npcId)) list.push_back(task);
  }
  Section(m_strText, "msg_task_title_can_finish", FINISH, list, npcObjectId);

  // Can accept: tasks outside any group.
  list.clear();
  for (int32_t id : row->AcceptTask) {
    STaskInfo* task = GetTaskInfo(id);
    if (task && task->group == 0 && tasks->CanAcceptById(id, user, false)) list.push_back(task);
  }
  Section(m_strText, "msg_task_title_can_accept", ACCEPT, list, npcObjectId);

  // Can accept from a group, in the user's remembered order of each group.
  list.clear();
  std::vector<STaskInfo*> candidates;
  CUserTask* data = GetUserTask(user);
  for (int32_t g : row->GroupTask) {
    const std::vector<int32_t> s = GroupTaskIds(g);
    for (int32_t id : s) {
      STaskInfo* task = GetTaskInfo(id);
      if (task && tasks->CanAcceptById(id, user, false)) candidates.push_back(task);
    }
    std::vector<int32_t> fallback;
    std::vector<int32_t>* order = data ? data->GetGroupOffer(static_cast<int16_t>(g)) : nullptr;
    if (!order || order->size() != s.size()) {
      if (data) {
        std::vector<int32_t>& kept = data->groupOffers[static_cast<int16_t>(g)];
        kept = NewGroupOrder(s);
        order = &kept;
      } else {
        fallback = NewGroupOrder(s);
        order = &fallback;
      }
    }
    for (int32_t id : *order) {
      auto it = std::find_if(candidates.begin(), candidates.end(), [id](const STaskInfo* t) { return t->id == id; });
      if (it == candidates.end()) continue;
      list.push_back(*it);
      if (list.size() >= GROUP_SHOWN) break;
    }
  }
  Section(m_strText, "msg_task_title_can_accept_group", GROUP, list, npcObjectId);

  // Doing: held hand-in tasks not yet ready.
  list.clear();
  for (int32_t id : row->FinishTask) {
    STaskInfo* task = GetTaskInfo(id);
    if (task && !tasks->CanFinishById(id, user, false, npcId) && tasks->HasTask(id, user)) list.push_back(task);
  }
  Section(m_strText, "msg_task_title_doing", DOING, list, npcObjectId);

  return CopyOut(m_strText, buffer, size);
}

CNpcTrafficEntry::CNpcTrafficEntry() {
  m_bOwned = 1;
  m_strName = "traffic";
}

bool CNpcTrafficEntry::BuildMarkup(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) {
  CGameCreature* user = AsUser(viewer);
  SNpc* row = owner ? owner->GetNpcRes() : nullptr;
  if (!user || !row) return false;
  if (row->Home != 0) return CopyOut(std::string(), buffer, size);
  CTrafficManager* manager = GetTrafficManager();
  const uint32_t from = row->TrafficStation;
  if (!manager || !manager->GetStation(static_cast<uint16_t>(from))) return false;
  const std::string font = LanFind("f_Link");
  const std::string fontSize = LanFind("fsize_Link");
  std::string text = "<Line><Items> <Item type=\"TEXT\" text=\"";
  text += LanFind("MSG_TRAFFIC");
  text += "\" font=\"" + font + "\" fontsize=\"" + fontSize + "\" color=\"#ffff7733\" /> </Items></Line>";
  const int level = user->m_data.m_level;
  const int count = manager->GetStationCount();
  for (int to = 1; to <= count; ++to) {
    if (manager->GetMaxLevel(from, static_cast<uint32_t>(to)) == 0) continue;
    const CTrafficStation* station = manager->GetStation(static_cast<uint16_t>(to));
    if (!station) return false;
    const int32_t fare = manager->GetFare(from, static_cast<uint32_t>(to));
    const int32_t min = manager->GetMinLevel(from, static_cast<uint32_t>(to));
    const int32_t max = manager->GetMaxLevel(from, static_cast<uint32_t>(to));
    std::string money;
    // A fare below 0 in the table shows as none, not as a wrapped unsigned amount.
    MoneyToRichText(money, 2047, MoneyToCoins(static_cast<uint32_t>(std::max(fare, 0))));
    text += "<Line><Items><Item type=\"IMAGE\"><Image File=\"ui_li\"/></Item><Item text=\"  \"/><Item font=\"" + font +
            "\" fontsize=\"" + fontSize + "\" text=\"" + station->Name + "\" hlink=\"ImgString:traffic:Station?from=" +
            std::to_string(from) + "&to=" + std::to_string(to) + "\" /></Items></Line>";
    text += "<Line><Items><Item font=\"" + font + "\" fontsize=\"" + fontSize + "\" text=\"    " +
            LanFind("MSG_NEEDGOLD") + " \" />" + money;
    text += level < min || level > max ? "<Item color=\"#ffe01111\" font=\"" : "<Item font=\"";
    text += font + "\" fontsize=\"" + fontSize + "\" text=\"  " + LanFind("msg_level") + std::to_string(min);
    if (max < 99) text += "-" + std::to_string(max);
    text += " \" /></Items></Line>";
  }
  return CopyOut(text, buffer, size);
}
