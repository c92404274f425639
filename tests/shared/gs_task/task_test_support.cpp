#include "shared/gs_task/task_test_support.h"

#include "shared/misc/game_expression.h"

EV_OBJECT_IMPLEMENT(CGameSystemTaskTest, CGameSystemTask, 0, nullptr)

namespace tasktest {

namespace {

const char* const kColumns[] = {
    "ID",           "force",          "group",         "period_type",    "accept_req",     "accept_exe",
    "finish_req",   "finish_req1",    "finish_exe",    "reward_fix",     "reward_fix_exp", "reward_select",
    "cancel_exe",   "party_reward",   "lev",           "dif",            "day_num",        "day_rate",
    "team_shared",  "accept_min_lev", "accept_max_lev", "accept_party",  "accept_faction", "time_limit",
    "kill_npc_id",  "kill_npc_num",   "use_item_id",   "use_item_num",   "get_item_id",    "get_item_num",
    "ultra_coord",  "related_type",   "related_npcid", "related_npcnum", "quest_info",     "item_drop_npcid",
    "item_drop_id", "item_drop_rate", "item_drop_num", "team_accept",    "mask",
};

// A cell quoted when it holds a separator, a quote or a line break.
std::string Quote(const std::string& cell) {
  if (cell.find_first_of(",\"\n\r") == std::string::npos) return cell;
  std::string out = "\"";
  for (char c : cell) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string TaskCsv(const std::vector<Row>& rows) {
  std::string text;
  for (const char* column : kColumns) text += std::string(text.empty() ? "" : ",") + column;
  text += "\n";
  for (const Row& row : rows) {
    std::string line;
    bool first = true;
    for (const char* column : kColumns) {
      auto it = row.find(column);
      std::string cell = it != row.end() ? it->second : "";
      if (it == row.end() && std::string(column) == "accept_party") cell = "all";
      if (it == row.end() && std::string(column) == "accept_max_lev") cell = "99";
      line += (first ? "" : ",") + Quote(cell);
      first = false;
    }
    text += line + "\n";
  }
  return text;
}

void TaskTest::SetUp() {
  NpcTest::SetUp();
  PutLanguage("msg_normal_task_accept_full,NORMAL FULL %d\nmsg_group_task_accept_full,GROUP FULL %d\n");
  ASSERT_TRUE(StartLocalize());
  lines.clear();
}

void TaskTest::TearDown() {
  for (auto& user : users) SetUserTask(user.get(), nullptr);
  users.clear();
  data.clear();
  table.reset();
  StopSystems();
  ClearTaskGroups();
  NpcTest::TearDown();
}

void TaskTest::PutTaskFiles(const std::string& tasks, const std::string& localized,
                            const std::string& descriptions, const std::string& config) {
  Put("local/common/task/task.csv", tasks);
  Put("local/chs/task/task_localize.csv", localized.empty() ? "ID\n" : localized);
  Put("local/chs/language/task_desc.csv", descriptions.empty() ? "ID,name\n" : descriptions);
  Put("local/common/task/task_config.lua", config);
}

bool TaskTest::StartTasks(const std::string& more) { return StartSystems("task = CGameSystemTaskTest\n" + more); }

CGameSystemTaskTest* TaskTest::Tasks() const {
  CGameSystemImp* system = manager ? manager->FindByName("task") : nullptr;
  return system && system->IsKindOf(&CGameSystemTaskTest::ms_classType) ? static_cast<CGameSystemTaskTest*>(system)
                                                                          : nullptr;
}

CGameUser* TaskTest::NewUser(int level) {
  users.emplace_back(new CGameUser());
  CGameUser* user = users.back().get();
  user->GetData().m_level = static_cast<int16_t>(level);
  user->GetData().m_faction = 0;
  user->GetData().m_party = 0;
  data.emplace_back(new CUserTask());
  SetUserTask(user, data.back().get());
  return user;
}

CGameResTableTask* TaskTest::LoadTable(const std::vector<Row>& rows) {
  table.reset(new CGameResTableTask());
  const std::string text = TaskCsv(rows);
  if (!table->LoadFromMemory("task.csv", text.data(), static_cast<int>(text.size()), false, nullptr, nullptr))
    return nullptr;
  return table.get();
}

}  // namespace tasktest
