// Render targets, the viewport stack and screenshots of the Direct3D 8
// device.
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/data/ev_file.h"
#include "graph/dx8/evg_device_d3d8.h"
#include "graph/dx8/evg_texture_d3d8.h"
#include "graph/evg_image.h"

namespace ev_graph_dx8 {

using ev_graph::EvgTextureRecord;

bool EvgDeviceD3D8::SetRenderTarget(void* colourTexture, void* depthTexture) {
  EvgTextureRecord* colour = static_cast<EvgTextureRecord*>(colourTexture);
  if (!colour || colour->kind != ev_graph::EVGTK_RENDER_TARGET)
    EvAssertFailed("D3D8::SetRenderTarget param error.", __FILE__, __LINE__);
  if (!m_pd3dDevice) return false;
  if (!m_pSavedColorSurface) {
    if (FAILED(m_pd3dDevice->GetRenderTarget(&m_pSavedColorSurface)))
      EvAssertFailed("D3D8.SetRenderTarget.GetRenderTarget.", __FILE__, __LINE__);
    // The device is always made with a depth surface, so not having one to
    // save is a broken device. Nothing stays half saved: a later reset would
    // put the colour surface back without any depth surface.
    if (FAILED(m_pd3dDevice->GetDepthStencilSurface(&m_pSavedDepthSurface))) {
      m_pSavedDepthSurface = nullptr;
      ReleaseSavedSurfaces();
      EvAssertFailed("D3D8.SetRenderTarget.DepthStencilSurface.", __FILE__, __LINE__);
    }
  }
  IDirect3DTexture8* tex = EvgTextureDev::PlatformTexture(colour);
  IDirect3DSurface8* target = nullptr;
  if (!tex || FAILED(tex->GetSurfaceLevel(0, &target))) return false;
  IDirect3DSurface8* depth = nullptr;
  bool depthTaken = false;
  if (depthTexture == reinterpret_cast<void*>(-1)) {
    depth = m_pSavedDepthSurface;
  } else if (depthTexture) {
    IDirect3DTexture8* d = EvgTextureDev::PlatformTexture(static_cast<EvgTextureRecord*>(depthTexture));
    depthTaken = d && SUCCEEDED(d->GetSurfaceLevel(0, &depth));
  }
  bool ok = SUCCEEDED(m_pd3dDevice->SetRenderTarget(target, depth));
  target->Release();
  if (depthTaken && depth) depth->Release();
  return ok;
}

bool EvgDeviceD3D8::ResetRenderTarget() {
  if (!m_pSavedColorSurface) return false;
  if (m_pd3dDevice && FAILED(m_pd3dDevice->SetRenderTarget(m_pSavedColorSurface, m_pSavedDepthSurface)))
    EvAssertFailed("D3D8.ResetRenderTarget.SetRenderTarget.", __FILE__, __LINE__);
  ReleaseSavedSurfaces();
  return true;
}

void EvgDeviceD3D8::ReleaseSavedSurfaces() {
  if (m_pSavedColorSurface) m_pSavedColorSurface->Release();
  if (m_pSavedDepthSurface) m_pSavedDepthSurface->Release();
  m_pSavedColorSurface = m_pSavedDepthSurface = nullptr;
}

// ---- viewports ----------------------------------------------------------------------------

void EvgDeviceD3D8::PushViewport(int32_t x, int32_t y, int32_t width, int32_t height, float minZ, float maxZ) {
  D3DVIEWPORT8 old = {};
  if (m_pd3dDevice) m_pd3dDevice->GetViewport(&old);
  D3DVIEWPORT8 vp = {DWORD(x), DWORD(y), DWORD(width), DWORD(height), minZ, maxZ};
  if (!m_pd3dDevice || FAILED(m_pd3dDevice->SetViewport(&vp))) EvRaiseError("PushViewport ser error");
  m_viewportStack.push_back(old);
}

int32_t EvgDeviceD3D8::PopViewport() {
  if (m_viewportStack.empty()) EvRaiseError("EvgDeviceD3D8::PopViewport nomatch push");
  D3DVIEWPORT8 vp = m_viewportStack.back();
  m_viewportStack.pop_back();
  if (!m_pd3dDevice || FAILED(m_pd3dDevice->SetViewport(&vp))) EvRaiseError("PopViewport set error");
  return 0;
}

// ---- screenshots ----------------------------------------------------------------------------

bool EvgDeviceD3D8::SaveRenderTargetToFile(const char* fileName, bool jpeg) {
  ev_base::EvFile* fs = EvGetBase() ? EvGetBase()->GetFileSystem() : nullptr;
  ev_base::EvArchive* ar = fs && fileName ? fs->OpenWrite(0, fileName, 0) : nullptr;
  if (!ar) return false;
  // A picture that could not be taken or written is no screenshot.
  const bool saved = SaveRenderTargetToStream(ar, jpeg);
  fs->CloseArchive(ar);
  return saved;
}

bool EvgDeviceD3D8::SaveRenderTargetToStream(ev_base::EvArchive* archive, bool jpeg) {
  if (!m_pd3dDevice || !archive) return false;
  IDirect3DSurface8* target = nullptr;
  if (FAILED(m_pd3dDevice->GetRenderTarget(&target)) || !target) return false;
  D3DSURFACE_DESC desc;
  target->GetDesc(&desc);
  EvImage image;
  IDirect3DSurface8* copy = nullptr;
  D3DLOCKED_RECT lr;
  if (!image.Create(int32_t(desc.Width), int32_t(desc.Height), true) ||
      FAILED(m_pd3dDevice->CreateImageSurface(desc.Width, desc.Height, desc.Format, &copy)) || !copy) {
    target->Release();
    return false;
  }
  bool ok = SUCCEEDED(m_pd3dDevice->CopyRects(target, nullptr, 0, copy, nullptr)) &&
            SUCCEEDED(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK | D3DLOCK_NO_DIRTY_UPDATE));
  if (ok) {
    for (UINT y = 0; y < desc.Height; ++y) {
      const uint8_t* row = static_cast<const uint8_t*>(lr.pBits) + int64_t(y) * lr.Pitch;
      uint8_t* out = image.GetPixels() + size_t(y) * desc.Width * 4;
      for (UINT x = 0; x < desc.Width; ++x, out += 4) {
        uint32_t p;
        switch (desc.Format) {
          case D3DFMT_A8R8G8B8:
          case D3DFMT_X8R8G8B8:
            std::memcpy(&p, row + 4 * x, 4);
            out[0] = uint8_t(p >> 16), out[1] = uint8_t(p >> 8), out[2] = uint8_t(p);
            out[3] = desc.Format == D3DFMT_A8R8G8B8 ? uint8_t(p >> 24) : 0;
            break;
          case D3DFMT_R5G6B5: {
            uint16_t v;
            std::memcpy(&v, row + 2 * x, 2);
            out[0] = uint8_t((v >> 11) << 3), out[1] = uint8_t(((v >> 5) & 63) << 2), out[2] = uint8_t((v & 31) << 3);
            out[3] = 0;
            break;
          }
          case D3DFMT_X1R5G5B5:
          case D3DFMT_A1R5G5B5: {
            uint16_t v;
            std::memcpy(&v, row + 2 * x, 2);
            out[0] = uint8_t(((v >> 10) & 31) << 3), out[1] = uint8_t(((v >> 5) & 31) << 3);
            out[2] = uint8_t((v & 31) << 3);
            out[3] = desc.Format == D3DFMT_A1R5G5B5 && (v & 0x8000) ? 255 : 0;
            break;
          }
          default:
            break;
        }
      }
    }
    copy->UnlockRect();
  }
  copy->Release();
  target->Release();
  if (!ok) return false;
  // The writers take the image's last row as the picture's top.
  image.FlipVertical(true);
  return jpeg ? image.SaveJpg(archive) : image.SaveBmp(archive);
}

}  // namespace ev_graph_dx8
