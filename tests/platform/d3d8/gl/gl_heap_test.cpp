// Frames of many draws on the GL back end leave the C heap as large as they
// found it: what the software rasteriser frees while it draws stays with the
// process for the next frame (the process-wide heap settings), instead of
// going back to the system and faulting in again.
#include <malloc.h>
#include <unistd.h>

#include <vector>

#include "evplat/win32/process_heap.h"
#include "gl_test_util.h"
#include "support/sanitizer_allocator.h"

using namespace d3d8test;

namespace {

const bool kOwnAllocator = evtest::SanitizerAllocator();

// The bytes every arena holds from the system, and the main heap's top.
struct HeapMark {
  size_t bytes;
  const char* top;
};

HeapMark Mark() { return {mallinfo2().arena, static_cast<const char*>(sbrk(0))}; }

class GlHeapTest : public GlTest {
 protected:
  // Counts the times the heap was found smaller than just before.
  void Sample() {
    const HeapMark now = Mark();
    if (now.bytes < m_last.bytes || now.top < m_last.top) ++m_shrinks;
    m_last = now;
  }

  IDirect3DTexture8* SolidTexture(UINT side, DWORD colour) {
    IDirect3DTexture8* t = nullptr;
    EXPECT_EQ(m_dev->CreateTexture(side, side, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    if (!t) return nullptr;
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < side; ++y) {
      DWORD* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * UINT(lr.Pitch));
      for (UINT x = 0; x < side; ++x) row[x] = colour;
    }
    t->UnlockRect(0);
    return t;
  }

  // One frame: many small textured strips over the target, each with its own
  // texture and blend state, sampling the heap after every draw.
  void Frame(const std::vector<IDirect3DTexture8*>& textures, DWORD last) {
    ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
    ASSERT_EQ(m_dev->SetVertexShader(kTL2Fvf), D3D_OK);
    std::vector<TL2Vertex> strip;
    for (int draw = 0; draw < 300; ++draw) {
      strip.clear();
      for (int i = 0; i <= 100; ++i) {
        const float x = float(i % 2 ? kWidth : 0), y = float(i) * kHeight / 100.0f;
        strip.push_back({x, y, 0.5f, 1, 0xFFFFFFFF, x / kWidth, y / kHeight, 0, 0});
      }
      ASSERT_EQ(m_dev->SetTexture(0, textures[size_t(draw) % textures.size()]), D3D_OK);
      ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHABLENDENABLE, draw % 2 ? TRUE : FALSE), D3D_OK);
      ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 99, strip.data(), sizeof(TL2Vertex)), D3D_OK);
      Sample();
    }
    ASSERT_EQ(m_dev->SetTexture(0, nullptr), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE), D3D_OK);
    Quad(0, 0, float(kWidth), float(kHeight), 0.5f, last);
    ASSERT_EQ(m_dev->EndScene(), D3D_OK);
    // The frame was drawn: its last full-target quad is what the target shows.
    EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 2), last, 0));
    Sample();
    ASSERT_EQ(m_dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    Sample();
  }

  HeapMark m_last{};
  int m_shrinks = 0;
};

TEST_F(GlHeapTest, AFrameOfDrawsNeverShrinksTheHeap) {
  if (kOwnAllocator) GTEST_SKIP() << "the sanitizer's allocator takes no heap settings";
  ASSERT_TRUE(evplat::ProcessHeapSettingsApplied());
  std::vector<IDirect3DTexture8*> textures;
  const DWORD colours[] = {0xFF204060, 0x80FF8000, 0xFF10C010, 0x40FFFFFF};
  for (DWORD c : colours) textures.push_back(SolidTexture(256, c));
  for (IDirect3DTexture8* t : textures) ASSERT_NE(t, nullptr);
  // The first frame grows the heap to what frames need.
  Frame(textures, 0xFF112233);
  m_last = Mark();
  m_shrinks = 0;
  const DWORD finals[] = {0xFF445566, 0xFF778899, 0xFFAABBCC};
  for (DWORD last : finals) Frame(textures, last);
  EXPECT_EQ(m_shrinks, 0) << "the heap shrank while frames were drawn";
  for (IDirect3DTexture8* t : textures) t->Release();
}

}  // namespace
