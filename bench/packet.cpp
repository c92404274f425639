// Writing and reading 1,000,000 mixed fields through the packet buffer, against
// memcpy of the same bytes into and out of a plain buffer. The records go
// through SerializeRecord (one check a record); field-by-field SerializeValue
// is measured beside it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "ev_bench_ratio.h"

using ev_base::EvMemPacket;

namespace {

// Eight fields of every width, 33 bytes, as a record would carry them.
struct Record {
  uint8_t a;
  int16_t b;
  uint32_t c;
  int64_t d;
  float e;
  double f;
  uint16_t g;
  int32_t h;
};

constexpr int kFieldsPerRecord = 8;
constexpr int kRecordBytes = 1 + 2 + 4 + 8 + 4 + 8 + 2 + 4;
constexpr int kFields = 1000000;
constexpr int kRecords = kFields / kFieldsPerRecord;
constexpr int kRecordsPerBatch = 1000;  // 33,000 bytes: one packet's worth
constexpr int kBatches = kRecords / kRecordsPerBatch;
static_assert(kRecords * kFieldsPerRecord == kFields, "whole records");
static_assert(kBatches * kRecordsPerBatch == kRecords, "whole batches");
static_assert(kRecordsPerBatch * kRecordBytes <= EvMemPacket::MAX_BYTES, "a batch fits a packet");

const std::vector<Record>& Source() {
  static std::vector<Record> records = [] {
    std::vector<Record> r(kRecordsPerBatch);
    uint32_t x = 2463534242u;
    for (Record& rec : r) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      rec = Record{static_cast<uint8_t>(x), static_cast<int16_t>(x >> 3), x,
                   static_cast<int64_t>(x) * -7, static_cast<float>(x) * 0.5f,
                   static_cast<double>(x) / 3.0, static_cast<uint16_t>(x >> 9),
                   static_cast<int32_t>(x ^ 0x5A5A5A5A)};
    }
    return r;
  }();
  return records;
}

// A checksum over every read field keeps the reads alive.
inline double Sum(const Record& r) {
  return r.a + r.b + r.c + static_cast<double>(r.d) + r.e + r.f + r.g + r.h;
}

struct ByRecord {
  static void Serialize(EvMemPacket& p, Record& r) { p.SerializeRecord(r.a, r.b, r.c, r.d, r.e, r.f, r.g, r.h); }
};

struct ByField {
  static void Serialize(EvMemPacket& p, Record& r) {
    p.SerializeValue(r.a);
    p.SerializeValue(r.b);
    p.SerializeValue(r.c);
    p.SerializeValue(r.d);
    p.SerializeValue(r.e);
    p.SerializeValue(r.f);
    p.SerializeValue(r.g);
    p.SerializeValue(r.h);
  }
};

template <typename Way>
void PacketMixedFields(benchmark::State& state) {
  std::vector<Record> src = Source();
  EvMemPacket packet(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
  EvMemPacket* p = &packet;
  for (auto _ : state) {
    double sum = 0;
    for (int batch = 0; batch < kBatches; ++batch) {
      benchmark::DoNotOptimize(p);
      p->BeginWrite();
      for (Record& r : src) Way::Serialize(*p, r);
      benchmark::ClobberMemory();
      p->BeginRead();
      for (int i = 0; i < kRecordsPerBatch; ++i) {
        Record r{};
        Way::Serialize(*p, r);
        sum += Sum(r);
      }
      if (p->IsError()) state.SkipWithError("packet error");
      benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kFields * 2);
  state.SetBytesProcessed(state.iterations() * int64_t{kRecords} * kRecordBytes * 2);
}

void BM_PacketMixedFields(benchmark::State& state) { PacketMixedFields<ByRecord>(state); }
BENCHMARK(BM_PacketMixedFields)->Unit(benchmark::kMillisecond);

void BM_PacketMixedFieldsOneByOne(benchmark::State& state) { PacketMixedFields<ByField>(state); }
BENCHMARK(BM_PacketMixedFieldsOneByOne)->Unit(benchmark::kMillisecond);

template <typename T>
inline void Put(uint8_t* buf, int& pos, const T& v) {
  memcpy(buf + pos, &v, sizeof v);
  pos += sizeof v;
}

template <typename T>
inline void Get(const uint8_t* buf, int& pos, T& v) {
  memcpy(&v, buf + pos, sizeof v);
  pos += sizeof v;
}

void BM_MemcpyMixedFields(benchmark::State& state) {
  std::vector<Record> src = Source();
  std::vector<uint8_t> storage(EvMemPacket::MAX_BYTES);
  uint8_t* buf = storage.data();
  for (auto _ : state) {
    double sum = 0;
    for (int batch = 0; batch < kBatches; ++batch) {
      benchmark::DoNotOptimize(buf);
      int pos = 0;
      for (const Record& r : src) {
        Put(buf, pos, r.a);
        Put(buf, pos, r.b);
        Put(buf, pos, r.c);
        Put(buf, pos, r.d);
        Put(buf, pos, r.e);
        Put(buf, pos, r.f);
        Put(buf, pos, r.g);
        Put(buf, pos, r.h);
      }
      benchmark::ClobberMemory();
      pos = 0;
      for (int i = 0; i < kRecordsPerBatch; ++i) {
        Record r{};
        Get(buf, pos, r.a);
        Get(buf, pos, r.b);
        Get(buf, pos, r.c);
        Get(buf, pos, r.d);
        Get(buf, pos, r.e);
        Get(buf, pos, r.f);
        Get(buf, pos, r.g);
        Get(buf, pos, r.h);
        sum += Sum(r);
      }
      benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kFields * 2);
  state.SetBytesProcessed(state.iterations() * int64_t{kRecords} * kRecordBytes * 2);
}
BENCHMARK(BM_MemcpyMixedFields)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return ev_bench::RunWithRatios(
      argc, argv,
      {{"records vs memcpy", "BM_PacketMixedFields", "BM_MemcpyMixedFields", 1.5},
       {"field by field vs memcpy", "BM_PacketMixedFieldsOneByOne", "BM_MemcpyMixedFields", 0}});
}
