#include "ui/ui_npc_item_entries.h"

#include <cstring>

#include "shared/gs_creature/game_creature.h"
#include "shared/misc/gs_localize.h"

namespace {

const char kBegin[] = "<Line><Items><Item type=\"IMAGE\"><Image File=\"ui_li\"/></Item><Item text=\"";
const char kFont[] = "\" font=\"";
const char kSize[] = "\" fontsize=\"";
const char kLink[] = "\" color=\"#ffff7733\" hlink=\"";
const char kEnd[] = "\" /> </Items></Line>";

bool Copy(const std::string& line, char* buffer, int size) {
  if (!buffer || size <= 0) return false;
  if (static_cast<int>(line.size()) + 1 > size) {
    buffer[0] = 0;
    return false;
  }
  std::memcpy(buffer, line.c_str(), line.size() + 1);
  return true;
}

}  // namespace

std::string ItemServiceLine(const char* captionKey, const std::string& link) {
  std::string line = kBegin;
  line += LanFind(captionKey);
  line += kFont;
  line += LanFind("f_Link");
  line += kSize;
  line += LanFind("fsize_Link");
  line += kLink;
  line += link;
  line += kEnd;
  return line;
}

// The six fixed lines: built on the first call and kept.
#define ITEM_SERVICE_CACHED(Class, keyword, caption, link)                   \
  Class::Class() {                                                           \
    m_bOwned = 1;                                                            \
    m_strName = keyword;                                                     \
  }                                                                          \
  bool Class::BuildLine(CGameCreature*, CGameObject*, char* buffer, int size) { \
    static const std::string s_line = ItemServiceLine(caption, link);       \
    return Copy(s_line, buffer, size);                                       \
  }
ITEM_SERVICE_CACHED(CItemIdentifyEntry, "identify", "MSG_IDENTIFY", "ImgString:identify:NA?NA=0")
ITEM_SERVICE_CACHED(CItemSmithingEntry, "smithing", "MSG_SMITHING", "ImgString:smithing:NA?NA=0")
ITEM_SERVICE_CACHED(CItemSoulStoneEntry, "soulstone", "MSG_SOULSTONE", "ImgString:soulstone:NA?NA=0")
ITEM_SERVICE_CACHED(CItemSoulStoneComposeEntry, "soulstonecompose", "MSG_SOULSTONE_COMPOSE",
                    "ImgString:soulstonecompose:NA?NA=0")
ITEM_SERVICE_CACHED(CItemGemmyPickOff, "gemmypickoff", "MSG_GEMMYPICKOFF", "ImgString:gemmypickoff:NA?NA=0")
ITEM_SERVICE_CACHED(CItemSFBirthEntry, "sf_birth", "MSG_SF_BIRTH", "ImgString:sf_birth:NA?NA=0")
#undef ITEM_SERVICE_CACHED

CItemHomeStoneEntry::CItemHomeStoneEntry() {
  m_bOwned = 1;
  m_strName = "home";
}

bool CItemHomeStoneEntry::BuildLine(CGameCreature* npc, CGameObject*, char* buffer, int size) {
  const SNpc* row = npc ? npc->GetNpcRes() : nullptr;
  const unsigned id = row ? row->ID : 0u;
  return Copy(ItemServiceLine("MSG_SETHOME", "ImgString:sethome:home?npc=" + std::to_string(id)), buffer, size);
}

CItemEnchantEntry::CItemEnchantEntry() {
  m_bOwned = 1;
  m_strName = "enchant";
}

bool CItemEnchantEntry::BuildLine(CGameCreature*, CGameObject*, char* buffer, int size) {
  return Copy(ItemServiceLine("MSG_ENCHANT", "ImgString:enchant:NA?NA=0"), buffer, size);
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
