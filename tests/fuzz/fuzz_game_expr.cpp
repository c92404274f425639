// Game expression texts as the data tables carry them, compiled by the game's
// expression host with every shared function registered and evaluated
// against a context of two creatures in the small fuzz world (a release, an
// item in the target's bags, a buff), then rendered as text. The first byte
// chooses: bit 0 the undo flag, bit 1 the text is a ";" list, bit 2 the
// target and self are the same creature, bit 3 no release in the context.
// Each input starts from the same state, whatever the inputs before it did.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/core/ev_random.h"
#include "shared/misc/game_expression.h"
#include "support/fuzz_creature.h"

namespace {

// The ids the two creatures are made with for every input: an expression that
// names an object id sees the same ids every time.
constexpr uint32_t kTargetId = 9001;
constexpr uint32_t kSelfId = 9002;

struct SExprWorld {
  CGameCreature* target = nullptr;
  CGameCreature* self = nullptr;
  CItemInstance* item = nullptr;
  ev_base::ev_expr::EvExprInst* idle = nullptr;
};

// Every input starts from the same state: the stand-in systems emptied, two
// creatures made afresh (health, enemies, hate, buffs, bags and all) and
// destroyed again after the input, so a finding replays alone.
void Begin(SExprWorld& w) {
  evfuzz::SCreatureWorld& cw = evfuzz::CreatureWorld();
  static bool once = [] {
    GetGameExpression()->SetLogCompileError(false);
    return true;
  }();
  (void)once;
  SetCurrentRelease(nullptr);
  // Random functions draw the same numbers for every input.
  std::srand(1);
  EvSRand(1);
  w.target = static_cast<CGameCreature*>(cw.world->CreateObject(1004, kTargetId, 0, 0));
  w.self = static_cast<CGameCreature*>(cw.world->CreateObject(1004, kSelfId, 0, 0));
  if (!w.target || !w.self) {
    fprintf(stderr, "game_expr: the two creatures could not be made\n");
    abort();
  }
  for (CGameCreature* c : {w.target, w.self}) {
    c->OnEnterWorld();
    c->EnterScene(cw.scene, 50, 50, 0);
    SCreData& d = c->GetData();
    d.m_level = 20;
    d.m_maxHp.base = 1000;
    d.m_hp = 1000;
    d.m_maxMp.base = 300;
    d.m_mp = 300;
  }
  for (CGameCreature* c : {w.target, w.self}) c->GetBag()->RemoveAllItems(true, true);
  CItemClass* cls = GetGsItem()->FindItemClass(5);
  if (!cls) {
    cls = &static_cast<CTestResTable<CItemClass>*>(GetGsItem()->GetItemTable())->Add(5);
    cls->m_ID = 5;
    cls->m_Type = 50;
    cls->m_Name = "thing";
  }
  CSkillClass* skill = GetGsSkill()->GetSkillClass(3);
  if (!skill) {
    skill = &static_cast<CTestResTable<CSkillClass>*>(GetGsSkill()->GetSkillTable())->Add(3);
    skill->ID = 3;
  }
  skill->SkillMaxLevel = 5;
  skill->SkillStudyNeedLev = {1, 5, 10};
  w.item = GetGsItem()->CreateItem(5, 0, 0, 0);
  if (!w.target->GetBag()->AddItem(w.item, false, 0)) abort();
  w.target->GetSkills()->AddBuffById(7, 2, w.self, 2, 1, 2, 1);
  CGameExpression* host = GetGameExpression();
  host->m_fRewardRate = 1.0f;
  host->ClearDamages();
}

// Leaves nothing of the input behind: the host's last context points at no
// creature, the stand-ins hold none, and the world is empty again.
void End(SExprWorld& w) {
  CGameExpression* host = GetGameExpression();
  if (!w.idle) w.idle = host->Compile("0");
  SExprContent none(nullptr);
  if (w.idle) host->Execute(w.idle, &none, 0, true);
  host->ClearDamages();
  SetCurrentRelease(nullptr);
  evfuzz::SCreatureWorld& cw = evfuzz::CreatureWorld();
  cw.world->DestroyObject(w.target, true);
  cw.world->DestroyObject(w.self, true);
  cw.world->CompletePendingDestructions();
  w.target = w.self = nullptr;
  w.item = nullptr;
  evfuzz::CheckCreatureWorldEmpty("game_expr");
}

// Runs one input from the fixed state and gives what it computed.
std::string RunInput(SExprWorld& w, uint8_t flags, const std::string& text) {
  Begin(w);
  CGameExpression* host = GetGameExpression();
  CReleaseAction release;
  release.kind = 1 + (flags >> 4) % 3;
  CSkillInstance learned;
  learned.SetLevel(2);
  CBuffInstance buff;
  buff.m_casterId = static_cast<uint32_t>(w.self->GetObjectId());
  release.sourceId = 3;
  release.skill = &learned;
  release.buff = &buff;
  release.caster = w.self;
  release.target.kind = 1;
  release.target.creature = w.target;
  SExprContent ctx(w.target);
  ctx.self = (flags & 4) ? w.target : w.self;
  ctx.item = w.item;
  ctx.targetItemSerial = w.item->m_Serial;
  if (!(flags & 8)) ctx.release = &release;
  const int undo = flags & 1;
  std::vector<ev_base::ev_expr::EvExprInst*> list;
  if (flags & 2) host->CompileList(text.c_str(), list);
  else if (ev_base::ev_expr::EvExprInst* e = host->Compile(text.c_str())) list.push_back(e);
  std::string transcript;
  char rendered[512];
  for (ev_base::ev_expr::EvExprInst* e : list) {
    transcript += std::to_string(host->GetExprInteger(e, &ctx, undo)) + ";";
    host->Execute(e, &ctx, undo ^ 1, true);
    host->EvalString(e, rendered, sizeof rendered);
    transcript += rendered;
    transcript += ";";
    host->EvalString(e, rendered, 6);
    transcript += rendered;
    transcript += ";";
  }
  transcript += host->GetExprBoolList(list, &ctx) ? "T" : "F";
  const SCreData& d = w.target->GetData();
  transcript += ";" + std::to_string(d.m_hp) + ";" + std::to_string(d.m_mp) + ";" +
                std::to_string(w.target->m_enemies.size()) + ";" + std::to_string(w.self->m_enemies.size());
  for (ev_base::ev_expr::EvExprInst* e : list) host->FreeExpr(e);
  End(w);
  return transcript;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static SExprWorld w;
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string first = RunInput(w, flags, text);
#ifdef EV_FUZZ_REPLAY
  // The replay runs every input twice: what the first run left behind must
  // not change what the second computes.
  const std::string second = RunInput(w, flags, text);
  if (first != second) {
    fprintf(stderr, "game_expr: the same input computed\n  %s\nthen\n  %s\n", first.c_str(), second.c_str());
    abort();
  }
#endif
  return 0;
}
