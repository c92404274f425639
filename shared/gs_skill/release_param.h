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

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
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

// The presentation records of a release, used as a vector of them. A skill
// table attaches the same records to every load of a skill, each with some
// forty texts, so records taken with Share are held, not copied, by every
// list that has them. Anything that could change a list - adding, clearing,
// or a reference or iterator that could be written through - first gives it
// records of its own, so no other list sees the change; the records it read
// before stay alive with it, so pointers it gave out stay good as a vector's
// did. A list with records of its own copies them when it is copied.
class CPresentParamList {
 public:
  typedef std::vector<SSkillPresentParam> Records;
  typedef SSkillPresentParam value_type;
  typedef Records::iterator iterator;
  typedef Records::const_iterator const_iterator;

  CPresentParamList() = default;
  CPresentParamList(const CPresentParamList& other) { CopyFrom(other); }
  CPresentParamList(CPresentParamList&&) noexcept = default;
  CPresentParamList& operator=(const CPresentParamList& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }
  CPresentParamList& operator=(CPresentParamList&&) noexcept = default;

  // Holds these records, which nobody changes while lists share them.
  void Share(std::shared_ptr<const Records> records) {
    m_records = std::const_pointer_cast<Records>(std::move(records));
    m_shared = m_records != nullptr;
  }
  // Whether the two lists read the very same records.
  bool SharesWith(const CPresentParamList& other) const { return m_records && m_records == other.m_records; }

  size_t size() const { return m_records ? m_records->size() : 0; }
  bool empty() const { return size() == 0; }
  const SSkillPresentParam& operator[](size_t i) const { return (*m_records)[i]; }
  const SSkillPresentParam& front() const { return m_records->front(); }
  const SSkillPresentParam& back() const { return m_records->back(); }
  const_iterator begin() const { return Read().begin(); }
  const_iterator end() const { return Read().end(); }

  SSkillPresentParam& operator[](size_t i) { return Own()[i]; }
  SSkillPresentParam& front() { return Own().front(); }
  SSkillPresentParam& back() { return Own().back(); }
  iterator begin() { return Own().begin(); }
  iterator end() { return Own().end(); }
  void push_back(const SSkillPresentParam& p) { Own().push_back(p); }
  void push_back(SSkillPresentParam&& p) { Own().push_back(std::move(p)); }
  template <class... Args>
  SSkillPresentParam& emplace_back(Args&&... args) {
    Records& records = Own();
    records.emplace_back(std::forward<Args>(args)...);
    return records.back();
  }
  void assign(size_t count, const SSkillPresentParam& p) { Own().assign(count, p); }
  void clear() { Own().clear(); }

 private:
  static const Records& None();
  const Records& Read() const { return m_records ? *m_records : None(); }
  Records& Own() {
    if (!m_records) {
      m_records = std::make_shared<Records>();
    } else if (m_shared && m_records.use_count() > 1) {
      std::shared_ptr<Records> own = std::make_shared<Records>(*m_records);
      m_readBefore = std::move(m_records);
      m_records = std::move(own);
    }
    m_shared = false;
    return *m_records;
  }
  void CopyFrom(const CPresentParamList& other) {
    if (other.m_shared || !other.m_records) {
      m_records = other.m_records;
      m_shared = other.m_shared;
    } else {
      m_records = std::make_shared<Records>(*other.m_records);
      m_shared = false;
    }
  }

  std::shared_ptr<Records> m_records;  // null: no records
  bool m_shared = false;               // others may hold m_records
  std::shared_ptr<const Records> m_readBefore;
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
  CPresentParamList PresentParams;
};
