// Skeletal skinning of 1,000 instances of one 2,000-vertex skin with four
// weighted bones a vertex, each instance into its own vertex array, as the
// actor update does every frame; against a plain loop over packed arrays
// that does the same arithmetic (four affine transforms and weighted sums a
// vertex, with normals) into the same arrays. The ratio is the median of the
// repetitions.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "actor/ev_actor.h"
#include "actor/ev_skin.h"
#include "base/core/ev_base.h"
#include "ev_bench_ratio.h"

namespace {

const int kInstances = 1000;
const int kVertices = 2000;
const int kWeights = 4;
const int kBones = 24;

float Rand(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(std::rand()) / RAND_MAX; }

void FillActor(EV_Actor& actor) {
  for (int b = 0; b < kBones; ++b) {
    SBone bone;
    bone.m_name = "b" + std::to_string(b);
    bone.m_parentName = b ? "b0" : "NULL";
    for (int r = 0; r < 4; ++r) bone.m_current.row[r].Set(Rand(-1, 1), Rand(-1, 1), Rand(-1, 1));
    bone.m_currentRotation = bone.m_current;
    bone.m_currentRotation.row[3].Set(0, 0, 0);
    actor.m_bones.push_back(bone);
  }
}

void FillSkin(EV_SkelSkin& skin) {
  skin.m_vertices.resize(kVertices);
  for (SkelVertex& v : skin.m_vertices) {
    v.m_influences.resize(kWeights);
    for (BoneInfluence& b : v.m_influences) {
      b.m_bone = static_cast<uint8_t>(std::rand() % kBones);
      b.m_weight = 0.25f;
      b.m_position.Set(Rand(-5, 5), Rand(-5, 5), Rand(0, 20));
      b.m_normal.Set(Rand(-1, 1), Rand(-1, 1), Rand(-1, 1));
    }
  }
}

struct Fixture {
  Fixture() {
    std::srand(11);
    FillActor(actor);
    FillSkin(skin);
    skin.LinkActor(&actor);
    out.resize(kInstances);
    for (auto& o : out) skin.GetVertices(o);
  }
  EV_Actor actor;
  EV_SkelSkin skin;
  std::vector<std::vector<SkinVertex>> out;
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_SkelSkinDeform(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    float alpha = 0;
    for (auto& o : f.out) f.skin.Deform(0.0f, o, alpha, true);
    benchmark::DoNotOptimize(f.out[kInstances - 1].data());
    benchmark::ClobberMemory();
  }
  state.counters["vertices"] = static_cast<double>(kInstances) * kVertices;
}
BENCHMARK(BM_SkelSkinDeform)->Unit(benchmark::kMillisecond);

// The reference: bone indices, weights, positions and normals packed.
struct Packed {
  std::vector<uint8_t> bone;
  std::vector<float> weight, pos, nrm;
  std::vector<float> mat;  // 12 floats a bone
};

__attribute__((noinline)) void PlainSkin(const Packed& p, SkinVertex* out) {
  for (int i = 0; i < kVertices; ++i) {
    float px = 0, py = 0, pz = 0, nx = 0, ny = 0, nz = 0;
    for (int k = 0; k < kWeights; ++k) {
      const int j = i * kWeights + k;
      const float* m = &p.mat[p.bone[j] * 12];
      const float w = p.weight[j];
      const float x = p.pos[j * 3], y = p.pos[j * 3 + 1], z = p.pos[j * 3 + 2];
      px += w * (x * m[0] + y * m[3] + z * m[6] + m[9]);
      py += w * (x * m[1] + y * m[4] + z * m[7] + m[10]);
      pz += w * (x * m[2] + y * m[5] + z * m[8] + m[11]);
      const float a = p.nrm[j * 3], b = p.nrm[j * 3 + 1], c = p.nrm[j * 3 + 2];
      nx += w * (a * m[0] + b * m[3] + c * m[6]);
      ny += w * (a * m[1] + b * m[4] + c * m[7]);
      nz += w * (a * m[2] + b * m[5] + c * m[8]);
    }
    out[i].position.Set(px, py, pz);
    out[i].normal.Set(nx, ny, nz);
  }
}

void BM_PlainSkinLoop(benchmark::State& state) {
  Fixture& f = Shared();
  Packed p;
  for (const SkelVertex& v : f.skin.m_vertices)
    for (const BoneInfluence& b : v.m_influences) {
      p.bone.push_back(b.m_bone);
      p.weight.push_back(b.m_weight);
      p.pos.insert(p.pos.end(), {b.m_position.x, b.m_position.y, b.m_position.z});
      p.nrm.insert(p.nrm.end(), {b.m_normal.x, b.m_normal.y, b.m_normal.z});
    }
  for (const SBone& b : f.actor.m_bones) p.mat.insert(p.mat.end(), b.m_current.Ptr(), b.m_current.Ptr() + 12);
  benchmark::DoNotOptimize(p.mat.data());
  for (auto _ : state) {
    for (auto& o : f.out) PlainSkin(p, o.data());
    benchmark::DoNotOptimize(f.out[kInstances - 1].data());
    benchmark::ClobberMemory();
  }
  state.counters["vertices"] = static_cast<double>(kInstances) * kVertices;
}
BENCHMARK(BM_PlainSkinLoop)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!evBaseInit("+[base.engine]\n[base]\nName=bench\n[base.log]\nPriority = 3\n", nullptr, nullptr)) {
    std::fprintf(stderr, "bench: %s\n", evBaseError);
    return 1;
  }
  const int rc = ev_bench::RunWithRatios(
      argc, argv,
      {{"1,000 x 2,000-vertex 4-weight skins: Deform vs plain loop", "BM_SkelSkinDeform",
        "BM_PlainSkinLoop", 1.2}});
  evBaseExit();
  return rc;
}
