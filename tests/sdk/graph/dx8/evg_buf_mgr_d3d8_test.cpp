// The vertex and index pools of a device started on the record back end:
// where entries land, how ids age, how the ring recycles and grows, static
// streams and groups, and the error texts of misuse.
#include <evplat/d3d8/d3d8_record.h>

#include <cstring>
#include <string>

#include "dx8_test_support.h"
#include "graph/dx8/evg_buf_mgr_d3d8.h"

using namespace dx8test;
using ev_graph_dx8::D3DIndexStreamManager;
using ev_graph_dx8::D3DVertexStreamManager;
using ev_graph_dx8::EvHWStream;
using ev_graph_dx8::EvStreamEntry;
using ev_graph_dx8::EvStreamGroup;

namespace {

class PoolTest : public Dx8Test {
 protected:
  void SetUp() override {
    Dx8Test::SetUp();
    ASSERT_TRUE(Start());
    vb = Device()->GetVertexStreamManager();
    ib = Device()->GetIndexStreamManager();
    ASSERT_NE(vb, nullptr);
    ASSERT_NE(ib, nullptr);
  }
  // The number of calls logged whose text contains every piece.
  static int CountCalls(const std::string& piece) {
    int n = 0;
    for (UINT i = 0; i < EvD3D8RecordCallCount(); ++i)
      if (std::string(EvD3D8RecordCall(i)).find(piece) != std::string::npos) ++n;
    return n;
  }
  D3DVertexStreamManager* vb = nullptr;
  D3DIndexStreamManager* ib = nullptr;
};

TEST_F(PoolTest, TheDeviceStartsWithFourDynamicStreamsPerPool) {
  EXPECT_TRUE(vb->HasFixedStreams());
  EXPECT_EQ(vb->m_dwFixedStreams, 4u);
  EXPECT_EQ(vb->m_dwFixedBytes, 4u * 512000u);
  EXPECT_EQ(ib->m_dwFixedBytes, 4u * 307200u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(vb->GetStreamInfo(i).dwTotalSize, 512000u);
}

TEST_F(PoolTest, TheFirstDynamicLocksFollowEachOtherInStreamZero) {
  uint32_t a = 0, b = 0;
  ASSERT_NE(vb->Lock(&a, 64, 16, nullptr, nullptr), nullptr);
  vb->Unlock(a);
  ASSERT_NE(vb->Lock(&b, 40, 20, nullptr, nullptr), nullptr);
  vb->Unlock(b);
  EvStreamEntry* ea = vb->GetEntry(a);
  EvStreamEntry* eb = vb->GetEntry(b);
  ASSERT_TRUE(ea && eb);
  EXPECT_EQ(ea->offset, 0u);
  EXPECT_EQ(ea->stream, vb->GetFixedStream(0));
  // 64 is not a multiple of 20: the next vertex boundary is 80.
  EXPECT_EQ(eb->offset, 80u);
  EXPECT_EQ(vb->GetStreamInfo(0).dwFreeSize, 512000u - 64u - (16u + 40u));
  // The id is the slot in the low half and a serial in the high half.
  EXPECT_EQ(a & 0xFFFF, ea->slot);
  EXPECT_EQ(a >> 16, ea->serial);
  EXPECT_NE(a, 0u);
}

TEST_F(PoolTest, AlignmentPadsVertexStridesButNeverIndexData) {
  struct Case {
    uint32_t writePos, stride, size, wantOffset, wantTaken;
  } cases[] = {
      {100, 12, 24, 108, 32},  // 8 bytes of padding
      {100, 2, 6, 100, 6},     // index data: none
      {96, 12, 24, 96, 24},    // already on a boundary
      {5, 1, 3, 5, 3},         // byte data: none
  };
  for (const Case& c : cases) {
    // A fresh ring for each case: releasing frees what the last case placed.
    vb->ReleaseFixedStreams();
    vb->CreateFixedStreams();
    uint32_t offset = c.writePos;
    uint32_t before = vb->GetStreamInfo(1).dwFreeSize;
    EvStreamEntry* e = vb->AddEntry(1, c.size, &offset, c.stride);
    EXPECT_EQ(offset, c.wantOffset) << c.writePos << "/" << c.stride;
    EXPECT_EQ(e->offset, c.wantOffset);
    EXPECT_EQ(before - vb->GetStreamInfo(1).dwFreeSize, c.wantTaken) << c.writePos << "/" << c.stride;
  }
}

TEST_F(PoolTest, AStreamWithExactlySizeBytesFreeRefusesTheLock) {
  // Fill stream 0 so that exactly 100 bytes remain, then ask for 100 with stride 4.
  uint32_t id = 0;
  ASSERT_NE(vb->Lock(&id, 512000 - 100, 1, nullptr, nullptr), nullptr);
  vb->Unlock(id);
  ASSERT_EQ(vb->GetStreamInfo(0).dwFreeSize, 100u);
  uint32_t next = 0;
  ASSERT_NE(vb->Lock(&next, 100, 4, nullptr, nullptr), nullptr);
  vb->Unlock(next);
  EXPECT_EQ(vb->GetEntry(next)->stream, vb->GetFixedStream(1));
}

TEST_F(PoolTest, AFullRingRecyclesTheCursorStreamAndItsIdsGoStale) {
  uint32_t first = 0, id = 0;
  ASSERT_NE(vb->Lock(&first, 500000, 4, nullptr, nullptr), nullptr);
  vb->Unlock(first);
  for (int i = 1; i < 4; ++i) {
    ASSERT_NE(vb->Lock(&id, 500000, 4, nullptr, nullptr), nullptr);
    vb->Unlock(id);
  }
  EvD3D8RecordClearCalls();
  uint32_t again = 0;
  ASSERT_NE(vb->Lock(&again, 500000, 4, nullptr, nullptr), nullptr);
  vb->Unlock(again);
  EXPECT_EQ(vb->m_dwSwitchCount, 1u);
  EXPECT_EQ(vb->GetEntry(first), nullptr);  // recycled: old serial
  EvStreamEntry* e = vb->GetEntry(again);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->offset, 0u);
  EXPECT_EQ(e->stream, vb->GetFixedStream(0));
  // A discard lock of exactly the range (D3DLOCK_DISCARD is 0x2000).
  EXPECT_EQ(CountCalls(", 0, 500000, 8192)"), 1) << EvD3D8RecordCallText();
  EXPECT_THROW(Device()->SetStream(0, first), const char*);
}

TEST_F(PoolTest, AppendsUseNoOverwriteLocksOfTheWrittenRange) {
  uint32_t a = 0, b = 0;
  EvD3D8RecordClearCalls();
  vb->Lock(&a, 64, 16, nullptr, nullptr);
  vb->Unlock(a);
  vb->Lock(&b, 64, 16, nullptr, nullptr);
  vb->Unlock(b);
  EXPECT_EQ(CountCalls(", 0, 64, 4096)"), 1) << EvD3D8RecordCallText();
  EXPECT_EQ(CountCalls(", 64, 64, 4096)"), 1) << EvD3D8RecordCallText();
}

TEST_F(PoolTest, ARequestLargerThanEveryStreamGrowsTheLastStream) {
  uint32_t id = 0;
  ASSERT_NE(vb->Lock(&id, 600000, 4, nullptr, nullptr), nullptr);
  vb->Unlock(id);
  const uint32_t need = 600008;  // the smallest multiple of 4 above 600000 + 4
  EXPECT_EQ(vb->GetCursor(), 3u);
  EXPECT_EQ(vb->GetStreamInfo(3).dwTotalSize, need);
  EXPECT_EQ(vb->GetFixedStream(3)->dwTotalSize, need);
  EvStreamEntry* e = vb->GetEntry(id);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->stream, vb->GetFixedStream(3));
  EXPECT_EQ(e->offset, 0u);
  EXPECT_TRUE(Logged("Vertex buffer not enough, resize buffer 3 to 600008\n"));
  // The configured total stays; the new size outlives a release and restore.
  EXPECT_EQ(vb->m_dwFixedBytes, 4u * 512000u);
  vb->ReleaseFixedStreams();
  vb->CreateFixedStreams();
  EXPECT_EQ(vb->GetFixedStream(3)->dwTotalSize, need);
}

TEST_F(PoolTest, IdsOutsideTheTableRaiseAndOldSerialsGiveNull) {
  EXPECT_EQ(Thrown([&] { vb->GetEntry(0xFFFF); }), "EvRenderStreamD3d::GetEntry error");
  uint32_t id = 0;
  vb->Lock(&id, 16, 4, nullptr, nullptr);
  vb->Unlock(id);
  EXPECT_EQ(vb->GetEntry(id + (1u << 16)), nullptr);
  EXPECT_EQ(Thrown([&] { vb->Unlock(id + (2u << 16)); }), "EvRenderStreamD3d::Unlock error");
}

TEST_F(PoolTest, ZeroBytesMakeAnEntryWithoutMemory) {
  uint32_t id = 0;
  uint32_t live = vb->m_dwLiveEntries;
  EXPECT_EQ(vb->Lock(&id, 0, 4, nullptr, nullptr), nullptr);
  EXPECT_EQ(vb->m_dwLiveEntries, live + 1);
  EXPECT_TRUE(vb->Unlock(id));  // nothing was locked, nothing is unlocked
  EXPECT_EQ(Thrown([&] { vb->LockGroup(0, nullptr); }), "EvRenderStreamD3d::LockGroup");
}

TEST_F(PoolTest, AStaticStreamTakesWholeVerticesUntilFull) {
  EvHWStream* s = vb->CreateStream(96, true);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(vb->m_dwStaticStreams, 1u);
  EXPECT_EQ(vb->m_dwStaticBytes, 96u);
  uint32_t a = 0, b = 0, c = 0;
  ASSERT_NE(vb->Lock(&a, 48, 24, nullptr, s), nullptr);
  vb->Unlock(a);
  ASSERT_NE(vb->Lock(&b, 48, 24, nullptr, s), nullptr);
  vb->Unlock(b);
  EXPECT_EQ(vb->GetEntry(b)->offset, 48u);
  EXPECT_EQ(Thrown([&] { vb->Lock(&c, 48, 24, nullptr, s); }), "EvRenderStreamD3d::Lock.Static.BufferNotEnough");
  vb->ReleaseStream(s);
  EXPECT_EQ(vb->GetEntry(a), nullptr);
  EXPECT_EQ(vb->m_dwStaticStreams, 0u);
  EXPECT_EQ(vb->m_dwStaticBytes, 0u);
}

TEST_F(PoolTest, GroupPartsLandInsideTheParentAndOutliveTheUnlock) {
  EvHWStream* s = vb->CreateStream(200, true);
  EvStreamGroup* g = vb->LockGroup(200, s);
  ASSERT_NE(g, nullptr);
  uint8_t* base = g->parent->data;
  uint32_t p1 = 0, p2 = 0;
  uint8_t* d1 = static_cast<uint8_t*>(vb->Lock(&p1, 30, 1, g, nullptr));
  uint8_t* d2 = static_cast<uint8_t*>(vb->Lock(&p2, 48, 12, g, nullptr));
  EXPECT_EQ(d1, base);
  EXPECT_EQ(d2, base + 36);  // 30 rounded up to a multiple of 12
  std::memset(d2, 0xAB, 48);
  vb->UnlockGroup(g);
  EXPECT_TRUE(vb->Unlock(p2));  // a part's unlock does nothing
  ASSERT_NE(vb->GetEntry(p2), nullptr);
  EXPECT_EQ(vb->GetEntry(p2)->offset, 36u);
  EXPECT_EQ(Thrown([&] { vb->Lock(&p1, 8, 1, g, nullptr); }), "EvRenderStreamD3d::Lock.Group");
  EXPECT_EQ(Thrown([&] { vb->UnlockGroup(g); }), "EvRenderStreamD3d::UnlockGroup");
  vb->ReleaseStream(s);
  EXPECT_EQ(vb->GetEntry(p2), nullptr);
}

TEST_F(PoolTest, AGroupCannotHandOutMoreThanItsParent) {
  EvHWStream* s = ib->CreateStream(12, true);
  EvStreamGroup* g = ib->LockGroup(12, s);
  uint32_t id = 0;
  ib->Lock(&id, 8, 2, g, nullptr);
  EXPECT_EQ(Thrown([&] { ib->Lock(&id, 6, 2, g, nullptr); }), "EvRenderStreamD3d::Lock.Group.BufferNotEnough");
  ib->UnlockGroup(g);
  ib->ReleaseStream(s);
}

TEST_F(PoolTest, MisusedStreamsFailWithTheirTexts) {
  EXPECT_EQ(Thrown([&] { vb->CreateStream(16, false); }).find("bStatic==TRUE") != std::string::npos, true);
  EvD3D8RecordFailNext("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY, 1);
  EXPECT_EQ(Thrown([&] { vb->CreateStream(16, true); }), "EvRenderStreamD3d::CreateStream");
  EXPECT_EQ(vb->m_dwStaticStreams, 0u);  // the failed stream is not counted
}

TEST_F(PoolTest, ResizingAStreamOutsideTheRingOrStillInUseFailsItsAssertion) {
  for (EvRenderStreamD3d* pool : {static_cast<EvRenderStreamD3d*>(vb), static_cast<EvRenderStreamD3d*>(ib)}) {
    std::string text = Thrown([&] { pool->ResizeFixedStream(4, 1024); });
    EXPECT_NE(text.find("dwBufferID<m_dwTotalStream && dwBufferID>=0"), std::string::npos) << text;
  }
  uint32_t id = 0;
  ASSERT_NE(vb->Lock(&id, 64, 16, nullptr, nullptr), nullptr);
  vb->Unlock(id);
  std::string text = Thrown([&] { vb->ResizeFixedStream(0, 1024); });
  EXPECT_NE(text.find("pBuffer->dwUsedEntry==0"), std::string::npos) << text;
  EXPECT_EQ(vb->GetStreamInfo(0).dwTotalSize, 512000u);  // nothing changed
}

TEST_F(PoolTest, AStreamWithoutABufferIsRefusedAndCountedOnlyOnce) {
  const uint32_t streams = vb->m_dwStaticStreams;
  const uint32_t bytes = vb->m_dwStaticBytes;
  EvHWStream* s = vb->CreateStream(96, true);
  ASSERT_NE(s, nullptr);
  uint32_t id = 0;
  ASSERT_NE(vb->Lock(&id, 48, 24, nullptr, s), nullptr);
  vb->Unlock(id);
  vb->ReleaseStream(s);
  EXPECT_EQ(vb->GetEntry(id), nullptr);
  EXPECT_EQ(vb->m_dwStaticStreams, streams);
  // Released twice: refused, and the statistics stay as they were.
  EXPECT_EQ(Thrown([&] { vb->ReleaseStream(s); }), "EvRenderStreamD3d::ReleaseStream");
  EXPECT_EQ(vb->m_dwStaticStreams, streams);
  EXPECT_EQ(vb->m_dwStaticBytes, bytes);
  EXPECT_EQ(Thrown([&] { vb->Lock(&id, 8, 4, nullptr, s); }), "EvRenderStreamD3d::Lock.Static.HDStreamIsNULL");
}

TEST_F(PoolTest, AManagerWhoseRingWasNotReleasedFailsItsAssertion) {
  auto* pool = new D3DVertexStreamManager(Device());
  const uint32_t sizes[1] = {256};
  pool->Init(1, sizes, 0, 0);
  pool->CreateFixedStreams();
  void* buffer = pool->GetFixedStream(0)->pHWStream;
  std::string text = Thrown([&] { delete pool; });
  EXPECT_NE(text.find("m_pFixedStream==NULL"), std::string::npos) << text;
  EXPECT_TRUE(Device()->ReleaseVertexBuffer(buffer));  // the test's own clean-up
}

TEST_F(PoolTest, EntriesOfAReleasedRingAreFreedNotLeftPointingAtIt) {
  uint32_t id = 0;
  vb->Lock(&id, 64, 16, nullptr, nullptr);
  vb->Unlock(id);
  uint32_t live = vb->m_dwLiveEntries;
  vb->ReleaseFixedStreams();
  EXPECT_EQ(vb->GetEntry(id), nullptr);
  EXPECT_EQ(vb->m_dwLiveEntries, live - 1);
  EXPECT_EQ(vb->GetStreamInfo(0).dwFreeSize, 512000u);
  vb->CreateFixedStreams();
}

}  // namespace
