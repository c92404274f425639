#include "shared/gs_skill/release_param.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_text_util.h"
#include "base/data/ev_table.h"
#include "shared/misc/game_res_table.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/row_cells.h"
#include "shared/misc/text_pieces.h"

namespace {

// The release and presentation titles, each named once: their columns are
// found once per load, and each cell is read straight from its column.
#define EV_RELEASE_COLUMNS(X)                                                                                  \
  X(graph_PreStartPose) X(graph_PreStartEff) X(graph_PreStartEffLink) X(graph_PreStartWMPath) X(graph_PrePose) \
  X(graph_PreEff) X(graph_PreEffLink) X(graph_PreMWPath) X(graph_PreMWEff) X(graph_PreMWEffLink)               \
  X(graph_StartPose) X(graph_StartEff) X(graph_StartEffLink) X(graph_StartPath) X(graph_bLoadingStartScale)    \
  X(graph_FlyEff) X(graph_MissileType) X(graph_MissileParam) X(graph_SceneEff) X(graph_FlyMWPath)              \
  X(graph_FlyMWEff) X(graph_FlyMWEffLink) X(graph_bFlyMWScale) X(graph_LoadingPose) X(graph_LoadingEff)        \
  X(graph_LoadingEffLink) X(graph_LoadingEffTick) X(graph_LoadingPath) X(graph_bLoadingScale) X(graph_EndPose) \
  X(graph_EndEff) X(graph_EndEffLink) X(graph_LoadingEndPath) X(graph_bLoadingEndScale) X(graph_Param2)        \
  X(graph_HitEff) X(graph_HitEffLink) X(bcache) X(bPrePoseDrawInWeapon) X(bLaunchHideWeapon) X(ReleaseType)    \
  X(TargetType) X(Benefit) X(TargetCondition) X(TargetRadius) X(PreTime) X(LoadingTime) X(LoadingPeriod)       \
  X(CriticalRate) X(CriticalDmgRate) X(ExecuteMissRate) X(ExpressionMissRate) X(pBreakMissExpr)                \
  X(SearchBenefit) X(SearchStyle) X(SearchParam1) X(TargetCount) X(MaxTargetRange) X(MinTargetRange)           \
  X(BeforeLoadingSelf) X(BeforeLoadingTarget) X(BeforeLoadingTmpSelf) X(BeforeLoadingTmpTarget) X(LoadingSelf) \
  X(LoadingTarget) X(LoadingTmpSelf) X(LoadingTmpTarget) X(LaunchSelf) X(LaunchTarget) X(LaunchTmpSelf)        \
  X(LaunchTmpTarget) X(ReleaseEndSelf) X(ReleaseEndTarget) X(DamageMinMax) X(CDTime) X(PublicCDTime)           \
  X(ForbiddenTime) X(PoseTime) X(TypeCDId) X(NoDamage) X(MuseAttack) X(RealDmgTime) X(AddtionShowParam)        \
  X(DmgType) X(bNotCheckAttState) X(bDungeonOnly) X(Special)
#define EV_COLUMN_ENUM(title) C_##title,
#define EV_COLUMN_TITLE(title) #title,
enum EReleaseColumn { EV_RELEASE_COLUMNS(EV_COLUMN_ENUM) RELEASE_COLUMNS };
const char* const kReleaseTitles[RELEASE_COLUMNS] = {EV_RELEASE_COLUMNS(EV_COLUMN_TITLE)};
#undef EV_COLUMN_ENUM
#undef EV_COLUMN_TITLE
using CReleaseCells = CColumnCells<RELEASE_COLUMNS>;

// The cell readers, each one small function shared by the row's cells:
// taken in place at every cell, the row readers outgrew the instruction
// cache and ran slower than the calls cost.
#define EV_CELL_READ __attribute__((noinline))
EV_CELL_READ const char* Cell(const CReleaseCells& cell, int c) { return cell[c]; }
EV_CELL_READ int Int(const CReleaseCells& cell, int c) { return CellAtoi(cell[c]); }
EV_CELL_READ bool Flag(const CReleaseCells& cell, int c) { return CellAtoi(cell[c]) != 0; }
EV_CELL_READ void Text(const CReleaseCells& cell, int c, std::string& text) { AssignCell(text, cell[c]); }

SReleaseParam::Expr* One(const char* text) {
  CGameExpression* expressions = GetGameExpression();
  return *text ? expressions->Compile(text) : nullptr;
}
EV_CELL_READ SReleaseParam::Expr* One(const CReleaseCells& cell, int c) {
  const char* text = cell[c];
  CGameExpression* expressions = GetGameExpression();
  return *text ? expressions->Compile(text) : nullptr;
}
// One of the text's pieces, compiled as a text of its own.
SReleaseParam::Expr* OnePiece(const char* begin, const char* end) {
  return ReadTextPiece(begin, end, [](const char* text) { return One(text); });
}
EV_CELL_READ void List(const CReleaseCells& cell, int c, std::vector<SReleaseParam::Expr*>& list) {
  const char* text = cell[c];
  CGameExpression* expressions = GetGameExpression();
  if (*text) expressions->CompileList(text, list);
}

void Free(SReleaseParam::Expr*& expr, bool release) {
  if (release && expr && g_pGameExpression) g_pGameExpression->FreeExpr(expr);
  expr = nullptr;
}
void Free(std::vector<SReleaseParam::Expr*>& list, bool release) {
  for (SReleaseParam::Expr*& expr : list) Free(expr, release);
  list.clear();
}

void Texts(const char* cell, std::vector<std::string>& out) {
  if (*cell) AppendPieceTexts(cell, ';', false, out);
}

// The presentation's groups of columns, each in the order the reader asks
// for its titles. A table that has none of a group's columns would read ""
// into every one of them, which leaves a new record as it is made.
const char* const kPreStartColumns[] = {"graph_PreStartPose", "graph_PreStartEff", "graph_PreStartEffLink",
                                        "graph_PreStartWMPath"};
const char* const kPreColumns[] = {"graph_PrePose",   "graph_PreEff",   "graph_PreEffLink",
                                   "graph_PreMWPath", "graph_PreMWEff", "graph_PreMWEffLink"};
const char* const kStartColumns[] = {"graph_StartPose", "graph_StartEff", "graph_StartEffLink", "graph_StartPath",
                                     "graph_bLoadingStartScale"};
const char* const kFlyColumns[] = {"graph_FlyEff",    "graph_MissileType", "graph_MissileParam", "graph_SceneEff",
                                   "graph_FlyMWPath", "graph_FlyMWEff",    "graph_FlyMWEffLink", "graph_bFlyMWScale"};
const char* const kLoadingPoseColumns[] = {"graph_LoadingPose",    "graph_LoadingEff",  "graph_LoadingEffLink",
                                           "graph_LoadingEffTick", "graph_LoadingPath", "graph_bLoadingScale"};
const char* const kEndColumns[] = {"graph_EndPose", "graph_EndEff", "graph_EndEffLink", "graph_LoadingEndPath",
                                   "graph_bLoadingEndScale"};

// Reads into a record just made (every text empty, every number 0).
void ReadPresentation(const EvTableRow& row, const CReleaseCells& cell, SSkillPresentParam& p) {
  static thread_local SColumnGroup s_preStart, s_pre, s_start, s_fly, s_loadingPose, s_end;
  if (s_preStart.AnyIn(row, kPreStartColumns)) {
    Text(cell, C_graph_PreStartPose, p.graph_PreStartPose);
    Text(cell, C_graph_PreStartEff, p.graph_PreStartEff);
    Text(cell, C_graph_PreStartEffLink, p.graph_PreStartEffLink);
    Text(cell, C_graph_PreStartWMPath, p.graph_PreStartWMPath);
  }
  if (s_pre.AnyIn(row, kPreColumns)) {
    Text(cell, C_graph_PrePose, p.graph_PrePose);
    Text(cell, C_graph_PreEff, p.graph_PreEff);
    Text(cell, C_graph_PreEffLink, p.graph_PreEffLink);
    Text(cell, C_graph_PreMWPath, p.graph_PreMWPath);
    Texts(Cell(cell, C_graph_PreMWEff), p.graph_PreMWEff);
    Texts(Cell(cell, C_graph_PreMWEffLink), p.graph_PreMWEffLink);
  }
  if (s_start.AnyIn(row, kStartColumns)) {
    Text(cell, C_graph_StartPose, p.graph_StartPose);
    Text(cell, C_graph_StartEff, p.graph_StartEff);
    Text(cell, C_graph_StartEffLink, p.graph_StartEffLink);
    Text(cell, C_graph_StartPath, p.graph_StartPath);
    p.graph_bLoadingStartScale = Flag(cell, C_graph_bLoadingStartScale);
  }
  if (s_fly.AnyIn(row, kFlyColumns)) {
    Text(cell, C_graph_FlyEff, p.graph_FlyEff);
    p.graph_MissileType = static_cast<uint8_t>(Int(cell, C_graph_MissileType));
    const char* missile = Cell(cell, C_graph_MissileParam);
    if (p.graph_MissileType != 0) {
      float* m = p.graph_MissileParam;
      if (sscanf(missile, "%f;%f;%f;%f;%f;%f", &m[0], &m[1], &m[2], &m[3], &m[4],
                 &m[5]) < SSkillPresentParam::MISSILE_PARAMS) {
        if (g_pEvBase)
          if (ev_base::EvLog* log = g_pEvBase->GetRootLog())
            log->Error("SReleaseParam::LoadFromLine: parse 子弹参数 error.\n");
      }
      m[0] /= 1000.0f;
    }
    Text(cell, C_graph_SceneEff, p.graph_SceneEff);
    Text(cell, C_graph_FlyMWPath, p.graph_FlyMWPath);
    Texts(Cell(cell, C_graph_FlyMWEff), p.graph_FlyMWEff);
    Texts(Cell(cell, C_graph_FlyMWEffLink), p.graph_FlyMWEffLink);
    p.graph_bFlyMWScale = Flag(cell, C_graph_bFlyMWScale);
  }
  if (s_loadingPose.AnyIn(row, kLoadingPoseColumns)) {
    Text(cell, C_graph_LoadingPose, p.graph_LoadingPose);
    Text(cell, C_graph_LoadingEff, p.graph_LoadingEff);
    Text(cell, C_graph_LoadingEffLink, p.graph_LoadingEffLink);
    p.graph_LoadingEffTick = Int(cell, C_graph_LoadingEffTick);
    Text(cell, C_graph_LoadingPath, p.graph_LoadingPath);
    p.graph_bLoadingScale = Flag(cell, C_graph_bLoadingScale);
  }
  if (s_end.AnyIn(row, kEndColumns)) {
    Text(cell, C_graph_EndPose, p.graph_EndPose);
    Text(cell, C_graph_EndEff, p.graph_EndEff);
    Text(cell, C_graph_EndEffLink, p.graph_EndEffLink);
    Text(cell, C_graph_LoadingEndPath, p.graph_LoadingEndPath);
    p.graph_bLoadingEndScale = Flag(cell, C_graph_bLoadingEndScale);
  }
  p.graph_Param2 = Int(cell, C_graph_Param2);
  // 4 and 5 name move modes that no longer exist.
  if (p.graph_Param2 == 4 || p.graph_Param2 == 5) p.graph_Param2 = 0;
  Text(cell, C_graph_HitEff, p.graph_HitEff);
  Text(cell, C_graph_HitEffLink, p.graph_HitEffLink);
  p.bcache = Flag(cell, C_bcache);
  p.bPrePoseDrawInWeapon = Flag(cell, C_bPrePoseDrawInWeapon);
  p.bLaunchHideWeapon = Flag(cell, C_bLaunchHideWeapon);
}

// Fresh presentation records in blocks of many, one per thread: a table
// of item rows takes a record for each row, and one block for each cost
// more than reading the row's presentation cells. A list holds its record
// as shared (so changing it gives the list a copy of its own), and the
// block lives while any list holds one of its records.
struct SPresentBlockPool {
  enum { RECORDS = 64 };
  std::shared_ptr<std::vector<SSkillPresentParam>> block;
  size_t used = 0;
};
thread_local SPresentBlockPool t_presentPool;

// The list's one record, just made, for an empty list; it may be written
// until the list is handed on.
SSkillPresentParam& TakePooledRecord(CPresentParamList& list) {
  SPresentBlockPool& pool = t_presentPool;
  if (!pool.block || pool.used == pool.block->size()) {
    pool.block = std::make_shared<std::vector<SSkillPresentParam>>(size_t(SPresentBlockPool::RECORDS));
    pool.used = 0;
  }
  SSkillPresentParam* record = &(*pool.block)[pool.used++];
  list.Share(pool.block, record, 1);
  return *record;
}

int32_t Evaluate(SReleaseParam::Expr* expr, CGameCreature* creature) {
  if (!expr) return 0;
  SExprContent content;
  content.self = content.target = creature;
  return GetGameExpression()->GetExprInteger(expr, &content, 0);
}

}  // namespace

namespace {

// The groups of release columns a row reader passes over when a table has
// none of them, each in the order the reader asks for its titles.
const char* const kTargetColumns[] = {"TargetCondition", "TargetRadius"};
const char* const kLoadingColumns[] = {"LoadingTime", "LoadingPeriod"};
const char* const kRateColumns[] = {"CriticalRate",   "CriticalDmgRate", "ExecuteMissRate", "ExpressionMissRate",
                                    "pBreakMissExpr", "SearchBenefit",   "SearchStyle",     "SearchParam1"};
const char* const kRangeColumns[] = {"MinTargetRange"};
const char* const kTimeColumns[] = {"ForbiddenTime", "PoseTime",    "TypeCDId",        "NoDamage",
                                    "MuseAttack",    "RealDmgTime", "AddtionShowParam"};
const char* const kCheckColumns[] = {"bNotCheckAttState", "bDungeonOnly"};

}  // namespace

const char* const SReleaseParam::kStageColumns[STAGE_SCRIPTS] = {
    "BeforeLoadingSelf", "BeforeLoadingTarget", "BeforeLoadingTmpSelf", "BeforeLoadingTmpTarget",
    "LoadingSelf",       "LoadingTarget",       "LoadingTmpSelf",       "LoadingTmpTarget",
    "LaunchSelf",        "LaunchTarget",        "LaunchTmpSelf",        "LaunchTmpTarget",
    "ReleaseEndSelf",    "ReleaseEndTarget"};

void SReleaseParam::Reset(bool freeExpressions) {
  const bool f = freeExpressions;
  HasPreAction = HasLoading = HasLaunch = false;
  Free(PreTime, f);
  Free(LoadingTime, f);
  LoadingPeriod = 0;
  LaunchTime = 0;
  for (std::vector<Expr*>& list : StageScripts) Free(list, f);
  PublicCDTime = 0;
  Free(CDTime, f);
  TypeCDId = ForbiddenTime = PoseTime = TargetType = Benefit = 0;
  Free(TargetCondition, f);
  Special = 0;
  NoDamage = MuseAttack = false;
  RealDmgTime = SearchBenefit = SearchStyle = 0;
  Free(SearchParam1, f);
  Free(TargetCount, f);
  Free(MaxTargetRange, f);
  Free(MinTargetRange, f);
  Free(TargetRadius, f);
  Free(DamageMin, f);
  Free(DamageMax, f);
  Free(CriticalRate, f);
  Free(CriticalDmgRate, f);
  Free(ExecuteMissRate, f);
  Free(ExpressionMissRate, f);
  Free(pBreakMissExpr, f);
  AddtionShowParam = DmgType = 0;
  bNotCheckAttState = bDungeonOnly = false;
}

bool SReleaseParam::LoadFromLine(const EvTableRow& row, bool withPresentation) {
  static thread_local SColumnsOfLoad<RELEASE_COLUMNS> s_columns;
  const CReleaseCells cell(row, s_columns, kReleaseTitles);
  switch (Int(cell, C_ReleaseType)) {
    case 1: HasPreAction = false, HasLoading = false, HasLaunch = true; break;
    case 2: HasPreAction = true, HasLoading = false, HasLaunch = true; break;
    case 3: HasPreAction = false, HasLoading = true, HasLaunch = false; break;
    default: HasPreAction = HasLoading = HasLaunch = false; break;
  }
  TargetType = Int(cell, C_TargetType);
  Benefit = Int(cell, C_Benefit);
  // Groups of columns many tables lack are passed over when the table has
  // none of them: each of their cells would read "", which leaves a list
  // alone and makes an expression null and a number 0.
  static thread_local SColumnGroup s_targetColumns, s_loadingColumns, s_rateColumns, s_rangeColumns,
      s_timeColumns, s_checkColumns;
  if (s_targetColumns.AnyIn(row, kTargetColumns)) {
    List(cell, C_TargetCondition, TargetCondition);
    TargetRadius = One(cell, C_TargetRadius);
  } else {
    TargetRadius = nullptr;
  }
  PreTime = One(cell, C_PreTime);
  if (s_loadingColumns.AnyIn(row, kLoadingColumns)) {
    LoadingTime = One(cell, C_LoadingTime);
    LoadingPeriod = Int(cell, C_LoadingPeriod);
  } else {
    LoadingTime = nullptr;
    LoadingPeriod = 0;
  }
  LaunchTime = 0;
  if (s_rateColumns.AnyIn(row, kRateColumns)) {
    CriticalRate = One(cell, C_CriticalRate);
    CriticalDmgRate = One(cell, C_CriticalDmgRate);
    ExecuteMissRate = One(cell, C_ExecuteMissRate);
    ExpressionMissRate = One(cell, C_ExpressionMissRate);
    pBreakMissExpr = One(cell, C_pBreakMissExpr);
    SearchBenefit = Int(cell, C_SearchBenefit);
    SearchStyle = Int(cell, C_SearchStyle);
    SearchParam1 = One(cell, C_SearchParam1);
  } else {
    CriticalRate = CriticalDmgRate = ExecuteMissRate = ExpressionMissRate = pBreakMissExpr = nullptr;
    SearchBenefit = SearchStyle = 0;
    SearchParam1 = nullptr;
  }
  TargetCount = One(cell, C_TargetCount);
  MaxTargetRange = One(cell, C_MaxTargetRange);
  MinTargetRange = s_rangeColumns.AnyIn(row, kRangeColumns) ? One(cell, C_MinTargetRange) : nullptr;
  // Most tables have no stage script column: their cells would add nothing.
  static thread_local SColumnGroup s_stageColumns;
  static_assert(C_ReleaseEndTarget - C_BeforeLoadingSelf + 1 == STAGE_SCRIPTS, "the stage columns in order");
  if (s_stageColumns.AnyIn(row, kStageColumns))
    for (int i = 0; i < STAGE_SCRIPTS; ++i) List(cell, C_BeforeLoadingSelf + i, StageScripts[i]);
  const char* damage = Cell(cell, C_DamageMinMax);
  if (*damage) {
    // One piece is the least, two the least and the most; more are ignored.
    const char* begin[3];
    const char* end[3];
    int parts = 0;
    ForEachTextPiece(damage, ";", false, [&](const char* b, const char* e) {
      if (parts < 3) {
        begin[parts] = b;
        end[parts] = e;
      }
      ++parts;
    });
    if (parts == 1 || parts == 2) {
      DamageMin = OnePiece(begin[0], end[0]);
      if (parts == 2) DamageMax = OnePiece(begin[1], end[1]);
    }
  }
  CDTime = One(cell, C_CDTime);
  PublicCDTime = Int(cell, C_PublicCDTime);
  if (s_timeColumns.AnyIn(row, kTimeColumns)) {
    ForbiddenTime = Int(cell, C_ForbiddenTime);
    PoseTime = Int(cell, C_PoseTime);
    TypeCDId = Int(cell, C_TypeCDId);
    NoDamage = Flag(cell, C_NoDamage);
    MuseAttack = Flag(cell, C_MuseAttack);
    RealDmgTime = Int(cell, C_RealDmgTime);
    AddtionShowParam = Int(cell, C_AddtionShowParam);
  } else {
    ForbiddenTime = PoseTime = TypeCDId = RealDmgTime = AddtionShowParam = 0;
    NoDamage = MuseAttack = false;
  }
  DmgType = Int(cell, C_DmgType);
  if (s_checkColumns.AnyIn(row, kCheckColumns)) {
    bNotCheckAttState = Flag(cell, C_bNotCheckAttState);
    bDungeonOnly = Flag(cell, C_bDungeonOnly);
  } else {
    bNotCheckAttState = bDungeonOnly = false;
  }
  Special = Int(cell, C_Special);
  if (withPresentation) {
    // A row read again under a repeated id appends to the records it has.
    ReadPresentation(row, cell, PresentParams.empty() ? TakePooledRecord(PresentParams) : PresentParams.emplace_back());
  }
  if (Special < 0 || Special >= SPECIAL_COUNT) {
    if (g_pEvBase)
      if (ev_base::EvLog* log = g_pEvBase->GetRootLog()) log->Error("ReleaseParam Special Error!\n");
    return false;
  }
  return true;
}

int32_t SReleaseParam::GetTargetCount(CGameCreature* creature) const { return Evaluate(TargetCount, creature); }
int32_t SReleaseParam::GetMaxTargetRange(CGameCreature* creature) const {
  return Evaluate(MaxTargetRange, creature);
}
int32_t SReleaseParam::GetMinTargetRange(CGameCreature* creature) const {
  return Evaluate(MinTargetRange, creature);
}

const SSkillPresentParam* SReleaseParam::FindGraphParam(int32_t id, int32_t weaponType, int32_t sex) const {
  if (PresentParams.size() == 1) return &PresentParams.front();
  const SSkillPresentParam* fallback = nullptr;
  for (const SSkillPresentParam& p : PresentParams) {
    const bool sexMatches = sex == SSkillPresentParam::SEX_ANY || p.Sex == sex;
    if (p.ID != id || !sexMatches) continue;
    if (p.WeaponType == weaponType) return &p;
    if (p.WeaponType == 0) fallback = &p;
  }
  return fallback;
}
