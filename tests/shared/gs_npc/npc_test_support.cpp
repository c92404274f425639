#include "npc_test_support.h"

#include <cstdio>

#include "shared/gs_creature/game_world.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/misc/gs_localize.h"

EV_OBJECT_IMPLEMENT(CGsNpcTest, CGsNpc, 0, nullptr)
EV_OBJECT_IMPLEMENT(CGameSystemPetTest, CGameSystemPet, 0, nullptr)

CGameCreature* CGameSystemPetTest::CreateNpc(CGameCreature* creator, int32_t npcId, int32_t tileX, int32_t tileY,
                                             int32_t direction) {
  (void)creator;
  calls.push_back("create " + std::to_string(npcId) + " " + std::to_string(tileX) + " " + std::to_string(tileY) +
                  " " + std::to_string(direction));
  CGameWorld* world = GetGameWorld();
  if (!createIn || !world) return nullptr;
  CGameObject* object = world->CreateObject(NPC_CLASS_ID, 0, npcId, 0);
  if (!object) return nullptr;
  CGameNpc* npc = static_cast<CGameNpc*>(object);
  npc->OnEnterWorld();
  npc->EnterScene(createIn, static_cast<float>(tileX) * 20.0f, static_cast<float>(tileY) * 20.0f, 0);
  return npc;
}

void CGameSystemPetTest::RecallSmallPet(CGameCreature* owner, int32_t slot, int32_t value) {
  (void)owner;
  calls.push_back("recall " + std::to_string(slot) + " " + std::to_string(value));
}

void CGameSystemPetTest::SyncPetRecord(CGameCreature* owner, int32_t slot, uint32_t mask) {
  (void)owner;
  char text[32];
  snprintf(text, sizeof text, "sync %d %x", static_cast<int>(slot), static_cast<unsigned>(mask));
  calls.push_back(text);
}

namespace npctest {

void NpcTest::SetUp() {
  m_scratch.Enter("/tmp/npc_XXXXXX");
  ASSERT_TRUE(evBaseInit("+[base.engine]\nscript = \"local,EvScriptMgr\"\n"
                         "[base]\nName = test\n[script]\nlanguage = \"lua\"\nlog = false\n",
                         nullptr, nullptr))
      << evBaseError;
  for (ev_base::EvLog* log : {EvGetBase()->GetRootLog(), GetBaseLog()}) {
    ASSERT_NE(log, nullptr);
    log->RemoveOutput("capture");
    log->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(
        new evtest::LineCapture(&lines, evtest::LineCapture::WITH_PRIORITY)));
    if (log == GetBaseLog()) log->SetToParent(false);
  }
  lines.clear();
  ResetNpcEventScript();
  ClearNpcDropLists();
}

void NpcTest::TearDown() {
  StopSystems();
  SetNpcTable(nullptr);
  ResetNpcEventScript();
  ClearNpcDropLists();
  CGsLocalize::GetInstance()->Exit();
  CGsLocalize::DestroyInstance();
  evBaseExit();
  m_scratch.Leave();
}

void NpcTest::Put(const std::string& path, const std::string& bytes) {
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos) std::filesystem::create_directories(path.substr(0, slash));
  evtest::WriteFileBytes(path.c_str(), bytes);
}

void NpcTest::PutLanguage(const std::string& messages) {
  Put("local/local_and_language.ini", "[path]\npath = \"chs\"\n");
  Put("local/chs/language/message.csv", "STRID,LAN\n" + messages);
  for (const char* name : {"message_script.csv", "message_table.csv", "message_xml.csv", "message_ui.csv"})
    Put(std::string("local/chs/language/") + name, "STRID,LAN\n");
}

bool NpcTest::StartLocalize() { return CGsLocalize::GetInstance()->Init(nullptr); }

bool NpcTest::StartSystems(const std::string& list) {
  StopSystems();
  manager = new CGameSystemMgr();
  CGameSystemMgr::SetCurrent(manager);
  ev_base::EvIni ini;
  if (!ini.LoadString(("[game system]\n" + list).c_str())) return false;
  return manager->Init(&ini);
}

void NpcTest::StopSystems() {
  if (!manager) return;
  manager->Exit();
  delete manager;
  manager = nullptr;
  CGameSystemMgr::SetCurrent(nullptr);
}

bool NpcTest::Logged(const std::string& line) const {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

bool NpcTest::LoggedPart(const std::string& part) const {
  for (const std::string& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

std::string NpcTest::All() const {
  std::string s;
  for (const std::string& l : lines) s += "[" + l + "]";
  return s;
}

void SNpcFiles::PutAll(bool npcInCommon) {
  NpcTest::Put("local/chs/npc/item_drop_bag.csv", "ID,items,bind,unbindRate,prop,desc,multi\n1,101:0.5:2,0,0,0,a,0\n");
  NpcTest::Put("local/chs/npc/item_drop_color.csv", "ID,1,2,3,4,5,6,7,8,ColorIndex,minlev,maxlev\n1,1,1,1,1,1,1,1,1,0,1,10\n");
  NpcTest::Put("local/chs/npc/world_drop.csv",
               "ID,item_id,prop,desc,1,2,3,4,5,6,7,8,minlev,maxlev,bAttenuation\n1,7,0,d,0.5,0,0,0,0,0,0,0,1,9,0\n");
  NpcTest::Put(std::string(npcInCommon ? "local/common/" : "local/chs/") + "npc/npc.csv",
               "ID,Type,Name\n101,1,Guard\n");
  NpcTest::Put("local/chs/npc/force.csv", "ID,name,credit\n1,Guards,10\n");
  NpcTest::Put("local/chs/npc/small_pet.csv", "ID,LEV,NEXT_LEV_TIME\n1,1,1.5\n");
  NpcTest::Put("local/common/npc/pet.csv", "ID,Type,Hp,Mp,Att,Dam,Arm,Dodge,Skills\n1,1,100,0,0,10,5,0,301\n");
}

}  // namespace npctest
