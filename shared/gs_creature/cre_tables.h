// The eight creature tables: models, levels, player classes (actors), poses,
// AI command priorities, privilege levels, user titles and per-address
// experience rates. Each is a CGameResTable keyed by "ID" with its own row
// reader; a row the reader rejects fails the whole load with the template's
// log line. The look-ups answer null for an id without a row, except
// GetActorRes, whose party and sex outside the class grid are a programming
// error (assertion), and GetPrivCfg, which clamps. CreTables_Load loads them
// in their fixed order with one log line per failed table.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shared/gs_creature/cre_data.h"
#include "shared/misc/game_res_table.h"

enum {
  POSE_ID_MAX = 61,       // poses 1..61 must all exist
  PRIV_LEVEL_MAX = 10,    // privilege levels 0..10
  EXP_PARTY_COLUMNS = 7,  // parties 0..5 from the file, entry 6 stays 0
};

struct SModel {
  int16_t id = 0;
  bool dynamic = false;
  int8_t waitingPoseCount = 0;
  float modelScale[3] = {1.0f, 1.0f, 1.0f};
  float visible = 0;
  std::string act, hitPoint, dotHitPoint, replaceSkin, replaceMat, hairSkin, headSkin, bodySkin,
      handSkin, footSkin, armet, shoulder;
  int32_t party = 0;
  std::string weapon1, weapon1Link, weapon1DrawInLink, weapon2, weapon2Link, weapon2DrawInLink;
  int32_t weapon1PathNum = 0;
  std::vector<std::string> weapon1PathLinks;
  std::string weapon1Path;
  float modelRadius = 0;
  int32_t moveType = 0;
  int32_t moveSpeed = 0;
  int32_t vanishType = 0;
  std::string deadModel, bornModel, linkEffect, linkBone, headIcon;
  bool bCache = false;
};

struct SExpInfo {
  int32_t id = 0;
  int32_t lev = 0;
  int32_t exp = 0;
  int32_t nimbus = 0;
  int32_t max_nimbus = 0;
  int32_t str[EXP_PARTY_COLUMNS] = {};
  int32_t dex[EXP_PARTY_COLUMNS] = {};
  int32_t wit[EXP_PARTY_COLUMNS] = {};
  int32_t con[EXP_PARTY_COLUMNS] = {};
  int32_t spr[EXP_PARTY_COLUMNS] = {};
};

struct SActor {
  int32_t id = 0;
  int32_t party = 0;
  int32_t modelId = 0;
  std::string careerName;
  int32_t bornPosition1[2] = {0, 0};
  int32_t bornPosition2[2] = {0, 0};
  std::string readme;
  int32_t noWeaponSkill = 0;
  std::vector<int32_t> skills;
};

struct SPoseInfo {
  int32_t ePoseID = 0;
  const char* pszName = nullptr;  // the characters of name
  std::vector<int32_t> durations;  // one per model id 0..greatest model id
  std::string name;
};

struct SAiPriority {
  int32_t iCmdID = 0;
  int32_t exePri = 0;
  int32_t quePri = 0;
  bool onlyExec = false;
};

struct SPrivCfg {
  int32_t priv = 0;
  std::string namePrefix;
  bool showInClient = false;
  bool worldChatLimit = false;
  bool isGM = false;
};

struct SUserTitle {
  int32_t id = 0;
  std::string name;
  std::string file;
};

struct SIpSpecial {
  int32_t id = 0;
  std::string ipStart, ipEnd;
  int32_t start = 0;
  int32_t end = 0;
  double rate = 1.0;
};

class CGameResTableModel : public CGameResTable<SModel> {
 public:
  CGameResTableModel();
  ~CGameResTableModel() override;
  bool ReadRow(const EvTableRow& row, SModel* record, bool overlay) override;
};

class CGameResTableExp : public CGameResTable<SExpInfo> {
 public:
  bool ReadRow(const EvTableRow& row, SExpInfo* record, bool overlay) override;
};

class CGameResTableActor : public CGameResTable<SActor> {
 public:
  bool ReadRow(const EvTableRow& row, SActor* record, bool overlay) override;
};

class CGameResTablePose : public CGameResTable<SPoseInfo> {
 public:
  bool ReadRow(const EvTableRow& row, SPoseInfo* record, bool overlay) override;
  SPoseInfo* FindByName(const char* name) const;

 private:
  std::map<std::string, SPoseInfo*> m_byName;
};

class CGameResTableAiPriority : public CGameResTable<SAiPriority> {
 public:
  bool ReadRow(const EvTableRow& row, SAiPriority* record, bool overlay) override;
};

class CGameResTablePrivCfg : public CGameResTable<SPrivCfg> {
 public:
  bool ReadRow(const EvTableRow& row, SPrivCfg* record, bool overlay) override;
};

class CGameResTableUserTitle : public CGameResTable<SUserTitle> {
 public:
  bool ReadRow(const EvTableRow& row, SUserTitle* record, bool overlay) override;
};

class CGameResTableIpSpecial : public CGameResTable<SIpSpecial> {
 public:
  bool ReadRow(const EvTableRow& row, SIpSpecial* record, bool overlay) override;
  // Reads a second file into the table: a row with a known ID replaces that
  // row, a new ID is added, no duplicate warning.
  bool LoadAppend(const char* fileName, bool overlay, EvLangLookup textFunction,
                  const char* category);
};

// ---- process-wide tables and arrays ----
struct SCreTables {
  CGameResTableModel* pModel = nullptr;
  CGameResTableExp* pExp = nullptr;
  CGameResTableActor* pActor = nullptr;
  CGameResTablePose* pPose = nullptr;
  CGameResTableAiPriority* pAiPriority = nullptr;
  CGameResTableIpSpecial* pIpSpecial = nullptr;
  CGameResTableUserTitle* pUserTitle = nullptr;
};
extern SCreTables g_creTables;
extern int16_t g_nMaxModelId;
extern CGameResTableModel* g_pResModelTable;  // the model table last made, for the resource cache
extern SPrivCfg s_PrivCfg[PRIV_LEVEL_MAX + 1];
extern int32_t s_MinGmPriv;
extern int32_t s_ActorId[MAX_PARTY][MAX_SEX];
extern SPoseInfo* s_pPoseInfo[POSE_ID_MAX + 1];

// Look-ups over the loaded tables; null for an id without a row.
SModel* GetModelRes(int modelId);
SExpInfo* GetExpRes(int level);
// Party 0..5 and sex 0..1, else the assertion "cParty < MAX_PARTY && cSex < MAX_SEX".
SActor* GetActorRes(int8_t cParty, int8_t cSex);
SActor* GetActorResById(int actorId);
SPoseInfo* GetPoseInfoRes(int poseId);
SPoseInfo* FindPoseInfoByName(const char* name);
SAiPriority* GetAiPriorityRes(int cmdKind);
// The level clamped to 0..10 first; never null.
SPrivCfg* GetPrivCfg(int32_t level);
SUserTitle* GetUserTitleRes(uint16_t titleId);
SUserTitle* GetUserTitleByName(const char* name);
// Address in network byte order; 1.0 when no range holds it.
double GetIpExpRate(uint32_t address);

// Dotted IPv4 text to its value in host order; all bits set for bad text.
uint32_t CreIpTextToHost(const char* text);

// (Re)makes the ip_special table from the language directory's file, then
// appends a local "ip_special.csv" when the file system has one.
bool LoadIpSpecialTable();
// The privilege defaults, then rows 1..9 of "priv_cfg.csv" when it loads.
void LoadPrivCfg();
// Fills s_pPoseInfo[1..61]; a missing pose or a row under another id fails
// with one log line instead of stopping the program.
bool CreTables_BindPoses();
// All tables in their order (models before poses), one log line per failed
// table; tables loaded before a failure stay.
bool CreTables_Load();
// Destroys the tables that exist.
void CreTables_Unload();
