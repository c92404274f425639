// The actor engine's two hot paths.
//  - Loading the same 200 actor files: cold (read from a pack and parsed,
//    the pool emptied between runs) and warm (pool hits only).
//  - Sampling 1,000 instances of one 60-bone skeleton for a frame (blended
//    bones copied into each instance's link points) against a plain loop
//    doing the same matrix interpolations and copies on bare arrays.
// Each benchmark runs in repetitions; the ratios printed at the end are
// medians of the repetitions (also under --benchmark_report_aggregates_only).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "actor/actor_sys.h"
#include "actor/ev_actor.h"
#include "actor/ev_actor_instance.h"
#include "base/core/ev_base.h"
#include "base/data/ev_archive.h"
#include "base/data/ev_file.h"
#include "base/data/ev_ini.h"
#include "ev_bench_ratio.h"
#include "pack/ev_pack_manager.h"
#include "pack/pack.h"
#include "pack/pack_lib.h"

namespace {

constexpr int kFiles = 200;
constexpr int kInstances = 1000;
constexpr int kBones = 60;
constexpr int kFrames = 100;
constexpr int kRepetitions = 7;

std::string& WorkDir() {
  static std::string dir = [] {
    char pattern[] = "/tmp/evactor_bench_XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return dir;
}

EvMatrix43 FrameMatrix(int bone, int frame) {
  EvMatrix43 m;
  m.SetIdentity();
  m.RotateWorldZ(0.01f * static_cast<float>(frame + bone));
  m.row[3].Set(static_cast<float>(bone), static_cast<float>(frame), 1.0f);
  return m;
}

// A chain of bones under the root, each animated over the whole timeline.
void FillSkeleton(EV_Actor& actor, int bones, int frames) {
  actor.m_frameCount = frames;
  for (int b = 0; b < bones; ++b) {
    SBone bone;
    bone.m_name = "bone" + std::to_string(b);
    bone.m_parentName = b == 0 ? "NULL" : "bone" + std::to_string(b / 2);
    bone.m_animated = SBone::ANIMATED;
    for (int f = 0; f < frames; ++f) bone.m_frames.push_back(FrameMatrix(b, f));
    actor.m_bones.push_back(bone);
  }
  for (int f = 0; f < frames; ++f)
    actor.m_frameBoxes.push_back({EvVector3(20, 20, 40), EvVector3(0, 0, 40)});
  SPose pose;
  pose.m_name = "all";
  pose.m_first = 0;
  pose.m_last = frames - 1;
  actor.m_poses.Set("all", pose);
  actor.Build();
}

// 200 actor files of 20 bones and 30 frames in one pack.
std::string MakePack() {
  const std::string name = WorkDir() + "/actors.evp";
  CPackErrStd lib;
  lib.Init();
  lib.CreatePackage(name.c_str(), false, 0);
  CPack* pack = lib.FindPackage(name.c_str());
  EV_Actor actor;
  FillSkeleton(actor, 20, 30);
  ev_base::EvMemoryArchive ar;
  ar.BeginWrite(64 * 1024);
  ar.WriteClass(actor.GetClassType());
  actor.Write(ar, EV_Actor::VERSION_101);
  for (int i = 0; i < kFiles; ++i) {
    char path[64];
    std::snprintf(path, sizeof path, "model\\actor\\a%03d.koa", i);
    pack->AddData(path, ar.GetBuffer(), ar.GetSize(), lib.FindCompress(1, 0), 0, false);
  }
  return name;
}

std::vector<std::string>& Names() {
  static std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (int i = 0; i < kFiles; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "a%03d", i);
      n.push_back(name);
    }
    return n;
  }();
  return names;
}

void BM_LoadCold(benchmark::State& state) {
  EvEngineActor* engine = EvEngineActor_Get();
  std::vector<EV_ObjectData*> loaded(kFiles);
  for (auto _ : state) {
    for (int i = 0; i < kFiles; ++i) loaded[i] = engine->LoadObject(Names()[i].c_str(), 0);
    state.PauseTiming();
    if (std::count(loaded.begin(), loaded.end(), nullptr)) state.SkipWithError("a file did not load");
    for (EV_ObjectData* d : loaded) engine->Unload(d);
    engine->FlushCache();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_LoadCold)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

void BM_LoadWarm(benchmark::State& state) {
  EvEngineActor* engine = EvEngineActor_Get();
  std::vector<EV_ObjectData*> held(kFiles), loaded(kFiles);
  for (int i = 0; i < kFiles; ++i) held[i] = engine->LoadObject(Names()[i].c_str(), 0);
  for (auto _ : state) {
    for (int i = 0; i < kFiles; ++i) loaded[i] = engine->LoadObject(Names()[i].c_str(), 0);
    benchmark::DoNotOptimize(loaded.data());
    for (EV_ObjectData* d : loaded) engine->Unload(d);
  }
  for (EV_ObjectData* d : held) engine->Unload(d);
  engine->FlushCache();
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_LoadWarm)->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions);

struct SampleFixture {
  std::unique_ptr<EV_Actor> actor;
  std::vector<EV_ActorInstance*> instances;
};

SampleFixture& Sampling() {
  static SampleFixture f = [] {
    SampleFixture s;
    s.actor.reset(new EV_Actor());
    FillSkeleton(*s.actor, kBones, kFrames);
    for (int i = 0; i < kInstances; ++i) {
      EV_ActorInstance* inst = static_cast<EV_ActorInstance*>(
          EvEngineActor_Get()->CreateInstanceFromData(EV_DATA_ACTOR, s.actor.get()));
      inst->Create(nullptr, nullptr);
      s.instances.push_back(inst);
    }
    return s;
  }();
  return f;
}

void BM_SampleInstances(benchmark::State& state) {
  SampleFixture& f = Sampling();
  int step = 0;
  for (auto _ : state) {
    // Half frames, so that no instance skips the frame it sampled last.
    const float frame = static_cast<float>(step % (kFrames - 1)) + 0.5f;
    const float from = static_cast<float>((step + 40) % (kFrames - 1));
    ++step;
    for (EV_ActorInstance* inst : f.instances) inst->EvaluateBlend(frame, from, 5.0f);
    benchmark::DoNotOptimize(f.instances.back()->GetLinkPoint(kBones - 1));
  }
  state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_SampleInstances)->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions);

// The plain limit: per instance and bone, twelve multiply-adds into the bone,
// its translation-free copy, and the copy into the instance's own record.
struct PlainFixture {
  std::vector<float> frames;     // bone, frame, 12 floats
  std::vector<float> current;    // bone, 12
  std::vector<float> rotation;   // bone, 12
  std::vector<float> links;      // instance, bone, 12
};

PlainFixture& Plain() {
  static PlainFixture p = [] {
    PlainFixture f;
    f.frames.resize(static_cast<size_t>(kBones) * kFrames * 12);
    for (int b = 0; b < kBones; ++b)
      for (int fr = 0; fr < kFrames; ++fr)
        std::memcpy(&f.frames[(static_cast<size_t>(b) * kFrames + fr) * 12], FrameMatrix(b, fr).Ptr(), 48);
    f.current.assign(kBones * 12, 0.0f);
    f.rotation.assign(kBones * 12, 0.0f);
    f.links.assign(static_cast<size_t>(kInstances) * kBones * 12, 0.0f);
    return f;
  }();
  return p;
}

__attribute__((noinline)) void PlainSample(PlainFixture& p, int i, int j, float s) {
  const float t = 1.0f - s;
  for (int inst = 0; inst < kInstances; ++inst) {
    float* links = &p.links[static_cast<size_t>(inst) * kBones * 12];
    for (int b = 1; b < kBones; ++b) {
      const float* a = &p.frames[(static_cast<size_t>(b) * kFrames + i) * 12];
      const float* c = &p.frames[(static_cast<size_t>(b) * kFrames + j) * 12];
      float mixed[12];
      for (int k = 0; k < 12; ++k) mixed[k] = a[k] * t + c[k] * s;
      std::memcpy(&p.current[static_cast<size_t>(b) * 12], mixed, 48);
      float* rot = &p.rotation[static_cast<size_t>(b) * 12];
      std::memcpy(rot, mixed, 36);
      rot[9] = rot[10] = rot[11] = 0.0f;
      std::memcpy(&links[static_cast<size_t>(b) * 12], mixed, 48);
    }
  }
}

void BM_SamplePlainLimit(benchmark::State& state) {
  PlainFixture& p = Plain();
  int step = 0;
  for (auto _ : state) {
    int i = step % (kFrames - 1);
    int j = (step + 40) % (kFrames - 1);
    float s = 5.0f * 0.125f;
    benchmark::DoNotOptimize(i);
    benchmark::DoNotOptimize(j);
    benchmark::DoNotOptimize(s);
    ++step;
    PlainSample(p, i, j, s);
    benchmark::DoNotOptimize(p.links.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_SamplePlainLimit)->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions);

// Keeps the real time of every repetition, or the median the library gives
// when it reports aggregates only.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  explicit MedianReporter(OutputOptions options = OO_Tabular) : ConsoleReporter(options) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const double ns = r.GetAdjustedRealTime() * Scale(r.time_unit);
      const std::string name = r.run_name.str();
      if (r.run_type == Run::RT_Iteration)
        m_times[name].push_back(ns);
      else if (r.aggregate_name == "median")
        m_medians[name] = ns;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double Median(const std::string& name) const {
    auto m = m_medians.find(name);
    if (m != m_medians.end()) return m->second;
    auto it = m_times.find(name);
    if (it == m_times.end() || it->second.empty()) return 0;
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }

 private:
  static double Scale(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kSecond: return 1e9;
      case benchmark::kMillisecond: return 1e6;
      case benchmark::kMicrosecond: return 1e3;
      default: return 1.0;
    }
  }
  std::map<std::string, std::vector<double>> m_times;
  std::map<std::string, double> m_medians;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string packName = MakePack();
  CEvPackManager* packs = new CEvPackManager();
  packs->OpenPack(packName.c_str(), false, false);
  CEvPackAndAnsiManager* files = new CEvPackAndAnsiManager(packs, ev_base::EvFileAnsi::GetDefault());
  // Only errors reach the log: the loads' own lines would be timed too.
  if (!evBaseInit("+[base.engine]\n[base]\nName=bench\n[base.log]\nPriority = 3\n", files, nullptr)) {
    std::fprintf(stderr, "bench: %s\n", evBaseError);
    return 1;
  }
  EvEngineActor* engine = new EvEngineActor();
  ev_base::EvIni ini;
  engine->Init(ini);
  engine->AddSearchPath("model\\actor\\", EV_DATA_ACTOR);

  MedianReporter reporter(ev_bench::ConsoleOptions(argc, argv));
  benchmark::Initialize(&argc, argv);
  ev_bench::DeclareRatio("load ratio (cold / warm)", "BM_LoadCold", "BM_LoadWarm");
  ev_bench::DeclareRatio("sampling ratio (instances / plain loop)", "BM_SampleInstances", "BM_SamplePlainLimit");
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const double cold = reporter.Median("BM_LoadCold/repeats:7");
  const double warm = reporter.Median("BM_LoadWarm/repeats:7");
  if (cold > 0) std::printf("load cold: %.1f us a file (median)\n", cold / kFiles / 1e3);
  if (warm > 0) std::printf("load warm: %.1f ns a file (median)\n", warm / kFiles);
  if (cold > 0 && warm > 0) std::printf("load ratio (cold / warm): %.1f\n", cold / warm);
  const double sample = reporter.Median("BM_SampleInstances/repeats:7");
  const double plain = reporter.Median("BM_SamplePlainLimit/repeats:7");
  if (sample > 0 && plain > 0)
    std::printf("sampling ratio (instances / plain loop, median): %.3f\n", sample / plain);

  for (EV_ActorInstance* inst : Sampling().instances) engine->DestroyInstance(inst);
  engine->Shutdown();
  delete engine;
  evBaseExit();
  delete files;
  std::string cmd = "rm -rf '" + WorkDir() + "'";
  if (system(cmd.c_str()) != 0) std::fprintf(stderr, "cleanup of %s failed\n", WorkDir().c_str());
  return 0;
}
