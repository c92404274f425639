#include "shared/gs_skill/skill_class.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_text_util.h"
#include "base/data/ev_table.h"
#include "script/ev_lua_bind.h"
#include "script/ev_script_var.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/row_cells.h"
#include "shared/misc/text_pieces.h"

namespace {

void FreeClassExpr(SkillExpr*& expr, bool release) {
  if (release && expr && g_pGameExpression) g_pGameExpression->FreeExpr(expr);
  expr = nullptr;
}
template <class List>
void FreeClassExpr(List& list, bool release) {
  for (SkillExpr*& expr : list) FreeClassExpr(expr, release);
  list.clear();
}
// The cell readers are taken in place: most cells are empty, and a call cost
// more than looking at one.
inline __attribute__((always_inline)) SkillExpr* OneClassExpr(const char* cell) {
  CGameExpression* expressions = GetGameExpression();
  return *cell ? expressions->Compile(cell) : nullptr;
}
// A list column read afresh: a repeated row replaces the scripts, never adds
// a second copy of them.
inline __attribute__((always_inline)) void ExprList(const char* cell, SkillExprList& list) {
  if (!list.empty()) FreeClassExpr(list, true);
  CGameExpression* expressions = GetGameExpression();
  if (*cell) expressions->CompileList(cell, list);
}
// The same into a list held in the record: compiled into a list the thread
// keeps (no memory taken a row), then copied.
void ConditionList(const char* cell, SkillConditionList& list) {
  if (!list.empty()) FreeClassExpr(list, true);
  if (!*cell) return;
  static thread_local SkillExprList s_compiled;
  s_compiled.clear();
  GetGameExpression()->CompileList(cell, s_compiled);
  list.assign(s_compiled.begin(), s_compiled.end());
  s_compiled.clear();
}
// A text column read afresh; most such cells are empty, and an empty text
// needs no copy.
inline void Text(const char* cell, std::string& to) {
  if (*cell)
    to.assign(cell);
  else
    to.clear();
}
// The numbers between ";", each read where it stands: atoi stops at the
// separator as it would at the end of a copied piece. Calls next(value)
// for each piece; it answers false to stop.
template <class F>
void ForEachInt(const char* cell, F&& next) {
  for (const char* at = cell;;) {
    // One to nine digits up to the separator or the end (nearly every
    // piece) are read here, and their end is known without a search.
    uint32_t value = 0;
    int n = 0;
    for (; n < 10; ++n) {
      const uint32_t digit = static_cast<uint32_t>(at[n]) - '0';
      if (digit > 9) break;
      value = value * 10 + digit;
    }
    const char* end;
    int32_t piece;
    if (n > 0 && n < 10 && (at[n] == ';' || at[n] == '\0')) {
      piece = static_cast<int32_t>(value);
      end = at[n] ? at + n : nullptr;
    } else {
      piece = CellAtoi(at);
      end = strchr(at, ';');
    }
    if (!next(piece)) return;
    // A last separator ends the list without an empty piece after it.
    if (!end || !end[1]) return;
    at = end + 1;
  }
}
template <class List>
void Ints(const char* cell, List& out) {
  out.clear();
  if (!*cell) return;
  // Short lists (all but a few) are gathered here and stored at once.
  enum { SHORT = 16 };
  int32_t values[SHORT];
  size_t count = 0;
  bool isShort = true;
  ForEachInt(cell, [&](int32_t value) {
    if (count == SHORT) {
      isShort = false;
      return false;
    }
    values[count++] = value;
    return true;
  });
  if (isShort) {
    out.assign(values, values + count);
    return;
  }
  size_t pieces = 1;
  for (const char* c = cell; *c; ++c) pieces += *c == ';';
  out.reserve(pieces);
  ForEachInt(cell, [&](int32_t value) {
    out.push_back(value);
    return true;
  });
}

// The trigger columns by event 1..9.
const char* const kSelfTriggers[SKILL_TRIGGER_COUNT] = {
    nullptr, "m_pTrigger_SelfMiss", "m_pTrigger_SelfBeMissed", "m_pTrigger_SelfAttack",
    "m_pTrigger_SelfSkillAttack", "m_pTrigger_SelfCritical", "m_pTrigger_SelfBeCriticaled",
    "m_pTrigger_SelfParry", "m_pTrigger_SelfBeAttack", "m_pTrigger_SelfDie"};
const char* const kTargetTriggers[SKILL_TRIGGER_COUNT] = {
    nullptr, "m_pTrigger_TargetMiss", "m_pTrigger_TargetBeMissed", "m_pTrigger_TargetAttack",
    "m_pTrigger_TargetSkillAttack", "m_pTrigger_TargetCritical", "m_pTrigger_TargetBeCriticaled",
    "m_pTrigger_TargetParry", "m_pTrigger_TargetBeAttack", "m_pTrigger_TargetDie"};

// The trigger cells of a row, self and target by event.
struct STriggerCells {
  explicit STriggerCells(CRowCells& cell) {
    for (int i = 1; i < SKILL_TRIGGER_COUNT; ++i) {
      self[i] = cell(kSelfTriggers[i]);
      target[i] = cell(kTargetTriggers[i]);
    }
  }
  void Compile(SkillExprList* selfLists, SkillExprList* targetLists) const {
    for (int i = 1; i < SKILL_TRIGGER_COUNT; ++i) {
      ExprList(self[i], selfLists[i]);
      ExprList(target[i], targetLists[i]);
    }
  }
  const char* self[SKILL_TRIGGER_COUNT];
  const char* target[SKILL_TRIGGER_COUNT];
};

// Ids are signed 16-bit wherever they travel.
bool ValidId(int32_t id) { return static_cast<int16_t>(id) >= 0; }

}  // namespace

// ---- skills ----

void CSkillClass::Reset(bool freeExpressions) {
  const bool f = freeExpressions;
  ID = 0;
  SkillType = 0;
  NeedWeaponType.clear();
  SkillParty = SKILL_PARTY_COUNT;
  SkillMaxLevel = 0;
  Name.clear();
  IsPassive = true;
  FreeClassExpr(UseMp, f);
  FreeClassExpr(ReleaseCondition, f);
  FreeClassExpr(AddTmpAction, f);
  IsSequenceHit = IsStopAttack = m_bPetSkill = m_bHide = false;
  Release.Reset(f);
  IsTalent = false;
  m_TalentMaxLevel = 0;
  m_bTalentOverlay = true;
  EnhanceTalents.clear();
  TalentCategory = TalentSubCategory = StudyNeedTalent = StudyNeedCategoryPoints = 0;
  OverlayTalent = nullptr;
  EnhancingTalents.clear();
  OverlaidSkill = nullptr;
  Desc.clear();
  Icon.clear();
  TalentDesc.clear();
  if (!f) {
    // Construction: the kept members start empty too.
    UseMp = nullptr;
    HasTriggers = false;
  }
}

void CSkillClass::FreeKeptLists() {
  for (int i = 0; i < SKILL_TRIGGER_COUNT; ++i) {
    FreeClassExpr(SelfTriggers[i], true);
    FreeClassExpr(TargetTriggers[i], true);
  }
}

int32_t CSkillClass::GetStudyNeedLevel(int32_t level) const {
  if (level < 1) level = 1;
  const CSkillClass* source = OverlaidSkill ? OverlaidSkill : this;
  const StudyLevelList& levels = source->SkillStudyNeedLev;
  if (levels.empty()) return 1;
  if (level > source->SkillMaxLevel || level > static_cast<int32_t>(levels.size())) return INT_MAX;
  return levels[static_cast<size_t>(level - 1)];
}

bool CSkillClass::CheckNeedWeaponType(int32_t weaponType) const {
  if (NeedWeaponType.empty()) return true;
  for (int32_t type : NeedWeaponType)
    if (type == weaponType) return true;
  return false;
}

namespace {
// The presentation records of one skill id, in list order, and what holds
// them.
struct SPresentParamGroup {
  std::shared_ptr<const void> keep;
  const SSkillPresentParam* first = nullptr;
  size_t count = 0;
  // While the groups are made: the first and last place in the list, and
  // whether another id's record lies between them.
  uint32_t from = 0, last = 0;
  bool apart = false;
};
// Null when the list has no record of the id.
const SPresentParamGroup* PresentParamGroup(int32_t id);
}  // namespace

void CSkillClass::AttachPresentParams() {
  if (const SPresentParamGroup* mine = PresentParamGroup(ID)) {
    if (Release.PresentParams.empty()) {
      Release.PresentParams.Share(mine->keep, mine->first, mine->count);
    } else {
      for (size_t i = 0; i < mine->count; ++i) Release.PresentParams.push_back(mine->first[i]);
    }
    return;
  }
  Release.PresentParams.emplace_back();
  if (ev_base::EvLog* log = RootLog()) log->Warn("skill %d cannot find graph present\n", ID);
}

CGameResTableSkill::~CGameResTableSkill() {
  // The base class would delete each record on its own; the blocks end them.
  m_idIndex.clear();
  m_strIndex.clear();
  m_records.DestroyAll();
}

void* CGameResTableSkill::NewRecord() {
  CSkillClass* record = m_records.New();
  m_pFresh = record;
  return record;
}

void CGameResTableSkill::DeleteRecord(void* record) {
  // Only a new record whose row failed gets here.
  if (record == m_pFresh) m_pFresh = nullptr;
  m_records.Delete(static_cast<CSkillClass*>(record));
}

bool CGameResTableSkill::ReadRow(const EvTableRow& row, CSkillClass* s, bool overlay) {
  static thread_local SRowTitleOrder s_titles;
  CRowCells cell(row, s_titles);
  if (overlay) {
    Text(cell("Name"), s->Name);
    Text(cell("Desc"), s->Desc);
    Text(cell("TalentDesc"), s->TalentDesc);
    ConditionErrorList& targetErrors = s->Release.TargetConditionErrors;
    targetErrors.reserve(targetErrors.size() + 3);
    for (const char* title : {"TargetConditionError1", "TargetConditionError2", "TargetConditionError3"}) {
      const char* text = cell(title);
      if (*text)
        targetErrors.emplace_back(text);
      else
        targetErrors.emplace_back();
    }
    s->UseConditionErrors.resize(3);
    Text(cell("UseConditionErrors1"), s->UseConditionErrors[0]);
    Text(cell("UseConditionErrors2"), s->UseConditionErrors[1]);
    Text(cell("UseConditionErrors3"), s->UseConditionErrors[2]);
    return ValidId(s->ID);
  }
  // A record the load has just made is as clear as a reset would leave it.
  if (s != m_pFresh) s->Reset(true);
  m_pFresh = nullptr;
  s->ID = CellAtoi(cell("ID"));
  s->SkillType = CellAtoi(cell("SkillType"));
  Ints(cell("NeedWeaponType"), s->NeedWeaponType);
  s->SkillParty = CellAtoi(cell("SkillParty"));
  s->SkillMaxLevel = CellAtoi(cell("SkillMaxLevel"));
  s->IsPassive = CellAtoi(cell("IsPassive")) != 0;
  s->m_bPetSkill = CellAtoi(cell("m_bPetSkill")) != 0;
  s->m_bHide = CellAtoi(cell("m_bHide")) != 0;
  s->IsSequenceHit = CellAtoi(cell("IsSequenceHit")) != 0;
  s->IsStopAttack = CellAtoi(cell("IsStopAttack")) != 0;
  s->IsTalent = CellAtoi(cell("IsTalent")) != 0;
  s->m_TalentMaxLevel = CellAtoi(cell("m_TalentMaxLevel"));
  s->m_bTalentOverlay = CellAtoi(cell("m_bTalentOverlay")) != 0;
  // Read on every row, so that the titles keep one order.
  const char* enhanceTalents = cell("EnhanceTalents");
  if (s->IsTalent) Ints(enhanceTalents, s->EnhanceTalents);
  s->TalentCategory = CellAtoi(cell("TalentCategory"));
  s->TalentSubCategory = CellAtoi(cell("TalentSubCategory"));
  s->StudyNeedTalent = CellAtoi(cell("StudyNeedTalent"));
  s->StudyNeedCategoryPoints = CellAtoi(cell("StudyNeedCategoryPoints"));
  s->UseMp = OneClassExpr(cell("UseMp"));
  ExprList(cell("AddTmpAction"), s->AddTmpAction);
  Ints(cell("SkillStudyNeedLev"), s->SkillStudyNeedLev);
  ConditionList(cell("ReleaseCondition"), s->ReleaseCondition);
  // A table without trigger columns (most) would read every trigger cell as
  // "", which only empties the lists a repeated row left.
  static thread_local SColumnGroup s_selfTriggers, s_targetTriggers;
  if (s_selfTriggers.AnyIn(row, kSelfTriggers) || s_targetTriggers.AnyIn(row, kTargetTriggers)) {
    STriggerCells(cell).Compile(s->SelfTriggers, s->TargetTriggers);
    s->HasTriggers = false;
    for (int i = 0; i < SKILL_TRIGGER_COUNT; ++i)
      if (!s->SelfTriggers[i].empty() || !s->TargetTriggers[i].empty()) s->HasTriggers = true;
  } else {
    for (int i = 1; i < SKILL_TRIGGER_COUNT; ++i) {
      if (!s->SelfTriggers[i].empty()) FreeClassExpr(s->SelfTriggers[i], true);
      if (!s->TargetTriggers[i].empty()) FreeClassExpr(s->TargetTriggers[i], true);
    }
    // Only the unused first place can hold a list now.
    s->HasTriggers = !s->SelfTriggers[0].empty() || !s->TargetTriggers[0].empty();
  }
  if (!s->Release.LoadFromLine(row, false)) return false;
  s->AttachPresentParams();
  Text(cell("Icon"), s->Icon);
  return ValidId(s->ID);
}

// ---- buffs ----

void CBuffClass::Reset(bool freeExpressions) {
  const bool f = freeExpressions;
  if (!f) m_Trigger_Total = m_Trigger_MissRate = nullptr;
  ID = 0;
  Name.clear();
  m_Type = 0;
  m_BuffMaxLevel = 0;
  m_DeBuffWeakType = 0;
  FreeClassExpr(m_pAddCondition, f);
  m_bOverlayOnSameLevel = m_bDisableSelfRemove = false;
  FreeClassExpr(m_pEffectEndAction, f);
  m_bAttackDisappear = m_bBeAttackDisappear = m_bMoveDisappear = false;
  m_bDieDisappear = true;
  Release.Reset(f);
  m_Trigger_Every = false;
  FreeClassExpr(m_Trigger_Total, f);
  m_bTrigger_CountMiss = true;
  FreeClassExpr(m_Trigger_MissRate, f);
  for (int i = 0; i < SKILL_TRIGGER_COUNT; ++i) {
    FreeClassExpr(SelfTriggers[i], f);
    FreeClassExpr(TargetTriggers[i], f);
  }
  Desc.clear();
  Icon.clear();
  m_bNotShowInfo = m_bHide = false;
  m_graph_StartEff.clear();
  m_graph_StartEffLink.clear();
  m_graph_Eff.clear();
  m_graph_EffLink.clear();
  bcache = false;
}

bool CGameResTableBuff::ReadRow(const EvTableRow& row, CBuffClass* b, bool overlay) {
  static thread_local SRowTitleOrder s_titles;
  CRowCells cell(row, s_titles);
  if (overlay) {
    b->Name = cell("Name");
    b->Desc = cell("Desc");
    return ValidId(b->ID);
  }
  b->Reset(true);
  b->ID = CellAtoi(cell("ID"));
  b->m_Type = static_cast<uint16_t>(CellAtoi(cell("m_Type")));
  b->m_BuffMaxLevel = static_cast<uint16_t>(CellAtoi(cell("m_BuffMaxLevel")));
  b->m_DeBuffWeakType = static_cast<uint16_t>(CellAtoi(cell("m_DeBuffWeakType")));
  b->m_bOverlayOnSameLevel = CellAtoi(cell("m_bOverlayOnSameLevel")) != 0;
  b->m_bDisableSelfRemove = CellAtoi(cell("m_bDisableSelfRemove")) != 0;
  ExprList(cell("m_pAddCondition"), b->m_pAddCondition);
  ExprList(cell("m_pEffectEndAction"), b->m_pEffectEndAction);
  b->m_bAttackDisappear = CellAtoi(cell("m_bAttackDisappear")) != 0;
  b->m_bBeAttackDisappear = CellAtoi(cell("m_bBeAttackDisappear")) != 0;
  b->m_bMoveDisappear = CellAtoi(cell("m_bMoveDisappear")) != 0;
  b->m_bDieDisappear = CellAtoi(cell("m_bDieDisappear")) != 0;
  if (!b->Release.LoadFromLine(row, false)) return false;
  // A buff runs as a loading, whatever its row says.
  b->Release.HasPreAction = false;
  b->Release.HasLoading = true;
  b->Release.HasLaunch = false;
  b->m_Trigger_Total = OneClassExpr(cell("m_Trigger_Total"));
  // The trigger cells are read on every row, so that the titles keep one
  // order; only a buff with a total uses them.
  const char* every = cell("m_Trigger_Every");
  const char* missRate = cell("m_Trigger_MissRate");
  const char* countMiss = cell("m_bTrigger_CountMiss");
  const STriggerCells triggers(cell);
  if (b->m_Trigger_Total) {
    b->m_Trigger_Every = CellAtoi(every) != 0;
    b->m_Trigger_MissRate = OneClassExpr(missRate);
    b->m_bTrigger_CountMiss = CellAtoi(countMiss) != 0;
    triggers.Compile(b->SelfTriggers, b->TargetTriggers);
  }
  b->m_graph_StartEff = cell("m_graph_StartEff");
  b->m_graph_StartEffLink = cell("m_graph_StartEffLink");
  b->m_graph_Eff = cell("m_graph_Eff");
  b->m_graph_EffLink = cell("m_graph_EffLink");
  b->Icon = cell("Icon");
  b->m_bNotShowInfo = CellAtoi(cell("m_bNotShowInfo")) != 0;
  b->m_bHide = CellAtoi(cell("m_bHide")) != 0;
  b->bcache = CellAtoi(cell("bcache")) != 0;
  return ValidId(b->ID);
}

// ---- presentation records from the script ----

namespace {

// Every caller of GetSkillPresentParams may change the list through the
// reference it gets, so each call counts as a change. The skill table's
// loads find the records of each id through groups made again at the first
// load after a change (a scan per skill made loading quadratic in the
// number of skills); every skill of an id reads its records where they lie
// in the list, or, for an id whose records are apart, in one copy of them.
// Skills hold the list they read: a change while any of them lives goes to
// a copy, so they keep reading the records as they were.
typedef std::vector<SSkillPresentParam> PresentRecords;

struct SPresentParamState {
  uint64_t generation = 1;
  std::shared_ptr<PresentRecords> records = std::make_shared<PresentRecords>();
  uint64_t groupsGeneration = 0;
  std::unordered_map<int32_t, SPresentParamGroup> groups;
};

SPresentParamState& PresentParamState() {
  static SPresentParamState s_state;
  return s_state;
}

}  // namespace

std::vector<SSkillPresentParam>& GetSkillPresentParams() {
  SPresentParamState& state = PresentParamState();
  ++state.generation;
  // The groups hold the list too; emptied only when made (a clear wipes
  // every bucket, and the script calls this once a record).
  if (!state.groups.empty()) state.groups.clear();
  if (state.records.use_count() > 1) state.records = std::make_shared<PresentRecords>(*state.records);
  return *state.records;
}

namespace {

const SPresentParamGroup* PresentParamGroup(int32_t id) {
  SPresentParamState& state = PresentParamState();
  if (state.groupsGeneration != state.generation) {
    state.groups.clear();
    const PresentRecords& records = *state.records;
    state.groups.reserve(records.size());
    // The places of the ids whose records do not lie side by side.
    std::unordered_map<int32_t, std::vector<uint32_t>> apart;
    for (uint32_t i = 0; i < records.size(); ++i) {
      auto made = state.groups.try_emplace(records[i].ID);
      SPresentParamGroup& group = made.first->second;
      if (made.second) {
        group.keep = state.records;
        group.first = &records[i];
        group.from = group.last = i;
      } else if (group.last + 1 == i && !group.apart) {
        group.last = i;
      } else {
        std::vector<uint32_t>& at = apart[records[i].ID];
        if (!group.apart)
          for (uint32_t j = group.from; j <= group.last; ++j) at.push_back(j);
        at.push_back(i);
        group.apart = true;
      }
      ++group.count;
    }
    for (const auto& entry : apart) {
      SPresentParamGroup& group = state.groups[entry.first];
      auto copy = std::make_shared<PresentRecords>();
      copy->reserve(entry.second.size());
      for (uint32_t i : entry.second) copy->push_back(records[i]);
      group.first = copy->data();
      group.keep = std::move(copy);
    }
    state.groupsGeneration = state.generation;
  }
  auto it = state.groups.find(id);
  return it == state.groups.end() ? nullptr : &it->second;
}

}  // namespace

namespace {

void SplitTexts(const std::string& text, std::vector<std::string>& out) {
  if (!text.empty()) EvStrSplit(text.c_str(), ";", out, false);
}

// Text fields by key; the three links that default to the root point.
struct STextField {
  const char* key;
  CTableText SSkillPresentParam::*field;
  bool rootWhenEmpty;
};
const STextField kTextFields[] = {
    {"Icon", &SSkillPresentParam::Icon, false},
    {"graph_PreStartPose", &SSkillPresentParam::graph_PreStartPose, false},
    {"graph_PreStartEff", &SSkillPresentParam::graph_PreStartEff, true},
    {"graph_PreStartEffLink", &SSkillPresentParam::graph_PreStartEffLink, false},
    {"graph_PreStartWMPath", &SSkillPresentParam::graph_PreStartWMPath, false},
    {"graph_PrePose", &SSkillPresentParam::graph_PrePose, false},
    {"graph_PreEff", &SSkillPresentParam::graph_PreEff, false},
    {"graph_PreEffLink", &SSkillPresentParam::graph_PreEffLink, true},
    {"graph_PreMWPath", &SSkillPresentParam::graph_PreMWPath, false},
    {"graph_StartPose", &SSkillPresentParam::graph_StartPose, false},
    {"graph_StartEff", &SSkillPresentParam::graph_StartEff, false},
    {"graph_StartEffLink", &SSkillPresentParam::graph_StartEffLink, false},
    {"graph_StartPath", &SSkillPresentParam::graph_StartPath, false},
    {"graph_FlyEff", &SSkillPresentParam::graph_FlyEff, false},
    {"graph_SceneEff", &SSkillPresentParam::graph_SceneEff, false},
    {"graph_FlyMWPath", &SSkillPresentParam::graph_FlyMWPath, false},
    {"graph_LoadingPose", &SSkillPresentParam::graph_LoadingPose, false},
    {"graph_LoadingEff", &SSkillPresentParam::graph_LoadingEff, false},
    {"graph_LoadingEffLink", &SSkillPresentParam::graph_LoadingEffLink, false},
    {"graph_LoadingPath", &SSkillPresentParam::graph_LoadingPath, false},
    {"graph_EndPose", &SSkillPresentParam::graph_EndPose, false},
    {"graph_EndEff", &SSkillPresentParam::graph_EndEff, false},
    {"graph_EndEffLink", &SSkillPresentParam::graph_EndEffLink, true},
    {"graph_LoadingEndPath", &SSkillPresentParam::graph_LoadingEndPath, false},
    {"graph_HitEff", &SSkillPresentParam::graph_HitEff, false},
    {"graph_HitEffLink", &SSkillPresentParam::graph_HitEffLink, false},
};
struct SListField {
  const char* key;
  std::vector<std::string> SSkillPresentParam::*field;
};
const SListField kListFields[] = {
    {"graph_PreMWEff", &SSkillPresentParam::graph_PreMWEff},
    {"graph_PreMWEffLink", &SSkillPresentParam::graph_PreMWEffLink},
    {"graph_FlyMWEff", &SSkillPresentParam::graph_FlyMWEff},
    {"graph_FlyMWEffLink", &SSkillPresentParam::graph_FlyMWEffLink},
};
struct SFlagField {
  const char* key;
  bool SSkillPresentParam::*field;
};
const SFlagField kFlagFields[] = {
    {"graph_bLoadingStartScale", &SSkillPresentParam::graph_bLoadingStartScale},
    {"graph_bFlyMWScale", &SSkillPresentParam::graph_bFlyMWScale},
    {"graph_bLoadingScale", &SSkillPresentParam::graph_bLoadingScale},
    {"graph_bLoadingEndScale", &SSkillPresentParam::graph_bLoadingEndScale},
    {"bcache", &SSkillPresentParam::bcache},
    {"bPrePoseDrawInWeapon", &SSkillPresentParam::bPrePoseDrawInWeapon},
    {"bLaunchHideWeapon", &SSkillPresentParam::bLaunchHideWeapon},
};
struct SIntField {
  const char* key;
  int32_t SSkillPresentParam::*field;
};
const SIntField kIntFields[] = {
    {"ID", &SSkillPresentParam::ID},
    {"WeaponType", &SSkillPresentParam::WeaponType},
    {"Sex", &SSkillPresentParam::Sex},
    {"graph_SceneEffPos", &SSkillPresentParam::graph_SceneEffPos},
    {"graph_SceneEffDir", &SSkillPresentParam::graph_SceneEffDir},
    {"graph_LoadingEffTick", &SSkillPresentParam::graph_LoadingEffTick},
    {"graph_Param2", &SSkillPresentParam::graph_Param2},
};

void SetField(SSkillPresentParam& p, const std::string& key, const std::string& value) {
  for (const STextField& f : kTextFields)
    if (key == f.key) {
      p.*(f.field) = value.empty() && f.rootWhenEmpty ? "root" : value;
      return;
    }
  for (const SListField& f : kListFields)
    if (key == f.key) return SplitTexts(value, p.*(f.field));
  for (const SFlagField& f : kFlagFields)
    if (key == f.key) {
      p.*(f.field) = atoi(value.c_str()) != 0;
      return;
    }
  for (const SIntField& f : kIntFields)
    if (key == f.key) {
      p.*(f.field) = atoi(value.c_str());
      // 4 and 5 name move modes that no longer exist.
      if (f.field == &SSkillPresentParam::graph_Param2 && (p.graph_Param2 == 4 || p.graph_Param2 == 5))
        p.graph_Param2 = 0;
      return;
    }
  if (key == "graph_MissileType") {
    p.graph_MissileType = static_cast<uint8_t>(atoi(value.c_str()));
  } else if (key == "graph_MissileParam" && !value.empty()) {
    float* m = p.graph_MissileParam;
    if (sscanf(value.c_str(), "%f;%f;%f;%f;%f;%f", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]) <
        SSkillPresentParam::MISSILE_PARAMS)
      if (ev_base::EvLog* log = RootLog()) log->Error("SReleaseParam parse 子弹参数 error.\n");
  }
}

// Lua's own text of a number or string; other kinds are empty text.
std::string ScriptText(const EvScriptVar& value) {
  if (value.GetKind() == EV_SCRIPTVAR_STRING) return value.GetString();
  if (value.GetKind() == EV_SCRIPTVAR_NUMBER) {
    char buffer[32];
    snprintf(buffer, sizeof buffer, "%.14g", value.GetNumber());
    return buffer;
  }
  return std::string();
}

}  // namespace

void AddSkillPresentParamFromPairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
  SSkillPresentParam p;
  // The empty links stand at the root point unless the table names one.
  p.graph_PreStartEff = p.graph_PreEffLink = p.graph_EndEffLink = "root";
  for (const auto& pair : pairs) SetField(p, pair.first, pair.second);
  p.graph_MissileParam[0] /= 1000.0f;
  GetSkillPresentParams().push_back(p);
}

int AddSkillPresentParam(lua_State* L) {
  EvScriptVar table;
  if (EvLua_ReadTable(L, 1, &table) != 0 || table.GetKind() != EV_SCRIPTVAR_TABLE) {
    if (ev_base::EvLog* log = RootLog()) log->Error("AddSkillPresentParam: the argument is no table\n");
    return 0;
  }
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& entry : table.GetTable()) pairs.emplace_back(ScriptText(entry.first), ScriptText(entry.second));
  AddSkillPresentParamFromPairs(pairs);
  return 0;
}
