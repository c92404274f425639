// The device's statistics switches, its debug lines and statistics text, and
// text drawn with the debug font.
#include <cstring>

#include "base/core/ev_base.h"
#include "base/core/ev_engine.h"
#include "base/core/ev_hardware_win32.h"
#include "base/core/ev_var.h"
#include "base/data/ev_file.h"
#include "graph/dx8/evg_buf_mgr_d3d8.h"
#include "graph/dx8/evg_debug_font.h"
#include "graph/dx8/evg_device_d3d8.h"
#include "graph/evg_texture.h"
#include "graph/dx8/evg_stat_d3d8.h"

namespace ev_graph_dx8 {
namespace {

EvgStatPoolFigures PoolFigures(const EvRenderStreamD3d* pool, uint32_t uploadBytes) {
  EvgStatPoolFigures p{};
  p.uploadBytes = uploadBytes;
  if (!pool) return p;
  p.staticStreams = pool->m_dwStaticStreams;
  p.staticBytes = pool->m_dwStaticBytes;
  p.dynamicStreams = pool->m_dwFixedStreams;
  p.dynamicBytes = pool->m_dwFixedBytes;
  p.switches = pool->m_dwSwitchCount;
  p.entries = pool->m_dwLiveEntries;
  return p;
}

}  // namespace

bool EvgDeviceD3D8::IsStatEnabled(const char* name) { return EvgIsStatEnabled(m_abStatSwitches, name); }

bool EvgDeviceD3D8::EnableStat(const char* name, bool on) { return EvgEnableStat(m_abStatSwitches, name, on); }

void EvgDeviceD3D8::AddStatLine(const char* text) { m_pDebugLines->Add(text); }

void EvgDeviceD3D8::AddStatSeparator() { m_pDebugLines->AddSeparator(); }

int32_t EvgDeviceD3D8::DrawText(float x, float y, uint32_t colour, const char* text, uint32_t flags) {
  // The font sets its own vertex format behind the device's back.
  m_dwLastVertexFormat = 0xFFFFFFFFu;
  if (!m_pDebugFont) return E_FAIL;
  return m_pDebugFont->DrawText(x, y, colour, text, flags);
}

void EvgDeviceD3D8::AddStatisticsText() {
  if (!m_abStatSwitches[EVGSTAT_ANY] || m_iRenderTargetStackSize != 0) return;
  EvgStatFigures f;
  f.availableTextureMem = GetAvailableTextureMem();
  f.vertex = PoolFigures(GetVertexStreamManager(), m_dwUploadVertexBytes);
  f.index = PoolFigures(GetIndexStreamManager(), m_dwUploadIndexBytes);
  f.graphSeconds = m_pStatGraphVar ? m_pStatGraphVar->GetFloat() : 0.0f;
  if (ev_graph::EvgTextureImp* textures = GetTextureManager()) {
    f.texturesKnown = true;
    f.textureBudget = textures->GetMemoryBudget();
    f.textureDeviceBytes = static_cast<uint32_t>(textures->GetDeviceBytes());
    f.textureDeviceCount = textures->GetDeviceCount();
    f.textureUsedBytes = static_cast<uint32_t>(textures->GetUsedBytes());
    f.textureUsedCount = textures->GetUsedCount();
    f.textureUnusedBytes = static_cast<uint32_t>(textures->GetUnusedBytes());
    f.textureUnusedCount = textures->GetUnusedCount();
  }
  f.renderSeconds = m_pStatRenderVar ? m_pStatRenderVar->GetFloat() : 0.0f;
  EvBase* base = EvGetBase();
  if (base && base->GetFileSystem()) {
    ev_base::EvFile* files = base->GetFileSystem();
    f.fileReadBytes = static_cast<uint32_t>(files->GetReadBytes());
    f.fileReadFiles = files->GetReadFiles();
    f.fileWriteBytes = static_cast<uint32_t>(files->GetWriteBytes());
    f.fileCacheBytes = static_cast<uint32_t>(files->GetCacheBytes());
    f.fileCacheFiles = files->GetCacheFiles();
  }
  if (m_pOpeningFilesVar) {
    f.openingKnown = true;
    f.openingFiles = m_pOpeningFilesVar->GetInt();
  }
  f.frameRateText = m_strFrameStats;
  f.primitives = m_iPrimitivesDrawn;
  f.overdraw = m_bOverdrawFrame;
  f.overdrawPercent = m_fOverdrawPercent;
  if (base) {
    const ev_base::EvEngineList& engines = base->GetEngines();
    // Every started engine, ticking or not (one that does not tick shows 0).
    for (ev_base::EvEngineNode* n = engines.FirstStarted(); n; n = n->pNextStart) {
      if (!n->pEngine) continue;
      const double ms = static_cast<double>(n->pEngine->GetTickProfile().m_timeThisFrame) * EvSecondsPerTick * 1000.0;
      f.engines.push_back(EvgStatFigures::Engine{ms, n->pEngine->GetName()});
    }
  }
  EvgBuildStatText(m_abStatSwitches, f, *m_pDebugLines);
  // Looked up by name until it exists; its line shows from the next frame on.
  if (!m_pOpeningFilesVar && base) m_pOpeningFilesVar = EvBase::GetVarRoot().FindTop("opening_files");
  // The overdraw frame's colour key beside its line: one "0" per count, in
  // the view's colours with red and blue exchanged.
  if (f.overdraw && m_abStatSwitches[EVGSTAT_FPS]) {
    const uint32_t* colours = EvgOverdrawColours();
    for (int i = 0; i < 9; ++i) {
      const uint32_t c = colours[i];
      const uint32_t swapped = (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16);
      DrawText(2.0f + 10.0f * float(i), 20.0f, swapped, "0", 0);
    }
  }
}

void EvgDeviceD3D8::DrawDebugLines() {
  for (const EvgDebugLines::Placed& line : m_pDebugLines->Layout(m_iDisplayHeight)) {
    DrawText(line.x + 1.0f, line.y + 1.0f, 0xFF000000u, line.text, 0);
    DrawText(line.x, line.y, 0xFFFF00FFu, line.text, 0);
  }
  m_pDebugLines->Clear();
}

}  // namespace ev_graph_dx8
