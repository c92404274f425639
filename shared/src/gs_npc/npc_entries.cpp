#include "shared/gs_npc/npc_entries.h"

#include <cstring>
#include <string>

#include "shared/gs_creature/game_creature.h"
#include "shared/gs_item/item_names.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_task/task_entries.h"
#include "shared/misc/gs_localize.h"

namespace {

const char kImage[] = "<Line><Items><Item type=\"IMAGE\"><Image File=\"ui_li\"/></Item>";
const char kItemEnd[] = "\" /> </Items></Line>";
const char kEmptyLine[] = "<Line/>";
const char kLinkColour[] = "#ffff7733";
const char kLowLevelColour[] = "#ffe01111";

std::string Font() { return std::string(" font=\"") + LanFind("f_Link") + "\" fontsize=\"" + LanFind("fsize_Link") + "\""; }

// Shape A: picture, then text, font, size, colour (unless empty) and link.
std::string LineA(const std::string& text, const char* colour, const std::string& link, bool typed = false) {
  std::string line = kImage;
  line += typed ? "<Item type=\"TEXT\" text=\"" : "<Item text=\"";
  line += text;
  line += "\"" + Font();
  if (colour) line += std::string(" color=\"") + colour + "\"";
  line += " hlink=\"" + link + kItemEnd;
  return line;
}

// Shape B: picture, then font, size, text and link.
std::string LineB(const char* key, const char* link) {
  return std::string(kImage) + "<Item" + Font() + " text=\"" + LanFind(key) + "\" hlink=\"" + link + kItemEnd;
}

// Shape C: an empty line, then one text item with font, size, text and link.
std::string LineC(const char* key, const char* link) {
  return std::string(kEmptyLine) + "<Line><Items><Item type=\"TEXT\"" + Font() + " text=\"" + LanFind(key) +
         "\" hlink=\"" + link + kItemEnd;
}

// The whole line or nothing: false when it does not fit.
bool Copy(const std::string& line, char* buffer, int size) {
  if (!buffer || size <= 0) return false;
  if (static_cast<int>(line.size()) + 1 > size) {
    buffer[0] = 0;
    return false;
  }
  std::memcpy(buffer, line.c_str(), line.size() + 1);
  return true;
}

// The line cut to the buffer (school and registration lines).
bool CopyCut(const std::string& line, char* buffer, int size) {
  if (!buffer || size <= 0) return false;
  const size_t n = std::min(line.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, line.data(), n);
  buffer[n] = 0;
  return true;
}

bool Empty(char* buffer, int size) { return Copy(std::string(), buffer, size); }

CGameCreature* AsCreature(CGameObject* object) {
  return object && object->IsKindOf(&CGameCreature::ms_classType) ? static_cast<CGameCreature*>(object)
                                                                    : nullptr;
}

}  // namespace

std::string ItemServiceLine(const char* captionKey, const std::string& link) {
  return LineA(LanFind(captionKey), kLinkColour, link);
}

// The lines that depend only on message texts, built once and kept for the run.

CNpcBankEntry::CNpcBankEntry() {
  m_bOwned = 1;
  m_strName = "bank";
}

bool CNpcBankEntry::BuildMarkup(CGameCreature*, CGameObject*, char* buffer, int size) {
  static const std::string s_line = LineA(LanFind("MSG_BANK"), kLinkColour, "ImgString:bank:NA?NA=0", true);
  return Copy(s_line, buffer, size);
}

CItemIdentifyEntry::CItemIdentifyEntry() {
  m_bOwned = 1;
  m_strName = "identify";
}

bool CItemIdentifyEntry::BuildMarkup(CGameCreature*, CGameObject*, char* buffer, int size) {
  static const std::string s_line = ItemServiceLine("MSG_IDENTIFY", "ImgString:identify:NA?NA=0");
  return Copy(s_line, buffer, size);
}

CItemSmithingEntry::CItemSmithingEntry() {
  m_bOwned = 1;
  m_strName = "smithing";
}

bool CItemSmithingEntry::BuildMarkup(CGameCreature*, CGameObject*, char* buffer, int size) {
  static const std::string s_line = ItemServiceLine("MSG_SMITHING", "ImgString:smithing:NA?NA=0");
  return Copy(s_line, buffer, size);
}

CItemSoulStoneEntry::CItemSoulStoneEntry() {
  m_bOwned = 1;
  m_strName = "soulstone";
}

bool CItemSoulStoneEntry::BuildMarkup(CGameCreature*, CGameObject*, char* buffer, int size) {
  static const std::string s_line = ItemServiceLine("MSG_SOULSTONE", "ImgString:soulstone:NA?NA=0");
  return Copy(s_line, buffer, size);
}

CItemSoulStoneComposeEntry::CItemSoulStoneComposeEntry() {
  m_bOwned = 1;
  m_strName = "soulstonecompose";
}

bool CItemSoulStoneComposeEntry::BuildMarkup(CGameCreature*, CGameObject*, char* buffer, int size) {
  static const std::string s_line = ItemServiceLine("MSG_SOULSTONE_COMPOSE", "ImgString:soulstonecompose:NA?NA=0");
  return Copy(s_line, buffer, size);
}

CItemGemmyPickOff::CItemGemmyPickOff() {
  m_bOwned = 1;
  m_strName = "gemmypickoff";
}

bool CItemGemmyPickOff::BuildMarkup(CGameCreature*, CGameObject*, char* buffer, int size) {
  static const std::string s_line = ItemServiceLine("MSG_GEMMYPICKOFF", "ImgString:gemmypickoff:NA?NA=0");
  return Copy(s_line, buffer, size);
}

CItemSFBirthEntry::CItemSFBirthEntry() {
  m_bOwned = 1;
  m_strName = "sf_birth";
}

bool CItemSFBirthEntry::BuildMarkup(CGameCreature*, CGameObject*, char* buffer, int size) {
  static const std::string s_line = ItemServiceLine("MSG_SF_BIRTH", "ImgString:sf_birth:NA?NA=0");
  return Copy(s_line, buffer, size);
}

CNpcGuildBonusEntry::CNpcGuildBonusEntry() {
  m_bOwned = 1;
  m_strName = "guildbonus";
}

bool CNpcGuildBonusEntry::BuildMarkup(CGameCreature*, CGameObject*, char* buffer, int size) {
  static const std::string s_line = ItemServiceLine("GUILD_BONUS_T", "ImgString:guildbonus:NA?NA=0");
  return Copy(s_line, buffer, size);
}

CNpcGuildEntry::CNpcGuildEntry() {
  m_bOwned = 1;
  m_strName = "guild";
}

bool CNpcGuildEntry::BuildMarkup(CGameCreature*, CGameObject*, char* buffer, int size) {
  static const std::string s_line = ItemServiceLine("MSG_GUILD", "ImgString:guild:NA?NA=0");
  return Copy(s_line, buffer, size);
}

CNpcGuildBankEntry::CNpcGuildBankEntry() {
  m_bOwned = 1;
  m_strName = "guildbank";
}

bool CNpcGuildBankEntry::BuildMarkup(CGameCreature*, CGameObject*, char* buffer, int size) {
  static const std::string s_line = ItemServiceLine("GUILD_BANK", "ImgString:guildbank:NA?NA=0");
  return Copy(s_line, buffer, size);
}

// The lines built at each call.

CItemEnchantEntry::CItemEnchantEntry() {
  m_bOwned = 1;
  m_strName = "enchant";
}

bool CItemEnchantEntry::BuildMarkup(CGameCreature*, CGameObject*, char* buffer, int size) {
  return Copy(ItemServiceLine("MSG_ENCHANT", "ImgString:enchant:NA?NA=0"), buffer, size);
}

CNpcPetEntry::CNpcPetEntry() {
  m_bOwned = 1;
  m_strName = "pet";
}

bool CNpcPetEntry::BuildMarkup(CGameCreature*, CGameObject*, char* buffer, int size) {
  return Copy(LineB("msg_pet_hlink", "ImgString:pet:NA?NA=0"), buffer, size);
}

CAuctionEntry::CAuctionEntry() {
  m_bOwned = 1;
  m_strName = "";
}

bool CAuctionEntry::BuildMarkup(CGameCreature*, CGameObject*, char* buffer, int size) {
  return Copy(LineB("msg_auction_hlink", "String:auction:NA?NA=0"), buffer, size);
}

CMailEntry::CMailEntry() {
  m_bOwned = 1;
  m_strName = "mail";
}

bool CMailEntry::BuildMarkup(CGameCreature*, CGameObject*, char* buffer, int size) {
  return Copy(LineB("msg_mail_hlink", "ImgString:mail:NA?NA=0"), buffer, size);
}

CRequestTeacherListEntry::CRequestTeacherListEntry() {
  m_bOwned = 1;
  m_strName = "rtl";
}

bool CRequestTeacherListEntry::BuildMarkup(CGameCreature*, CGameObject*, char* buffer, int size) {
  return CopyCut(LineC("msg_school22", "String:rtl:NA?NA=0"), buffer, size);
}

CGraduateEntry::CGraduateEntry() {
  m_bOwned = 1;
  m_strName = "graduate";
}

bool CGraduateEntry::BuildMarkup(CGameCreature*, CGameObject*, char* buffer, int size) {
  return CopyCut(LineC("msg_school31", "String:graduate:NA?NA=0"), buffer, size);
}

CRegisterEquipmentEntry::CRegisterEquipmentEntry() {
  m_bOwned = 1;
  m_strName = "";
}

bool CRegisterEquipmentEntry::BuildMarkup(CGameCreature*, CGameObject*, char* buffer, int size) {
  return CopyCut(LineC("msg_rank9", "String:registerequip:NA?NA=0"), buffer, size);
}

CWarEntry::CWarEntry() {
  m_bOwned = 1;
  m_strName = "";
}

bool CWarEntry::BuildMarkup(CGameCreature*, CGameObject*, char* buffer, int size) {
  return Copy(LineC("msg_war_hlink", "String:war:NA?NA=0"), buffer, size);
}

CBattleFieldEntry::CBattleFieldEntry() {
  m_bOwned = 1;
  m_strName = "battle3c";
}

bool CBattleFieldEntry::BuildMarkup(CGameCreature*, CGameObject*, char* buffer, int size) { return Empty(buffer, size); }

CNpcShopEntry::CNpcShopEntry() {
  m_bOwned = 1;
  m_strName = "";
}
bool CNpcShopEntry::BuildMarkup(CGameCreature* owner, CGameObject*, char* buffer, int size) {
  const int32_t tableId = owner ? owner->GetNpcResId() : 0;
  const int32_t objectId = owner ? owner->GetObjectId() : 0;
  const std::string link = "ImgString:npc_shop:buy?owner_table_id=" + std::to_string(tableId) +
                           "&owner_object_id=" + std::to_string(objectId);
  return Copy(LineA(LanFind("msg_business_buy_item"), nullptr, link), buffer, size);
}

CItemHomeStoneEntry::CItemHomeStoneEntry() {
  m_bOwned = 1;
  m_strName = "home";
}
bool CItemHomeStoneEntry::BuildMarkup(CGameCreature* owner, CGameObject*, char* buffer, int size) {
  const SNpc* row = owner ? owner->GetNpcRes() : nullptr;
  const int id = row ? static_cast<int16_t>(row->ID) : 0;
  return Copy(ItemServiceLine("MSG_SETHOME", "ImgString:sethome:home?npc=" + std::to_string(id)), buffer, size);
}

CNpcSkillStudyEntry::CNpcSkillStudyEntry() {
  m_bOwned = 1;
  m_strName = "skill_study";
}
bool CNpcSkillStudyEntry::BuildMarkup(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) {
  const SNpc* row = owner ? owner->GetNpcRes() : nullptr;
  if (!row) return false;
  const CGameCreature* user = AsCreature(viewer);
  if (!user || user->m_data.m_party != row->NpcParty) return Empty(buffer, size);
  static const std::string s_line =
      std::string(kEmptyLine) + ItemServiceLine("MSG_SKILL_STUDY", "ImgString:skill_study:NA?NA=0");
  return Copy(s_line, buffer, size);
}

CNpcLifeSkillEntry::CNpcLifeSkillEntry() {
  m_bOwned = 1;
  m_strName = "life_skill";
}
bool CNpcLifeSkillEntry::BuildMarkup(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) {
  const SNpc* row = owner ? owner->GetNpcRes() : nullptr;
  if (!row) return false;
  std::string text = kEmptyLine;
  text += std::string("<Line><Items><Item text=\"") + LanFind("MSG_STUDY_LIFESKILL") + "\"" + Font() +
          " color=\"" + kLinkColour + "\" /> </Items></Line>";
  const SSkillSettings& settings = GetSkillSettings();
  std::string coins;
  MoneyToRichText(coins, 1024, MoneyToCoins(settings.StudyLifeSkill_NeedMoney));
  const CGameCreature* user = AsCreature(viewer);
  const bool low = user && user->m_data.m_level < settings.StudyLifeSkill_NeedLevel;
  CGsSkill* skills = GetGsSkill();
  for (int32_t id : row->LifeSkill) {
    const CSkillClass* cls = skills ? skills->GetSkillClass(id) : nullptr;
    if (!cls) continue;
    text += LineA(cls->Name, nullptr, "ImgString:life_skill:skill?index=" + std::to_string(id));
    text += std::string("<Line><Items><Item text=\"    ") + LanFind("MSG_NEEDGOLD") + " \" />" + coins +
            "<Item text=\"  " + LanFind("msg_level") + std::to_string(settings.StudyLifeSkill_NeedLevel) + " \"";
    if (low) text += std::string(" color=\"") + kLowLevelColour + "\"";
    text += " /> </Items></Line>";
  }
  return Copy(text, buffer, size);
}

CTalkEntry::CTalkEntry() {
  m_bOwned = 1;
  m_strName = "talk";
}

bool CTalkEntry::BuildMarkup(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) {
  CGameCreature* user = AsCreature(viewer);
  if (viewer && (!user || !user->IsUser())) return Empty(buffer, size);
  if (!owner || !owner->IsNpc() || owner->IsUserPet()) return Empty(buffer, size);
  if (!owner->CanInteract(user)) return Empty(buffer, size);
  const SNpc* row = owner->GetNpcRes();
  if (!row) return false;
  m_strText = row->DefTalk;
  if (!buffer || static_cast<int>(m_strText.size()) + 1 >= size) return false;
  std::memcpy(buffer, m_strText.c_str(), m_strText.size() + 1);
  return true;
}

namespace {

template <class T>
CInteractive::CEntry* Make() {
  return new T();
}

struct SEntryBit {
  uint32_t bit;
  CInteractive::CEntry* (*make)();
};

// In the order the menu shows them.
const SEntryBit kEntryBits[] = {
    {0x10, Make<CTalkEntry>},
    {0x40, Make<CTaskEntry>},
    {0x20, Make<CNpcShopEntry>},
    {0x100, Make<CNpcBankEntry>},
    {0x4000, Make<CNpcTrafficEntry>},
    {0x8000, Make<CItemIdentifyEntry>},
    {0x10000, Make<CItemSmithingEntry>},
    {0x4000000, Make<CItemSoulStoneEntry>},
    {0x2000000, Make<CItemSoulStoneComposeEntry>},
    {0x20000000, Make<CItemGemmyPickOff>},
    {0x40000000, Make<CBattleFieldEntry>},
    {0x8000000, Make<CItemSFBirthEntry>},
    {0x10000000, Make<CNpcGuildBonusEntry>},
    {0x20000, Make<CItemEnchantEntry>},
    {0x40000, Make<CNpcLifeSkillEntry>},
    {0x80000, Make<CNpcSkillStudyEntry>},
    {0x80, Make<CNpcPetEntry>},
    {0x100000, Make<CNpcGuildEntry>},
    {0x200000, Make<CNpcGuildBankEntry>},
    {0x200, Make<CAuctionEntry>},
    {0x800, Make<CMailEntry>},
    {0x800000, Make<CItemHomeStoneEntry>},
    {0x1000000, Make<CRequestTeacherListEntry>},
    {0x400, Make<CGraduateEntry>},
    {0x400000, Make<CRegisterEquipmentEntry>},
    {0x2000, Make<CWarEntry>},
};

}  // namespace

bool BuildNpcEntries(uint32_t funcMask, CInteractive* menu) {
  if (!menu) return false;
  bool result = false;
  for (const SEntryBit& e : kEntryBits) {
    if (!(funcMask & e.bit)) continue;
    CInteractive::CEntry* entry = e.make();
    result = menu->AddEntry(entry);
    if (!result) delete entry;
  }
  return result;
}

CInteractive::CEntry* CreateItemServiceEntry(const std::string& keyword) {
  if (keyword == "identify") return new CItemIdentifyEntry();
  if (keyword == "smithing") return new CItemSmithingEntry();
  if (keyword == "soulstone") return new CItemSoulStoneEntry();
  if (keyword == "soulstonecompose") return new CItemSoulStoneComposeEntry();
  if (keyword == "gemmypickoff") return new CItemGemmyPickOff();
  if (keyword == "sf_birth") return new CItemSFBirthEntry();
  if (keyword == "home") return new CItemHomeStoneEntry();
  if (keyword == "enchant") return new CItemEnchantEntry();
  return nullptr;
}
