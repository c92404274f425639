// What the loopback server knows: accounts, their roles and the worlds of
// the server list from a small data file of its own, and the client's own
// data it must agree with (the game-system ids of "client_game.ini", the
// creatable parties of "game_special.ini" [create_party] and the actor rows
// of "creature/actors.csv"). The data file is UTF-8 text; names reach the
// wire as GBK. Secrets are kept only as lowercase MD5 hex. A malformed line
// fails the load (false, one log line naming the line) and keeps nothing.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/loopback/loopback_items.h"
#include "support/loopback/loopback_skills.h"

namespace ev_base {
class EvDict;
}

enum {
  LOOPBACK_MAX_ROLES = 6,        // roles of one account the selection screen shows
  LOOPBACK_MAX_ROLE_NAME = 31,   // bytes of a role name on the wire (GBK)
  LOOPBACK_MAX_PARTY = 6,
  LOOPBACK_MAX_FACTION = 2,
  LOOPBACK_MAX_SEX = 2,
  LOOPBACK_MAX_LOOK = 5,         // hair and head variants
  LOOPBACK_EQUIP_SLOTS = 13,     // worn items of a role
};

// One role as the role list sends it: the keys of its dictionary.
struct LoopbackRole {
  int64_t dbid = 0;
  std::string name;  // GBK
  int faction = 0;
  int party = 0;
  int level = 1;
  int appearance = 0;  // head bits 0-2, hair bits 3-5, sex bit 6
  int locked = 0;
  int lockedTime = 0;
  int changeName = 0;
  // Worn items by slot 0..12, from the "equip" lines of the data file.
  std::map<int, LoopbackItem> equipment;
  // Learned skills and buffs (id, level) from the "skill" and "buff" lines,
  // in file order; they travel in the player's record of 1103.
  std::vector<std::pair<int, int>> skills;
  std::vector<std::pair<int, int>> buffs;
  // The guild the role enters with (the guild share sets it); 0 for none.
  int64_t guildId = 0;
  // The life (of 100) the role enters with; a scenario may wound it.
  int life = 100;
  // The energy (the warrior parties' skill cost) the role enters with.
  int energy = 0;

  // "dbid" 64-bit; "name" text; the others 32-bit integers; with worn items
  // "equipment", their saved database form as a buffer.
  void ToDict(ev_base::EvDict& dict) const;
  static int Appearance(int head, int hair, int sex) { return (head & 7) | ((hair & 7) << 3) | ((sex & 1) << 6); }
};

struct LoopbackAccount {
  enum Kind { TYPED, TOKEN };
  uint64_t id = 0;           // 1, 2, ... in the file's order
  std::string name;          // GBK
  Kind kind = TYPED;
  std::string secretMd5;     // lowercase hex of the password or token
  uint32_t tempSeconds = 0;  // a temporary account when not 0
  std::string pinMd5;        // asked for when set
  uint8_t pinBytes[3] = {0, 0, 0};  // sent with PIN kind 2
  std::string securityMd5;   // security password, asked for when set
  uint8_t forbiddenFactions = 0;
  int64_t lastRoleId = 0;
  std::vector<LoopbackRole> roles;

  // Typed logins send the MD5 hex of the password; tokens come as given.
  bool CheckSecret(const std::string& sent) const;
  LoopbackRole* FindRole(int64_t dbid);
};

// One entry of the server list.
struct LoopbackWorld {
  uint64_t key = 1;
  std::string name;  // GBK
  uint32_t a = 0;
  uint32_t b = 0;
  bool flag = false;
  uint8_t c = 0;
};

class LoopbackData {
 public:
  bool LoadFile(const char* path);
  bool LoadText(const std::string& text, const char* name);

  LoopbackAccount* FindAccount(const std::string& name);
  // A role of any account with that name, or null.
  const LoopbackRole* FindRoleByName(const std::string& name) const;
  int64_t NextRoleId() const;
  const std::vector<LoopbackWorld>& GetWorlds() const { return m_worlds; }
  const LoopbackWorld* FindWorld(uint64_t key) const;
  std::vector<LoopbackAccount>& GetAccounts() { return m_accounts; }

 private:
  std::vector<LoopbackAccount> m_accounts;
  std::vector<LoopbackWorld> m_worlds;
};

// What a shop of "business/npc_shop.csv" sells and at what factor, as the
// server prices it.
struct LoopbackShopRow {
  float agio = 1.0f;          // "SaleAgio"
  std::set<int> goods;        // item ids of "SaleItems" and "LimitItems"
};

class LoopbackClientData {
 public:
  // Reads from the client directory: "client_game.ini", and through the
  // language directory named by "local/local_and_language.ini" (else the
  // directory itself) "game_special.ini" and "creature/actors.csv", the
  // latter from the common directory when the language has none. A missing
  // or unreadable file logs a line, leaves its part empty and answers false.
  bool Load(const std::string& clientDir);

  // Game systems in list order; system id n is entry n - 1.
  const std::vector<std::string>& GetSystems() const { return m_systems; }
  int FindSystemId(const std::string& name) const;
  const char* GetSystemName(int id) const;
  bool IsCreatable(int party, int sex) const;
  // The actor row of party and sex (ID = party * 2 + sex + 1) exists.
  bool HasActor(int party, int sex) const;
  // The "ModelID" of that actor row, 0 when the row or the column is missing.
  int ModelOf(int party, int sex) const;
  // The first row of "scene/scenes.csv" (language folder first): its "ID"
  // and its "File"; 0 and "" when the table is missing or has no row (the
  // server then sends no scene).
  int GetSceneId() const { return m_sceneId; }
  const std::string& GetSceneFile() const { return m_sceneFile; }
  // A row of "skill/skills.csv" (language folder first), null when the
  // table or the row is missing; tests set their own.
  const LoopbackSkillRow* FindSkill(int id) const;
  void SetSkill(int id, const LoopbackSkillRow& row) { m_skills[id] = row; }
  // The "Name" of a row of "npc/npc.csv" (language folder first), as the
  // client's own table holds it; "" when the table or the row is missing.
  std::string NpcName(int id) const;
  // The shop owned by that NPC table id ("OwnerID", language folder first),
  // null when the table or the row is missing.
  const LoopbackShopRow* FindShop(int npcTableId) const;

  void SetCreatable(int party, int sex, bool on) { m_creatable[party][sex] = on; }
  // Names a system's id as the client numbers it (an in-process client
  // whose process made systems before numbers on from there); ids below it
  // that are not named stay unknown.
  void SetSystemId(const std::string& name, int id);

 private:
  bool LoadSystems(const std::string& path);
  bool LoadCreateParty(const std::string& path);
  bool LoadActors(const std::string& path);
  bool LoadScenes(const std::string& path);
  bool LoadSkills(const std::string& path);
  bool LoadNpcNames(const std::string& path);
  bool LoadShops(const std::string& path);

  std::vector<std::string> m_systems;
  bool m_creatable[LOOPBACK_MAX_PARTY][LOOPBACK_MAX_SEX] = {};
  std::vector<int> m_actorIds;
  std::map<int, int> m_actorModels;  // actor id to model id
  int m_sceneId = 0;
  std::string m_sceneFile;
  std::map<int, LoopbackSkillRow> m_skills;
  std::map<int, std::string> m_npcNames;
  std::map<int, LoopbackShopRow> m_shops;
};

// A role name: 1 to 31 bytes (GBK), no control characters.
bool LoopbackIsRoleName(const std::string& gbk);
// Lowercase MD5 hex of a text.
std::string LoopbackMd5Hex(const std::string& text);
// UTF-8 to GBK; false when the text does not convert.
bool LoopbackUtf8ToGbk(const std::string& utf8, std::string* gbk);
