#include "gs_skill/gs_skill_talent_clt_ui_hint.h"

#include <evplat/win32/kernel.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "local_user.h"
#include "client_expression.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_names.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_records.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "ui/evui_richtext.h"
#include "ui/ui_hint_line.h"

namespace {

uint32_t HintClock() { return timeGetTime(); }

enum : uint32_t {
  COLOUR_SKILL_TITLE = 0xFF00FF00u,
  COLOUR_LEVEL_ITEM = 0xFFBBBBBBu,
  COLOUR_DMG_TYPE = 0xFFDDAA11u,
  COLOUR_NEED_WEAPON = 0xFFE01111u,
  COLOUR_INFO = 0xFFE0E0E0u,
  COLOUR_CD_LEFT = 0xFFDDCC11u,
  COLOUR_SKILL_DESC = 0xFFBB8827u,
  COLOUR_TALENT_DESC = 0xFFAA6827u,
  COLOUR_WHITE = 0xFFFFFFFFu,
  COLOUR_NOT_MET = 0xFFFF0000u,
  COLOUR_BUFF_TITLE = 0xFF77AA00u,
};

// The shared text buffer of the skill and talent hints.
char s_text[4096];

int CopyOut(TypedFormatter& f, char* buffer, int size) {
  const std::string text = f.str();
  if (!buffer || size <= 0 || text.size() + 1 > static_cast<size_t>(size)) return -1;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size()) + 1;
}

std::string Formatted(TypedFormatter& f) {
  return CopyOut(f, s_text, static_cast<int>(sizeof s_text)) < 0 ? std::string() : std::string(s_text);
}

std::string Ints(const char* key, std::initializer_list<int32_t> values) {
  TypedFormatter f(LanFind(key));
  for (int32_t v : values) f.PutInt(v);
  return Formatted(f);
}

// An integer and a text, or a C string and an integer, formatted into the
// shared buffer; empty when the text does not fit.
std::string IntText(const char* format, int32_t a, const std::string& b) {
  return FormatBufIntStdString(s_text, static_cast<int>(sizeof s_text), format, a, b) < 0 ? std::string()
                                                                                          : std::string(s_text);
}
std::string TextInt(const char* format, const char* a, int32_t b) {
  return FormatBufCharPtrInt(s_text, static_cast<int>(sizeof s_text), format, a, b) < 0 ? std::string()
                                                                                        : std::string(s_text);
}

ui::SUiRichTextItem TitleItem(const std::string& text, uint32_t colour) {
  return HintText(text, colour, std::atoi(LanFind("font_s_18")), LanFind("font_title"));
}

void Line(ui::EvUiRichText& out, const std::string& text, uint32_t colour) {
  HintAddLine(out, {HintText(text, colour)});
}

void Spacer(ui::EvUiRichText& out) { HintSpacer(out, 2); }

// The pieces of a text split at "\n"; the vector lives for the process.
const std::vector<std::string>& SplitLines(const std::string& text) {
  static std::vector<std::string>* pieces = new std::vector<std::string>();
  pieces->clear();
  size_t at = 0;
  for (;;) {
    const size_t end = text.find('\n', at);
    pieces->push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return *pieces;
}

void DescLines(ui::EvUiRichText& out, std::string text, SExprContent* content, uint32_t colour) {
  Expr_ReplaceStr(text, content);
  for (const std::string& piece : SplitLines(text)) Line(out, piece, colour);
}

// An expression's value for the creature as self (the skill and level in the
// context); `failed` when there is none or it does not evaluate.
int32_t Eval(SkillExpr* expr, CGameCreature* self, int32_t skillId, int32_t level, int32_t failed) {
  CGameExpression* expressions = GetGameExpression();
  if (!expr || !expressions) return failed;
  SExprContent content(self);
  content.self = self;
  content.target = GetUser();
  content.skillId = skillId;
  content.skillLevel = level;
  ExprValue* value = expressions->Execute(expr, &content, 0, false);
  return value ? ExprValue_GetInt(*value) : failed;
}

std::string CostText(int32_t cost) {
  CGameUser* user = GetUser();
  const int party = user ? user->GetData().m_party : 0;
  return TextInt("%s: %d", LanFind(party == 0 || party == 3 ? "msg_energy" : "msg_mp"), cost);
}

// The values of the cost, range, time and cool-down rows: the learned skill's
// through its container, else the class's expressions.
struct SShownValues {
  int32_t cost = 0, maxRange = 0, minRange = 0, preTime = 0, loadingTime = 0, cd = 0;
  bool pre = false, loading = false, launch = false;
  bool hasCd = true;  // an unlearned talent needs its expression
};

SShownValues ValuesOf(CSkillClass* c, CSkillContainer* container, CSkillInstance* shown, CGameCreature* self,
                      int32_t level, int32_t costLevel, bool unlearnedNeedsCdExpr) {
  SShownValues v;
  if (container && shown) {
    v.cost = container->GetSkillUseCost(shown, costLevel);
    v.maxRange = container->GetSkillMaxRange(shown);
    v.minRange = container->GetSkillMinRange(shown);
    container->GetSkillReleaseFlags(shown, &v.pre, &v.loading, &v.launch);
    v.preTime = container->GetSkillPreTime(shown);
    v.loadingTime = container->GetSkillLoadingTime(shown);
    v.cd = container->GetSkillCdTime(shown);
    return v;
  }
  CGameCreature* user = GetUser();
  v.cost = Eval(c->UseMp, self, c->ID, level, 0);
  v.maxRange = c->Release.GetMaxTargetRange(user ? user : self);
  v.minRange = c->Release.GetMinTargetRange(user ? user : self);
  v.pre = c->Release.HasPreAction;
  v.loading = c->Release.HasLoading;
  v.launch = c->Release.HasLaunch;
  v.preTime = Eval(c->Release.PreTime, self, c->ID, level, 0);
  v.loadingTime = Eval(c->Release.LoadingTime, self, c->ID, level, 0);
  v.cd = Eval(c->Release.CDTime, self, c->ID, level, 0);
  if (unlearnedNeedsCdExpr && !c->Release.CDTime) v.hasCd = false;
  return v;
}

// The cost, range, time and cool-down rows shared by skill and talent hints.
void UseRows(ui::EvUiRichText& out, const SShownValues& v, CSkillContainer* learnedIn, int32_t skillId,
             bool learned) {
  Line(out, CostText(v.cost), COLOUR_INFO);
  const std::string range = SkillRangeText(v.maxRange / 20, v.minRange / 20);
  if (!range.empty()) Line(out, range, COLOUR_INFO);
  if (v.pre)
    Line(out, SkillTimeText("MSG_PRETIME", static_cast<uint32_t>(v.preTime)), COLOUR_INFO);
  else if (v.loading)
    Line(out, SkillTimeText("MSG_LOADTIME", static_cast<uint32_t>(v.loadingTime)), COLOUR_INFO);
  else
    Line(out, LanFind("MSG_RELEASE"), COLOUR_INFO);
  if (v.cd <= 0 || !v.hasCd) return;
  Line(out, SkillTimeText("MSG_CD", static_cast<uint32_t>(v.cd)), COLOUR_INFO);
  if (!learned || !learnedIn) return;
  const uint32_t now = g_pfnSkillHintClock();
  const uint32_t end = learnedIn->GetSkillCdEndTime(skillId);
  if (end > now) Line(out, SkillCdLeftText(end - now), COLOUR_CD_LEFT);
}

}  // namespace

uint32_t (*g_pfnSkillHintClock)() = &HintClock;

int FormatBufStdString(char* buffer, int size, const char* format, const std::string& a) {
  TypedFormatter f(format);
  f.PutStdString(a);
  return CopyOut(f, buffer, size);
}

int FormatBufIntStdString(char* buffer, int size, const char* format, int32_t a, const std::string& b) {
  TypedFormatter f(format);
  f.PutInt(a).PutStdString(b);
  return CopyOut(f, buffer, size);
}

int FormatBufCharPtrInt(char* buffer, int size, const char* format, const char* a, int32_t b) {
  TypedFormatter f(format);
  f.PutCharPtr(a).PutInt(b);
  return CopyOut(f, buffer, size);
}

std::string SkillTimeText(const char* family, uint32_t ms) {
  const std::string x = family ? family : "";
  const int32_t s = static_cast<int32_t>(ms / 1000), h = s / 3600, m = (s % 3600) / 60, r = s % 60;
  if (x == "MSG_CD" && h >= 48) return Ints("MSG_CD_DAY1", {s / 86400});
  if (h > 0) return r > 0 ? Ints((x + "_1").c_str(), {h, m, r}) : Ints((x + "_2").c_str(), {h, m});
  if (m > 0) return r > 0 ? Ints((x + "_3").c_str(), {m, r}) : Ints((x + "_4").c_str(), {m});
  if (ms % 1000 != 0) {
    TypedFormatter f(LanFind((x + "_6").c_str()));
    f.PutDouble64(ms / 1000.0);
    return Formatted(f);
  }
  return Ints((x + "_5").c_str(), {s});
}

std::string SkillCdLeftText(uint32_t ms) {
  const int32_t h = static_cast<int32_t>(ms / 3600000u);
  const int32_t s = static_cast<int32_t>(ms / 1000u), m = (s % 3600) / 60, r = s % 60;
  if (h >= 48) return Ints("MSG_CDLEFT_DAY1", {static_cast<int32_t>(ms / 86400000u)});
  if (h > 0) return m > 0 && r == 0 ? Ints("MSG_CDLEFT_2", {h, m}) : Ints("MSG_CDLEFT_1", {h, m, r});
  if (m == 0) return Ints("MSG_CDLEFT_5", {r});
  return r > 0 ? Ints("MSG_CDLEFT_3", {m, r}) : Ints("MSG_CDLEFT_4", {m});
}

std::string SkillRangeText(int32_t shownMax, int32_t shownMin) {
  if (shownMax > 0 && shownMin > 0) return Ints("MSG_DIS_HINT_1", {shownMin, shownMax});
  if (shownMax > 0) return Ints("MSG_DIS_HINT_3", {shownMax});
  if (shownMin > 0) return Ints("MSG_DIS_HINT_2", {shownMin});
  return std::string();
}

void BuildSkillTooltip(ui::EvUiRichText* out, CGameCreature* creature, int32_t skillId, int32_t level) {
  if (!out) return;
  out->Clear();
  CGsSkill* system = FindGsSkill();
  CSkillClass* c = system ? system->GetSkillClass(skillId) : nullptr;
  if (!c) return;
  CGameUser* user = GetUser();
  CSkillContainer* own = creature ? creature->GetSkills() : nullptr;
  CSkillContainer* userSkills = user ? user->GetSkills() : nullptr;
  CSkillInstance* learned = own ? own->FindSkill(skillId) : nullptr;
  CSkillInstance* shown = learned;
  CSkillContainer* shownIn = own;
  if (c->OverlayTalent && userSkills)
    if (CSkillInstance* overlay = userSkills->FindSkill(c->OverlayTalent->ID)) {
      shown = overlay;
      shownIn = userSkills;
    }
  CGameCreature* self = creature ? creature : user;

  ui::SUiRichTextLine title;
  title.items.push_back(TitleItem(c->Name, COLOUR_SKILL_TITLE));
  if ((c->SkillType == 2 && c->SkillMaxLevel > 1) || (c->SkillType >= 3 && c->SkillType <= 5)) {
    title.items.push_back(TitleItem(TextInt("(%s%d)", LanFind("msg_level"), level), COLOUR_LEVEL_ITEM));
  }
  out->AddLine(title);
  if (c->Release.DmgType >= 1 && c->Release.DmgType <= 4) {
    TypedFormatter f(LanFind("MSG_SKILL_TYPE"));
    f.PutCharPtr(GetDamageTypeName(c->Release.DmgType));
    Line(*out, Formatted(f), COLOUR_DMG_TYPE);
  }
  if (!c->IsPassive) {
    CItemInstance* weapon = user ? user->GetWeapon() : nullptr;
    const bool refused = weapon ? !c->CheckNeedWeaponType(user->GetWeaponType()) : !c->NeedWeaponType.empty();
    if (refused) {
      std::string names;
      for (int32_t type : c->NeedWeaponType) names += GetItemTypeName(type);
      TypedFormatter f(LanFind("MSG_SKILL_NEED_WP"));
      f.PutStdString(names);
      Line(*out, Formatted(f), COLOUR_NEED_WEAPON);
    }
    if (self) {
      const SShownValues v = ValuesOf(c, shownIn, shown, self, level, level, false);
      UseRows(*out, v, own, skillId, learned != nullptr);
    }
  }
  CSkillClass* shownClass = shown ? shown->GetClass() : nullptr;
  // How much the creature's damage rate of the type raises a damaging skill.
  if (shownClass && self && shownClass->SkillType == 2 && !shownClass->Release.NoDamage && !shownClass->IsPassive &&
      shownClass->Release.Benefit != 1 && shownClass->Release.DmgType >= 0 && shownClass->Release.DmgType < MAX_DMG_TYPE) {
    const int32_t rate = self->GetData().m_dmg[shownClass->Release.DmgType].percent;
    if (rate > 100) Line(*out, Ints("msg_dmgrate_hint", {rate - 100}), GetItemColorARGB(1));
  }
  // The description of the shown skill's class, else the class's own.
  const std::string& desc = shownClass && !shownClass->Desc.empty() ? shownClass->Desc : c->Desc;
  if (desc.empty()) return;
  Spacer(*out);
  SExprContent content(self);
  content.self = self;
  content.target = user;
  content.skillId = skillId;
  content.skillLevel = level;
  DescLines(*out, desc, &content, COLOUR_SKILL_DESC);
}

void BuildTalentTooltip(ui::EvUiRichText* out, CGameCreature* creature, CSkillClass* talent) {
  if (!out) return;
  out->Clear();
  if (!creature || !talent || !talent->IsTalent) return;
  CSkillContainer* skills = creature->GetSkills();
  if (!skills) return;
  CGameUser* user = GetUser();
  CSkillInstance* learned = skills->FindSkill(talent->ID);
  const int32_t current = learned ? learned->GetLevel() : 0;
  const bool usable = talent->IsUsableTalent();

  HintAddLine(*out, {TitleItem(talent->Name, COLOUR_SKILL_TITLE)});
  {
    TypedFormatter f("%s %d/%d");
    f.PutCharPtr(LanFind("msg_level"))
        .PutInt(current < talent->m_TalentMaxLevel ? current : talent->m_TalentMaxLevel)
        .PutInt(talent->m_TalentMaxLevel);
    Line(*out, Formatted(f), COLOUR_WHITE);
  }
  if (talent->StudyNeedCategoryPoints > 0 &&
      skills->GetCategoryTalentPoints(talent->TalentCategory) < talent->StudyNeedCategoryPoints) {
    Line(*out,
         IntText(LanFind("TALENT_HINT_NEED_SUBCAT"), talent->StudyNeedCategoryPoints,
                 GetTalentCategoryName(talent->TalentCategory)),
         COLOUR_NOT_MET);
  }
  if (talent->StudyNeedTalent != 0 && !skills->FindSkill(talent->StudyNeedTalent)) {
    CGsSkill* system = FindGsSkill();
    CSkillClass* needed = system ? system->GetSkillClass(talent->StudyNeedTalent) : nullptr;
    Line(*out, IntText(LanFind("TALENT_HINT_NEED_TALENT"), 1, needed ? needed->Name : std::string()), COLOUR_NOT_MET);
  }
  if (!talent->IsPassive && !learned && creature->GetData().m_level < talent->GetStudyNeedLevel(1))
    Line(*out, Ints("MSG_NEED_USER_LEV", {talent->GetStudyNeedLevel(1)}), COLOUR_NOT_MET);
  if (usable) {
    const SShownValues v = ValuesOf(talent, skills, learned, creature, 1, 0, true);
    UseRows(*out, v, skills, talent->ID, learned != nullptr);
  }
  std::string desc = talent->TalentDesc;
  if (usable && desc.empty()) desc = talent->Desc;
  if (usable && talent->OverlayTalent && skills->FindSkill(talent->OverlayTalent->ID) &&
      !talent->OverlayTalent->Desc.empty())
    desc = talent->OverlayTalent->Desc;
  SExprContent content(creature);
  content.self = creature;
  content.target = user;
  content.skillId = talent->ID;
  content.skillLevel = current;
  if (!desc.empty()) {
    // An unlearned talent is learned at level 1 for the evaluation only.
    const bool borrowed = !learned && skills->FindOrAddSkill(talent->ID, 1);
    if (borrowed) content.skillLevel = 1;
    DescLines(*out, desc, &content, COLOUR_TALENT_DESC);
    if (borrowed) skills->RemoveSkill(talent->ID);
  }
  if (learned && learned->GetLevel() < talent->m_TalentMaxLevel) {
    Spacer(*out);
    Line(*out, LanFind("TALENT_HINT_NEXTLEV"), COLOUR_WHITE);
    if (!talent->TalentDesc.empty()) {
      const uint8_t was = learned->GetLevel();
      learned->SetLevel(static_cast<uint8_t>(was + 1));
      content.skillLevel = was + 1;
      DescLines(*out, talent->TalentDesc, &content, COLOUR_TALENT_DESC);
      learned->SetLevel(was);
    }
  }
  CSkillContainer* userSkills = user ? user->GetSkills() : nullptr;
  if (userSkills && userSkills->CanStudyTalent(talent->ID, learned ? learned->GetLevel() + 1 : 1)) {
    Spacer(*out);
    Line(*out, LanFind("TALENT_HINT_CLICKSTUDY"), COLOUR_SKILL_TITLE);
  }
}

void BuildBuffTooltip(ui::EvUiRichText* out, CGameCreature* creature, CBuffInstance* buff) {
  if (!out) return;
  out->Clear();
  const CBuffClass* c = buff ? buff->GetClass() : nullptr;
  if (!c) return;
  HintAddLine(*out, {TitleItem(c->Name, COLOUR_BUFF_TITLE)});
  if (c->Desc.empty()) return;
  SExprContent content(creature);
  content.self = creature;
  content.target = GetUser();
  content.buff = buff;
  CReleaseAction* release = buff->GetRelease();
  if (release && release->state >= RELEASE_STATE_PREACT && release->state <= RELEASE_STATE_LAUNCH)
    content.release = release;
  DescLines(*out, c->Desc, &content, COLOUR_TALENT_DESC);
}
