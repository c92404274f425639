// Reading a guild of 200 members as "sev_guild_data" carries it, into the
// guild record with its member map, against a plain read of the same fields
// into a flat array of structs (no map, no records made one by one).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_mem_packet.h"
#include "ev_bench_ratio.h"
#include "shared/gs_guild/gs_guild.h"

namespace {

using ev_base::EvMemPacket;

constexpr int kMembers = 200;

std::string GuildBytes() {
  CGuild g;
  g.m_guildId = 42;
  g.m_name = "Bench_Guild";
  g.m_leader = 1;
  g.m_bulletin = std::string(120, 'b');
  for (int i = 1; i <= kMembers; ++i) {
    CGuildMember* m = new CGuildMember();
    m->m_roleId = static_cast<uint64_t>(i);
    m->m_name = "Member" + std::to_string(i);
    m->m_area = "Area" + std::to_string(i % 7);
    m->m_title = i % 3 ? "" : "Title";
    m->m_level = static_cast<uint8_t>(i % 60 + 1);
    m->m_contribution = i * 10;
    g.AddMember(m, false);
  }
  for (int h = 0; h < 5; ++h) g.AddHousehold("House" + std::to_string(h))->m_members = {uint64_t(h + 2), uint64_t(h + 20)};
  EvMemPacket p(EvMemPacket::MAX_BYTES, 0);
  p.BeginWrite();
  g.Serialize(p);
  return std::string(reinterpret_cast<const char*>(p.GetByteBuffer()), static_cast<size_t>(p.GetBytePosition()));
}

const std::string& Bytes() {
  static const std::string bytes = GuildBytes();
  return bytes;
}

void BM_GuildData(benchmark::State& state) {
  const std::string& bytes = Bytes();
  EvMemPacket p(EvMemPacket::MAX_BYTES, 0);
  CGuild guild;
  for (auto _ : state) {
    p.LoadRaw(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (!guild.Serialize(p)) state.SkipWithError("the guild did not read");
    benchmark::DoNotOptimize(guild.FindMember(kMembers));
  }
  state.SetItemsProcessed(state.iterations() * kMembers);
}

struct PlainMember {
  uint64_t id;
  std::string name, area, title;
  uint8_t level, online, cls, official;
  int32_t contribution;
  uint16_t rank;
};

// The same fields read in the same order into reused plain records.
void BM_PlainFields(benchmark::State& state) {
  const std::string& bytes = Bytes();
  EvMemPacket p(EvMemPacket::MAX_BYTES, 0);
  std::vector<PlainMember> members;
  std::vector<std::pair<std::string, std::vector<uint64_t>>> houses;
  for (auto _ : state) {
    p.LoadRaw(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    uint64_t id = 0, leader = 0;
    std::string name, bulletin;
    uint8_t level = 0;
    int32_t deleteTime = 0;
    p.SerializeValue(id);
    p.SerializeStdString(name);
    p.SerializeValue(leader);
    p.SerializeValue(level);
    p.SerializeStdString(bulletin);
    p.SerializeValue(deleteTime);
    uint16_t count = 0;
    p.SerializeValue(count);
    members.resize(count);
    for (PlainMember& m : members) {
      p.SerializeValue(m.id);
      p.SerializeStdString(m.name);
      p.SerializeValue(m.level);
      p.SerializeValue(m.online);
      p.SerializeStdString(m.area);
      p.SerializeValue(m.cls);
      p.SerializeStdString(m.title);
      p.SerializeValue(m.contribution);
      p.SerializeValue(m.rank);
      p.SerializeValue(m.official);
    }
    uint16_t households = 0;
    p.SerializeValue(households);
    houses.resize(households);
    for (auto& h : houses) {
      p.SerializeStdString(h.first);
      uint16_t n = 0;
      p.SerializeValue(n);
      h.second.resize(n);
      for (uint64_t& v : h.second) p.SerializeValue(v);
    }
    if (p.IsError()) state.SkipWithError("the plain read failed");
    benchmark::DoNotOptimize(members.data());
  }
  state.SetItemsProcessed(state.iterations() * kMembers);
}

BENCHMARK(BM_GuildData)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_PlainFields)->Unit(benchmark::kMicrosecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  if (!evBaseInit("+[base.engine]\n[base]\nName = bench\n", nullptr, nullptr)) return 1;
  ev_bench::RunOptions options;
  options.interleave = true;
  const int rc = ev_bench::RunWithRatios(
      argc, argv, {{"sev_guild_data of 200 members / plain read of the fields", "BM_GuildData", "BM_PlainFields", 2.0}},
      options);
  evBaseExit();
  return rc;
}
