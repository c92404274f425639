// Writing and reading 1,000,000 mixed fields through the packet buffer, against
// memcpy of the same bytes into and out of a plain buffer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/core/ev_mem_packet.h"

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

void SerializeRecord(EvMemPacket& p, Record& r) {
  p.SerializeValue(r.a);
  p.SerializeValue(r.b);
  p.SerializeValue(r.c);
  p.SerializeValue(r.d);
  p.SerializeValue(r.e);
  p.SerializeValue(r.f);
  p.SerializeValue(r.g);
  p.SerializeValue(r.h);
}

void BM_PacketMixedFields(benchmark::State& state) {
  std::vector<Record> src = Source();
  EvMemPacket packet(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
  for (auto _ : state) {
    double sum = 0;
    for (int batch = 0; batch < kBatches; ++batch) {
      packet.BeginWrite();
      for (Record& r : src) SerializeRecord(packet, r);
      packet.BeginRead();
      for (int i = 0; i < kRecordsPerBatch; ++i) {
        Record r;
        SerializeRecord(packet, r);
        sum += Sum(r);
      }
      if (packet.IsError()) state.SkipWithError("packet error");
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kFields * 2);
  state.SetBytesProcessed(state.iterations() * int64_t{kRecords} * kRecordBytes * 2);
}
BENCHMARK(BM_PacketMixedFields)->Unit(benchmark::kMillisecond);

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
        Record r;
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

BENCHMARK_MAIN();
