#include "shared/gs_skill/release_param.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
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

// The cell readers. A title the table lacks gives the value of an empty
// cell without reading one, and an empty cell compiles to nothing, so it is
// not handed to the expression host.
#define EV_CELL_READ inline __attribute__((always_inline))
EV_CELL_READ const char* Cell(const CReleaseCells& cell, int c) { return cell[c]; }
EV_CELL_READ int Int(const CReleaseCells& cell, int c) {
  const char* text = cell.Get(c);
  return text ? ReadCellInt(text) : 0;
}
EV_CELL_READ bool Flag(const CReleaseCells& cell, int c) {
  const char* text = cell.Get(c);
  return text && ReadCellFlag(text);
}
EV_CELL_READ SReleaseParam::Expr* One(CGameExpression* expressions, const CReleaseCells& cell, int c) {
  const char* text = cell.Get(c);
  return text && *text ? expressions->Compile(text) : nullptr;
}
EV_CELL_READ void List(CGameExpression* expressions, const CReleaseCells& cell, int c,
                       std::vector<SReleaseParam::Expr*>& list) {
  const char* text = cell.Get(c);
  if (text && *text) expressions->CompileList(text, list);
}

SReleaseParam::Expr* One(const char* text) {
  CGameExpression* expressions = GetGameExpression();
  return *text ? expressions->Compile(text) : nullptr;
}
// One of the text's pieces, compiled as a text of its own.
SReleaseParam::Expr* OnePiece(const char* begin, const char* end) {
  return ReadTextPiece(begin, end, [](const char* text) { return One(text); });
}

void Free(SReleaseParam::Expr*& expr, bool release) {
  if (release && expr && g_pGameExpression) g_pGameExpression->FreeExpr(expr);
  expr = nullptr;
}
void Free(std::vector<SReleaseParam::Expr*>& list, bool release) {
  for (SReleaseParam::Expr*& expr : list) Free(expr, release);
  list.clear();
}

// Groups of release columns many tables lack: a table that has none of a
// group's columns would read "" into each, which leaves a list alone and
// makes an expression null and a number 0, so the reader sets those.
const int kTargetGroup[] = {C_TargetCondition, C_TargetRadius};
const int kLoadingGroup[] = {C_LoadingTime, C_LoadingPeriod};
const int kRateGroup[] = {C_CriticalRate,   C_CriticalDmgRate, C_ExecuteMissRate, C_ExpressionMissRate,
                          C_pBreakMissExpr, C_SearchBenefit,   C_SearchStyle,     C_SearchParam1};
const int kTimeGroup[] = {C_ForbiddenTime, C_PoseTime,    C_TypeCDId,         C_NoDamage,
                          C_MuseAttack,    C_RealDmgTime, C_AddtionShowParam};
const int kCheckGroup[] = {C_bNotCheckAttState, C_bDungeonOnly};

// The presentation's cells by kind. A record is read just made (every text
// empty, every number 0), where an empty cell or a missing column leaves
// its field as it is: only the columns a table has are read.
struct SPresentText {
  int column;
  CTableText SSkillPresentParam::*field;
};
const SPresentText kPresentTexts[] = {
    {C_graph_PreStartPose, &SSkillPresentParam::graph_PreStartPose},
    {C_graph_PreStartEff, &SSkillPresentParam::graph_PreStartEff},
    {C_graph_PreStartEffLink, &SSkillPresentParam::graph_PreStartEffLink},
    {C_graph_PreStartWMPath, &SSkillPresentParam::graph_PreStartWMPath},
    {C_graph_PrePose, &SSkillPresentParam::graph_PrePose},
    {C_graph_PreEff, &SSkillPresentParam::graph_PreEff},
    {C_graph_PreEffLink, &SSkillPresentParam::graph_PreEffLink},
    {C_graph_PreMWPath, &SSkillPresentParam::graph_PreMWPath},
    {C_graph_StartPose, &SSkillPresentParam::graph_StartPose},
    {C_graph_StartEff, &SSkillPresentParam::graph_StartEff},
    {C_graph_StartEffLink, &SSkillPresentParam::graph_StartEffLink},
    {C_graph_StartPath, &SSkillPresentParam::graph_StartPath},
    {C_graph_FlyEff, &SSkillPresentParam::graph_FlyEff},
    {C_graph_SceneEff, &SSkillPresentParam::graph_SceneEff},
    {C_graph_FlyMWPath, &SSkillPresentParam::graph_FlyMWPath},
    {C_graph_LoadingPose, &SSkillPresentParam::graph_LoadingPose},
    {C_graph_LoadingEff, &SSkillPresentParam::graph_LoadingEff},
    {C_graph_LoadingEffLink, &SSkillPresentParam::graph_LoadingEffLink},
    {C_graph_LoadingPath, &SSkillPresentParam::graph_LoadingPath},
    {C_graph_EndPose, &SSkillPresentParam::graph_EndPose},
    {C_graph_EndEff, &SSkillPresentParam::graph_EndEff},
    {C_graph_EndEffLink, &SSkillPresentParam::graph_EndEffLink},
    {C_graph_LoadingEndPath, &SSkillPresentParam::graph_LoadingEndPath},
    {C_graph_HitEff, &SSkillPresentParam::graph_HitEff},
    {C_graph_HitEffLink, &SSkillPresentParam::graph_HitEffLink},
};
struct SPresentTexts {
  int column;
  std::vector<std::string> SSkillPresentParam::*field;
};
const SPresentTexts kPresentLists[] = {
    {C_graph_PreMWEff, &SSkillPresentParam::graph_PreMWEff},
    {C_graph_PreMWEffLink, &SSkillPresentParam::graph_PreMWEffLink},
    {C_graph_FlyMWEff, &SSkillPresentParam::graph_FlyMWEff},
    {C_graph_FlyMWEffLink, &SSkillPresentParam::graph_FlyMWEffLink},
};
struct SPresentFlag {
  int column;
  bool SSkillPresentParam::*field;
};
const SPresentFlag kPresentFlags[] = {
    {C_graph_bLoadingStartScale, &SSkillPresentParam::graph_bLoadingStartScale},
    {C_graph_bFlyMWScale, &SSkillPresentParam::graph_bFlyMWScale},
    {C_graph_bLoadingScale, &SSkillPresentParam::graph_bLoadingScale},
    {C_graph_bLoadingEndScale, &SSkillPresentParam::graph_bLoadingEndScale},
    {C_bcache, &SSkillPresentParam::bcache},
    {C_bPrePoseDrawInWeapon, &SSkillPresentParam::bPrePoseDrawInWeapon},
    {C_bLaunchHideWeapon, &SSkillPresentParam::bLaunchHideWeapon},
};
template <class T, size_t N>
constexpr size_t Count(const T (&)[N]) {
  return N;
}

// The release columns of the table being loaded, with what follows from
// them for every row: the groups the table has a column of, and the
// presentation columns it has. Found again with the columns, once per table
// and load.
struct SReleaseColumns {
  SColumnsOfLoad<RELEASE_COLUMNS> columns;
  bool target = true, loading = true, rate = true, range = true, stage = true, time = true, check = true;
  const SPresentText* texts[Count(kPresentTexts)] = {};
  const SPresentTexts* lists[Count(kPresentLists)] = {};
  const SPresentFlag* flags[Count(kPresentFlags)] = {};
  int textCount = 0, listCount = 0, flagCount = 0;

  void Follow(const CReleaseCells& cell) {
    target = cell.HasAny(kTargetGroup);
    loading = cell.HasAny(kLoadingGroup);
    rate = cell.HasAny(kRateGroup);
    range = cell.Has(C_MinTargetRange);
    stage = false;
    for (int i = 0; i < SReleaseParam::STAGE_SCRIPTS; ++i) stage = stage || cell.Has(C_BeforeLoadingSelf + i);
    time = cell.HasAny(kTimeGroup);
    check = cell.HasAny(kCheckGroup);
    textCount = listCount = flagCount = 0;
    for (const SPresentText& t : kPresentTexts)
      if (cell.Has(t.column)) texts[textCount++] = &t;
    for (const SPresentTexts& t : kPresentLists)
      if (cell.Has(t.column)) lists[listCount++] = &t;
    for (const SPresentFlag& f : kPresentFlags)
      if (cell.Has(f.column)) flags[flagCount++] = &f;
  }
};

void Texts(const char* cell, std::vector<std::string>& out) {
  if (*cell) AppendPieceTexts(cell, ';', false, out);
}

// Reads into a record just made (every text empty, every number 0). Its
// texts go to the store that lives as long as the record, or with none,
// are copies of their own. Answers whether it gave the record a list.
bool ReadPresentation(const SReleaseColumns& columns, const CReleaseCells& cell, SSkillPresentParam& p,
                      CTableTextStore* store) {
  for (int i = 0; i < columns.textCount; ++i) {
    const SPresentText& t = *columns.texts[i];
    const char* text = cell.Get(t.column);
    if (!text) continue;
    if (store)
      store->SetCell(p.*t.field, text);
    else if (*text)
      p.*t.field = text;
  }
  bool lists = false;
  for (int i = 0; i < columns.listCount; ++i) {
    const SPresentTexts& t = *columns.lists[i];
    const char* text = cell.Get(t.column);
    if (text && *text) {
      Texts(text, p.*t.field);
      lists = true;
    }
  }
  for (int i = 0; i < columns.flagCount; ++i) p.*columns.flags[i]->field = Flag(cell, columns.flags[i]->column);
  if (cell.Has(C_graph_MissileType)) {
    p.graph_MissileType = static_cast<uint8_t>(Int(cell, C_graph_MissileType));
    if (p.graph_MissileType != 0) {
      float* m = p.graph_MissileParam;
      if (sscanf(Cell(cell, C_graph_MissileParam), "%f;%f;%f;%f;%f;%f", &m[0], &m[1], &m[2], &m[3], &m[4],
                 &m[5]) < SSkillPresentParam::MISSILE_PARAMS) {
        if (g_pEvBase)
          if (ev_base::EvLog* log = g_pEvBase->GetRootLog())
            log->Error("SReleaseParam::LoadFromLine: parse 子弹参数 error.\n");
      }
      m[0] /= 1000.0f;
    }
  }
  p.graph_LoadingEffTick = Int(cell, C_graph_LoadingEffTick);
  p.graph_Param2 = Int(cell, C_graph_Param2);
  // 4 and 5 name move modes that no longer exist.
  if (p.graph_Param2 == 4 || p.graph_Param2 == 5) p.graph_Param2 = 0;
  return lists;
}

// Fresh presentation records in blocks of many, one per thread: a table
// of item rows takes a record for each row, and one block for each cost
// more than reading the row's presentation cells. A list holds its record
// as shared (so changing it gives the list a copy of its own), and the
// block lives while any list holds one of its records. A record is made
// when it is taken, just before it is read into, not with its block: the
// block's memory is then written once, while it is at hand. The block keeps
// the texts its records read, so they live exactly as long as the records.
class CPresentBlock {
 public:
  // Under 64 KiB, which the allocator frees without first sorting every
  // small block it holds.
  enum { RECORDS = 48 };
  CPresentBlock() {}  // the room stays unwritten until records are taken
  ~CPresentBlock() {
    // Records whose texts all lie in the block's store and whose lists are
    // empty hold nothing else: their ends would only read them again, long
    // out of the caches, to find nothing to free.
    if (!m_holdsLists) return;
    for (size_t i = m_made; i-- > 0;) Records()[i].~SSkillPresentParam();
  }
  CPresentBlock(const CPresentBlock&) = delete;
  CPresentBlock& operator=(const CPresentBlock&) = delete;

  bool Full() const { return m_made == RECORDS; }
  // Every member has its starting value in the declaration, so a record
  // made this way equals a value-initialised one.
  // Where the next record will be made.
  SSkillPresentParam* Next() { return Records() + m_made; }
  SSkillPresentParam* Take() { return ::new (static_cast<void*>(Records() + m_made++)) SSkillPresentParam; }
  CTableTextStore& Texts() { return m_texts; }
  // A record of the block was given a list, memory of its own to free.
  void HoldsLists() { m_holdsLists = true; }

 private:
  SSkillPresentParam* Records() { return reinterpret_cast<SSkillPresentParam*>(m_room); }
  size_t m_made = 0;
  bool m_holdsLists = false;
  CTableTextStore m_texts{4096};
  alignas(SSkillPresentParam) unsigned char m_room[RECORDS * sizeof(SSkillPresentParam)];
};
static_assert(sizeof(CPresentBlock) + 64 < 64 * 1024, "a block with its count stays under 64 KiB");
thread_local std::shared_ptr<CPresentBlock> t_presentBlock;

// The list's one record, just made, for an empty list, with the store of
// its block for its texts; it may be written until the list is handed on.
SSkillPresentParam& TakePooledRecord(CPresentParamList& list, CTableTextStore** texts, CPresentBlock** from) {
  std::shared_ptr<CPresentBlock>& block = t_presentBlock;
  if (!block || block->Full()) block = std::make_shared<CPresentBlock>();
  // The list takes its hold on the block before the record is written: the
  // hold is a locked add, which waits for every store still on its way, and
  // the record's stores are mostly misses.
  list.Share(block, block->Next(), 1);
  SSkillPresentParam* record = block->Take();
  *texts = &block->Texts();
  *from = block.get();
  return *record;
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
  return LoadFromLine(row, LineCells(row), withPresentation);
}

bool SReleaseParam::LoadFromLine(const EvTableRow& row, const uint32_t* lineCells, bool withPresentation) {
  static thread_local SReleaseColumns s_columns;
  const CReleaseCells cell(row, lineCells, s_columns.columns, kReleaseTitles);
  if (cell.Renewed()) s_columns.Follow(cell);
  // A row outside its table reads "" everywhere, which every group's
  // passing over gives as well.
  const SReleaseColumns& has = s_columns;
  CGameExpression* const expressions = GetGameExpression();
  // The stages of each release type, read from a table: the types of a
  // table's rows follow no order a test of each could guess.
  enum { PRE_ACTION = 1, LOADING = 2, LAUNCH = 4 };
  static constexpr uint8_t kTypeStages[4] = {0, LAUNCH, PRE_ACTION | LAUNCH, LOADING};
  const unsigned type = static_cast<unsigned>(Int(cell, C_ReleaseType));
  const unsigned stages = kTypeStages[type < 4 ? type : 0];
  HasPreAction = stages & PRE_ACTION;
  HasLoading = stages & LOADING;
  HasLaunch = stages & LAUNCH;
  TargetType = Int(cell, C_TargetType);
  Benefit = Int(cell, C_Benefit);
  if (has.target) {
    List(expressions, cell, C_TargetCondition, TargetCondition);
    TargetRadius = One(expressions, cell, C_TargetRadius);
  } else {
    TargetRadius = nullptr;
  }
  PreTime = One(expressions, cell, C_PreTime);
  if (has.loading) {
    LoadingTime = One(expressions, cell, C_LoadingTime);
    LoadingPeriod = Int(cell, C_LoadingPeriod);
  } else {
    LoadingTime = nullptr;
    LoadingPeriod = 0;
  }
  LaunchTime = 0;
  if (has.rate) {
    CriticalRate = One(expressions, cell, C_CriticalRate);
    CriticalDmgRate = One(expressions, cell, C_CriticalDmgRate);
    ExecuteMissRate = One(expressions, cell, C_ExecuteMissRate);
    ExpressionMissRate = One(expressions, cell, C_ExpressionMissRate);
    pBreakMissExpr = One(expressions, cell, C_pBreakMissExpr);
    SearchBenefit = Int(cell, C_SearchBenefit);
    SearchStyle = Int(cell, C_SearchStyle);
    SearchParam1 = One(expressions, cell, C_SearchParam1);
  } else {
    CriticalRate = CriticalDmgRate = ExecuteMissRate = ExpressionMissRate = pBreakMissExpr = nullptr;
    SearchBenefit = SearchStyle = 0;
    SearchParam1 = nullptr;
  }
  TargetCount = One(expressions, cell, C_TargetCount);
  MaxTargetRange = One(expressions, cell, C_MaxTargetRange);
  MinTargetRange = has.range ? One(expressions, cell, C_MinTargetRange) : nullptr;
  static_assert(C_ReleaseEndTarget - C_BeforeLoadingSelf + 1 == STAGE_SCRIPTS, "the stage columns in order");
  if (has.stage)
    for (int i = 0; i < STAGE_SCRIPTS; ++i) List(expressions, cell, C_BeforeLoadingSelf + i, StageScripts[i]);
  const char* damage = cell.Get(C_DamageMinMax);
  if (damage && *damage) {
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
  CDTime = One(expressions, cell, C_CDTime);
  PublicCDTime = Int(cell, C_PublicCDTime);
  if (has.time) {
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
  if (has.check) {
    bNotCheckAttState = Flag(cell, C_bNotCheckAttState);
    bDungeonOnly = Flag(cell, C_bDungeonOnly);
  } else {
    bNotCheckAttState = bDungeonOnly = false;
  }
  Special = Int(cell, C_Special);
  if (withPresentation) {
    // A row read again under a repeated id appends to the records it has,
    // which are then the list's own, with texts of their own.
    CTableTextStore* texts = nullptr;
    CPresentBlock* block = nullptr;
    SSkillPresentParam& record =
        PresentParams.empty() ? TakePooledRecord(PresentParams, &texts, &block) : PresentParams.emplace_back();
    if (ReadPresentation(has, cell, record, texts) && block) block->HoldsLists();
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
