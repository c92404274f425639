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

#include "shared/misc/inline_list.h"
#include "shared/misc/table_text.h"

class CGameCreature;
class EvTableRow;
namespace ev_base {
namespace ev_expr {
class EvExprInst;
}
}  // namespace ev_base

// One presentation record, chosen by skill id, weapon type and sex. A
// record read from a table views its texts where the table keeps them (see
// CTableText); a copy of it has texts of its own.
struct SSkillPresentParam {
  enum { SEX_ANY = 2, MISSILE_PARAMS = 6 };

  int32_t ID = 0;
  int32_t WeaponType = 0;
  int32_t Sex = SEX_ANY;
  CTableText Icon;
  CTableText graph_PreStartPose;
  CTableText graph_PreStartEff;
  CTableText graph_PreStartEffLink;
  CTableText graph_PreStartWMPath;
  CTableText graph_PrePose;
  CTableText graph_PreEff;
  CTableText graph_PreEffLink;
  CTableText graph_PreMWPath;
  std::vector<std::string> graph_PreMWEff;
  std::vector<std::string> graph_PreMWEffLink;
  CTableText graph_StartPose;
  CTableText graph_StartEff;
  CTableText graph_StartEffLink;
  CTableText graph_StartPath;
  bool graph_bLoadingStartScale = false;
  CTableText graph_FlyEff;
  uint8_t graph_MissileType = 0;  // 0: no missile
  float graph_MissileParam[MISSILE_PARAMS] = {};
  CTableText graph_SceneEff;
  int32_t graph_SceneEffPos = 0;
  int32_t graph_SceneEffDir = 0;
  CTableText graph_FlyMWPath;
  std::vector<std::string> graph_FlyMWEff;
  std::vector<std::string> graph_FlyMWEffLink;
  bool graph_bFlyMWScale = false;
  CTableText graph_LoadingPose;
  CTableText graph_LoadingEff;
  CTableText graph_LoadingEffLink;
  int32_t graph_LoadingEffTick = 0;
  CTableText graph_LoadingPath;
  bool graph_bLoadingScale = false;
  CTableText graph_EndPose;
  CTableText graph_EndEff;
  CTableText graph_EndEffLink;
  CTableText graph_LoadingEndPath;
  bool graph_bLoadingEndScale = false;
  int32_t graph_Param2 = 0;
  CTableText graph_HitEff;
  CTableText graph_HitEffLink;
  bool bcache = false;
  bool bPrePoseDrawInWeapon = false;
  bool bLaunchHideWeapon = false;
};

// The presentation records of a release, used as a vector of them. A skill
// table attaches the same records to every load of a skill, each with some
// forty texts, so records taken with Share are read where they lie, not
// copied, by every list that has them. Anything that could change a list -
// adding, clearing, or a reference or iterator that could be written
// through - first gives it a copy of its own, so no other list sees the
// change; the records it read before stay alive with it, so pointers it
// gave out stay good (they read the records as they were). A list with
// records of its own copies them when it is copied.
class CPresentParamList {
 public:
  typedef std::vector<SSkillPresentParam> Records;
  typedef SSkillPresentParam value_type;
  typedef Records::iterator iterator;
  typedef const SSkillPresentParam* const_iterator;

  CPresentParamList() = default;
  CPresentParamList(const CPresentParamList& other) { CopyFrom(other); }
  CPresentParamList(CPresentParamList&& other) noexcept { MoveFrom(other); }
  CPresentParamList& operator=(const CPresentParamList& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }
  CPresentParamList& operator=(CPresentParamList&& other) noexcept {
    if (this != &other) MoveFrom(other);
    return *this;
  }

  // Reads the count records from first on, which nobody changes while
  // `keep` (which holds them) lives.
  void Share(std::shared_ptr<const void> keep, const SSkillPresentParam* first, size_t count) {
    m_keep = std::move(keep);
    m_own.clear();
    m_first = first;
    m_count = count;
  }
  // Whether the two lists read the very same records.
  bool SharesWith(const CPresentParamList& other) const {
    return m_count != 0 && m_first == other.m_first && m_count == other.m_count;
  }

  size_t size() const { return m_count; }
  bool empty() const { return m_count == 0; }
  const SSkillPresentParam& operator[](size_t i) const { return m_first[i]; }
  const SSkillPresentParam& front() const { return m_first[0]; }
  const SSkillPresentParam& back() const { return m_first[m_count - 1]; }
  const_iterator begin() const { return m_first; }
  const_iterator end() const { return m_first + m_count; }

  SSkillPresentParam& operator[](size_t i) { return Own()[i]; }
  SSkillPresentParam& front() { return Own().front(); }
  SSkillPresentParam& back() { return Own().back(); }
  iterator begin() { return Own().begin(); }
  iterator end() { return Own().end(); }
  void push_back(const SSkillPresentParam& p) {
    Own().push_back(p);
    Follow();
  }
  void push_back(SSkillPresentParam&& p) {
    Own().push_back(std::move(p));
    Follow();
  }
  template <class... Args>
  SSkillPresentParam& emplace_back(Args&&... args) {
    Own().emplace_back(std::forward<Args>(args)...);
    Follow();
    return m_own.back();
  }
  void assign(size_t count, const SSkillPresentParam& p) {
    Own().assign(count, p);
    Follow();
  }
  void clear() {
    Own().clear();
    Follow();
  }

 private:
  // The list's own records, copied from the shared ones first.
  Records& Own() {
    if (m_keep) {
      m_own.assign(m_first, m_first + m_count);
      m_readBefore = std::move(m_keep);
      m_keep.reset();
      Follow();
    }
    return m_own;
  }
  void Follow() {
    m_first = m_own.data();
    m_count = m_own.size();
  }
  void CopyFrom(const CPresentParamList& other) {
    if (other.m_keep) {
      Share(other.m_keep, other.m_first, other.m_count);
    } else {
      m_keep.reset();
      m_own = other.m_own;
      Follow();
    }
  }
  void MoveFrom(CPresentParamList& other) {
    m_keep = std::move(other.m_keep);
    m_own = std::move(other.m_own);
    m_readBefore = std::move(other.m_readBefore);
    m_first = other.m_first;
    m_count = other.m_count;
    other.m_keep.reset();
    other.m_own.clear();
    other.Follow();
  }

  std::shared_ptr<const void> m_keep;  // null: the records are m_own
  Records m_own;
  const SSkillPresentParam* m_first = nullptr;
  size_t m_count = 0;
  std::shared_ptr<const void> m_readBefore;
};

// The error texts of a condition list, one per condition: a row gives three,
// held in place.
typedef CInlineList<std::string, 3> ConditionErrorList;

struct SReleaseParam {
  typedef ev_base::ev_expr::EvExprInst Expr;
  // The stage scripts, indexed by the stage-script kind.
  enum {
    STAGE_SCRIPTS = 14,
    SPECIAL_COUNT = 16,  // Special lies in 0..15
  };
  static const char* const kStageColumns[STAGE_SCRIPTS];

  // Made with the values Reset(false) gives, every field set once.
  SReleaseParam() {}

  // First, so that an item's overlay row finds them beside its own texts.
  ConditionErrorList TargetConditionErrors;

  // Clears every field; true hands the compiled expressions back to the
  // expression host, false only forgets them. The target-condition texts
  // and the presentation records stay.
  void Reset(bool freeExpressions);
  // Reads the release columns of a table row; with presentation columns,
  // one presentation record is read from the same row and appended. False
  // (logged) when "Special" lies outside 0..15.
  bool LoadFromLine(const EvTableRow& row, bool withPresentation);
  // The same for a reader that holds the cells of the row's line already
  // (LineCells(row), null for a row outside its table).
  bool LoadFromLine(const EvTableRow& row, const uint32_t* lineCells, bool withPresentation);

  // The expressions evaluated with the creature as self and target; 0 when
  // the column was empty.
  int32_t GetTargetCount(CGameCreature* creature) const;
  int32_t GetMaxTargetRange(CGameCreature* creature) const;
  int32_t GetMinTargetRange(CGameCreature* creature) const;

  // The presentation record for the skill, weapon type and sex (sex 2
  // matches either): the only record when there is one; else the first
  // exact match, else the last record of weapon type 0; null when none.
  const SSkillPresentParam* FindGraphParam(int32_t id, int32_t weaponType, int32_t sex) const;

  bool HasPreAction = false;
  bool HasLoading = false;
  bool HasLaunch = false;
  Expr* PreTime = nullptr;
  Expr* LoadingTime = nullptr;
  int32_t LoadingPeriod = 0;
  int32_t LaunchTime = 0;
  std::vector<Expr*> StageScripts[STAGE_SCRIPTS];
  int32_t PublicCDTime = 0;
  Expr* CDTime = nullptr;
  int32_t TypeCDId = 0;  // 0: the skill's (or item's) own id
  int32_t ForbiddenTime = 0;
  int32_t PoseTime = 0;
  int32_t TargetType = 0;
  int32_t Benefit = 0;
  std::vector<Expr*> TargetCondition;
  int32_t Special = 0;
  bool NoDamage = false;
  bool MuseAttack = false;
  int32_t RealDmgTime = 0;
  int32_t SearchBenefit = 0;
  int32_t SearchStyle = 0;
  Expr* SearchParam1 = nullptr;
  Expr* TargetCount = nullptr;
  Expr* MaxTargetRange = nullptr;
  Expr* MinTargetRange = nullptr;
  Expr* TargetRadius = nullptr;
  Expr* DamageMin = nullptr;
  Expr* DamageMax = nullptr;
  Expr* CriticalRate = nullptr;
  Expr* CriticalDmgRate = nullptr;
  Expr* ExecuteMissRate = nullptr;
  Expr* ExpressionMissRate = nullptr;
  Expr* pBreakMissExpr = nullptr;
  int32_t AddtionShowParam = 0;
  int32_t DmgType = 0;
  bool bNotCheckAttState = false;
  bool bDungeonOnly = false;
  CPresentParamList PresentParams;
};
