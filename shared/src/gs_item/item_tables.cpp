#include "shared/gs_item/item_tables.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_text_util.h"
#include "base/data/ev_table.h"
#include "shared/misc/game_res_table.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/row_cells.h"
#include "shared/misc/text_pieces.h"

namespace {

// The item template's titles and its overlay's, each named once. The reader
// finds their columns once per load (not per row and cell) and reads each
// cell straight from its column.
#define EV_ITEM_BASE_COLUMNS(X)                                                                                     \
  X(ID) X(m_Type) X(m_Party) X(m_WeaponType) X(m_ItemLevel) X(m_bCanTrade) X(m_bCanShop) X(m_bCanDrop)              \
  X(m_bCanDelete) X(m_bCanBank) X(m_bCanSmithing) X(m_bCountable) X(m_bTaskItem) X(m_bSingle) X(m_UseType)          \
  X(m_EquipCondition) X(Icon) X(ModelDiff) X(Model) X(Model_Ultra1) X(Model_Ultra2) X(Model_Ultra3) X(Model2)       \
  X(Model2_Ultra1) X(Model2_Ultra2) X(Model2_Ultra3) X(weaponLink) X(weaponLink2) X(weapon1DrawInLink)              \
  X(weapon1DrawInLink2) X(m_bBothHand) X(m_iPathNum) X(m_strInitPath) X(m_Sound) X(m_InitCount) X(m_MaxCount)       \
  X(m_bConsume) X(m_bPkDropLock) X(m_bNeedLog) X(m_MaxHardiness) X(m_Value) X(m_CardPoints) X(m_bNoDBID)            \
  X(DecomposeId) X(WorstColor) X(DefaultAttrib) X(DefaultAttribNum) X(AttribDelta) X(InitValue) X(OtherParam)       \
  X(OtherParam2) X(OtherParam3) X(GemmyLevel) X(GemmyType) X(m_vstrPathLinks) X(m_pPickAction) X(m_pEquipAction)    \
  X(m_pEquipPhyArmor) X(EquipMagicArm) X(m_pEquipDps) X(m_EquipDpsRate) X(m_pEquipParry) X(m_pEquipDamageAbsorb)    \
  X(UseCondition) X(m_IgnoreClientUseCheck) X(DefaultSkill) X(bcache) X(Skills) X(KeyItem) X(DropBag)
#define EV_ITEM_OVERLAY_COLUMNS(X)                                                                               \
  X(Name) X(Desc) X(EquipConditionError1) X(EquipConditionError2) X(EquipConditionError3) X(TargetConditionError1) \
  X(TargetConditionError2) X(TargetConditionError3)

#define EV_COLUMN_ENUM(title) C_##title,
#define EV_COLUMN_TITLE(title) #title,
enum EItemColumn { EV_ITEM_BASE_COLUMNS(EV_COLUMN_ENUM) ITEM_BASE_COLUMNS };
enum EItemOverlayColumn { EV_ITEM_OVERLAY_COLUMNS(EV_COLUMN_ENUM) ITEM_OVERLAY_COLUMNS };
const char* const kItemBaseTitles[ITEM_BASE_COLUMNS] = {EV_ITEM_BASE_COLUMNS(EV_COLUMN_TITLE)};
const char* const kItemOverlayTitles[ITEM_OVERLAY_COLUMNS] = {EV_ITEM_OVERLAY_COLUMNS(EV_COLUMN_TITLE)};
#undef EV_COLUMN_ENUM
#undef EV_COLUMN_TITLE

using CItemCells = CColumnCells<ITEM_BASE_COLUMNS>;
using CItemOverlayCells = CColumnCells<ITEM_OVERLAY_COLUMNS>;

// The cell readers stay in place: called (as the release columns' readers
// are), they cost more instructions per row and measured no faster. A
// title the table lacks gives the value of an empty cell without reading
// one.
#define EV_CELL_READ inline __attribute__((always_inline))
template <class Cells>
EV_CELL_READ const char* Cell(const Cells& cell, int c) { return cell[c]; }
EV_CELL_READ int Int(const CItemCells& cell, int c) {
  const char* text = cell.Get(c);
  return text ? ReadCellInt(text) : 0;
}
EV_CELL_READ int16_t Short(const CItemCells& cell, int c) { return static_cast<int16_t>(Int(cell, c)); }
EV_CELL_READ bool Flag(const CItemCells& cell, int c) {
  const char* text = cell.Get(c);
  return text && ReadCellFlag(text);
}
EV_CELL_READ float Float(const CItemCells& cell, int c) {
  const char* text = cell.Get(c);
  return text && *text ? static_cast<float>(CellStrtod(text, nullptr)) : 0.0f;
}
template <class Cells>
EV_CELL_READ void Text(const Cells& cell, int c, std::string& text) {
  const char* value = cell.Get(c);
  if (value && *value)
    AssignCell(text, value);
  else
    text.clear();
}
// A template's text: kept in the table's store when there is one.
template <class Cells>
EV_CELL_READ void Text(const Cells& cell, int c, CTableText& text, CTableTextStore* texts) {
  const char* value = cell.Get(c);
  if (texts && value)
    texts->SetCell(text, value);
  else if (!value || !*value)
    text.clear();
  else
    text = value;
}
// An empty cell compiles to nothing, so it is not handed to the host.
EV_CELL_READ ItemExpr* One(CGameExpression* expressions, const CItemCells& cell, int c) {
  const char* text = cell.Get(c);
  return text && *text ? expressions->Compile(text) : nullptr;
}
EV_CELL_READ void List(CGameExpression* expressions, const CItemCells& cell, int c, std::vector<ItemExpr*>& list) {
  const char* text = cell.Get(c);
  if (text && *text) expressions->CompileList(text, list);
}
// The numbers EvStrSplitInt(cell, ";", ..) gives appended to a list held in
// place, read in one pass: it grows only past its room.
template <class V>
EV_CELL_READ void ShortNumbers(const char* cell, bool skipEmpty, V& out) {
  ForEachNumberPiece(cell, skipEmpty, [&out](int value) __attribute__((always_inline)) {
    out.push_back(static_cast<typename V::value_type>(value));
  });
}
// The texts EvStrSplit(cell, ";", .., true) gives appended to the path
// links. Their count, read before, sizes the list at once when it is a
// likely one; else the pieces are counted first.
// With a store, the links are kept there.
EV_CELL_READ void PathLinks(const char* cell, int32_t count, CTableTextList& out, CTableTextStore* texts) {
  if (!texts) {
    if (count < 1 || count > 16) return AppendPieceTexts(cell, ';', true, out);
    out.reserve(out.size() + static_cast<size_t>(count));
    ForEachPieceOf(cell, ';', true, [&out](const char* b, const char* e) { out.emplace_back(b, static_cast<size_t>(e - b)); });
    return;
  }
  if (count >= 1 && count <= 16) out.reserve(out.size() + static_cast<size_t>(count));
  ForEachCellPiece(cell, ';', true, [&out, texts](const char* b, const char* e) __attribute__((always_inline)) {
    const size_t size = static_cast<size_t>(e - b);
    out.emplace_back(CTableText::View(texts->AddFromCell(b, size), size));
  });
}

const char* Cell(const EvTableRow& row, const char* title) { return GetRowCell(row, title); }
int Int(const EvTableRow& row, const char* title) { return atoi(Cell(row, title)); }
float Float(const EvTableRow& row, const char* title) {
  return static_cast<float>(strtod(Cell(row, title), nullptr));
}

ItemExpr* One(const EvTableRow& row, const char* title) { return GetGameExpression()->Compile(Cell(row, title)); }
void List(const EvTableRow& row, const char* title, std::vector<ItemExpr*>& list) {
  GetGameExpression()->CompileList(Cell(row, title), list);
}

// A list of numbers with empty parts kept (each 0), read only from a
// cell that is not empty.
template <class List>
void NumbersIfAny(const char* cell, List& out) {
  if (*cell) AppendPieceInts(cell, ';', false, out);
}

bool Error(const char* text) {
  if (ev_base::EvLog* log = RootLog()) log->Error("%s", text);
  return false;
}

// Groups of template columns many tables lack, found once per load with
// the columns: a table that has none of a group's columns would read ""
// into each, which empties a text, leaves a list as it was cleared, and
// makes an expression null and a number 0, so the reader sets those
// instead. A row outside its table reads "" everywhere, which passing over
// a group gives as well.
const int kMoreModelColumns[] = {C_Model_Ultra2, C_Model_Ultra3, C_Model2, C_Model2_Ultra1, C_Model2_Ultra2,
                                 C_Model2_Ultra3};
const int kMoreLinkColumns[] = {C_weaponLink2, C_weapon1DrawInLink, C_weapon1DrawInLink2};
const int kPathColumns[] = {C_m_strInitPath, C_m_Sound};
const int kParamColumns[] = {C_OtherParam, C_OtherParam2, C_OtherParam3};
const int kEquipmentColumns[] = {C_m_pPickAction, C_m_pEquipAction,      C_m_pEquipPhyArmor,
                                 C_EquipMagicArm, C_m_pEquipDps,         C_m_EquipDpsRate,
                                 C_m_pEquipParry, C_m_pEquipDamageAbsorb, C_UseCondition};
struct SItemColumnGroups {
  bool moreModels = true, moreLinks = true, paths = true, params = true, equipment = true;

  void Follow(const CItemCells& cell) {
    moreModels = cell.HasAny(kMoreModelColumns);
    moreLinks = cell.HasAny(kMoreLinkColumns);
    paths = cell.HasAny(kPathColumns);
    params = cell.HasAny(kParamColumns);
    equipment = cell.HasAny(kEquipmentColumns);
  }
};

}  // namespace

// ---- templates ----

namespace {

// The fields an overlay row reads and writes, which lie together from the
// start of a template (see CItemClass).
inline __attribute__((always_inline)) void AskForOverlayFields(const CItemClass* c) {
  const char* const last = reinterpret_cast<const char*>(&c->m_ReleaseParam.TargetConditionErrors + 1);
  for (const char* line = reinterpret_cast<const char*>(c); line < last; line += 64) __builtin_prefetch(line, 1);
}

const char* const kKeyTitle[1] = {"ID"};

// How many lines ahead an overlay's template is asked for: a line is read
// in less time than a template takes to arrive.
constexpr size_t kOverlayAhead = 3;

}  // namespace

CGameResTableItem::~CGameResTableItem() {
  // The templates go before the store their texts lie in. Each one's end
  // reads most of its lines, long out of the caches: the one a few places
  // on is asked for while this one goes.
  constexpr size_t kAhead = 3;
  const auto first = m_idIndex.begin();
  const size_t count = static_cast<size_t>(m_idIndex.end() - first);
  for (size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) {
      const char* next = reinterpret_cast<const char*>(first[static_cast<ptrdiff_t>(i + kAhead)].second);
#pragma GCC unroll 32
      for (size_t line = 0; line < sizeof(CItemClass); line += 64) __builtin_prefetch(next + line);
    }
    delete first[static_cast<ptrdiff_t>(i)].second;
  }
  m_idIndex.clear();
  for (auto& item : m_strIndex) delete item.second;
  m_strIndex.clear();
}

bool CGameResTableItem::ReadRow(const EvTableRow& row, CItemClass* record, bool overlay) {
  // An overlay row writes a template read a whole table before, long out
  // of the caches: the next line's one is asked for now, and arrives while
  // this line is read.
  if (overlay) {
    // An overlay in the templates' order names, on each line, the template
    // after the one asked for last: then the one kOverlayAhead lines on is
    // asked for, and the next line's key is not read.
    const auto first = m_idIndex.begin();
    const size_t guess = m_overlayGuess;
    if (guess + 1 < m_idIndex.size() && first[static_cast<ptrdiff_t>(guess)].second == record) {
      m_overlayGuess = guess + 1;
      if (guess + kOverlayAhead < m_idIndex.size())
        AskForOverlayFields(first[static_cast<ptrdiff_t>(guess + kOverlayAhead)].second);
    } else {
      AskForNextTemplate(row);
    }
  }
  return LoadLine(row, record, overlay, &m_texts);
}

void CGameResTableItem::AskForNextTemplate(const EvTableRow& row) {
  const auto first = m_idIndex.begin();
  static thread_local SColumnsOfLoad<1> s_key;
  const ev_base::EvTable* table = row.m_pTable;
  if (!LineCells(row) || row.m_iLine + 1 >= table->GetLineCount()) return;
  const int column = s_key.Follow(table, kKeyTitle)[0];
  if (column < 0) return;
  const uint32_t at =
      table->m_pCells[static_cast<size_t>(row.m_iLine + 1) * static_cast<size_t>(table->GetMaxRow()) + column];
  if (!at) return;
  // The key as the loader reads it; a plain one of up to six digits from
  // its word at once.
  const char* key = table->m_pContent + (at - 1);
  uint64_t less;
  const unsigned bits = DigitRunBits(key, &less);
  const int32_t id = ShortRun(bits) && !key[bits >> 3] ? static_cast<int32_t>(RunValueOfBits(less, bits))
                                                       : static_cast<int32_t>(CellStrtol(key, nullptr));
  if (!id) return;
  const auto next = m_idIndex.find(id);
  if (next == m_idIndex.end()) return;
  m_overlayGuess = static_cast<size_t>(next - first);
  // The lines up to the one the next lines ask for.
  const size_t end = std::min(m_overlayGuess + kOverlayAhead, m_idIndex.size());
  for (size_t i = m_overlayGuess; i < end; ++i) AskForOverlayFields(first[static_cast<ptrdiff_t>(i)].second);
}

bool CGameResTableItem::LoadLine(const EvTableRow& row, CItemClass* c, bool overlay, CTableTextStore* texts) {
  static thread_local SColumnsOfLoad<ITEM_BASE_COLUMNS> s_baseColumns;
  static thread_local SColumnsOfLoad<ITEM_OVERLAY_COLUMNS> s_overlayColumns;
  static thread_local SItemColumnGroups s_groups;
  if (!overlay) {
    const CItemCells cell(row, s_baseColumns, kItemBaseTitles);
    if (cell.Renewed()) s_groups.Follow(cell);
    const SItemColumnGroups& has = s_groups;
    c->m_ID = Short(cell, C_ID);
    c->m_Type = Short(cell, C_m_Type);
    c->m_Party = Int(cell, C_m_Party);
    c->m_WeaponType = Int(cell, C_m_WeaponType);
    int levels[2] = {};
    size_t levelCount = 0;
    ForEachNumberPiece(Cell(cell, C_m_ItemLevel), false, [&](int value) {
      if (levelCount < 2) levels[levelCount] = value;
      ++levelCount;
    });
    if (levelCount == 1) {
      c->m_MinLevel = levels[0];
      c->m_MaxLevel = 99;
    } else if (levelCount == 2) {
      c->m_MinLevel = levels[0];
      c->m_MaxLevel = levels[1];
    } else {
      return false;
    }
    c->m_bCanTrade = Flag(cell, C_m_bCanTrade);
    c->m_bCanShop = Flag(cell, C_m_bCanShop);
    c->m_bCanDrop = Flag(cell, C_m_bCanDrop);
    c->m_bCanDelete = Flag(cell, C_m_bCanDelete);
    c->m_bCanBank = Flag(cell, C_m_bCanBank);
    c->m_bCanSmithing = Flag(cell, C_m_bCanSmithing);
    c->m_bCountable = Flag(cell, C_m_bCountable);
    c->m_bTaskItem = Flag(cell, C_m_bTaskItem);
    c->m_bSingle = Flag(cell, C_m_bSingle);
    c->m_UseType = Int(cell, C_m_UseType);
    // A row read again under a repeated id replaces the lists of the first
    // one: appended, the path links would no longer match their count.
    c->m_EquipCondition.clear();
    c->m_DefaultAttrib.clear();
    c->m_GemmyType.clear();
    c->m_vstrPathLinks.clear();
    c->m_pPickAction.clear();
    c->m_pEquipAction.clear();
    c->m_UseCondition.clear();
    // The host is made on first use, here as when every cell went to it.
    CGameExpression* const expressions = GetGameExpression();
    List(expressions, cell, C_m_EquipCondition, c->m_EquipCondition);
    Text(cell, C_Icon, c->m_Icon, texts);
    c->m_ModelDiff = Int(cell, C_ModelDiff);
    static_assert(C_Model2_Ultra3 - C_Model + 1 == ITEM_MODEL_COUNT, "one column per model");
    Text(cell, C_Model, c->m_Models[0], texts);
    Text(cell, C_Model_Ultra1, c->m_Models[1], texts);
    static_assert(C_Model_Ultra2 - C_Model == 2, "the models past the first two in a group");
    if (has.moreModels)
      for (int i = 2; i < ITEM_MODEL_COUNT; ++i) Text(cell, C_Model + i, c->m_Models[i], texts);
    else
      for (int i = 2; i < ITEM_MODEL_COUNT; ++i) c->m_Models[i].clear();
    Text(cell, C_weaponLink, c->m_WeaponLink, texts);
    if (has.moreLinks) {
      Text(cell, C_weaponLink2, c->m_WeaponLink2, texts);
      Text(cell, C_weapon1DrawInLink, c->m_Weapon1DrawInLink, texts);
      Text(cell, C_weapon1DrawInLink2, c->m_Weapon1DrawInLink2, texts);
    } else {
      c->m_WeaponLink2.clear();
      c->m_Weapon1DrawInLink.clear();
      c->m_Weapon1DrawInLink2.clear();
    }
    c->m_bBothHand = Flag(cell, C_m_bBothHand);
    c->m_iPathNum = Int(cell, C_m_iPathNum);
    if (has.paths) {
      Text(cell, C_m_strInitPath, c->m_strInitPath, texts);
      Text(cell, C_m_Sound, c->m_Sound, texts);
    } else {
      c->m_strInitPath.clear();
      c->m_Sound.clear();
    }
    c->m_InitCount = Short(cell, C_m_InitCount);
    c->m_MaxCount = Short(cell, C_m_MaxCount);
    c->m_bConsume = Flag(cell, C_m_bConsume);
    c->m_bPkDropLock = Flag(cell, C_m_bPkDropLock);
    c->m_bNeedLog = Flag(cell, C_m_bNeedLog);
    c->m_MaxHardiness = Short(cell, C_m_MaxHardiness);
    c->m_Value = Int(cell, C_m_Value);
    c->m_CardPoints = Int(cell, C_m_CardPoints);
    c->m_bNoDBID = Flag(cell, C_m_bNoDBID);
    c->m_DecomposeId = Int(cell, C_DecomposeId);
    c->m_WorstColor = Int(cell, C_WorstColor);
    // Empty parts count (as 0), but an empty cell gives no list.
    if (const char* attribs = cell.Get(C_DefaultAttrib))
      if (*attribs) ShortNumbers(attribs, false, c->m_DefaultAttrib);
    c->m_DefaultAttribNum = static_cast<uint8_t>(Int(cell, C_DefaultAttribNum));
    c->m_AttribDelta = static_cast<int8_t>(Int(cell, C_AttribDelta));
    Text(cell, C_InitValue, c->m_InitValue, texts);
    if (has.params) {
      Text(cell, C_OtherParam, c->m_OtherParam, texts);
      Text(cell, C_OtherParam2, c->m_OtherParam2, texts);
      Text(cell, C_OtherParam3, c->m_OtherParam3, texts);
    } else {
      c->m_OtherParam.clear();
      c->m_OtherParam2.clear();
      c->m_OtherParam3.clear();
    }
    c->m_GemmyLevel = Int(cell, C_GemmyLevel);
    if (const char* gemmy = cell.Get(C_GemmyType)) NumbersIfAny(gemmy, c->m_GemmyType);
    if (const char* links = cell.Get(C_m_vstrPathLinks))
      if (*links) PathLinks(links, c->m_iPathNum, c->m_vstrPathLinks, texts);
    if (static_cast<int32_t>(c->m_vstrPathLinks.size()) != c->m_iPathNum) return false;
    if (has.equipment) {
      List(expressions, cell, C_m_pPickAction, c->m_pPickAction);
      List(expressions, cell, C_m_pEquipAction, c->m_pEquipAction);
      c->m_pEquipPhyArmor = One(expressions, cell, C_m_pEquipPhyArmor);
      c->m_pEquipMagicArm = One(expressions, cell, C_EquipMagicArm);
      c->m_pEquipDps = One(expressions, cell, C_m_pEquipDps);
      c->m_EquipDpsRate = Float(cell, C_m_EquipDpsRate);
      c->m_pEquipParry = One(expressions, cell, C_m_pEquipParry);
      c->m_pEquipDamageAbsorb = One(expressions, cell, C_m_pEquipDamageAbsorb);
      List(expressions, cell, C_UseCondition, c->m_UseCondition);
    } else {
      c->m_pEquipPhyArmor = c->m_pEquipMagicArm = c->m_pEquipDps = nullptr;
      c->m_EquipDpsRate = 0.0f;
      c->m_pEquipParry = c->m_pEquipDamageAbsorb = nullptr;
    }
    c->m_IgnoreClientUseCheck = Flag(cell, C_m_IgnoreClientUseCheck);
    if (!c->m_ReleaseParam.LoadFromLine(row, cell.Line(), true)) return false;
    c->m_DefaultSkill = Int(cell, C_DefaultSkill);
    c->m_bCache = Flag(cell, C_bcache);
    // Empty pieces are passed over, so an empty cell gives no number.
    c->m_Skills.clear();
    if (const char* skills = cell.Get(C_Skills))
      if (*skills) ShortNumbers(skills, true, c->m_Skills);
    c->m_KeyItem.clear();
    if (const char* keys = cell.Get(C_KeyItem))
      if (*keys) ShortNumbers(keys, true, c->m_KeyItem);
    c->m_DropBag = Int(cell, C_DropBag);
  } else {
    const CItemOverlayCells cell(row, s_overlayColumns, kItemOverlayTitles);
    Text(cell, C_Name, c->m_Name, texts);
    Text(cell, C_Desc, c->m_Desc, texts);
    auto& errors = c->m_EquipConditionErrors;
    errors.resize(3);
    Text(cell, C_EquipConditionError1, errors[0]);
    Text(cell, C_EquipConditionError2, errors[1]);
    Text(cell, C_EquipConditionError3, errors[2]);
    // Three texts, whatever the list held before.
    ConditionErrorList& targetErrors = c->m_ReleaseParam.TargetConditionErrors;
    targetErrors.resize(3);
    Text(cell, C_TargetConditionError1, targetErrors[0]);
    Text(cell, C_TargetConditionError2, targetErrors[1]);
    Text(cell, C_TargetConditionError3, targetErrors[2]);
  }
  // Ids 32768 and above turn negative in 16 bits.
  if (c->m_ID < 0) return false;
  // Tested as one: a table's rows are countable or not in no order a test
  // of each could guess.
  const bool badCounts = (c->m_InitCount < 1) | (c->m_MaxCount > 255) | (c->m_MaxCount < c->m_InitCount);
  if (c->m_bCountable & badCounts) return false;
  return true;
}

// ---- attributes ----

bool CGameResTableAttribAddtion::ReadRow(const EvTableRow& row, SAttribAddtion* a, bool overlay) {
  (void)overlay;  // the table has no overlay file
  const int32_t id = Int(row, "ID");
  a->ID = static_cast<uint16_t>(id);
  a->ValueRate = strtod(Cell(row, "ValueRate"), nullptr);
  a->FactorColor = Int(row, "FactorColor");
  a->Param1 = Cell(row, "Param1");
  enum { PARTIES = CItemAttribTable::PARTIES, TYPES = CItemAttribTable::TYPES, COLORS = CItemAttribTable::COLORS };
  // The index has no list for a colour or party outside its ranges: such a
  // row could never be picked, so it is refused rather than kept silently.
  if (static_cast<uint32_t>(a->FactorColor) >= COLORS) {
    if (ev_base::EvLog* log = RootLog()) log->Error("[Item Attrib Table] Factor Color Must < %d\n", int(COLORS));
    return false;
  }
  const char* party = Cell(row, "FactorParty");
  a->FactorParty.clear();
  if (!*party || atoi(party) == ITEM_PARTY_ANY) {
    for (int p = 0; p < PARTIES; ++p) a->FactorParty.push_back(p);
  } else {
    NumbersIfAny(party, a->FactorParty);
    for (int32_t p : a->FactorParty)
      if (static_cast<uint32_t>(p) >= PARTIES) {
        if (ev_base::EvLog* log = RootLog()) log->Error("[Item Attrib Table] Factor Party Must < %d\n", int(PARTIES));
        return false;
      }
  }
  const char* type = Cell(row, "FactorType");
  a->FactorType.clear();
  if (*type && atoi(type) != 0) {
    NumbersIfAny(type, a->FactorType);
    for (int32_t t : a->FactorType) {
      if (t >= TYPES) {
        if (ev_base::EvLog* log = RootLog()) log->Error("[Item Attrib Table] Factor Type Must < %d\n", int(TYPES));
        return false;
      }
      if (t < 0) return Error("[Item Attrib Table] Factor Type Must >= 0\n");
    }
  }
  for (int i = 0; i < SAttribAddtion::EXPR_COUNT; ++i) a->m_pExprs[i] = One(row, SAttribAddtion::kExprColumns[i]);
  // An id past 16 bits would be kept under a key no item can name, while
  // the random pick handed out its low bits, which name another row.
  return a->ID != 0xffff && static_cast<uint32_t>(id) <= 0xffffu;
}

// ---- compose, decompose ----

bool CGameResTableItemCompose::ReadRow(const EvTableRow& row, SItemCompose* r, bool overlay) {
  (void)overlay;
  r->ID = Int(row, "ID");
  r->Name = Cell(row, "Name");
  r->Desc = Cell(row, "Desc");
  r->Product = Int(row, "Product");
  r->NeedSkill = Int(row, "NeedSkill");
  r->NeedSkillLev = Int(row, "NeedSkillLev");
  // A repeated id's row replaces the lists of the first.
  r->Materials.clear();
  r->MaterialNums.clear();
  const char* materials = Cell(row, "Materials");
  if (atoi(materials) != 0) NumbersIfAny(materials, r->Materials);
  const char* counts = Cell(row, "MaterialNums");
  if (atoi(counts) != 0) NumbersIfAny(counts, r->MaterialNums);
  r->AttribId = Int(row, "AttribId");
  r->AttribDelta = static_cast<int8_t>(Int(row, "AttribDelta"));
  r->GemmyAbility = Int(row, "GemmyAbility");
  r->BindType = Int(row, "BindType");
  r->CDTime = One(row, "CDTime");
  return static_cast<uint32_t>(r->ID) < 0xffffu && r->Materials.size() == r->MaterialNums.size();
}

bool CGameResTableItemDecompose::ReadRow(const EvTableRow& row, SItemDecompose* r, bool overlay) {
  (void)overlay;
  r->ID = Int(row, "ID");
  r->Color = Int(row, "Color");
  r->MinLevel = Int(row, "MinLevel");
  r->MaxLevel = Int(row, "MaxLevel");
  std::vector<int> items;
  EvStrSplitInt(Cell(row, "Items"), ";", items, false);
  r->Items.assign(items.begin(), items.end());
  // Replaced like the items, or a repeated id would fail the whole table.
  r->Rates.clear();
  EvStrSplitFloat(Cell(row, "Rates"), ";", r->Rates, false);
  return r->Items.size() == r->Rates.size();
}

// ---- smithing ----

bool CGameResTableItemSmithing::ReadRow(const EvTableRow& row, SItemSmithing* r, bool overlay) {
  (void)overlay;
  r->ID = Int(row, "ID");
  r->Rate = Int(row, "Rate");
  r->Gem_Trump = Int(row, "Gem_Trump");
  r->Gem_Armor = Int(row, "Gem_Armor");
  r->Gem_Rider = Int(row, "Gem_Rider");
  r->Fare_Trump = Int(row, "Fare_Trump");
  r->Fare_Armor = Int(row, "Fare_Armor");
  r->Fare_Rider = Int(row, "Fare_Rider");
  r->Falling_Min = Int(row, "Falling_Min");
  r->Falling_Max = Int(row, "Falling_Max");
  r->MatRate = Int(row, "MatRate");
  return r->Falling_Min >= 0 && r->Falling_Max >= r->Falling_Min;
}

bool CGameResTableItemSmith::ReadRow(const EvTableRow& row, SItemSmithLevel* r, bool overlay) {
  (void)overlay;
  r->ID = Int(row, "ID");
  r->DmgRate = Float(row, "DmgRate");
  r->DmgAbs = Int(row, "DmgAbs");
  r->ArmorRate = Float(row, "ArmorRate");
  r->ArmorAbs = Int(row, "ArmorAbs");
  r->MagicArmorRate = Float(row, "MagicArmorRate");
  r->MagicArmorAbs = Int(row, "MagicArmorAbs");
  return true;
}

// ---- egg rewards ----

bool CGameResTableItemEgg::ReadRow(const EvTableRow& row, SItemEggReward* record, bool overlay) {
  (void)record;
  (void)overlay;
  const int32_t groupId = Int(row, "GroupId");
  const int32_t kind = Int(row, "RewardType");
  std::vector<int> params;
  std::vector<float> rates;
  const char* items = Cell(row, "Items");
  if (*items) EvStrSplitInt(items, ";", params, false);
  const char* rateCell = Cell(row, "Rates");
  if (*rateCell) EvStrSplitFloat(rateCell, ";", rates, false);
  double colours[SItemEggRewardGroup::COLORS];
  static const char* const kColourColumns[SItemEggRewardGroup::COLORS] = {
      "ColorRate1", "ColorRate2", "ColorRate3", "ColorRate4", "ColorRate5", "ColorRate6"};
  for (int c = 0; c < SItemEggRewardGroup::COLORS; ++c) colours[c] = strtod(Cell(row, kColourColumns[c]), nullptr);
  if (params.size() != rates.size()) return Error("[CGameResTableItemEgg::LoadLine] Param count != rate count\n");
  SItemEggRewardGroup& group = m_pManager->UseGroup(groupId);
  if (kind < 1 || kind > 5) return Error("[CGameResTableItemEgg::LoadLine] Invalid magicEgg type\n");
  for (size_t i = 0; i < params.size(); ++i) {
    group.m_RateSum = std::min(100.0, std::max(0.0, group.m_RateSum + rates[i]));
    group.m_Types.push_back(kind);
    group.m_CumRates.push_back(group.m_RateSum);
    group.m_Params.push_back(params[i]);
    for (int c = 0; c < SItemEggRewardGroup::COLORS; ++c)
      group.m_ColorRates[c].push_back(kind == 1 ? colours[c] / 100.0 : 0.0);
  }
  return true;
}

SItemEggRewardGroup& CItemEggRewardMgr::UseGroup(int32_t groupId) {
  auto it = m_groups.find(groupId);
  if (it == m_groups.end()) {
    it = m_groups.emplace(groupId, SItemEggRewardGroup()).first;
    it->second.m_GroupId = groupId;
  }
  return it->second;
}

const SItemEggRewardGroup* CItemEggRewardMgr::FindGroup(int32_t groupId) const {
  auto it = m_groups.find(groupId);
  return it == m_groups.end() ? nullptr : &it->second;
}

bool CItemEggRewardMgr::LoadResource() { return LoadResourceFrom(GetLocalizeCommonFile("item/item_eggs.csv").c_str()); }

bool CItemEggRewardMgr::LoadResourceFrom(const char* path) {
  delete m_pTable;
  m_pTable = new CGameResTableItemEgg(this);
  if (!m_pTable->Load(path, false, nullptr, nullptr))
    return Error("[CItemEggRewardMgr::LoadResource] Init ItemEgg Table Error!\n");
  // In group order, so that the first group reported is the same every run.
  std::map<int32_t, const SItemEggRewardGroup*> ordered;
  for (const auto& entry : m_groups) ordered[entry.first] = &entry.second;
  for (const auto& entry : ordered) {
    if (entry.second->m_RateSum < 99.0) {
      if (ev_base::EvLog* log = RootLog())
        log->Error("[CItemEggRewardMgr::LoadResource] 出现几率之和不等于100 (GroupID=%d,Rate=%d)\n", entry.first,
                   static_cast<int>(entry.second->m_RateSum));
      return false;
    }
  }
  return true;
}

// ---- suits ----

bool CGameResTableItemSuit::ReadRow(const EvTableRow& row, SItemSuit* s, bool overlay) {
  if (overlay) {
    s->Name = Cell(row, "Name");
    static const char* const kHints[SItemSuit::ACTIONS - 1] = {
        "Action1_hint", "Action2_hint", "Action3_hint", "Action4_hint", "Action5_hint",
        "Action6_hint", "Action7_hint", "Action8_hint", "Action9_hint", "Action10_hint"};
    for (int k = 1; k < SItemSuit::ACTIONS; ++k) s->m_ActionHints[k] = Cell(row, kHints[k - 1]);
    return true;
  }
  s->ID = Int(row, "ID");
  s->Icon = Cell(row, "Icon");
  s->AppearenceEffect = Cell(row, "AppearenceEffect");
  s->EffectLink = Cell(row, "EffectLink");
  s->AppearenceEffect_Women = Cell(row, "AppearenceEffect_Women");
  s->EffectLink_Women = Cell(row, "EffectLink_Women");
  if (s->AppearenceEffect_Women.empty()) s->AppearenceEffect_Women = s->AppearenceEffect;
  if (s->EffectLink_Women.empty()) s->EffectLink_Women = s->EffectLink;
  s->Items.clear();
  NumbersIfAny(Cell(row, "Items"), s->Items);
  static const char* const kActions[SItemSuit::ACTIONS - 1] = {"Action_1", "Action_2", "Action_3", "Action_4",
                                                               "Action_5", "Action_6", "Action_7", "Action_8",
                                                               "Action_9", "Action_10"};
  for (std::vector<ItemExpr*>& list : s->m_Actions) list.clear();
  for (int k = 1; k < SItemSuit::ACTIONS; ++k) List(row, kActions[k - 1], s->m_Actions[k]);
  if (s->Items.size() < SItemSuit::MIN_ITEMS || s->Items.size() > SItemSuit::MAX_ITEMS)
    return Error("[CGameResTableItemSuit::LoadLine] the suit items count is invalid\n");
  return true;
}

bool CItemSuitMgr::LoadResource(CGameResTable<CItemClass>* items) {
  delete m_pTable;
  m_pTable = new CGameResTableItemSuit();
  if (!m_pTable->Load(GetLocalizeCommonFile("item/item_suits.csv").c_str(), false, nullptr, nullptr))
    return Error("[ItemSuit] Table Init FAILED\n");
  if (!m_pTable->Load((GetLanguageTextDir() + "itemsuits_desc.csv").c_str(), true, nullptr, nullptr))
    return Error("[ItemSuit] Desc Table Init FAILED\n");
  std::map<int32_t, SItemSuit*> ordered(m_pTable->GetIdIndex().begin(), m_pTable->GetIdIndex().end());
  for (const auto& entry : ordered) {
    for (int32_t itemId : entry.second->Items) {
      CItemClass* c = items ? items->Find(itemId) : nullptr;
      if (!c) {
        if (ev_base::EvLog* log = RootLog())
          log->Error("[CItemSuitMgr::LoadResource] the suit item index [%d] NOT FOUND\n", itemId);
        return false;
      }
      c->m_pSuit = entry.second;
    }
  }
  return true;
}

// ---- the holders' loads ----

bool CItemAttribTable::LoadResource() {
  SetTable(nullptr);
  CGameResTableAttribAddtion* table = new CGameResTableAttribAddtion();
  m_pTable = table;
  if (!table->Load(GetLocalizeCommonFile("item/item_attribs.csv").c_str(), false, &LanFind, "table"))
    return Error("初始化 [Attrib] 表格出错\n");
  SetTable(table);
  return true;
}

bool CItemComposeTable::LoadResource() {
  SetTable(new CGameResTableItemCompose());
  if (!m_pTable->Load(GetLocalizeCommonFile("item/item_compose.csv").c_str(), false, &LanFind, "table"))
    return Error("初始化 [ItemCompose] 表格出错\n");
  return true;
}

bool CItemDecomposeTable::LoadResource() {
  SetTable(new CGameResTableItemDecompose());
  if (!m_pTable->Load(GetLocalizeCommonFile("item/item_decompose.csv").c_str(), false, &LanFind, "table"))
    return Error("Init [ItemDecompose] Table Error!\n");
  return true;
}

std::vector<SItemSmithLevel> ItemSmithLevels;

namespace {
CGameResTableItemSmith* s_pItemSmithTable = nullptr;
}  // namespace

CItemSmithingTable::~CItemSmithingTable() {
  delete m_pTable;
  delete s_pItemSmithTable;
  s_pItemSmithTable = nullptr;
}

bool CItemSmithingTable::LoadResource(int32_t maxLevel) {
  SetTable(new CGameResTableItemSmithing());
  if (!m_pTable->Load(GetLocalizeCommonFile("item/item_smithing.csv").c_str(), false, &LanFind, "table"))
    return Error("Init [ItemSmithing] Table Error!\n");
  for (int32_t level = 1; level <= maxLevel; ++level)
    if (!m_pTable->Find(level)) return Error("Init [ItemSmithing] Table Error!\n");
  delete s_pItemSmithTable;
  s_pItemSmithTable = new CGameResTableItemSmith();
  if (!s_pItemSmithTable->Load(GetLocalizeCommonFile("item/data_itemsmith.csv").c_str(), false, &LanFind, "table"))
    return Error("初始化 [data_itemsmith.csv] 表格出错\n");
  if (ItemSmithLevels.size() < static_cast<size_t>(maxLevel) + 1) ItemSmithLevels.resize(static_cast<size_t>(maxLevel) + 1);
  ItemSmithLevels[0] = SItemSmithLevel();
  for (int32_t level = 1; level <= maxLevel; ++level) {
    const SItemSmithLevel* row = s_pItemSmithTable->Find(level);
    if (!row) {
      if (ev_base::EvLog* log = RootLog()) log->Error("can't find smith lev [%d]\n", level);
      return false;
    }
    ItemSmithLevels[static_cast<size_t>(level)] = *row;
    // The armour formulas divide by these rates: a level whose rate is 0 (or
    // whose column is missing) gives no armour.
    const std::pair<const char*, float> rates[] = {{"ArmorRate", row->ArmorRate},
                                                   {"MagicArmorRate", row->MagicArmorRate}};
    for (const auto& rate : rates)
      if (rate.second == 0)
        if (ev_base::EvLog* log = RootLog())
          log->Warn("data_itemsmith.csv: smith lev [%d] has %s 0, its armour counts as 0\n", level, rate.first);
  }
  return true;
}
