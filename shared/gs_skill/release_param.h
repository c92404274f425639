// The release parameters of a skill, a buff or a usable item: its kind
// (pre-action, loading, launch), timings and cool-downs, targeting, damage,
// the expression scripts of each stage, and the presentation records that
// name poses, effects and missiles for the client. The skill and buff rows
// and the item rows read them with the same reader; item rows carry their
// presentation columns ("graph_...") in the row itself.
//
// The compiled expressions belong to the game expression host; Reset(true)
// hands them back to it, Reset(false) only forgets them (a fresh record).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CGameCreature;
class EvTableRow;
namespace ev_base {
namespace ev_expr {
class EvExprInst;
}
}  // namespace ev_base

// One presentation record, chosen by skill id, weapon type and sex.
struct SSkillPresentParam {
  enum { SEX_ANY = 2, MISSILE_PARAMS = 6 };

  int32_t ID = 0;
  int32_t WeaponType = 0;
  int32_t Sex = SEX_ANY;
  std::string Icon;
  std::string graph_PreStartPose;
  std::string graph_PreStartEff;
  std::string graph_PreStartEffLink;
  std::string graph_PreStartWMPath;
  std::string graph_PrePose;
  std::string graph_PreEff;
  std::string graph_PreEffLink;
  std::string graph_PreMWPath;
  std::vector<std::string> graph_PreMWEff;
  std::vector<std::string> graph_PreMWEffLink;
  std::string graph_StartPose;
  std::string graph_StartEff;
  std::string graph_StartEffLink;
  std::string graph_StartPath;
  bool graph_bLoadingStartScale = false;
  std::string graph_FlyEff;
  uint8_t graph_MissileType = 0;  // 0: no missile
  float graph_MissileParam[MISSILE_PARAMS] = {};
  std::string graph_SceneEff;
  int32_t graph_SceneEffPos = 0;
  int32_t graph_SceneEffDir = 0;
  std::string graph_FlyMWPath;
  std::vector<std::string> graph_FlyMWEff;
  std::vector<std::string> graph_FlyMWEffLink;
  bool graph_bFlyMWScale = false;
  std::string graph_LoadingPose;
  std::string graph_LoadingEff;
  std::string graph_LoadingEffLink;
  int32_t graph_LoadingEffTick = 0;
  std::string graph_LoadingPath;
  bool graph_bLoadingScale = false;
  std::string graph_EndPose;
  std::string graph_EndEff;
  std::string graph_EndEffLink;
  std::string graph_LoadingEndPath;
  bool graph_bLoadingEndScale = false;
  int32_t graph_Param2 = 0;
  std::string graph_HitEff;
  std::string graph_HitEffLink;
  bool bcache = false;
  bool bPrePoseDrawInWeapon = false;
  bool bLaunchHideWeapon = false;
};

struct SReleaseParam {
  typedef ev_base::ev_expr::EvExprInst Expr;
  // The stage scripts, indexed by the stage-script kind.
  enum {
    STAGE_SCRIPTS = 14,
    SPECIAL_COUNT = 16,  // Special lies in 0..15
  };
  static const char* const kStageColumns[STAGE_SCRIPTS];

  SReleaseParam() { Reset(false); }

  // Clears every field; true hands the compiled expressions back to the
  // expression host, false only forgets them. The target-condition texts
  // and the presentation records stay.
  void Reset(bool freeExpressions);
  // Reads the release columns of a table row; with presentation columns,
  // one presentation record is read from the same row and appended. False
  // (logged) when "Special" lies outside 0..15.
  bool LoadFromLine(const EvTableRow& row, bool withPresentation);

  // The expressions evaluated with the creature as self and target; 0 when
  // the column was empty.
  int32_t GetTargetCount(CGameCreature* creature) const;
  int32_t GetMaxTargetRange(CGameCreature* creature) const;
  int32_t GetMinTargetRange(CGameCreature* creature) const;

  // The presentation record for the skill, weapon type and sex (sex 2
  // matches either): the only record when there is one; else the first
  // exact match, else the last record of weapon type 0; null when none.
  const SSkillPresentParam* FindGraphParam(int32_t id, int32_t weaponType, int32_t sex) const;

  bool HasPreAction, HasLoading, HasLaunch;
  Expr* PreTime;
  Expr* LoadingTime;
  int32_t LoadingPeriod;
  int32_t LaunchTime;
  std::vector<Expr*> StageScripts[STAGE_SCRIPTS];
  int32_t PublicCDTime;
  Expr* CDTime;
  int32_t TypeCDId;  // 0: the skill's (or item's) own id
  int32_t ForbiddenTime;
  int32_t PoseTime;
  int32_t TargetType;
  int32_t Benefit;
  std::vector<Expr*> TargetCondition;
  int32_t Special;
  bool NoDamage;
  bool MuseAttack;
  int32_t RealDmgTime;
  int32_t SearchBenefit;
  int32_t SearchStyle;
  Expr* SearchParam1;
  Expr* TargetCount;
  Expr* MaxTargetRange;
  Expr* MinTargetRange;
  Expr* TargetRadius;
  Expr* DamageMin;
  Expr* DamageMax;
  Expr* CriticalRate;
  Expr* CriticalDmgRate;
  Expr* ExecuteMissRate;
  Expr* ExpressionMissRate;
  Expr* pBreakMissExpr;
  int32_t AddtionShowParam;
  int32_t DmgType;
  bool bNotCheckAttState;
  bool bDungeonOnly;
  std::vector<std::string> TargetConditionErrors;
  std::vector<SSkillPresentParam> PresentParams;
};
