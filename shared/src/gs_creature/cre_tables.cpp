#include "shared/gs_creature/cre_tables.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/data/ev_file.h"
#include "base/data/ev_table.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"

SCreTables g_creTables;
int16_t g_nMaxModelId = 0;
CGameResTableModel* g_pResModelTable = nullptr;
SPrivCfg s_PrivCfg[PRIV_LEVEL_MAX + 1];
int32_t s_MinGmPriv = 1;
int32_t s_ActorId[MAX_PARTY][MAX_SEX] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}};
SPoseInfo* s_pPoseInfo[POSE_ID_MAX + 1] = {};

namespace {

// Cell readers by the title row the template found; a missing column is "".
const char* Text(const EvTableRow& row, const char* title) {
  const char* cell = row.GetTable()->GetByTitle(row.GetLine(), title);
  return cell ? cell : "";
}
int32_t Int(const EvTableRow& row, const char* title) {
  return static_cast<int32_t>(strtol(Text(row, title), nullptr, 10));
}
float Float(const EvTableRow& row, const char* title) {
  return static_cast<float>(strtod(Text(row, title), nullptr));
}
bool Bool(const EvTableRow& row, const char* title) { return Int(row, title) != 0; }

// Pieces between ';' with empty pieces kept; an empty text is one empty
// piece and a separator at the very end adds none.
std::vector<std::string> SplitKeepEmpty(const char* text) {
  std::vector<std::string> pieces;
  std::string current;
  for (const char* p = text; *p; ++p) {
    if (*p == ';') {
      pieces.push_back(current);
      current.clear();
    } else {
      current += *p;
    }
  }
  if (!*text || text[strlen(text) - 1] != ';') pieces.push_back(current);
  return pieces;
}

// Exactly two numbers separated by ';', else the pair stays as it is.
void ReadPair(const char* text, int32_t (&out)[2]) {
  std::vector<std::string> pieces = SplitKeepEmpty(text);
  if (pieces.size() != 2 || pieces[0].empty() || pieces[1].empty()) return;
  out[0] = static_cast<int32_t>(strtol(pieces[0].c_str(), nullptr, 10));
  out[1] = static_cast<int32_t>(strtol(pieces[1].c_str(), nullptr, 10));
}

void PrivDefaults() {
  for (int level = 0; level <= PRIV_LEVEL_MAX; ++level) {
    SPrivCfg& cfg = s_PrivCfg[level];
    cfg.priv = level;
    cfg.namePrefix = (level >= 1 && level <= 9) ? "[GM]" : "";
    cfg.showInClient = false;
    cfg.worldChatLimit = level == 0;
    cfg.isGM = level != 0;
  }
}

template <class T>
void Destroy(T*& table) {
  delete table;
  table = nullptr;
}

}  // namespace

// ---- row readers ----

CGameResTableModel::CGameResTableModel() { g_pResModelTable = this; }

CGameResTableModel::~CGameResTableModel() {
  if (g_pResModelTable == this) g_pResModelTable = nullptr;
}

bool CGameResTableModel::ReadRow(const EvTableRow& row, SModel* m, bool) {
  m->id = static_cast<int16_t>(Int(row, "ID"));
  if (m->id > g_nMaxModelId) g_nMaxModelId = m->id;
  m->dynamic = Bool(row, "dynamic");
  m->waitingPoseCount = static_cast<int8_t>(Int(row, "waitingPoseCount"));
  m->modelScale[0] = m->modelScale[1] = m->modelScale[2] = 1.0f;
  if (sscanf(Text(row, "modelScale"), "%f;%f;%f", &m->modelScale[0], &m->modelScale[1],
             &m->modelScale[2]) != 3) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("CGameResTableModel::Load: parse 模型缩放 error.\n");
  }
  m->visible = Float(row, "visible");
  m->act = Text(row, "act");
  m->hitPoint = Text(row, "hitPoint");
  m->dotHitPoint = Text(row, "dotHitPoint");
  if (m->dotHitPoint.empty()) m->dotHitPoint = m->hitPoint;
  m->replaceSkin = Text(row, "replaceSkin");
  m->replaceMat = Text(row, "replaceMat");
  m->hairSkin = Text(row, "hairSkin");
  m->headSkin = Text(row, "headSkin");
  m->bodySkin = Text(row, "bodySkin");
  m->handSkin = Text(row, "handSkin");
  m->footSkin = Text(row, "footSkin");
  m->armet = Text(row, "armet");
  m->shoulder = Text(row, "shoulder");
  m->party = Int(row, "party");
  m->weapon1 = Text(row, "weapon1");
  m->weapon1Link = Text(row, "weapon1Link");
  m->weapon1DrawInLink = Text(row, "weapon1DrawInLink");
  m->weapon2 = Text(row, "weapon2");
  m->weapon2Link = Text(row, "weapon2Link");
  m->weapon2DrawInLink = Text(row, "weapon2DrawInLink");
  m->weapon1PathNum = Int(row, "weapon1PathNum");
  m->weapon1PathLinks.clear();
  if (m->weapon1PathNum > 0) m->weapon1PathLinks = SplitKeepEmpty(Text(row, "weapon1PathLinks"));
  m->weapon1Path = Text(row, "weapon1Path");
  if (static_cast<int32_t>(m->weapon1PathLinks.size()) != m->weapon1PathNum) {
    if (ev_base::EvLog* log = RootLog()) log->Error("load model.csv %d error\n", m->id);
    return false;
  }
  m->modelRadius = Float(row, "modelRadius");
  m->moveType = Int(row, "moveType");
  m->moveSpeed = Int(row, "moveSpeed");
  if (m->moveSpeed < 1) m->moveSpeed = 80;
  m->vanishType = Int(row, "vanishType");
  m->deadModel = Text(row, "deadModel");
  m->bornModel = Text(row, "bornModel");
  m->linkEffect = Text(row, "linkEffect");
  m->linkBone = Text(row, "linkBone");
  m->headIcon = Text(row, "headIcon");
  m->bCache = Bool(row, "bCache");
  return true;
}

bool CGameResTableExp::ReadRow(const EvTableRow& row, SExpInfo* e, bool) {
  e->id = Int(row, "ID");
  e->lev = Int(row, "lev");
  e->exp = Int(row, "exp");
  e->nimbus = Int(row, "nimbus");
  e->max_nimbus = Int(row, "max_nimbus");
  static const char* const kColumns[] = {"str", "dex", "wit", "con", "spr"};
  int32_t* arrays[] = {e->str, e->dex, e->wit, e->con, e->spr};
  for (int a = 0; a < 5; ++a) {
    for (int p = 0; p < MAX_PARTY; ++p) {
      char title[16];
      snprintf(title, sizeof title, "p%d_%s", p, kColumns[a]);
      arrays[a][p] = Int(row, title);
    }
    arrays[a][MAX_PARTY] = 0;
  }
  return true;
}

bool CGameResTableActor::ReadRow(const EvTableRow& row, SActor* a, bool) {
  a->id = Int(row, "ID");
  a->party = Int(row, "PartyID");
  a->modelId = Int(row, "ModelID");
  a->careerName = Text(row, "CareerName");
  ReadPair(Text(row, "BornPosition1"), a->bornPosition1);
  ReadPair(Text(row, "BornPosition2"), a->bornPosition2);
  a->readme = Text(row, "Readme");
  a->noWeaponSkill = Int(row, "NoWeaponSkill");
  a->skills.clear();
  for (const std::string& piece : SplitKeepEmpty(Text(row, "Skill")))
    if (!piece.empty()) a->skills.push_back(static_cast<int32_t>(strtol(piece.c_str(), nullptr, 10)));
  return true;
}

bool CGameResTablePose::ReadRow(const EvTableRow& row, SPoseInfo* p, bool) {
  p->ePoseID = Int(row, "ID");
  // One duration per model id the model table has seen, all the row's "Time".
  const int count = g_nMaxModelId < 0 ? 1 : g_nMaxModelId + 1;
  p->durations.assign(count, Int(row, "Time"));
  p->name = Text(row, "Name");
  p->pszName = p->name.c_str();
  m_byName.emplace(p->name, p);  // the first row of a name keeps it
  return true;
}

SPoseInfo* CGameResTablePose::FindByName(const char* name) const {
  if (!name) return nullptr;
  auto it = m_byName.find(name);
  return it == m_byName.end() ? nullptr : it->second;
}

bool CGameResTableAiPriority::ReadRow(const EvTableRow& row, SAiPriority* a, bool) {
  a->iCmdID = Int(row, "ID");
  a->exePri = Int(row, "ExePri");
  a->quePri = Int(row, "QuePri");
  a->onlyExec = Bool(row, "OnlyExec");
  return true;
}

bool CGameResTablePrivCfg::ReadRow(const EvTableRow& row, SPrivCfg* c, bool) {
  c->priv = Int(row, "priv");
  c->namePrefix = Text(row, "NamePrefix");
  c->showInClient = Bool(row, "ShowInClient");
  c->worldChatLimit = Bool(row, "WorldChatLimit");
  c->isGM = Bool(row, "IsGM");
  return true;
}

bool CGameResTableUserTitle::ReadRow(const EvTableRow& row, SUserTitle* t, bool) {
  t->id = Int(row, "ID");
  t->name = Text(row, "Name");
  t->file = Text(row, "File");
  return true;
}

uint32_t CreIpTextToHost(const char* text) {
  // Four decimal parts of at most 255 each; anything else is all bits set,
  // as the standard conversion answers for a bad address.
  if (!text) return 0xFFFFFFFFu;
  uint32_t value = 0;
  const char* p = text;
  for (int part = 0; part < 4; ++part) {
    if (*p < '0' || *p > '9') return 0xFFFFFFFFu;
    uint32_t n = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
      n = n * 10 + static_cast<uint32_t>(*p++ - '0');
      if (++digits > 3) return 0xFFFFFFFFu;
    }
    if (n > 255) return 0xFFFFFFFFu;
    value = (value << 8) | n;
    if (part < 3) {
      if (*p != '.') return 0xFFFFFFFFu;
      ++p;
    }
  }
  return *p ? 0xFFFFFFFFu : value;
}

bool CGameResTableIpSpecial::ReadRow(const EvTableRow& row, SIpSpecial* s, bool) {
  s->id = Int(row, "ID");
  s->ipStart = Text(row, "IpStart");
  if (s->ipStart.empty()) return false;
  s->ipEnd = Text(row, "IpEnd");
  if (s->ipEnd.empty()) s->ipEnd = s->ipStart;
  s->start = static_cast<int32_t>(CreIpTextToHost(s->ipStart.c_str()));
  s->end = static_cast<int32_t>(CreIpTextToHost(s->ipEnd.c_str()));
  s->rate = strtod(Text(row, "ExpRate"), nullptr);
  return true;
}

bool CGameResTableIpSpecial::LoadAppend(const char* fileName, bool overlay,
                                        EvLangLookup textFunction, const char* category) {
  ev_base::EvCsv table;
  if (!fileName || !table.LoadFile(fileName, textFunction, category)) return false;
  ev_base::EvLog* log = RootLog();
  const int titleRow = table.FindRowOf("ID");
  if (titleRow < 0) {
    if (log) log->Error("Res Table '%s': No 'ID' title line.\n", fileName);
    return false;
  }
  table.m_iTitleRow = titleRow;
  for (int line = titleRow + 1; line < table.GetLineCount(); ++line) {
    const char* cell = table.GetByTitle(line, "ID");
    if (!cell || !*cell) continue;
    const int32_t id = static_cast<int32_t>(strtol(cell, nullptr, 10));
    if (id == 0) continue;
    SIpSpecial* record = Find(id);
    const bool created = record == nullptr;
    if (created) record = new SIpSpecial();
    if (!ReadRow(table.GetRow(line), record, overlay)) {
      if (log) log->Error("Res Table '%s': Error, line = %d, id = '%d'\n", fileName, line, id);
      if (created) delete record;
      return false;
    }
    if (created) m_idIndex[id] = record;
  }
  return true;
}

// ---- look-ups ----

SModel* GetModelRes(int id) { return g_creTables.pModel ? g_creTables.pModel->Find(id) : nullptr; }
SExpInfo* GetExpRes(int level) { return g_creTables.pExp ? g_creTables.pExp->Find(level) : nullptr; }

SActor* GetActorRes(int8_t cParty, int8_t cSex) {
  if (!(cParty >= 0 && cSex >= 0 && cParty < MAX_PARTY && cSex < MAX_SEX))
    EvAssertFailed("cParty < MAX_PARTY && cSex < MAX_SEX", __FILE__, __LINE__);
  return GetActorResById(s_ActorId[static_cast<int>(cParty)][static_cast<int>(cSex)]);
}

SActor* GetActorResById(int id) { return g_creTables.pActor ? g_creTables.pActor->Find(id) : nullptr; }
SPoseInfo* GetPoseInfoRes(int id) { return g_creTables.pPose ? g_creTables.pPose->Find(id) : nullptr; }
SPoseInfo* FindPoseInfoByName(const char* name) {
  return g_creTables.pPose ? g_creTables.pPose->FindByName(name) : nullptr;
}
SAiPriority* GetAiPriorityRes(int kind) {
  return g_creTables.pAiPriority ? g_creTables.pAiPriority->Find(kind) : nullptr;
}

SPrivCfg* GetPrivCfg(int32_t level) {
  if (level < 0) level = 0;
  if (level > PRIV_LEVEL_MAX) level = PRIV_LEVEL_MAX;
  return &s_PrivCfg[level];
}

SUserTitle* GetUserTitleRes(uint16_t titleId) {
  return g_creTables.pUserTitle ? g_creTables.pUserTitle->Find(titleId) : nullptr;
}

SUserTitle* GetUserTitleByName(const char* name) {
  if (!name || !g_creTables.pUserTitle) return nullptr;
  for (const auto& item : g_creTables.pUserTitle->GetIdIndex())
    if (item.second->name == name) return item.second;
  return nullptr;
}

double GetIpExpRate(uint32_t address) {
  const int32_t host = static_cast<int32_t>(__builtin_bswap32(address));
  if (g_creTables.pIpSpecial) {
    for (const auto& item : g_creTables.pIpSpecial->GetIdIndex())
      if (item.second->start <= host && host <= item.second->end) return item.second->rate;
  }
  return 1.0;
}

// ---- loading ----

bool LoadIpSpecialTable() {
  const std::string path = GetLanguageDir() + "ip_special.csv";
  Destroy(g_creTables.pIpSpecial);
  g_creTables.pIpSpecial = new CGameResTableIpSpecial();
  ev_base::EvLog* log = RootLog();
  if (!g_creTables.pIpSpecial->Load(path.c_str(), false, nullptr, nullptr)) {
    if (log) log->Error("初始化 [IpSpecial.csv] 表格出错\n");
    return false;
  }
  ev_base::EvFile* files = g_pEvBase ? g_pEvBase->GetFileSystem() : nullptr;
  if (!files || !files->Exists("ip_special.csv", true)) return true;
  if (!g_creTables.pIpSpecial->LoadAppend("ip_special.csv", false, nullptr, nullptr)) {
    if (log) log->Error("附加 [IpSpecial.csv] 表格出错\n");
    return false;
  }
  return true;
}

void LoadPrivCfg() {
  PrivDefaults();
  CGameResTablePrivCfg table;
  const std::string path = GetLanguageDir() + "priv_cfg.csv";
  // The file is optional: without it the defaults stand and nothing is said.
  ev_base::EvFile* files = g_pEvBase ? g_pEvBase->GetFileSystem() : nullptr;
  if (!files || !files->Exists(path.c_str(), true)) return;
  if (!table.Load(path.c_str(), false, nullptr, nullptr)) return;
  for (int level = 1; level <= 9; ++level)
    if (const SPrivCfg* row = table.Find(level)) s_PrivCfg[level] = *row;
  s_MinGmPriv = PRIV_LEVEL_MAX;
  for (int level = 1; level <= 9; ++level) {
    if (s_PrivCfg[level].isGM) {
      s_MinGmPriv = level;
      break;
    }
  }
}

bool CreTables_BindPoses() {
  for (int i = 1; i <= POSE_ID_MAX; ++i) {
    s_pPoseInfo[i] = GetPoseInfoRes(i);
    const char* fault = nullptr;
    if (!s_pPoseInfo[i])
      fault = "s_pPoseInfo[i] != NULL";
    else if (s_pPoseInfo[i]->ePoseID != i)
      fault = "s_pPoseInfo[i]->ePoseID == i";
    if (fault) {
      // A table short of a pose is a data fault: it fails start-up with a line
      // naming the pose instead of stopping the program.
      if (ev_base::EvLog* log = RootLog())
        log->Error("pose_info.csv: pose %d missing (%s)\n", i, fault);
      s_pPoseInfo[i] = nullptr;
      return false;
    }
  }
  return true;
}

bool CreTables_Load() {
  ev_base::EvLog* log = RootLog();
  auto fail = [log](const char* text) {
    if (log) log->Error("%s", text);
    return false;
  };
  Destroy(g_creTables.pModel);
  g_creTables.pModel = new CGameResTableModel();
  if (!g_creTables.pModel->Load(GetLocalizeCommonFile("creature/models.csv").c_str(), false,
                                nullptr, nullptr))
    return fail("初始化 [模型] 表格出错\n");
  Destroy(g_creTables.pExp);
  g_creTables.pExp = new CGameResTableExp();
  if (!g_creTables.pExp->Load((GetLanguageDir() + "creature/exp.csv").c_str(), false, nullptr,
                              nullptr))
    return fail("初始化 [exp] 表格出错\n");
  Destroy(g_creTables.pActor);
  g_creTables.pActor = new CGameResTableActor();
  if (!g_creTables.pActor->Load(GetLocalizeCommonFile("creature/actors.csv").c_str(), false,
                                LanFind, "table"))
    return fail("初始化 [Actor] 表格出错\n");
  Destroy(g_creTables.pPose);
  g_creTables.pPose = new CGameResTablePose();
  if (!g_creTables.pPose->Load(GetLocalizeCommonFile("creature/pose_info.csv").c_str(), false,
                               nullptr, nullptr))
    return fail("初始化 [PoseInfo] 表格出错\n");
  if (!CreTables_BindPoses()) return fail("初始化 [PoseInfo] 表格出错\n");
  for (int p = 0; p < MAX_PARTY; ++p)
    for (int s = 0; s < MAX_SEX; ++s) s_ActorId[p][s] = p * 2 + s + 1;
  Destroy(g_creTables.pAiPriority);
  g_creTables.pAiPriority = new CGameResTableAiPriority();
  if (!g_creTables.pAiPriority->Load(GetLocalizeCommonFile("creature/ai_cmd_info.csv").c_str(),
                                     false, nullptr, nullptr))
    return fail("初始化 [AI命令优先级] 表格出错\n");
  if (!LoadIpSpecialTable()) return false;
  LoadPrivCfg();
  Destroy(g_creTables.pUserTitle);
  g_creTables.pUserTitle = new CGameResTableUserTitle();
  if (!g_creTables.pUserTitle->Load(GetLocalizeCommonFile("creature/user_title.csv").c_str(),
                                    false, nullptr, nullptr))
    return fail("初始化 [user_title] 表格出错\n");
  return true;
}

void CreTables_Unload() {
  Destroy(g_creTables.pModel);
  Destroy(g_creTables.pActor);
  Destroy(g_creTables.pPose);
  Destroy(g_creTables.pAiPriority);
  Destroy(g_creTables.pIpSpecial);
  Destroy(g_creTables.pExp);
  Destroy(g_creTables.pUserTitle);
  for (SPoseInfo*& pose : s_pPoseInfo) pose = nullptr;
}
