// 20,000 live particles of one emitter updated and turned into quads each
// frame, against a plain loop over packed arrays that does the same update
// (integration, the life curves of alpha, colour, scale and rotation) and
// writes the same quads into one batch. Neither draws through a device: the
// vertices the emitter would hand to the dynamic streams are what is timed.
// The ratio printed is the median of the repetitions.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "actor/effect/ev_effect_emitter.h"
#include "actor/effect/ev_eft_emitter.h"
#include "base/core/ev_base.h"
#include "ev_bench_ratio.h"

namespace {

const int kParticles = 20000;
const uint32_t kFrameMs = 16;

void Describe(EV_EffectEmitter& def) {
  def.m_defaultRate = 1e9f;
  def.m_particleLife = 2000000000;  // none die while timed
  def.m_orientation = 0;
  def.m_velocityMin.Set(-10, -10, 10);
  def.m_velocityMax.Set(10, 10, 40);
  def.m_accelMin.Set(0, 0, -9.8f);
  def.m_accelMax.Set(0, 0, -9.8f);
  def.m_alpha[0] = 0;
  def.m_alpha[2] = 0;
  def.m_colour[1].Set(1, 0.5f, 0.2f);
}

void BM_EmitterUpdateAndQuads(benchmark::State& state) {
  EV_EffectEmitter def;
  Describe(def);
  EV_EftInstEmitter inst;
  inst.m_pData = &def;
  inst.Attach();
  inst.Init(nullptr, nullptr);
  std::srand(5);
  while (inst.CountLive() < kParticles) inst.Update(1);  // 100 an update
  inst.m_bEmitting = false;
  for (auto _ : state) {
    inst.Update(kFrameMs);
    inst.Render(nullptr, 0);
    benchmark::DoNotOptimize(inst.GetQuads().data());
    benchmark::ClobberMemory();
  }
  state.counters["particles"] = inst.CountLive();
  inst.Detach();
}
BENCHMARK(BM_EmitterUpdateAndQuads)->Unit(benchmark::kMicrosecond);

// The reference: the same particles in arrays, the same steps by hand,
// with the checks the emitter makes for every particle (its death, the cap
// of its age, the velocity it keeps from the step before).
struct Plain {
  std::vector<float> pos, vel, prevVel, acc, half, colour, scale, rotation;
  std::vector<float> alpha;
  std::vector<int32_t> age;
  std::vector<EV_EffectVertex> quads;
};

__attribute__((noinline)) void PlainFrame(Plain& p, const EV_EffectEmitter& d, uint32_t ms) {
  const float s = static_cast<float>(ms) / 1000.0f;
  const float life = static_cast<float>(d.m_particleLife), mid = life * d.m_middle;
  const size_t n = p.age.size();
  EV_EffectVertex* out = p.quads.data();
  for (size_t i = 0; i < n; ++i) {
    if (p.age[i] >= d.m_particleLife) continue;  // none die while timed
    float* pos = &p.pos[3 * i];
    float* vel = &p.vel[3 * i];
    float* prev = &p.prevVel[3 * i];
    const float* acc = &p.acc[3 * i];
    const int64_t aged = static_cast<int64_t>(p.age[i]) + ms;
    p.age[i] = aged > INT32_MAX ? INT32_MAX : static_cast<int32_t>(aged);
    for (int k = 0; k < 3; ++k) {
      const float v = vel[k] + acc[k] * s;
      vel[k] = v;
      prev[k] = v;
      pos[k] += v * s;
    }
    const float age = static_cast<float>(p.age[i]);
    int from = 0;
    float f;
    if (age <= mid) {
      f = age / mid;
    } else {
      f = (age - mid) / (life - mid);
      from = 1;
    }
    const float a = d.m_alpha[from] + (d.m_alpha[from + 1] - d.m_alpha[from]) * f;
    p.alpha[i] = a;
    float colour[3], scale[3];
    for (int k = 0; k < 3; ++k) {
      colour[k] = d.m_colour[from][k] + (d.m_colour[from + 1][k] - d.m_colour[from][k]) * f;
      scale[k] = d.m_scale[from][k] + (d.m_scale[from + 1][k] - d.m_scale[from][k]) * f;
      p.colour[3 * i + k] = colour[k];
      p.scale[3 * i + k] = scale[k];
      p.rotation[3 * i + k] = d.m_rotation[from][k] + (d.m_rotation[from + 1][k] - d.m_rotation[from][k]) * f;
    }
    // The quad: lying in the xy plane, scaled, at the particle.
    const float w = p.half[3 * i] * scale[0], h = p.half[3 * i + 1] * scale[1];
    const float x = pos[0], y = pos[1], z = pos[2];
    const uint32_t c = EvEffectArgb(a, colour[0], colour[1], colour[2]);
    out[0] = {x - w, y + h, z, c, 0, 0};
    out[1] = {x + w, y + h, z, c, 1, 0};
    out[2] = {x - w, y - h, z, c, 0, 1};
    out[3] = {x + w, y - h, z, c, 1, 1};
    out += 4;
  }
}

void BM_PlainLoopAndOneBatch(benchmark::State& state) {
  EV_EffectEmitter def;
  Describe(def);
  Plain p;
  std::srand(5);
  auto fraction = [] { return static_cast<float>(std::rand() % 100) / 100.0f; };
  for (int i = 0; i < kParticles; ++i) {
    p.age.push_back(1);
    p.alpha.push_back(0);
    for (int k = 0; k < 3; ++k) {
      p.pos.push_back(0);
      p.vel.push_back(def.m_velocityMin[k] + fraction() * (def.m_velocityMax[k] - def.m_velocityMin[k]));
      p.prevVel.push_back(p.vel.back());
      p.acc.push_back(def.m_accelMin[k]);
      p.half.push_back(5);
      p.colour.push_back(1);
      p.scale.push_back(1);
      p.rotation.push_back(0);
    }
  }
  p.quads.resize(4 * static_cast<size_t>(kParticles));
  for (auto _ : state) {
    uint32_t ms = kFrameMs;
    benchmark::DoNotOptimize(ms);
    PlainFrame(p, def, ms);
    benchmark::DoNotOptimize(p.quads.data());
    benchmark::ClobberMemory();
  }
  state.counters["particles"] = static_cast<double>(p.age.size());
}
BENCHMARK(BM_PlainLoopAndOneBatch)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!evBaseInit("+[base.engine]\n[base]\nName=bench\n[base.log]\nPriority = 3\n", nullptr, nullptr)) {
    std::fprintf(stderr, "bench: %s\n", evBaseError);
    return 1;
  }
  const int rc = ev_bench::RunWithRatios(
      argc, argv,
      {{"20,000 particles: emitter vs plain loop", "BM_EmitterUpdateAndQuads", "BM_PlainLoopAndOneBatch", 1.5}});
  evBaseExit();
  return rc;
}
