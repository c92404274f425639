// What the benchmarks that draw posed actors share for their device-only
// baseline: the posed vertices, indices and world matrices of every skin of
// the actors, taken after a frame, and their draw straight to the device.
#pragma once

#include <vector>

#include "actor/ev_actor_instance.h"
#include "actor/ev_skin.h"
#include "actor/ev_skin_instance.h"
#include "device_frame_bench.h"
#include "graph/evg_render_param.h"

namespace skin_bench {

struct Prepared {
  std::vector<std::vector<SkinVertex>> vertices;
  std::vector<const std::vector<uint16_t>*> indices;
  std::vector<EvMatrix4> worlds;
};

inline Prepared Prepare(const std::vector<EV_ActorInstance*>& actors) {
  Prepared p;
  for (EV_ActorInstance* a : actors) {
    EvMatrix4 w;
    w.FromMatrix43(a->GetWorldMatrix());
    for (EV_ObjectInst* o : a->GetSkins()) {
      EV_SkinInstance* s = static_cast<EV_SkinInstance*>(o);
      p.vertices.push_back(s->GetVertices());
      p.indices.push_back(&s->GetSkin()->m_sections[0].m_indices);
      p.worlds.push_back(w);
    }
  }
  return p;
}

__attribute__((noinline)) inline void DeviceOnly(ev_graph::EvgDevice* device, const Prepared& p,
                                                 ev_graph::EvRenderParam& param) {
  device->SetVertexShader(ev_graph::EVGVF_XYZ | ev_graph::EVGVF_NORMAL | ev_graph::EVGVF_TEX1);
  device->SetRenderState(ev_graph::EVGRS_LIGHTING, 0);
  for (size_t i = 0; i < p.vertices.size(); ++i) {
    device->SetTransform(ev_graph::EVGTS_WORLD, p.worlds[i]);
    device->BeginRenderParam(param);
    device_bench::DrawIndexed(device, p.vertices[i], *p.indices[i]);
    device->EndRenderParam(param);
  }
}

}  // namespace skin_bench
