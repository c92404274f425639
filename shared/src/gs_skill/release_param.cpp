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

// The cell readers, each one small function shared by the row's cells:
// taken in place at every cell, the row readers outgrew the instruction
// cache and ran slower than the calls cost.
#define EV_CELL_READ __attribute__((noinline))
EV_CELL_READ const char* Cell(CRowCells& cell, const char* title) { return cell(title); }
EV_CELL_READ int Int(CRowCells& cell, const char* title) { return CellAtoi(cell(title)); }
EV_CELL_READ bool Flag(CRowCells& cell, const char* title) { return CellAtoi(cell(title)) != 0; }
EV_CELL_READ void Text(CRowCells& cell, const char* title, std::string& text) { AssignCell(text, cell(title)); }

SReleaseParam::Expr* One(const char* text) {
  CGameExpression* expressions = GetGameExpression();
  return *text ? expressions->Compile(text) : nullptr;
}
EV_CELL_READ SReleaseParam::Expr* One(CRowCells& cell, const char* title) {
  const char* text = cell(title);
  CGameExpression* expressions = GetGameExpression();
  return *text ? expressions->Compile(text) : nullptr;
}
// One of the text's pieces, compiled as a text of its own.
SReleaseParam::Expr* OnePiece(const char* begin, const char* end) {
  return ReadTextPiece(begin, end, [](const char* text) { return One(text); });
}
EV_CELL_READ void List(CRowCells& cell, const char* title, std::vector<SReleaseParam::Expr*>& list) {
  const char* text = cell(title);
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
void ReadPresentation(const EvTableRow& row, CRowCells& cell, SSkillPresentParam& p) {
  static thread_local SColumnGroup s_preStart, s_pre, s_start, s_fly, s_loadingPose, s_end;
  if (s_preStart.AnyIn(row, kPreStartColumns)) {
    Text(cell, "graph_PreStartPose", p.graph_PreStartPose);
    Text(cell, "graph_PreStartEff", p.graph_PreStartEff);
    Text(cell, "graph_PreStartEffLink", p.graph_PreStartEffLink);
    Text(cell, "graph_PreStartWMPath", p.graph_PreStartWMPath);
  }
  if (s_pre.AnyIn(row, kPreColumns)) {
    Text(cell, "graph_PrePose", p.graph_PrePose);
    Text(cell, "graph_PreEff", p.graph_PreEff);
    Text(cell, "graph_PreEffLink", p.graph_PreEffLink);
    Text(cell, "graph_PreMWPath", p.graph_PreMWPath);
    Texts(Cell(cell, "graph_PreMWEff"), p.graph_PreMWEff);
    Texts(Cell(cell, "graph_PreMWEffLink"), p.graph_PreMWEffLink);
  }
  if (s_start.AnyIn(row, kStartColumns)) {
    Text(cell, "graph_StartPose", p.graph_StartPose);
    Text(cell, "graph_StartEff", p.graph_StartEff);
    Text(cell, "graph_StartEffLink", p.graph_StartEffLink);
    Text(cell, "graph_StartPath", p.graph_StartPath);
    p.graph_bLoadingStartScale = Flag(cell, "graph_bLoadingStartScale");
  }
  if (s_fly.AnyIn(row, kFlyColumns)) {
    Text(cell, "graph_FlyEff", p.graph_FlyEff);
    p.graph_MissileType = static_cast<uint8_t>(Int(cell, "graph_MissileType"));
    // Read on every row, so that the titles keep one order.
    const char* missile = Cell(cell, "graph_MissileParam");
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
    Text(cell, "graph_SceneEff", p.graph_SceneEff);
    Text(cell, "graph_FlyMWPath", p.graph_FlyMWPath);
    Texts(Cell(cell, "graph_FlyMWEff"), p.graph_FlyMWEff);
    Texts(Cell(cell, "graph_FlyMWEffLink"), p.graph_FlyMWEffLink);
    p.graph_bFlyMWScale = Flag(cell, "graph_bFlyMWScale");
  }
  if (s_loadingPose.AnyIn(row, kLoadingPoseColumns)) {
    Text(cell, "graph_LoadingPose", p.graph_LoadingPose);
    Text(cell, "graph_LoadingEff", p.graph_LoadingEff);
    Text(cell, "graph_LoadingEffLink", p.graph_LoadingEffLink);
    p.graph_LoadingEffTick = Int(cell, "graph_LoadingEffTick");
    Text(cell, "graph_LoadingPath", p.graph_LoadingPath);
    p.graph_bLoadingScale = Flag(cell, "graph_bLoadingScale");
  }
  if (s_end.AnyIn(row, kEndColumns)) {
    Text(cell, "graph_EndPose", p.graph_EndPose);
    Text(cell, "graph_EndEff", p.graph_EndEff);
    Text(cell, "graph_EndEffLink", p.graph_EndEffLink);
    Text(cell, "graph_LoadingEndPath", p.graph_LoadingEndPath);
    p.graph_bLoadingEndScale = Flag(cell, "graph_bLoadingEndScale");
  }
  p.graph_Param2 = Int(cell, "graph_Param2");
  // 4 and 5 name move modes that no longer exist.
  if (p.graph_Param2 == 4 || p.graph_Param2 == 5) p.graph_Param2 = 0;
  Text(cell, "graph_HitEff", p.graph_HitEff);
  Text(cell, "graph_HitEffLink", p.graph_HitEffLink);
  p.bcache = Flag(cell, "bcache");
  p.bPrePoseDrawInWeapon = Flag(cell, "bPrePoseDrawInWeapon");
  p.bLaunchHideWeapon = Flag(cell, "bLaunchHideWeapon");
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
  static thread_local SRowTitleOrder s_titles;
  CRowCells cell(row, s_titles);
  switch (Int(cell, "ReleaseType")) {
    case 1: HasPreAction = false, HasLoading = false, HasLaunch = true; break;
    case 2: HasPreAction = true, HasLoading = false, HasLaunch = true; break;
    case 3: HasPreAction = false, HasLoading = true, HasLaunch = false; break;
    default: HasPreAction = HasLoading = HasLaunch = false; break;
  }
  TargetType = Int(cell, "TargetType");
  Benefit = Int(cell, "Benefit");
  // Groups of columns many tables lack are passed over when the table has
  // none of them: each of their cells would read "", which leaves a list
  // alone and makes an expression null and a number 0.
  static thread_local SColumnGroup s_targetColumns, s_loadingColumns, s_rateColumns, s_rangeColumns,
      s_timeColumns, s_checkColumns;
  if (s_targetColumns.AnyIn(row, kTargetColumns)) {
    List(cell, "TargetCondition", TargetCondition);
    TargetRadius = One(cell, "TargetRadius");
  } else {
    TargetRadius = nullptr;
  }
  PreTime = One(cell, "PreTime");
  if (s_loadingColumns.AnyIn(row, kLoadingColumns)) {
    LoadingTime = One(cell, "LoadingTime");
    LoadingPeriod = Int(cell, "LoadingPeriod");
  } else {
    LoadingTime = nullptr;
    LoadingPeriod = 0;
  }
  LaunchTime = 0;
  if (s_rateColumns.AnyIn(row, kRateColumns)) {
    CriticalRate = One(cell, "CriticalRate");
    CriticalDmgRate = One(cell, "CriticalDmgRate");
    ExecuteMissRate = One(cell, "ExecuteMissRate");
    ExpressionMissRate = One(cell, "ExpressionMissRate");
    pBreakMissExpr = One(cell, "pBreakMissExpr");
    SearchBenefit = Int(cell, "SearchBenefit");
    SearchStyle = Int(cell, "SearchStyle");
    SearchParam1 = One(cell, "SearchParam1");
  } else {
    CriticalRate = CriticalDmgRate = ExecuteMissRate = ExpressionMissRate = pBreakMissExpr = nullptr;
    SearchBenefit = SearchStyle = 0;
    SearchParam1 = nullptr;
  }
  TargetCount = One(cell, "TargetCount");
  MaxTargetRange = One(cell, "MaxTargetRange");
  MinTargetRange = s_rangeColumns.AnyIn(row, kRangeColumns) ? One(cell, "MinTargetRange") : nullptr;
  // Most tables have no stage script column: their cells would add nothing.
  static thread_local SColumnGroup s_stageColumns;
  if (s_stageColumns.AnyIn(row, kStageColumns))
    for (int i = 0; i < STAGE_SCRIPTS; ++i) List(cell, kStageColumns[i], StageScripts[i]);
  const char* damage = Cell(cell, "DamageMinMax");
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
  CDTime = One(cell, "CDTime");
  PublicCDTime = Int(cell, "PublicCDTime");
  if (s_timeColumns.AnyIn(row, kTimeColumns)) {
    ForbiddenTime = Int(cell, "ForbiddenTime");
    PoseTime = Int(cell, "PoseTime");
    TypeCDId = Int(cell, "TypeCDId");
    NoDamage = Flag(cell, "NoDamage");
    MuseAttack = Flag(cell, "MuseAttack");
    RealDmgTime = Int(cell, "RealDmgTime");
    AddtionShowParam = Int(cell, "AddtionShowParam");
  } else {
    ForbiddenTime = PoseTime = TypeCDId = RealDmgTime = AddtionShowParam = 0;
    NoDamage = MuseAttack = false;
  }
  DmgType = Int(cell, "DmgType");
  if (s_checkColumns.AnyIn(row, kCheckColumns)) {
    bNotCheckAttState = Flag(cell, "bNotCheckAttState");
    bDungeonOnly = Flag(cell, "bDungeonOnly");
  } else {
    bNotCheckAttState = bDungeonOnly = false;
  }
  Special = Int(cell, "Special");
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
