// Texts of the reward and requirement functions, written through the typed
// formatter into the caller's buffer; a text that does not fit is dropped.
#include <string>

#include "shared/gs_creature/game_creature.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "expr_internal.h"

namespace gexpr {

bool DescribeScaled(char* buffer, int size, int count, EvExprValue** args, const char* key) {
  if (count != 1) return false;
  const float rate = GetGameExpression()->m_fRewardRate;
  const int32_t amount = TruncD(rate * static_cast<float>(ArgInt(args, 0)));
  const int n = FormatBufInt(buffer, size, LanFind(key), amount);
  const int32_t percent = TruncD(rate * 100.0f);
  // The suffix follows only a first part that fit, with one byte less room.
  if (n > 0 && percent != 100) FormatBufInt(buffer + n - 1, size - n, " (%d%%)", percent);
  return true;
}

bool DescribeMoney(char* buffer, int size, int count, EvExprValue** args) {
  if (count != 1) return false;
  const uint32_t amount = static_cast<uint32_t>(ArgInt(args, 0));
  const int32_t gold = static_cast<int32_t>(amount / 10000);
  const int32_t silver = static_cast<int32_t>(amount % 10000 / 100);
  const int32_t copper = static_cast<int32_t>(amount % 100);
  if (gold != 0) {
    FormatBufLong3(buffer, size,
                   "<Item text=\"%d\"/><Item type=\"IMAGE\"><Image File=\"ic_gold\" /></Item>"
                   "<Item text=\"%d\"/><Item type=\"IMAGE\"><Image File=\"ic_ag\" /></Item>"
                   "<Item text=\"%d\"/><Item type=\"IMAGE\"><Image File=\"ic_cu\" /></Item>",
                   gold, silver, copper);
  } else if (silver != 0) {
    FormatBufLong2(buffer, size,
                   "<Item text=\"%d\"/><Item type=\"IMAGE\"><Image File=\"ic_ag\" /></Item>"
                   "<Item text=\"%d\"/><Item type=\"IMAGE\"><Image File=\"ic_cu\" /></Item>",
                   silver, copper);
  } else if (copper != 0) {
    FormatBufInt(buffer, size, "<Item text=\"%d\"/><Item type=\"IMAGE\"><Image File=\"ic_cu\" /></Item>",
                 copper);
  }
  return true;
}

bool DescribeItem(char* buffer, int size, int count, EvExprValue** args, bool extended) {
  if (count < 1) return false;
  const CItemClass* c = GetGsItem()->FindItemClass(static_cast<uint32_t>(ArgInt(args, 0)));
  if (!c) return false;
  std::string shown = " " + c->m_Name;
  if (!extended && count >= 2 && ArgInt(args, 1) > 1) shown += " X" + std::to_string(ArgInt(args, 1));
  SCreateItem create;
  create.itemId = ArgInt(args, 0);
  create.count = 1;
  if (extended) {
    create.attribId = ArgIntOr(count, args, 1, 0);
    create.attribRate = ArgIntOr(count, args, 2, 0);
    create.bind = ArgIntOr(count, args, 3, 0);
    create.lifetime = ArgIntOr(count, args, 4, 0);
    create.gems = ArgIntOr(count, args, 5, 0);
    const SAttribAddtion* row = GetGsItem()->FindAttrib(static_cast<uint16_t>(create.attribId));
    create.colour = row ? row->FactorColor : 0;
  }
  std::string text;
  if (!create.SaveToString(&text)) return true;
  FormatBufCharPtr4(buffer, size,
                    "<Item type=\"IMAGE\" strParam=\"%s\"><Image File=\"%s\"/></Item><Item type=\"IMAGE\" "
                    "text=\"%s\" strParam=\"%s\"><Image File=\"uitex_11\" Source=\"290,55,112,34\"/></Item>",
                    text.c_str(), c->m_Icon.c_str(), shown.c_str(), text.c_str());
  return true;
}

bool DescribeBagSpace(char* buffer, int size, int operation) {
  if (operation == ev_base::ev_expr::BO_GE) FormatBuf0(buffer, size, LanFind("msg_bag_is_not_enough"));
  return true;
}

bool DescribeGathering(char* buffer, int size, int operation, int resourceType, int32_t skillId) {
  if (operation != ev_base::ev_expr::BO_EQ) return true;
  CGameCreature* t = Target();
  const SNpc* row = t && t->IsNpc() ? GetNpcData(t->GetNpcResId()) : nullptr;
  if (!row || row->ResourceType != resourceType) return true;
  const CSkillClass* skill = GetGsSkill()->GetSkillClass(skillId);
  if (skill) FormatBufIntStr(buffer, size, LanFind("MSG_LIFESKILL_ERR1"), row->Lev, skill->Name.c_str());
  return true;
}

}  // namespace gexpr
