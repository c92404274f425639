// Enumeration of adapters, device types and display modes, and the choice of
// the starting device and of a depth-stencil format.
#include <algorithm>
#include <cstring>

#include "graph/dx8/d3dapp.h"

namespace ev_graph_dx8 {
namespace {

struct DepthCandidate {
  D3DFORMAT format;
  DWORD depthBits;
  DWORD stencilBits;
};

// In the order they are tried.
const DepthCandidate kDepthCandidates[] = {
    {D3DFMT_D16, 16, 0},  {D3DFMT_D15S1, 15, 1},  {D3DFMT_D24X8, 24, 0},
    {D3DFMT_D24S8, 24, 8}, {D3DFMT_D24X4S4, 24, 4}, {D3DFMT_D32, 32, 0},
};

bool IsSixteenBitRgb(D3DFORMAT f) { return f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5 || f == D3DFMT_A1R5G5B5; }

}  // namespace

BOOL CD3DApplication::ChooseDepthStencilFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT format,
                                               D3DFORMAT* depthStencil) {
  for (const DepthCandidate& c : kDepthCandidates) {
    if (m_dwMinDepthBits > c.depthBits || m_dwMinStencilBits > c.stencilBits) continue;
    if (SUCCEEDED(m_pD3D->CheckDeviceFormat(adapter, type, format, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                            c.format)) &&
        SUCCEEDED(m_pD3D->CheckDepthStencilMatch(adapter, type, format, format, c.format))) {
      *depthStencil = c.format;
      return TRUE;
    }
  }
  return FALSE;
}

HRESULT CD3DApplication::EnumerateDevices() {
  const D3DDEVTYPE types[] = {D3DDEVTYPE_HAL, D3DDEVTYPE_REF};
  const char* typeNames[] = {"HAL", "REF"};
  bool halExists = false, halWindowed = false, halDesktop = false, halUsable = false;

  m_dwNumAdapters = 0;
  const UINT adapterCount = std::min<UINT>(m_pD3D->GetAdapterCount(), D3DAPP_MAX_ADAPTERS);
  for (UINT a = 0; a < adapterCount; ++a) {
    D3DAdapterInfo* adapter = &m_Adapters[m_dwNumAdapters];
    std::memset(adapter, 0, sizeof *adapter);
    m_pD3D->GetAdapterIdentifier(a, 0, &adapter->d3dAdapterIdentifier);
    m_pD3D->GetAdapterDisplayMode(a, &adapter->d3ddmDesktop);

    // Distinct modes of at least 640x480 (refresh rates are not told apart)
    // and the formats they come in, the desktop's first.
    D3DDISPLAYMODE modes[D3DAPP_MAX_ENUM_MODES];
    D3DFORMAT formats[D3DAPP_MAX_ENUM_FORMATS];
    DWORD modeCount = 0, formatCount = 0;
    formats[formatCount++] = adapter->d3ddmDesktop.Format;
    const UINT adapterModes = m_pD3D->GetAdapterModeCount(a);
    for (UINT m = 0; m < adapterModes; ++m) {
      D3DDISPLAYMODE mode;
      if (FAILED(m_pD3D->EnumAdapterModes(a, m, &mode))) continue;
      if (mode.Width < 640 || mode.Height < 480) continue;
      bool known = false;
      for (DWORD k = 0; k < modeCount && !known; ++k)
        known = modes[k].Width == mode.Width && modes[k].Height == mode.Height && modes[k].Format == mode.Format;
      if (known || modeCount == D3DAPP_MAX_ENUM_MODES) continue;
      modes[modeCount++] = mode;
      bool knownFormat = false;
      for (DWORD f = 0; f < formatCount && !knownFormat; ++f) knownFormat = formats[f] == mode.Format;
      if (!knownFormat && formatCount < D3DAPP_MAX_ENUM_FORMATS) formats[formatCount++] = mode.Format;
    }
    std::sort(modes, modes + modeCount, [](const D3DDISPLAYMODE& x, const D3DDISPLAYMODE& y) {
      if (x.Format != y.Format) return x.Format > y.Format;
      if (x.Width != y.Width) return x.Width < y.Width;
      return x.Height < y.Height;
    });

    for (int t = 0; t < 2; ++t) {
      D3DDeviceInfo* device = &adapter->devices[adapter->dwNumDevices];
      std::memset(device, 0, sizeof *device);
      device->DeviceType = types[t];
      m_pD3D->GetDeviceCaps(a, types[t], &device->d3dCaps);
      device->strDesc = typeNames[t];
      device->MultiSampleTypeWindowed = D3DMULTISAMPLE_NONE;
      device->MultiSampleTypeFullscreen = D3DMULTISAMPLE_NONE;
      const D3DCAPS8& caps = device->d3dCaps;

      bool confirmed[D3DAPP_MAX_ENUM_FORMATS] = {};
      DWORD behavior[D3DAPP_MAX_ENUM_FORMATS] = {};
      D3DFORMAT depth[D3DAPP_MAX_ENUM_FORMATS] = {};
      for (DWORD f = 0; f < formatCount; ++f) {
        if (FAILED(m_pD3D->CheckDeviceType(a, types[t], formats[f], formats[f], FALSE))) continue;
        if (types[t] == D3DDEVTYPE_HAL) {
          halExists = true;
          if (caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED) {
            halWindowed = true;
            if (f == 0) halDesktop = true;
          }
        }
        D3DCAPS8 confirmCaps = caps;
        if (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
          if (caps.DevCaps & D3DDEVCAPS_PUREDEVICE) {
            behavior[f] = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
            confirmed[f] = SUCCEEDED(ConfirmBehavior(&confirmCaps, behavior[f], formats[f]));
          }
          if (!confirmed[f]) {
            behavior[f] = D3DCREATE_HARDWARE_VERTEXPROCESSING;
            confirmed[f] = SUCCEEDED(ConfirmBehavior(&confirmCaps, behavior[f], formats[f]));
          }
          if (!confirmed[f]) {
            behavior[f] = D3DCREATE_MIXED_VERTEXPROCESSING;
            confirmed[f] = SUCCEEDED(ConfirmBehavior(&confirmCaps, behavior[f], formats[f]));
          }
        }
        if (!confirmed[f]) {
          behavior[f] = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
          confirmed[f] = SUCCEEDED(ConfirmBehavior(&confirmCaps, behavior[f], formats[f]));
        }
        if (confirmed[f] && m_bUseDepthBuffer && !ChooseDepthStencilFormat(a, types[t], formats[f], &depth[f]))
          confirmed[f] = false;
      }

      for (DWORD m = 0; m < modeCount; ++m)
        for (DWORD f = 0; f < formatCount; ++f) {
          if (modes[m].Format != formats[f] || !confirmed[f] || device->dwNumModes == D3DAPP_MAX_MODES) continue;
          D3DModeInfo& info = device->modes[device->dwNumModes++];
          info.Width = modes[m].Width;
          info.Height = modes[m].Height;
          info.Format = modes[m].Format;
          info.dwBehavior = behavior[f];
          info.DepthStencilFormat = depth[f];
          if (types[t] == D3DDEVTYPE_HAL) halUsable = true;
        }

      // The first 640x480 mode, a 16-bit one when there is.
      bool found = false;
      for (DWORD m = 0; m < device->dwNumModes; ++m) {
        const D3DModeInfo& info = device->modes[m];
        if (info.Width != 640 || info.Height != 480) continue;
        if (!found) device->dwCurrentMode = m;
        found = true;
        if (IsSixteenBitRgb(info.Format)) {
          device->dwCurrentMode = m;
          break;
        }
      }

      if (confirmed[0] && (caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED)) {
        device->bCanDoWindowed = TRUE;
        device->bWindowed = TRUE;
      }
      if (device->dwNumModes > 0) ++adapter->dwNumDevices;
    }
    if (adapter->dwNumDevices > 0) ++m_dwNumAdapters;
  }

  if (m_dwNumAdapters == 0) return D3DAPPERR_NOCOMPATIBLEDEVICES;
  if (!halExists) return D3DAPPERR_NOHARDWAREDEVICE;
  if (!halUsable) return D3DAPPERR_HALNOTCOMPATIBLE;
  if (!halWindowed) return D3DAPPERR_NOWINDOWEDHAL;
  if (!halDesktop) return D3DAPPERR_NODESKTOPHAL;

  for (DWORD a = 0; a < m_dwNumAdapters; ++a)
    for (DWORD d = 0; d < m_Adapters[a].dwNumDevices; ++d)
      if (m_Adapters[a].devices[d].bWindowed) {
        m_Adapters[a].dwCurrentDevice = d;
        m_dwAdapter = a;
        m_bWindowed = true;
        if (m_Adapters[a].devices[d].DeviceType == D3DDEVTYPE_REF)
          ReportFrameworkError(D3DAPPERR_NOHALTHISMODE, MSGWARN_SWITCHEDTOREF);
        return S_OK;
      }
  return D3DAPPERR_NOWINDOWABLEDEVICES;
}

}  // namespace ev_graph_dx8
