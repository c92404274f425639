// Game expression texts as the data tables carry them, compiled by the game's
// expression host with every shared function registered and evaluated
// against a context of two creatures in the small fuzz world (a release, an
// item in the target's bags, a buff), then rendered as text. The first byte
// chooses: bit 0 the undo flag, bit 1 the text is a ";" list, bit 2 the
// target and self are the same creature, bit 3 no release in the context.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/misc/game_expression.h"
#include "support/fuzz_creature.h"

namespace {

struct SExprWorld {
  CGameCreature* target = nullptr;
  CGameCreature* self = nullptr;
  CItemInstance* item = nullptr;
};

// Made once; the creatures are put back to full health before every input.
SExprWorld& World() {
  static SExprWorld w = [] {
    evfuzz::SCreatureWorld& cw = evfuzz::CreatureWorld();
    SExprWorld s;
    s.target = static_cast<CGameCreature*>(cw.world->CreateObject(1004, 0, 0, 0));
    s.self = static_cast<CGameCreature*>(cw.world->CreateObject(1004, 0, 0, 0));
    for (CGameCreature* c : {s.target, s.self}) {
      c->OnEnterWorld();
      c->EnterScene(cw.scene, 50, 50, 0);
    }
    GetGameExpression()->SetLogCompileError(false);
    return s;
  }();
  return w;
}

void Refresh(SExprWorld& w) {
  ExprStandIns_Reset();
  for (CGameCreature* c : {w.target, w.self}) {
    SCreData& d = c->GetData();
    d.m_level = 20;
    d.m_maxHp.base = 1000;
    d.m_hp = 1000;
    d.m_maxMp.base = 300;
    d.m_mp = 300;
    c->m_bDead = 0;
  }
  for (CGameCreature* c : {w.target, w.self}) c->GetBag()->RemoveAllItems(true, true);
  CItemClass* cls = GetGsItem()->FindItemClass(5);
  if (!cls) {
    cls = &static_cast<CTestResTable<CItemClass>*>(GetGsItem()->GetItemTable())->Add(5);
    cls->m_ID = 5;
    cls->m_Type = 50;
    cls->m_Name = "thing";
  }
  CSkillClass skill;
  skill.id = 3;
  skill.maxLevel = 5;
  skill.studyLevels = {1, 5, 10};
  GetGsSkill()->m_skills[3] = skill;
  w.item = GetGsItem()->CreateItem(5, 0, 0, 0);
  if (!w.target->GetBag()->AddItem(w.item, false, 0)) abort();
  GetSkillState(w.target)->AddBuffById(7, 2, w.self, 2, 1, 2, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SExprWorld& w = World();
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  Refresh(w);
  CGameExpression* host = GetGameExpression();
  host->m_fRewardRate = 1.0f;
  CReleaseAction release;
  release.kind = 1 + (flags >> 4) % 3;
  release.skillId = 3;
  release.skillLevel = 2;
  release.caster = w.self;
  release.target.kind = 1;
  release.target.creature = w.target;
  release.buffCasterId = static_cast<int32_t>(w.self->GetObjectId());
  SExprContent ctx(w.target);
  ctx.self = (flags & 4) ? w.target : w.self;
  ctx.item = w.item;
  ctx.targetItemSerial = w.item->m_Serial;
  if (!(flags & 8)) ctx.release = &release;
  const int undo = flags & 1;
  std::vector<ev_base::ev_expr::EvExprInst*> list;
  if (flags & 2) host->CompileList(text.c_str(), list);
  else if (ev_base::ev_expr::EvExprInst* e = host->Compile(text.c_str())) list.push_back(e);
  char rendered[512];
  for (ev_base::ev_expr::EvExprInst* e : list) {
    host->GetExprInteger(e, &ctx, undo);
    host->Execute(e, &ctx, undo ^ 1, true);
    host->EvalString(e, rendered, sizeof rendered);
    host->EvalString(e, rendered, 6);
  }
  host->GetExprBoolList(list, &ctx);
  for (ev_base::ev_expr::EvExprInst* e : list) host->FreeExpr(e);
  host->ClearDamages();
  return 0;
}
