// The row readers of the force, drop and pet tables, and the drop lists.
#include <cstdio>
#include <string>

#include "npc_internal.h"
#include "shared/gs_creature/cre_data.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/misc/game_expression.h"

using namespace gs_npc;

namespace {

// The drop-type columns "1" to "8" (literals: the cell look-up keeps titles
// by address).
const char* const kDropTypeTitles[NPC_DROP_TYPES] = {"1", "2", "3", "4", "5", "6", "7", "8"};

std::vector<SColorDrop>& ColorDrops() {
  static std::vector<SColorDrop> list;
  return list;
}
std::vector<SWorldDrop>& WorldDrops() {
  static std::vector<SWorldDrop> list;
  return list;
}

// The item system when the manager lists one; the drop bags load without
// it (every item then counts as one without a template).
CGsItem* FindItemSystem() {
  return FindGameSystemAs<CGsItem>("item");
}

bool IsClosedParty(int32_t party) { return party >= 0 && party <= 5 && !CreData_IsPartyOpen(party); }

// Whether a bag may not list the item: its template, or the product of the
// recipe it teaches, belongs to a party that is closed for play.
bool IsClosedItem(CGsItem* items, int32_t itemId) {
  if (!items) return false;
  const CItemClass* c = items->FindItemClass(static_cast<uint32_t>(itemId));
  if (!c) return false;
  if (IsClosedParty(c->m_Party)) return true;
  if (c->m_Type != ITEM_TYPE_RECIPE) return false;
  const CItemComposeTable* recipes = items->GetComposeTable();
  const SItemCompose* recipe = recipes ? recipes->Find(ParseInt(c->m_InitValue.c_str())) : nullptr;
  const CItemClass* product = recipe ? items->FindItemClass(static_cast<uint32_t>(recipe->Product)) : nullptr;
  return product && IsClosedParty(product->m_Party);
}

ev_base::ev_expr::EvExprInst* CompileCell(const EvTableRow& row, const char* title) {
  return GetGameExpression()->Compile(Cell(row, title));
}

void FreeExpr(ev_base::ev_expr::EvExprInst*& expr) {
  if (expr && g_pGameExpression) g_pGameExpression->FreeExpr(expr);
  expr = nullptr;
}

}  // namespace

// ---- forces ----

bool CGameResTableForce::ReadRow(const EvTableRow& row, SForce* force, bool overlay) {
  (void)overlay;
  force->ID = static_cast<uint16_t>(Int(row, "ID"));
  force->name = Cell(row, "name");
  force->credit = Int(row, "credit");
  return true;
}

// ---- drops ----

bool CGameResTableItemDropBag::ReadRow(const EvTableRow& row, SItemDropBag* bag, bool overlay) {
  (void)overlay;
  bag->ID = Int(row, "ID");
  bag->bind = Int(row, "bind");
  bag->unbindRate = Float(row, "unbindRate");
  bag->prop = Int(row, "prop");
  bag->bUsable = bag->prop == 0;
  bag->desc = Cell(row, "desc");
  bag->items.clear();
  bag->rates.clear();
  bag->colours.clear();
  for (const std::string& part : Split(Cell(row, "items"), ";\n ", true)) {
    int id = 0, colour = 0;
    float rate = 0.0f;
    sscanf(part.c_str(), "%d:%f:%d", &id, &rate, &colour);
    if (rate < 0.0f || colour < 0 || colour > 6) {
      if (ev_base::EvLog* log = RootLog()) log->Error("Failed to load the drop bag:%d, because item :%d\n", bag->ID, id);
      return false;
    }
    bag->items.push_back(id);
    bag->rates.push_back(rate);
    bag->colours.push_back(colour);
  }
  bag->multi = Flag(row, "multi");
  CGsItem* items = FindItemSystem();
  size_t kept = 0;
  for (size_t i = 0; i < bag->items.size(); ++i) {
    if (IsClosedItem(items, bag->items[i])) continue;
    bag->items[kept] = bag->items[i];
    bag->rates[kept] = bag->rates[i];
    bag->colours[kept] = bag->colours[i];
    ++kept;
  }
  bag->items.resize(kept);
  bag->rates.resize(kept);
  bag->colours.resize(kept);
  return true;
}

bool CGameResTableDropColorClass::ReadRow(const EvTableRow& row, SColorDrop* record, bool overlay) {
  (void)overlay;
  float rates[NPC_DROP_TYPES];
  for (int t = 0; t < NPC_DROP_TYPES; ++t) rates[t] = Float(row, kDropTypeTitles[t]);
  const int32_t colour = Int(row, "ColorIndex");
  const int32_t minLev = Int(row, "minlev");
  const int32_t maxLev = Int(row, "maxlev");
  if (static_cast<uint32_t>(colour) > 6) {
    if (ev_base::EvLog* log = RootLog()) log->Error("color index error\n");
    return false;
  }
  record->minLev = minLev;
  record->maxLev = maxLev;
  std::vector<SColorDrop>& list = ColorDrops();
  for (int t = 1; t <= NPC_DROP_TYPES; ++t) {
    SColorDrop* found = nullptr;
    for (SColorDrop& drop : list)
      if (drop.dropType == t && drop.minLev == minLev && drop.maxLev == maxLev) {
        found = &drop;
        break;
      }
    if (!found) {
      SColorDrop drop;
      drop.dropType = t;
      drop.minLev = minLev;
      drop.maxLev = maxLev;
      list.push_back(drop);
      found = &list.back();
    }
    found->rates[colour] = rates[t - 1];
  }
  return true;
}

bool CGameResTableWorldDrop::ReadRow(const EvTableRow& row, SWorldDrop* record, bool overlay) {
  (void)overlay;
  SWorldDrop drop;
  drop.itemId = Int(row, "item_id");
  drop.prop = Int(row, "prop");
  drop.desc = Cell(row, "desc");
  drop.bUsable = drop.prop == 0;
  float rates[NPC_DROP_TYPES];
  for (int t = 0; t < NPC_DROP_TYPES; ++t) rates[t] = Float(row, kDropTypeTitles[t]);
  drop.minLev = Int(row, "minlev");
  drop.maxLev = Int(row, "maxlev");
  drop.bAttenuation = Flag(row, "bAttenuation");
  *record = drop;
  for (int t = 1; t <= NPC_DROP_TYPES; ++t) {
    if (rates[t - 1] == 0.0f) continue;
    SWorldDrop entry = drop;
    entry.dropType = t;
    entry.rate = rates[t - 1];
    WorldDrops().push_back(entry);
  }
  return true;
}

const std::vector<SColorDrop>& GetColorDropList() { return ColorDrops(); }
const std::vector<SWorldDrop>& GetWorldDropList() { return WorldDrops(); }

void ClearNpcDropLists() {
  ColorDrops().clear();
  WorldDrops().clear();
}

const float* GetColorDropRates(int32_t dropType, int32_t level) {
  for (const SColorDrop& drop : ColorDrops())
    if (drop.dropType == dropType && drop.minLev <= level && level <= drop.maxLev) return drop.rates;
  return nullptr;
}

// ---- pets ----

SPetTypeData::~SPetTypeData() {
  FreeExpr(Hp);
  FreeExpr(Dam);
  FreeExpr(Arm);
}

bool CGameResTablePet::ReadRow(const EvTableRow& row, SPetTypeData* pet, bool overlay) {
  (void)overlay;
  pet->ID = Int(row, "ID");
  pet->Type = Int(row, "Type");
  FreeExpr(pet->Hp);
  pet->Hp = CompileCell(row, "Hp");
  pet->Mp = Float(row, "Mp");
  pet->Att = Float(row, "Att");
  FreeExpr(pet->Dam);
  pet->Dam = CompileCell(row, "Dam");
  FreeExpr(pet->Arm);
  pet->Arm = CompileCell(row, "Arm");
  pet->Dodge = Float(row, "Dodge");
  pet->Skills.clear();
  for (const std::string& part : Split(Cell(row, "Skills"), ";", false)) {
    const std::vector<std::string> pieces = Split(part.c_str(), ",", false);
    SPetSkillDef entry;
    entry.id = ParseInt(pieces[0].c_str());
    if (pieces.size() > 1) entry.value = ParseInt(pieces[1].c_str());
    pet->Skills.push_back(entry);
  }
  return true;
}

bool CGameResTableSmallPet::ReadRow(const EvTableRow& row, SSmallPetExp* level, bool overlay) {
  (void)overlay;
  level->ID = Int(row, "ID");
  level->LEV = Int(row, "LEV");
  const float hours = Float(row, "NEXT_LEV_TIME");
  // Through 64 bits: only the low 32 bits of the seconds are kept. Values
  // beyond the 64-bit range (or not numbers) give 0 instead of undefined bits.
  const double seconds = static_cast<double>(hours * 60.0f * 60.0f);
  const int64_t whole = seconds > -9.2e18 && seconds < 9.2e18 ? static_cast<int64_t>(seconds) : 0;
  level->NEXT_LEV_TIME = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(whole)));
  return true;
}
