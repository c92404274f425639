#include "shared/gs_skill/release_param.h"

#include <cstdio>
#include <cstdlib>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_text_util.h"
#include "base/data/ev_table.h"
#include "shared/misc/game_res_table.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/text_pieces.h"

namespace {

const char* Cell(const EvTableRow& row, const char* title) { return GetRowCell(row, title); }
int Int(const EvTableRow& row, const char* title) { return CellAtoi(Cell(row, title)); }
bool Flag(const EvTableRow& row, const char* title) { return Int(row, title) != 0; }

SReleaseParam::Expr* One(const char* text) { return GetGameExpression()->Compile(text); }
SReleaseParam::Expr* One(const EvTableRow& row, const char* title) { return One(Cell(row, title)); }
// One of the text's pieces, compiled as a text of its own.
SReleaseParam::Expr* OnePiece(const char* begin, const char* end) {
  return ReadTextPiece(begin, end, [](const char* text) { return One(text); });
}
void List(const EvTableRow& row, const char* title, std::vector<SReleaseParam::Expr*>& list) {
  GetGameExpression()->CompileList(Cell(row, title), list);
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
  if (*cell) EvStrSplit(cell, ";", out, false);
}

void ReadPresentation(const EvTableRow& row, SSkillPresentParam& p) {
  p.graph_PreStartPose = Cell(row, "graph_PreStartPose");
  p.graph_PreStartEff = Cell(row, "graph_PreStartEff");
  p.graph_PreStartEffLink = Cell(row, "graph_PreStartEffLink");
  p.graph_PreStartWMPath = Cell(row, "graph_PreStartWMPath");
  p.graph_PrePose = Cell(row, "graph_PrePose");
  p.graph_PreEff = Cell(row, "graph_PreEff");
  p.graph_PreEffLink = Cell(row, "graph_PreEffLink");
  p.graph_PreMWPath = Cell(row, "graph_PreMWPath");
  Texts(Cell(row, "graph_PreMWEff"), p.graph_PreMWEff);
  Texts(Cell(row, "graph_PreMWEffLink"), p.graph_PreMWEffLink);
  p.graph_StartPose = Cell(row, "graph_StartPose");
  p.graph_StartEff = Cell(row, "graph_StartEff");
  p.graph_StartEffLink = Cell(row, "graph_StartEffLink");
  p.graph_StartPath = Cell(row, "graph_StartPath");
  p.graph_bLoadingStartScale = Flag(row, "graph_bLoadingStartScale");
  p.graph_FlyEff = Cell(row, "graph_FlyEff");
  p.graph_MissileType = static_cast<uint8_t>(Int(row, "graph_MissileType"));
  if (p.graph_MissileType != 0) {
    float* m = p.graph_MissileParam;
    if (sscanf(Cell(row, "graph_MissileParam"), "%f;%f;%f;%f;%f;%f", &m[0], &m[1], &m[2], &m[3], &m[4],
               &m[5]) < SSkillPresentParam::MISSILE_PARAMS) {
      if (g_pEvBase)
        if (ev_base::EvLog* log = g_pEvBase->GetRootLog())
          log->Error("SReleaseParam::LoadFromLine: parse 子弹参数 error.\n");
    }
    m[0] /= 1000.0f;
  }
  p.graph_SceneEff = Cell(row, "graph_SceneEff");
  p.graph_FlyMWPath = Cell(row, "graph_FlyMWPath");
  Texts(Cell(row, "graph_FlyMWEff"), p.graph_FlyMWEff);
  Texts(Cell(row, "graph_FlyMWEffLink"), p.graph_FlyMWEffLink);
  p.graph_bFlyMWScale = Flag(row, "graph_bFlyMWScale");
  p.graph_LoadingPose = Cell(row, "graph_LoadingPose");
  p.graph_LoadingEff = Cell(row, "graph_LoadingEff");
  p.graph_LoadingEffLink = Cell(row, "graph_LoadingEffLink");
  p.graph_LoadingEffTick = Int(row, "graph_LoadingEffTick");
  p.graph_LoadingPath = Cell(row, "graph_LoadingPath");
  p.graph_bLoadingScale = Flag(row, "graph_bLoadingScale");
  p.graph_EndPose = Cell(row, "graph_EndPose");
  p.graph_EndEff = Cell(row, "graph_EndEff");
  p.graph_EndEffLink = Cell(row, "graph_EndEffLink");
  p.graph_LoadingEndPath = Cell(row, "graph_LoadingEndPath");
  p.graph_bLoadingEndScale = Flag(row, "graph_bLoadingEndScale");
  p.graph_Param2 = Int(row, "graph_Param2");
  // 4 and 5 name move modes that no longer exist.
  if (p.graph_Param2 == 4 || p.graph_Param2 == 5) p.graph_Param2 = 0;
  p.graph_HitEff = Cell(row, "graph_HitEff");
  p.graph_HitEffLink = Cell(row, "graph_HitEffLink");
  p.bcache = Flag(row, "bcache");
  p.bPrePoseDrawInWeapon = Flag(row, "bPrePoseDrawInWeapon");
  p.bLaunchHideWeapon = Flag(row, "bLaunchHideWeapon");
}

int32_t Evaluate(SReleaseParam::Expr* expr, CGameCreature* creature) {
  if (!expr) return 0;
  SExprContent content;
  content.self = content.target = creature;
  return GetGameExpression()->GetExprInteger(expr, &content, 0);
}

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
  switch (Int(row, "ReleaseType")) {
    case 1: HasPreAction = false, HasLoading = false, HasLaunch = true; break;
    case 2: HasPreAction = true, HasLoading = false, HasLaunch = true; break;
    case 3: HasPreAction = false, HasLoading = true, HasLaunch = false; break;
    default: HasPreAction = HasLoading = HasLaunch = false; break;
  }
  TargetType = Int(row, "TargetType");
  Benefit = Int(row, "Benefit");
  List(row, "TargetCondition", TargetCondition);
  TargetRadius = One(row, "TargetRadius");
  PreTime = One(row, "PreTime");
  LoadingTime = One(row, "LoadingTime");
  LoadingPeriod = Int(row, "LoadingPeriod");
  LaunchTime = 0;
  CriticalRate = One(row, "CriticalRate");
  CriticalDmgRate = One(row, "CriticalDmgRate");
  ExecuteMissRate = One(row, "ExecuteMissRate");
  ExpressionMissRate = One(row, "ExpressionMissRate");
  pBreakMissExpr = One(row, "pBreakMissExpr");
  SearchBenefit = Int(row, "SearchBenefit");
  SearchStyle = Int(row, "SearchStyle");
  SearchParam1 = One(row, "SearchParam1");
  TargetCount = One(row, "TargetCount");
  MaxTargetRange = One(row, "MaxTargetRange");
  MinTargetRange = One(row, "MinTargetRange");
  for (int i = 0; i < STAGE_SCRIPTS; ++i) List(row, kStageColumns[i], StageScripts[i]);
  const char* damage = Cell(row, "DamageMinMax");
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
  CDTime = One(row, "CDTime");
  PublicCDTime = Int(row, "PublicCDTime");
  ForbiddenTime = Int(row, "ForbiddenTime");
  PoseTime = Int(row, "PoseTime");
  TypeCDId = Int(row, "TypeCDId");
  NoDamage = Flag(row, "NoDamage");
  MuseAttack = Flag(row, "MuseAttack");
  RealDmgTime = Int(row, "RealDmgTime");
  AddtionShowParam = Int(row, "AddtionShowParam");
  DmgType = Int(row, "DmgType");
  bNotCheckAttState = Flag(row, "bNotCheckAttState");
  bDungeonOnly = Flag(row, "bDungeonOnly");
  Special = Int(row, "Special");
  if (withPresentation) {
    PresentParams.emplace_back();
    ReadPresentation(row, PresentParams.back());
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
