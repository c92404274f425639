#include "support/loopback/loopback_data.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/core/ev_md5.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "base/data/ev_ini.h"
#include "base/data/ev_table.h"
#include "loopback_log.h"

namespace {

std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

bool IsMd5Hex(const std::string& text) {
  if (text.size() != 32) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool ParseInt(const std::string& text, int64_t low, int64_t high, int64_t* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long long value = strtoll(text.c_str(), &end, 0);
  if (*end || errno != 0 || value < low || value > high) return false;
  *out = value;
  return true;
}

// "key=value" words after the fixed ones.
bool SplitOption(const std::string& word, std::string* key, std::string* value) {
  size_t eq = word.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  *key = word.substr(0, eq);
  *value = word.substr(eq + 1);
  return true;
}

bool FileExists(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return static_cast<bool>(in);
}

bool ParseRole(const std::vector<std::string>& words, LoopbackRole* role) {
  bool hasId = false, hasName = false;
  for (size_t i = 2; i < words.size(); ++i) {
    std::string key, value;
    if (!SplitOption(words[i], &key, &value)) return false;
    int64_t n = 0;
    if (key == "name") {
      if (!LoopbackUtf8ToGbk(value, &role->name) || !LoopbackIsRoleName(role->name)) return false;
      hasName = true;
      continue;
    }
    if (key == "dbid") {
      if (!ParseInt(value, 1, INT64_MAX, &n)) return false;
      role->dbid = n;
      hasId = true;
      continue;
    }
    if (!ParseInt(value, INT32_MIN, INT32_MAX, &n)) return false;
    int v = static_cast<int>(n);
    if (key == "faction" && v >= 0 && v < LOOPBACK_MAX_FACTION) role->faction = v;
    else if (key == "party" && v >= 0 && v < LOOPBACK_MAX_PARTY) role->party = v;
    else if (key == "level") role->level = v;
    else if (key == "appearance" && v >= 0 && (v & 7) < LOOPBACK_MAX_LOOK && ((v >> 3) & 7) < LOOPBACK_MAX_LOOK)
      role->appearance = v;
    else if (key == "locked") role->locked = v;
    else if (key == "lockedtime") role->lockedTime = v;
    else if (key == "changename") role->changeName = v;
    else return false;
  }
  return hasId && hasName;
}

bool ParseAccount(const std::vector<std::string>& words, LoopbackAccount* account) {
  if (words.size() < 4) return false;
  if (!LoopbackUtf8ToGbk(words[1], &account->name) || account->name.empty()) return false;
  if (words[2] == "typed") account->kind = LoopbackAccount::TYPED;
  else if (words[2] == "token") account->kind = LoopbackAccount::TOKEN;
  else return false;
  if (!IsMd5Hex(words[3])) return false;
  account->secretMd5 = words[3];
  for (size_t i = 4; i < words.size(); ++i) {
    std::string key, value;
    if (!SplitOption(words[i], &key, &value)) return false;
    int64_t n = 0;
    if (key == "temp" && ParseInt(value, 1, UINT32_MAX, &n)) {
      account->tempSeconds = static_cast<uint32_t>(n);
    } else if (key == "pin" && IsMd5Hex(value)) {
      account->pinMd5 = value;
    } else if (key == "security" && IsMd5Hex(value)) {
      account->securityMd5 = value;
    } else if (key == "forbid" && ParseInt(value, 0, 3, &n)) {
      account->forbiddenFactions = static_cast<uint8_t>(n);
    } else if (key == "pinbytes") {
      std::istringstream in(value);
      std::string part;
      int count = 0;
      while (std::getline(in, part, ',')) {
        if (count >= 3 || !ParseInt(part, 0, 255, &n)) return false;
        account->pinBytes[count++] = static_cast<uint8_t>(n);
      }
      if (count != 3) return false;
    } else {
      return false;
    }
  }
  return true;
}

bool ParseWorld(const std::vector<std::string>& words, LoopbackWorld* world) {
  bool hasKey = false, hasName = false;
  for (size_t i = 1; i < words.size(); ++i) {
    std::string key, value;
    if (!SplitOption(words[i], &key, &value)) return false;
    int64_t n = 0;
    if (key == "name") {
      if (!LoopbackUtf8ToGbk(value, &world->name)) return false;
      hasName = true;
    } else if (key == "key" && ParseInt(value, 1, INT64_MAX, &n)) {
      world->key = static_cast<uint64_t>(n);
      hasKey = true;
    } else if (key == "a" && ParseInt(value, 0, UINT32_MAX, &n)) {
      world->a = static_cast<uint32_t>(n);
    } else if (key == "b" && ParseInt(value, 0, UINT32_MAX, &n)) {
      world->b = static_cast<uint32_t>(n);
    } else if (key == "flag" && ParseInt(value, 0, 1, &n)) {
      world->flag = n != 0;
    } else if (key == "c" && ParseInt(value, 0, 255, &n)) {
      world->c = static_cast<uint8_t>(n);
    } else {
      return false;
    }
  }
  return hasKey && hasName;
}

}  // namespace

bool LoopbackIsRoleName(const std::string& gbk) {
  if (gbk.empty() || gbk.size() > LOOPBACK_MAX_ROLE_NAME) return false;
  for (unsigned char c : gbk)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

std::string LoopbackMd5Hex(const std::string& text) {
  EvMD5 md5;
  md5.DigestBuffer(text.data(), text.size());
  return md5.GetHexString();
}

bool LoopbackUtf8ToGbk(const std::string& utf8, std::string* gbk) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* dst = &out[0];
  size_t outLeft = out.size();
  size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || inLeft != 0) return false;
  out.resize(out.size() - outLeft);
  *gbk = out;
  return true;
}

// ---- roles and accounts ---------------------------------------------------------

void LoopbackRole::ToDict(ev_base::EvDict& dict) const {
  ev_base::EvDictValue* v = dict.GetOrAdd("dbid");
  v->Clear();
  v->m_iType = ev_base::EVDICT_INT64;
  v->m_data.i64 = dbid;
  dict.GetOrAdd("name")->AllocString(name.c_str());
  const struct {
    const char* key;
    int value;
  } ints[] = {{"faction", faction}, {"party", party},          {"level", level},
              {"appearance", appearance}, {"locked", locked}, {"lockedtime", lockedTime},
              {"changename", changeName}};
  for (const auto& e : ints) {
    ev_base::EvDictValue* iv = dict.GetOrAdd(e.key);
    iv->Clear();
    iv->m_iType = ev_base::EVDICT_INT;
    iv->m_data.i = e.value;
  }
  if (equipment.empty()) return;
  // The saved record: a version byte 1, a slot count 13, per slot a presence
  // byte and a worn item's database form (its version byte 4, then the
  // network form).
  ev_base::EvMemPacket p(4096, 64);
  p.BeginWrite();
  p.WriteByte(1);
  p.WriteByte(LOOPBACK_EQUIP_SLOTS);
  for (int slot = 0; slot < LOOPBACK_EQUIP_SLOTS; ++slot) {
    auto it = equipment.find(slot);
    p.WriteByte(it != equipment.end() ? 1 : 0);
    if (it == equipment.end()) continue;
    p.WriteByte(4);
    LoopbackWriteItem(p, it->second);
  }
  std::vector<uint8_t> saved(static_cast<size_t>(p.GetSaveSize()));
  int size = static_cast<int>(saved.size());
  if (p.IsError() || !p.SaveToBuffer(saved.data(), &size)) return;
  dict.GetOrAdd("equipment")->SetBufferBytes(saved.data(), size);
}

bool LoopbackAccount::CheckSecret(const std::string& sent) const {
  if (kind == TYPED) return sent == secretMd5;
  return LoopbackMd5Hex(sent) == secretMd5;
}

LoopbackRole* LoopbackAccount::FindRole(int64_t dbid) {
  for (LoopbackRole& r : roles)
    if (r.dbid == dbid) return &r;
  return nullptr;
}

bool LoopbackData::LoadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    LOOPBACK_ERROR("loopback: data file '%s' cannot be opened\n", path);
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  return LoadText(text.str(), path);
}

bool LoopbackData::LoadText(const std::string& text, const char* name) {
  std::vector<LoopbackAccount> accounts;
  std::vector<LoopbackWorld> worlds;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> words = SplitWords(line);
    if (words.empty() || words[0][0] == '#') continue;
    bool ok = false;
    if (words[0] == "account") {
      LoopbackAccount account;
      ok = ParseAccount(words, &account);
      for (const LoopbackAccount& a : accounts) ok = ok && a.name != account.name;
      account.id = accounts.size() + 1;
      if (ok) accounts.push_back(account);
    } else if (words[0] == "role" && words.size() >= 2) {
      LoopbackRole role;
      std::string owner;
      ok = LoopbackUtf8ToGbk(words[1], &owner) && ParseRole(words, &role);
      LoopbackAccount* account = nullptr;
      for (LoopbackAccount& a : accounts)
        if (a.name == owner) account = &a;
      ok = ok && account && account->roles.size() < LOOPBACK_MAX_ROLES;
      // Ids and names are unique over all accounts, as the game's are.
      for (const LoopbackAccount& a : accounts)
        for (const LoopbackRole& r : a.roles) ok = ok && r.dbid != role.dbid && r.name != role.name;
      if (ok) account->roles.push_back(role);
    } else if (words[0] == "equip") {
      // equip <role dbid> slot=<0..12> item=<id> [smith=<level>]
      int64_t dbid = 0, slot = -1, id = 0, smith = 0;
      ok = words.size() >= 4 && ParseInt(words[1], 1, INT64_MAX, &dbid);
      for (size_t i = 2; ok && i < words.size(); ++i) {
        std::string key, value;
        ok = SplitOption(words[i], &key, &value);
        if (ok && key == "slot") ok = ParseInt(value, 0, LOOPBACK_EQUIP_SLOTS - 1, &slot);
        else if (ok && key == "item") ok = ParseInt(value, 1, 65535, &id);
        else if (ok && key == "smith") ok = ParseInt(value, 0, 255, &smith);
        else ok = false;
      }
      LoopbackRole* role = nullptr;
      for (LoopbackAccount& a : accounts)
        for (LoopbackRole& r : a.roles)
          if (r.dbid == dbid) role = &r;
      ok = ok && role && slot >= 0 && id > 0;
      if (ok) {
        LoopbackItem item;
        item.itemId = static_cast<uint16_t>(id);
        item.smithLevel = static_cast<uint8_t>(smith);
        item.count = 1;
        item.dbId = static_cast<uint64_t>(dbid) * 100 + static_cast<uint64_t>(slot) + 1;
        role->equipment[static_cast<int>(slot)] = item;
      }
    } else if (words[0] == "skill" || words[0] == "buff") {
      // skill|buff <role dbid> id=<id> [level=<level>]
      int64_t dbid = 0, id = -1, level = 1;
      ok = words.size() >= 3 && ParseInt(words[1], 1, INT64_MAX, &dbid);
      for (size_t i = 2; ok && i < words.size(); ++i) {
        std::string key, value;
        ok = SplitOption(words[i], &key, &value);
        if (ok && key == "id") ok = ParseInt(value, 0, 32767, &id);
        else if (ok && key == "level") ok = ParseInt(value, 1, 255, &level);
        else ok = false;
      }
      LoopbackRole* role = nullptr;
      for (LoopbackAccount& a : accounts)
        for (LoopbackRole& r : a.roles)
          if (r.dbid == dbid) role = &r;
      ok = ok && role && id >= 0;
      if (ok) (words[0] == "skill" ? role->skills : role->buffs).emplace_back(static_cast<int>(id), static_cast<int>(level));
    } else if (words[0] == "world") {
      LoopbackWorld world;
      ok = ParseWorld(words, &world);
      for (const LoopbackWorld& w : worlds) ok = ok && w.key != world.key;
      if (ok) worlds.push_back(world);
    }
    if (!ok) {
      LOOPBACK_ERROR("loopback: data file '%s' line %d is not a valid account, role or world\n", name,
                     lineNo);
      return false;
    }
  }
  if (worlds.empty()) {
    LoopbackWorld world;
    world.name = "loopback";
    worlds.push_back(world);
  }
  m_accounts = accounts;
  m_worlds = worlds;
  return true;
}

LoopbackAccount* LoopbackData::FindAccount(const std::string& name) {
  for (LoopbackAccount& a : m_accounts)
    if (a.name == name) return &a;
  return nullptr;
}

const LoopbackRole* LoopbackData::FindRoleByName(const std::string& name) const {
  for (const LoopbackAccount& a : m_accounts)
    for (const LoopbackRole& r : a.roles)
      if (r.name == name) return &r;
  return nullptr;
}

int64_t LoopbackData::NextRoleId() const {
  int64_t last = 1000;
  for (const LoopbackAccount& a : m_accounts)
    for (const LoopbackRole& r : a.roles) last = std::max(last, r.dbid);
  return last + 1;
}

const LoopbackWorld* LoopbackData::FindWorld(uint64_t key) const {
  for (const LoopbackWorld& w : m_worlds)
    if (w.key == key) return &w;
  return nullptr;
}

// ---- the client's data -------------------------------------------------------------

bool LoopbackClientData::Load(const std::string& clientDir) {
  std::string root = clientDir.empty() ? std::string("./") : clientDir;
  if (root.back() != '/') root += '/';
  std::string language = root;
  std::string common = root;
  if (FileExists(root + "local/local_and_language.ini")) {
    ev_base::EvIni ini;
    if (ini.LoadFile((root + "local/local_and_language.ini").c_str())) {
      if (const char* path = ini.GetString("path", "path")) {
        if (*path) language = root + "local/" + path + "/";
      }
    }
    common = root + "local/common/";
  }
  bool ok = LoadSystems(root + "client_game.ini");
  ok = LoadCreateParty(language + "game_special.ini") && ok;
  std::string actors = language + "creature/actors.csv";
  if (!FileExists(actors)) actors = common + "creature/actors.csv";
  ok = LoadActors(actors) && ok;
  std::string scenes = language + "scene/scenes.csv";
  if (!FileExists(scenes)) scenes = common + "scene/scenes.csv";
  // A client without scenes enters none.
  LoadScenes(scenes);
  std::string skills = language + "skill/skills.csv";
  if (!FileExists(skills)) skills = common + "skill/skills.csv";
  LoadSkills(skills);  // a client without skills is answered no use
  std::string npcs = language + "npc/npc.csv";
  if (!FileExists(npcs)) npcs = common + "npc/npc.csv";
  LoadNpcNames(npcs);  // a client without NPCs sees them unnamed
  std::string shops = language + "business/npc_shop.csv";
  if (!FileExists(shops)) shops = common + "business/npc_shop.csv";
  LoadShops(shops);  // a client without shops is sold nothing by price
  return ok;
}

namespace {

// The parts of a cell split at ";" and line ends, empty ones dropped.
std::vector<std::string> ShopEntries(const char* cell) {
  std::vector<std::string> out;
  std::string part;
  for (const char* c = cell ? cell : ""; ; ++c) {
    if (*c == ';' || *c == '\n' || *c == '\r' || *c == '\t' || *c == 0) {
      if (!part.empty()) out.push_back(part);
      part.clear();
      if (*c == 0) break;
    } else {
      part += *c;
    }
  }
  return out;
}

}  // namespace

bool LoopbackClientData::LoadShops(const std::string& path) {
  m_shops.clear();
  ev_base::EvCsv csv;
  if (!FileExists(path)) return false;
  if (!csv.LoadFile(path.c_str())) {
    LOOPBACK_ERROR("loopback: '%s' cannot be read; the shops sell by no price\n", path.c_str());
    return false;
  }
  const int title = csv.FindRowOf("ID");
  const int owners = csv.FindColumnOf("OwnerID"), agio = csv.FindColumnOf("SaleAgio"),
            sale = csv.FindColumnOf("SaleItems"), limit = csv.FindColumnOf("LimitItems");
  if (title < 0 || owners < 0 || agio < 0) {
    LOOPBACK_ERROR("loopback: '%s' has no \"ID\", \"OwnerID\" and \"SaleAgio\" titles\n", path.c_str());
    return false;
  }
  for (int line = title + 1; line < csv.GetLineCount(); ++line) {
    LoopbackShopRow row;
    const char* factor = csv.GetCell(line, agio);
    row.agio = static_cast<float>(std::atoi(factor ? factor : ""));
    // An entry's first number is its item id ("id,attribute,..." or, for
    // the limited goods, "id...:count:refill").
    for (int column : {sale, limit})
      if (column >= 0)
        for (const std::string& entry : ShopEntries(csv.GetCell(line, column)))
          if (const int id = std::atoi(entry.c_str())) row.goods.insert(id);
    for (const std::string& owner : ShopEntries(csv.GetCell(line, owners)))
      if (const int id = std::atoi(owner.c_str())) m_shops[id] = row;
  }
  return true;
}

const LoopbackShopRow* LoopbackClientData::FindShop(int npcTableId) const {
  auto it = m_shops.find(npcTableId);
  return it == m_shops.end() ? nullptr : &it->second;
}

bool LoopbackClientData::LoadNpcNames(const std::string& path) {
  m_npcNames.clear();
  ev_base::EvCsv csv;
  if (!FileExists(path)) return false;
  if (!csv.LoadFile(path.c_str())) {
    LOOPBACK_ERROR("loopback: '%s' cannot be read; NPCs stay unnamed\n", path.c_str());
    return false;
  }
  const int title = csv.FindRowOf("ID");
  const int column = csv.FindColumnOf("ID"), nameColumn = csv.FindColumnOf("Name");
  if (title < 0 || column < 0 || nameColumn < 0) {
    LOOPBACK_ERROR("loopback: '%s' has no \"ID\" and \"Name\" titles\n", path.c_str());
    return false;
  }
  for (int line = title + 1; line < csv.GetLineCount(); ++line) {
    int id = 0;
    const char* name = csv.GetCell(line, nameColumn);
    if (csv.GetValue(line, column, id) && name) m_npcNames[id] = name;
  }
  return true;
}

std::string LoopbackClientData::NpcName(int id) const {
  auto it = m_npcNames.find(id);
  return it == m_npcNames.end() ? std::string() : it->second;
}

bool LoopbackClientData::LoadScenes(const std::string& path) {
  m_sceneId = 0;
  m_sceneFile.clear();
  ev_base::EvCsv csv;
  if (!FileExists(path)) return false;
  if (!csv.LoadFile(path.c_str())) {
    LOOPBACK_ERROR("loopback: '%s' cannot be read; no scene is entered\n", path.c_str());
    return false;
  }
  const int title = csv.FindRowOf("ID");
  const int column = csv.FindColumnOf("ID"), fileColumn = csv.FindColumnOf("File");
  if (title < 0 || column < 0 || fileColumn < 0) {
    LOOPBACK_ERROR("loopback: '%s' has no \"ID\" and \"File\" titles\n", path.c_str());
    return false;
  }
  for (int line = title + 1; line < csv.GetLineCount(); ++line) {
    int id = 0;
    const char* file = csv.GetCell(line, fileColumn);
    if (!csv.GetValue(line, column, id) || id <= 0 || !file || !*file) continue;
    m_sceneId = id;
    m_sceneFile = file;
    break;
  }
  return true;
}

bool LoopbackClientData::LoadSystems(const std::string& path) {
  m_systems.clear();
  ev_base::EvIni ini;
  EvIniSection* section = FileExists(path) && ini.LoadFile(path.c_str()) ? ini.FindSection("game system") : nullptr;
  if (!section) {
    LOOPBACK_ERROR("loopback: no [game system] in '%s'; game systems are unknown\n", path.c_str());
    return false;
  }
  for (EvIniItem* item = section->FirstItem(); item; item = section->NextItem())
    m_systems.push_back(item->GetKey());
  return true;
}

bool LoopbackClientData::LoadCreateParty(const std::string& path) {
  static const char* const kParties[LOOPBACK_MAX_PARTY] = {"xiuluo", "xingjun", "tianyin",
                                                           "motong", "zhaoyue", "sazhenren"};
  static const char* const kSexes[LOOPBACK_MAX_SEX] = {"_nan", "_nv"};
  memset(m_creatable, 0, sizeof m_creatable);
  ev_base::EvIni ini;
  if (!FileExists(path) || !ini.LoadFile(path.c_str())) {
    LOOPBACK_ERROR("loopback: '%s' cannot be read; no party may be created\n", path.c_str());
    return false;
  }
  for (int p = 0; p < LOOPBACK_MAX_PARTY; ++p)
    for (int s = 0; s < LOOPBACK_MAX_SEX; ++s) {
      std::string key = std::string(kParties[p]) + kSexes[s];
      int value = 0;
      // A missing key counts as 0.
      if (ini.FindItem("create_party", key.c_str()) && ini.GetInt("create_party", key.c_str(), value))
        m_creatable[p][s] = value != 0;
    }
  return true;
}

bool LoopbackClientData::LoadActors(const std::string& path) {
  m_actorIds.clear();
  ev_base::EvCsv csv;
  if (!FileExists(path) || !csv.LoadFile(path.c_str())) {
    LOOPBACK_ERROR("loopback: '%s' cannot be read; no actor is known\n", path.c_str());
    return false;
  }
  int column = csv.FindColumnOf("ID");
  int title = csv.FindRowOf("ID");
  if (column < 0 || title < 0) {
    LOOPBACK_ERROR("loopback: '%s' has no \"ID\" title\n", path.c_str());
    return false;
  }
  m_actorModels.clear();
  const int modelColumn = csv.FindColumnOf("ModelID");
  for (int line = title + 1; line < csv.GetLineCount(); ++line) {
    int id = 0;
    if (!csv.GetValue(line, column, id) || id <= 0) continue;
    m_actorIds.push_back(id);
    int model = 0;
    if (modelColumn >= 0 && csv.GetValue(line, modelColumn, model) && model > 0) m_actorModels[id] = model;
  }
  return true;
}

void LoopbackClientData::SetSystemId(const std::string& name, int id) {
  if (id < 1 || id > 255) return;
  for (std::string& system : m_systems)
    if (system == name) system.clear();
  if (m_systems.size() < static_cast<size_t>(id)) m_systems.resize(static_cast<size_t>(id));
  m_systems[static_cast<size_t>(id - 1)] = name;
}

int LoopbackClientData::FindSystemId(const std::string& name) const {
  for (size_t i = 0; i < m_systems.size(); ++i)
    if (m_systems[i] == name) return static_cast<int>(i) + 1;
  return 0;
}

const char* LoopbackClientData::GetSystemName(int id) const {
  if (id < 1 || id > static_cast<int>(m_systems.size()) || m_systems[static_cast<size_t>(id - 1)].empty())
    return nullptr;
  return m_systems[static_cast<size_t>(id - 1)].c_str();
}

bool LoopbackClientData::IsCreatable(int party, int sex) const {
  if (party < 0 || party >= LOOPBACK_MAX_PARTY || sex < 0 || sex >= LOOPBACK_MAX_SEX) return false;
  return m_creatable[party][sex];
}

int LoopbackClientData::ModelOf(int party, int sex) const {
  auto it = m_actorModels.find(party * 2 + sex + 1);
  return it == m_actorModels.end() ? 0 : it->second;
}

bool LoopbackClientData::HasActor(int party, int sex) const {
  int id = party * 2 + sex + 1;
  return std::find(m_actorIds.begin(), m_actorIds.end(), id) != m_actorIds.end();
}
