#include "ui/ui_model_view_pass.h"

#include "graph/evg_device.h"

CModelViewPass::CModelViewPass(ev_graph::EvgDevice* device, const ui::SUiRect& rect, const ui::SUiRect& screen,
                               ev_base::EvCamera* camera) {
  if (!device) return;
  ui::SUiRect r;
  r.left = rect.left > screen.left ? rect.left : screen.left;
  r.top = rect.top > screen.top ? rect.top : screen.top;
  r.right = rect.right < screen.right ? rect.right : screen.right;
  r.bottom = rect.bottom < screen.bottom ? rect.bottom : screen.bottom;
  if (r.right < r.left || r.bottom < r.top) return;
  m_pDevice = device;
  m_depthTest = device->GetRenderState(ev_graph::EVGRS_DEPTH_TEST);
  m_depthWrite = device->GetRenderState(ev_graph::EVGRS_DEPTH_WRITE);
  m_lighting = device->GetRenderState(ev_graph::EVGRS_LIGHTING);
  m_ambient = device->GetRenderState(ev_graph::EVGRS_AMBIENT);
  m_vertexFormat = device->GetVertexShader();
  device->GetTransform(ev_graph::EVGTS_VIEW, m_viewTransform);
  device->GetTransform(ev_graph::EVGTS_PROJECTION, m_projectionTransform);
  m_pCamera = device->m_pCamera;
  m_view = device->m_matView;
  m_projection = device->m_matProjection;
  m_inverseView = device->m_matInverseView;
  m_billboard = device->m_matBillboard;
  m_viewProjection = device->m_matViewProjection;

  device->Clear(false, false, true, 0, 1.0f, 0);
  device->PushViewport(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1, 0.0f, 1.0f);
  device->SetAmbient(0xFFCCCCCC);
  device->SetRenderState(ev_graph::EVGRS_DEPTH_TEST, 1);
  device->SetRenderState(ev_graph::EVGRS_DEPTH_WRITE, 1);
  device->EnableLighting(false);
  device->SetCamera(camera);
}

CModelViewPass::~CModelViewPass() {
  ev_graph::EvgDevice* device = m_pDevice;
  if (!device) return;
  device->m_pCamera = m_pCamera;
  device->m_matView = m_view;
  device->m_matProjection = m_projection;
  device->m_matInverseView = m_inverseView;
  device->m_matBillboard = m_billboard;
  device->m_matViewProjection = m_viewProjection;
  device->SetTransform(ev_graph::EVGTS_VIEW, m_viewTransform);
  device->SetTransform(ev_graph::EVGTS_PROJECTION, m_projectionTransform);
  device->PopViewport();
  device->SetVertexShader(m_vertexFormat);
  device->SetRenderState(ev_graph::EVGRS_DEPTH_TEST, m_depthTest);
  device->SetRenderState(ev_graph::EVGRS_DEPTH_WRITE, m_depthWrite);
  device->SetRenderState(ev_graph::EVGRS_LIGHTING, m_lighting);
  device->SetRenderState(ev_graph::EVGRS_AMBIENT, m_ambient);
}
