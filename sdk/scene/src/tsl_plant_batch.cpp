#include "scene/tsl_plant_batch.h"

#include <cstddef>

#include "actor/ev_actor_instance.h"
#include "actor/ev_material_instance.h"
#include "actor/ev_skin.h"
#include "actor/ev_skin_instance.h"
#include "base/core/ev_clock.h"
#include "graph/evg_device.h"
#include "graph/evg_render_param.h"
#include "scene/tsl_obj_actor.h"
#include "scene/tsl_obj_catalog.h"

static_assert(sizeof(TslPlantVertex) == 36, "position, normal, colour and one texture pair");
static_assert(TslPlantBatch::FORMAT == (ev_graph::EVGVF_XYZ | ev_graph::EVGVF_NORMAL | ev_graph::EVGVF_DIFFUSE |
                                        ev_graph::EVGVF_TEX1),
              "the plant vertex format");

namespace {

EV_SkinInstance* FirstSkin(const TslObjModel* model) {
  const TslObjEntry* entry = model->GetEntry();
  const TslObjModel* owner = entry && entry->m_pInstanceOwner ? entry->m_pInstanceOwner : model;
  EV_ActorInstance* instance = owner->GetInstance();
  if (!instance || instance->GetSkins().empty()) return nullptr;
  return dynamic_cast<EV_SkinInstance*>(instance->GetSkins()[0]);
}

}  // namespace

namespace TslPlantBatch {

bool BuildNear(const std::vector<TslObjModel*>& models, TslPlantMesh& out) {
  out.vertices.clear();
  out.indices.clear();
  out.texture = 0;
  out.plants = 0;
  for (TslObjModel* model : models) {
    if (!model || model->m_bFar) continue;
    EV_SkinInstance* skin = FirstSkin(model);
    EV_Skin* data = skin ? skin->GetSkin() : nullptr;
    if (!data || data->m_sections.empty()) continue;
    const std::vector<SkinVertex>& vertices = skin->GetVertices();
    const std::vector<uint16_t>& indices = data->m_sections[0].m_indices;
    if (vertices.empty() || out.vertices.size() + vertices.size() > 65535) continue;
    const std::vector<uint32_t>* colours = data->HasVertexColours() ? data->GetVertexColours() : nullptr;
    if (!out.texture && skin->GetMaterials())
      if (EV_MtlInstance* material = skin->GetMaterials()->GetAt(0)) {
        int32_t blend = 0;
        uint32_t texture = 0;
        const SkinSection* section = nullptr;
        if (material->GetDrawInfo(blend, texture, section)) out.texture = texture;
      }
    float alpha = model->GetDrawAlpha();
    alpha = alpha < 0.0f ? 0.0f : alpha > 1.0f ? 1.0f : alpha;
    const uint32_t a = static_cast<uint32_t>(alpha * 255.0f + 0.5f) << 24;
    const float* m = model->GetMatrix().m;
    const uint16_t base = static_cast<uint16_t>(out.vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
      const EvVector3& p = vertices[i].position;
      const EvVector3& n = vertices[i].normal;
      TslPlantVertex v;
      v.x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
      v.y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
      v.z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
      v.nx = n.x * m[0] + n.y * m[4] + n.z * m[8];
      v.ny = n.x * m[1] + n.y * m[5] + n.z * m[9];
      v.nz = n.x * m[2] + n.y * m[6] + n.z * m[10];
      // A skin without colours is white: the plant keeps its texture's
      // colours and only takes the alpha.
      const uint32_t c = colours && i < colours->size() ? (*colours)[i] : 0xFFFFFFFFu;
      v.colour = c & (a | 0x00FFFFFFu);
      v.u = vertices[i].u;
      v.v = vertices[i].v;
      out.vertices.push_back(v);
    }
    for (uint16_t index : indices)
      if (index < vertices.size()) out.indices.push_back(static_cast<uint16_t>(base + index));
    ++out.plants;
  }
  // Whole triangles only, in case a section ended short.
  out.indices.resize(out.indices.size() / 3 * 3);
  return out.plants > 0 && !out.indices.empty();
}

void DrawNear(const ev_base::EvCamera* view, ev_graph::EvgDevice* device, const std::vector<TslObjModel*>& models) {
  (void)view;
  if (!device) return;
  for (TslObjModel* model : models)
    if (model) model->m_dwLastUsed = EvNowTick;
  TslPlantMesh mesh;
  if (!BuildNear(models, mesh)) return;
  EvMatrix4 identity;
  identity.SetIdentity();
  ev_graph::EvRenderParam param;
  param.blend = 1;
  param.stageCount = mesh.texture ? 1 : 0;
  param.stages[0].texture = mesh.texture;
  param.stages[0].alphaOp = ev_graph::EVGTOP_MODULATE;
  device->SetTransform(ev_graph::EVGTS_WORLD, identity);
  device->SetVertexShader(FORMAT);
  device->BeginRenderParam(param);
  device->DrawIndexPrimitive(ev_graph::EVGPT_TRIANGLELIST, mesh.vertices.data(),
                             static_cast<int32_t>(mesh.vertices.size()), mesh.indices.data(),
                             static_cast<int32_t>(mesh.indices.size()),
                             static_cast<int32_t>(mesh.indices.size() / 3));
  device->EndRenderParam(param);
}

}  // namespace TslPlantBatch
