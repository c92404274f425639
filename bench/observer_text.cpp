// The GM observer's drawing pass: CUiGmCmd::DrawObserve over a full record
// (creature state with twenty enemies, AI lists), every line formatted by
// the typed formatter and queued on a font, against the same lines written
// with snprintf and queued the same way. Ratios are medians of the
// repetitions (CPU time).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "ev_bench_ratio.h"
#include "shared/gs_misc/observe_data.h"
#include "ui/evui_interfaces.h"
#include "ui/ui_gm_cmd.h"

namespace {

// A drawn line as a font queues it until its flush.
struct SQueued {
  std::string text;
  ui::SUiRect rect;
  uint32_t colour;
};

class QueueFont : public ui::IUiFont {
 public:
  void ReleaseResources() override {}
  void ResetCache() override {}
  void DrawText(const char* text, const ui::SUiRect& rect, const uint32_t* colour, bool, uint32_t, bool,
                const ui::SUiRect*, int32_t) override {
    queue.push_back({text, rect, colour ? *colour : 0});
  }
  void Flush() override { queue.clear(); }
  int32_t GetTextWidth(const char*, int32_t, int32_t) override { return 0; }
  bool GetCharIndexAtWidth(int32_t, int32_t*, bool*, bool*, const char*, int32_t, int32_t) override { return false; }
  bool GetCharIndexAtPoint(const ui::SUiPoint&, int32_t*, bool*, bool*, const char*, const ui::SUiRect&, int32_t,
                           int32_t) override {
    return false;
  }
  std::vector<SQueued> queue;
};

class QueueFonts : public ui::IUiFontManager {
 public:
  ui::IUiFont* CreateFont(const char*, const char*, int32_t, const char*, int32_t) override { return new QueueFont(); }
};

SObserveData FullRecord() {
  SObserveData d;
  d.objectId = 123456;
  d.name = "Observed Wolf";
  d.level = 45;
  d.hp = 4200;
  d.maxHp = {4000, 500, 110};
  d.maxMp = {1200, 0, 100};
  d.exp = 123456;
  d.expRate = 1.5f;
  d.nimbusRate = d.moneyRate = 1.0f;
  d.scale = 1.25f;
  d.posX = 2550.0f;
  d.posY = 2450.0f;
  for (int k = 0; k < SObserveData::DMG_KINDS; ++k) {
    d.dmg[k] = {300 + k, 20, 100};
    d.armor[k] = {400 + k, 0, 90};
    d.chitRate[k] = 0.05f;
    d.chitDmgRate[k] = 1.5f;
  }
  for (int i = 0; i < SObserveData::RESISTS; ++i) d.resist[i] = 0.01f * i;
  for (int i = 0; i < SObserveData::TRIGGERS; i += 2) {
    d.triggerActive[i] = 1;
    d.triggerValue[i] = 10u * i;
  }
  for (uint32_t i = 0; i < 20; ++i) d.enemyList.push_back({1000 + i, uint8_t(i & 1), 50 * i});
  d.currentTarget = 1000;
  d.boss = 2000;
  for (uint32_t i = 0; i < 5; ++i) d.hateList.push_back({1000 + i, 900 - i});
  for (uint32_t i = 0; i < 3; ++i) d.healList.push_back({3000 + i, 0.25f * i});
  for (uint32_t i = 0; i < 4; ++i) d.underlings.push_back(4000 + i);
  return d;
}

const SObserveData& Record() {
  static const SObserveData s_record = FullRecord();
  return s_record;
}

QueueFonts* g_fonts = nullptr;
const ui::SUiRect kWindow(100, 50, 1099, 849);

void BM_ObserverPass(benchmark::State& state) {
  const bool sections[CUiGmCmd::OB_COUNT] = {true, true, true, true, true, true};
  for (auto _ : state) CUiGmCmd::DrawObserve(Record(), kWindow, sections, g_fonts);
}

// The same lines, written with snprintf and queued with their places and
// colours.
class PlainWriter {
 public:
  explicit PlainWriter(std::vector<SQueued>& queue) : m_queue(queue) {}
  template <class... A>
  void Line(const char* format, A... args) {
    std::snprintf(m_buffer, sizeof m_buffer, format, args...);
    m_queue.push_back({m_buffer, ui::SUiRect(m_x, m_y, m_x + 600, m_y + 20), m_colour});
    m_y += 15;
    if (m_y >= 835) {
      ++m_column;
      m_y = 90;
    }
    m_x = 104 + 500 * m_column;
    m_colour = m_colour == 0xFF0672B9u ? 0xFF399F09u : 0xFF0672B9u;
  }

 private:
  std::vector<SQueued>& m_queue;
  char m_buffer[2048];
  int32_t m_x = 104, m_y = 90, m_column = 0;
  uint32_t m_colour = 0xFF0672B9u;
};

int Pct(float f) { return static_cast<int>(f * 100.0f + (f < 0 ? -0.5f : 0.5f)); }
int Value(const SCreValue& v) { return (v.base + v.bonus) * v.percent / 100; }

void BM_SnprintfQueued(benchmark::State& state) {
  QueueFont font;
  const SObserveData& d = Record();
  for (auto _ : state) {
    PlainWriter w(font.queue);
    w.Line("%s(id=%d)   %s   %s   Lev %d   title %d  resid %d", d.name.c_str(), int(d.objectId), "Mo", "Star",
           int(d.level), int(d.title), int(d.resId));
    w.Line("bBattle=%d   bDead=%d   bRunCd=%d", d.inBattle ? 1 : 0, d.dead ? 1 : 0, d.runCd == 0 ? 1 : 0);
    w.Line("pkValue  %d", int(d.pkValue));
    w.Line("duelTarget  %s", d.duelTarget.c_str());
    w.Line("ridingItemResId  %d", int(d.ridingItemResId));
    w.Line("air  path = %d  rider = %d", int(d.airPath), int(d.airRider));
    w.Line("ultraTalentPoint = %d", int(d.ultraTalentPoint));
    w.Line("ectypeRunnerValue = %d", int(d.ectypeRunnerValue));
    const uint32_t* s = d.stateCounts;
    w.Line("state Visible=%d, Ridable=%d, Movable=%d, CtrlMove=%d, Att=%d", int(s[0]), int(s[1]), int(s[2]),
           int(s[3]), int(s[4]));
    w.Line("      BeAtt=%d, OpItem=%d, RangeAtt=%d, Damage=%d, Interact=%d", int(s[5]), int(s[6]), int(s[7]),
           int(s[8]), int(s[9]));
    w.Line("Exp    (%d%%) %d", Pct(d.expRate), int(d.exp));
    w.Line("Nimbus %d", int(d.nimbus));
    w.Line("Money  %d", int(d.money));
    w.Line("HP     %d/%d [(%d+%d)*%d%%]", int(d.hp), Value(d.maxHp), d.maxHp.base, d.maxHp.bonus, int(d.maxHp.percent));
    w.Line("       [recover %d=(%d+%d)*%d%%]", Value(d.hpRecover), d.hpRecover.base, d.hpRecover.bonus,
           int(d.hpRecover.percent));
    w.Line("MP     %d/%d [(%d+%d)*%d%%]", int(d.mp), Value(d.maxMp), d.maxMp.base, d.maxMp.bonus, int(d.maxMp.percent));
    w.Line("       [recover %d=(%d+%d)*%d%%]", Value(d.mpRecover), d.mpRecover.base, d.mpRecover.bonus,
           int(d.mpRecover.percent));
    w.Line("Energy [recover %d] [stay %d]  %d/%d", int(d.energyRecover), int(d.energyStay), int(d.energy), 100);
    w.Line("Points %d", int(d.points));
    w.Line("sceneId  %d   pos %d,%d,%d", int(d.sceneId), int(d.posX / 20), int(d.posY / 20), int(d.posZ));
    w.Line("modelId  %d   scale %d%%", int(d.modelId), Pct(d.scale));
    w.Line("dps  %d - %d (base = %d min = %d max = %d%s)", d.dpsBase + d.dpsMin, d.dpsBase + d.dpsMax, int(d.dpsBase),
           int(d.dpsMin), int(d.dpsMax), d.reachMin ? " ReachMin" : "");
    for (const SCreValue* v : {&d.str, &d.dex, &d.wit, &d.con, &d.spr})
      w.Line("str %d =(%d+%d)*%d%%", Value(*v), v->base, v->bonus, int(v->percent));
    for (int k = 0; k < SObserveData::DMG_KINDS; ++k) {
      w.Line("%s  dmg %d =(%d+%d)*%d%%   deltaDmg %d   deltaDmgRate %d%%", "fire", Value(d.dmg[k]), d.dmg[k].base,
             d.dmg[k].bonus, int(d.dmg[k].percent), int(d.deltaDmg[k]), Pct(d.deltaDmgRate[k]));
      w.Line("      armor %d =(%d+%d)*%d%%   chit %d%%   chitDmg %d%%", Value(d.armor[k]), d.armor[k].base,
             d.armor[k].bonus, int(d.armor[k].percent), Pct(d.chitRate[k]), Pct(d.chitDmgRate[k]));
    }
    for (const SCreValue* v : {&d.hit, &d.dodge, &d.chit, &d.tough, &d.parry})
      w.Line("hit   %d =(%d+%d)*%d%%    +%d%%", Value(*v), v->base, v->bonus, int(v->percent), Pct(d.hitAdd));
    w.Line("heal_chitrate  %d%% = %d%%*0.3 + %d%%", Pct(d.healChitRate), 0, Pct(d.healChitRate));
    w.Line("ultraHeal %d   rate %d%%", int(d.ultraHeal), Pct(d.ultraHealRate));
    w.Line("moveSpeed  %d =(%d+%d)*%d%%", Value(d.moveSpeed), d.moveSpeed.base, d.moveSpeed.bonus,
           int(d.moveSpeed.percent));
    w.Line("ultraHate %d%%", Pct(d.ultraHate));
    w.Line("dmgPreReceive %d", int(d.dmgPreReceive));
    w.Line("absorbHpRate  %d%%", Pct(d.absorbHpRate));
    w.Line("skillBreakRate  pre %d =(%d+%d)*%d%%   loading %d =(%d+%d)*%d%%", Value(d.skillBreakPre),
           d.skillBreakPre.base, d.skillBreakPre.bonus, int(d.skillBreakPre.percent), Value(d.skillBreakLoading),
           d.skillBreakLoading.base, d.skillBreakLoading.bonus, int(d.skillBreakLoading.percent));
    w.Line("skillPreTimeRate  %d%%", Pct(d.skillPreTimeRate));
    w.Line("useMpRate  %d%%", Pct(d.useMpRate));
    for (int i = 0; i < SObserveData::RESISTS; ++i) w.Line("Resist%02d %s   %d%%", i, "", Pct(d.resist[i]));
    for (int i = 0; i < SObserveData::TRIGGERS; ++i) {
      if (d.triggerActive[i])
        w.Line("Trigger%02d %s   %d", i, "", int(d.triggerValue[i]));
      else
        w.Line("Trigger%02d %s", i, "");
    }
    w.Line("EnemyList:");
    for (const SObserveData::SEnemy& e : d.enemyList)
      w.Line("   %d  (%s)  dmg = %d", int(e.id), e.isUser ? "user" : "monster", int(e.damage));
    w.Line("currTar %d", int(d.currentTarget));
    w.Line("boss %d", int(d.boss));
    w.Line("HateList:");
    for (const auto& e : d.hateList) w.Line("   %d  hate = %d", int(e.first), int(e.second));
    w.Line("HealList:");
    for (const auto& e : d.healList) w.Line("   %d  rate = %.2f", int(e.first), double(e.second));
    w.Line("UnderlingList:");
    for (uint32_t id : d.underlings) w.Line("   %d", int(id));
    font.Flush();
  }
}

BENCHMARK(BM_ObserverPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SnprintfQueued)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!evBaseInit("+[base.engine]\n[base]\nName = bench\n[base.log]\nPriority = 3\n", nullptr, nullptr)) {
    std::fprintf(stderr, "the engine base did not start\n");
    return 1;
  }
  QueueFonts fonts;
  fonts.LoadFont("normal", "", 12, 12, "", 1);
  fonts.SetDefaultFont("normal");
  g_fonts = &fonts;
  ev_bench::RunOptions options;
  options.interleave = true;
  const int rc = ev_bench::RunWithRatios(
      argc, argv, {{"observer drawing pass vs snprintf lines queued", "BM_ObserverPass", "BM_SnprintfQueued", 3.0}},
      options);
  evBaseExit();
  return rc;
}
