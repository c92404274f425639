// The pass the minimap's marks and the world map's arrow draw with.
#pragma once

#include "graph/evg_render_param.h"

// Alpha-blended, one stage: the texture times the vertex colour in colour and
// in alpha.
inline void SetMapMarkPass(ev_graph::EvRenderParam& pass) {
  pass.blend = 1;
  pass.srcBlend = ev_graph::EVGBLEND_SRCALPHA;
  pass.destBlend = ev_graph::EVGBLEND_INVSRCALPHA;
  pass.textureFactor = 0xFFFFFFFFu;
  pass.stageCount = 1;
  ev_graph::EvRenderStage& stage = pass.stages[0];
  stage.colorOp = ev_graph::EVGTOP_MODULATE;
  stage.colorArg1 = ev_graph::EVGTA_TEXTURE;
  stage.colorArg2 = ev_graph::EVGTA_DIFFUSE;
  stage.alphaOp = ev_graph::EVGTOP_MODULATE;
  stage.alphaArg1 = ev_graph::EVGTA_DIFFUSE;
  stage.alphaArg2 = ev_graph::EVGTA_TEXTURE;
}
