#include "ui/evui_renderdevice_evimpl.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "actor/ev_actor_instance.h"
#include "base/core/ev_assert.h"
#include "base/math/ev_camera.h"
#include "base/math/evm_matrix.h"
#include "graph/evg_device.h"
#include "graph/evg_render_stream.h"
#include "graph/evg_texture.h"

namespace ui {


namespace {

// Vertex formats of the engine device.
enum : uint32_t { FVF_XYZ_DIFFUSE = 9, FVF_RHW_DIFFUSE = 10, FVF_XYZ_DIFFUSE_TEX = 25, FVF_RHW_DIFFUSE_TEX = 26 };

struct ScreenVertex {
  float x, y, z, rhw;
  uint32_t colour;
};
struct ScreenTexVertex {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};
struct WorldVertex {
  float x, y, z;
  uint32_t colour;
};
struct WorldTexVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(ScreenTexVertex) == 28 && sizeof(ScreenVertex) == 20, "screen vertex sizes");
static_assert(sizeof(WorldTexVertex) == 24 && sizeof(WorldVertex) == 16, "world vertex sizes");

// What BeginRender saved for EndRender: one frame is open at a time.
struct SavedFrame {
  uint32_t fog = 0;
  uint32_t zTest = 0, multisample = 0, lighting = 0, zWrite = 0, emissiveSource = 0, diffuseSource = 0;
};
SavedFrame g_saved;

IUiTextureSource* g_installedSource = nullptr;

// The engine device's texture manager.
class EngineTextures : public IUiTextureSource {
 public:
  ev_graph::EvgDevice* device = nullptr;
  uint32_t CreateTexture(const char* fileName) override {
    return device ? device->CreateTexture(fileName, 0, true, 1, 0, false) : 0;
  }
  uint32_t CreateTextureFromMemory(const void* data, int32_t size, int32_t, int32_t) override {
    return device ? device->CreateTextureFromMemory(data, size, 1, 1, 0) : 0;
  }
  uint32_t CreateDynamicTexture(int32_t width, int32_t height) override {
    return device ? device->CreateDynamicTexture(width, height, false, 1) : 0;
  }
  bool UpdateTextureDynamic(uint32_t id, const uint32_t* pixels) override {
    return device && device->UpdateTextureDynamic(id, pixels);
  }
  void GetTextureSize(uint32_t id, int32_t* width, int32_t* height) override {
    *width = 0;
    *height = 0;
    ev_graph::EvgTextureImp* textures = device ? device->GetTextureManager() : nullptr;
    if (!textures || id == 0) return;
    // The manager hands out its width with the height after it.
    const int32_t* size = textures->GetTextureSize(id);
    *width = size[0];
    *height = size[1];
  }
};

uint32_t ScaledAlpha(uint32_t colour, float alpha) {
  uint32_t a = uint32_t(float(colour >> 24) * alpha);
  if (a > 255) a = 255;
  return (colour & 0x00FFFFFFu) | (a << 24);
}

void Normalize(SUiVector& v) {
  float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (len == 0.0f) {
    v.x = 1.0f;
    v.y = 0.0f;
    v.z = 0.0f;
    return;
  }
  v.x /= len;
  v.y /= len;
  v.z /= len;
}

SUiVector Along(const SUiVector& p, const SUiVector& axis, float length) {
  return SUiVector{p.x + axis.x * length, p.y + axis.y * length, p.z + axis.z * length};
}

// Texture co-ordinates along one axis, for a source span [lo, hi] inclusive
// of a texture `size` texels long.
struct Span {
  float a, b;
};

// Worked in 64 bits: a span or a length may reach the ends of the int range.
Span Stretched(int32_t lo, int32_t hi, int32_t size, float inset) {
  return Span{float(lo) / float(size) + inset, float(int64_t(hi) + 1) / float(size)};
}

Span Tiled(int32_t lo, int32_t hi, int64_t length, int32_t size, uint32_t placement) {
  if (placement == 0 || placement == 1) return Span{float(lo) / float(size) + 0.000001f, float(lo + length) / float(size)};
  if (placement == 2)
    return Span{float(hi - length + 1) / float(size) + 0.000001f, float(int64_t(hi) + 1) / float(size)};
  return Span{0.0f, 0.0f};
}

// The exact width and height of a rectangle, which may be longer than the
// int range.
int64_t Across(const SUiRect& r) { return int64_t(r.right) - r.left + 1; }
int64_t Down(const SUiRect& r) { return int64_t(r.bottom) - r.top + 1; }

// World-space draws switch these and put them back.
struct WorldStates {
  uint32_t zTest, zWrite, lighting, cull, format;
};

WorldStates EnterWorld(ev_graph::EvgDevice* d, uint32_t format) {
  WorldStates s{d->GetRenderState(ev_graph::EVGRS_DEPTH_TEST), d->GetRenderState(ev_graph::EVGRS_DEPTH_WRITE),
                d->GetRenderState(ev_graph::EVGRS_LIGHTING), d->GetRenderState(ev_graph::EVGRS_CULL_MODE),
                d->GetVertexShader()};
  d->SetRenderState(ev_graph::EVGRS_DEPTH_TEST, 1);
  d->SetRenderState(ev_graph::EVGRS_DEPTH_WRITE, 0);
  d->SetRenderState(ev_graph::EVGRS_LIGHTING, 0);
  d->SetRenderState(ev_graph::EVGRS_CULL_MODE, 1);
  d->SetVertexShader(format);
  EvMatrix4 identity;
  identity.SetIdentity();
  d->SetTransform(ev_graph::EVGTS_WORLD, identity);
  return s;
}

void LeaveWorld(ev_graph::EvgDevice* d, const WorldStates& s) {
  d->SetVertexShader(s.format);
  d->SetRenderState(ev_graph::EVGRS_DEPTH_TEST, s.zTest);
  d->SetRenderState(ev_graph::EVGRS_DEPTH_WRITE, s.zWrite);
  d->SetRenderState(ev_graph::EVGRS_CULL_MODE, s.cull);
  d->SetRenderState(ev_graph::EVGRS_LIGHTING, s.lighting);
}

}  // namespace

IUiTextureSource* UiTextureSource(ev_graph::EvgDevice* device) {
  if (g_installedSource) return g_installedSource;
  static EngineTextures engine;
  engine.device = device;
  return &engine;
}

void SetUiTextureSource(IUiTextureSource* source) { g_installedSource = source; }

// ---- render device ----------------------------------------------------------------

EvUiRenderDeviceImpl_Ev::EvUiRenderDeviceImpl_Ev() {
  m_uiParam.alphaTest = 0;
  m_uiParam.twoSided = 0;
  m_uiParam.blend = 1;
  m_uiParam.srcBlend = ev_graph::EVGBLEND_SRCALPHA;
  m_uiParam.destBlend = ev_graph::EVGBLEND_INVSRCALPHA;
  m_uiParam.textureFactor = 0xFFFFFFFFu;
  m_uiParam.stageCount = 1;
  ev_graph::EvRenderStage& st = m_uiParam.stages[0];
  st.texture = 0;
  st.colorOp = ev_graph::EVGTOP_MODULATE;
  st.colorArg1 = ev_graph::EVGTA_TEXTURE;
  st.colorArg2 = ev_graph::EVGTA_DIFFUSE;
  st.alphaOp = ev_graph::EVGTOP_MODULATE;
  st.alphaArg1 = ev_graph::EVGTA_TEXTURE;
  st.alphaArg2 = ev_graph::EVGTA_DIFFUSE;
}

EvUiRenderDeviceImpl_Ev::~EvUiRenderDeviceImpl_Ev() {}

SUiRect& EvUiRenderDeviceImpl_Ev::GetScreenRect(SUiRect& out) {
  out = m_pDevice ? SUiRect(0, 0, m_pDevice->m_iDisplayWidth - 1, m_pDevice->m_iDisplayHeight - 1) : SUiRect();
  return out;
}

bool EvUiRenderDeviceImpl_Ev::SetDevice(ev_graph::EvgDevice* pEvgDevice) {
  if (!pEvgDevice) EvAssertFailed("pEvgDevice", "evui_renderdevice_evimpl", 36);
  m_pDevice = pEvgDevice;
  return true;
}

bool EvUiRenderDeviceImpl_Ev::SetRenderState(int32_t state, uint32_t value) {
  return m_pDevice && m_pDevice->SetRenderState(state, value);
}

uint32_t EvUiRenderDeviceImpl_Ev::GetRenderState(int32_t state) {
  return m_pDevice ? m_pDevice->GetRenderState(state) : 0;
}

void EvUiRenderDeviceImpl_Ev::BeginRender() {
  m_dDepth = 1.0;
  ev_graph::EvgDevice* d = m_pDevice;
  if (!d) return;
  g_saved.fog = d->m_dwFogEnabled;
  g_saved.zTest = d->GetRenderState(ev_graph::EVGRS_DEPTH_TEST);
  g_saved.multisample = d->GetRenderState(ev_graph::EVGRS_MULTISAMPLE);
  g_saved.lighting = d->GetRenderState(ev_graph::EVGRS_LIGHTING);
  g_saved.zWrite = d->GetRenderState(ev_graph::EVGRS_DEPTH_WRITE);
  g_saved.emissiveSource = d->GetRenderState(ev_graph::EVGRS_EMISSIVE_SOURCE);
  g_saved.diffuseSource = d->GetRenderState(ev_graph::EVGRS_DIFFUSE_SOURCE);
  d->SetMaterialColor(1.0f, 1.0f, 1.0f, 1.0f);
  d->EnableFog(false);
  d->SetRenderState(ev_graph::EVGRS_DEPTH_TEST, 0);
  d->SetRenderState(ev_graph::EVGRS_MULTISAMPLE, 0);
  d->SetRenderState(ev_graph::EVGRS_LIGHTING, 0);
  d->SetMinFilter(2);
  d->SetMagFilter(1);
  d->SetMipFilter(0);
  d->SetRenderState(ev_graph::EVGRS_DEPTH_WRITE, 0);
  d->SetRenderState(ev_graph::EVGRS_EMISSIVE_SOURCE, 0);
  d->SetRenderState(ev_graph::EVGRS_DIFFUSE_SOURCE, 1);
  m_dDepth = 1.0;
}

void EvUiRenderDeviceImpl_Ev::EndRender() {
  ev_graph::EvgDevice* d = m_pDevice;
  if (!d) return;
  d->EnableFog(g_saved.fog != 0);
  d->SetRenderState(ev_graph::EVGRS_DEPTH_TEST, g_saved.zTest);
  d->SetRenderState(ev_graph::EVGRS_MULTISAMPLE, g_saved.multisample);
  d->SetRenderState(ev_graph::EVGRS_LIGHTING, g_saved.lighting);
  d->SetRenderState(ev_graph::EVGRS_DEPTH_WRITE, g_saved.zWrite);
  d->SetMinFilter(2);
  d->SetMagFilter(2);
  d->SetMipFilter(2);
  d->SetRenderState(ev_graph::EVGRS_EMISSIVE_SOURCE, g_saved.emissiveSource);
  d->SetRenderState(ev_graph::EVGRS_DIFFUSE_SOURCE, g_saved.diffuseSource);
}

bool EvUiRenderDeviceImpl_Ev::DrawVertices(ev_graph::EvgDevice* device, int32_t primitive, const void* vertices,
                                           int32_t count, int32_t stride, uint32_t format, int32_t primitiveCount) {
  if (!device || count <= 0) return false;
  ev_graph::EvRenderStream* stream = device->m_pVertexStreams;
  const auto type = static_cast<ev_graph::EvgPrimitiveType>(primitive);
  if (!stream) {
    device->SetVertexShader(format);
    return device->DrawPrimitive(type, vertices, count, primitiveCount);
  }
  uint32_t id = 0;
  void* block = stream->Lock(&id, uint32_t(count * stride), uint32_t(stride), nullptr, nullptr);
  if (!block) return false;
  std::memcpy(block, vertices, size_t(count) * size_t(stride));
  stream->Unlock(id);
  device->SetVertexShader(format);
  device->SetStream(0, id);
  return device->DrawPrimitiveVB(type, 0, count, primitiveCount);
}

void EvUiRenderDeviceImpl_Ev::DrawUntextured(int32_t primitive, const void* vertices, int32_t count, int32_t stride,
                                             uint32_t format, int32_t primitiveCount) {
  if (!m_pDevice) return;
  m_uiParam.stages[0].texture = 0;
  m_pDevice->BeginRenderParam(m_uiParam);
  DrawVertices(m_pDevice, primitive, vertices, count, stride, format, primitiveCount);
}

void EvUiRenderDeviceImpl_Ev::FillRect(const SUiRect& r, const uint32_t* colour) {
  if (r.IsEmpty() || !colour) return;
  const float z = float(m_dDepth), l = float(r.left), t = float(r.top), rr = float(int64_t(r.right) + 1),
              b = float(int64_t(r.bottom) + 1);
  ScreenVertex v[4] = {{l, t, z, 1.0f, *colour}, {l, b, z, 1.0f, *colour}, {rr, b, z, 1.0f, *colour},
                       {rr, t, z, 1.0f, *colour}};
  DrawUntextured(ev_graph::EVGPT_TRIANGLEFAN, v, 4, sizeof(ScreenVertex), FVF_RHW_DIFFUSE, 2);
}

void EvUiRenderDeviceImpl_Ev::DrawRect(const SUiRect& r, const uint32_t* colour) {
  if (r.IsEmpty() || !colour) return;
  const float z = float(m_dDepth), l = float(r.left), t = float(r.top), rr = float(r.right), b = float(r.bottom);
  ScreenVertex v[5] = {{l, t, z, 1.0f, *colour}, {l, b, z, 1.0f, *colour}, {rr, b, z, 1.0f, *colour},
                       {rr, t, z, 1.0f, *colour}, {l, t, z, 1.0f, *colour}};
  DrawUntextured(ev_graph::EVGPT_LINESTRIP, v, 5, sizeof(ScreenVertex), FVF_RHW_DIFFUSE, 4);
}

void EvUiRenderDeviceImpl_Ev::DrawLine(const SUiPoint& from, const SUiPoint& to, const uint32_t* colour) {
  if (!colour) return;
  const float z = float(m_dDepth);
  ScreenVertex v[2] = {{float(from.x), float(from.y), z, 1.0f, *colour}, {float(to.x), float(to.y), z, 1.0f, *colour}};
  DrawUntextured(ev_graph::EVGPT_LINELIST, v, 2, sizeof(ScreenVertex), FVF_RHW_DIFFUSE, 1);
}

void EvUiRenderDeviceImpl_Ev::FillTriangle(const SUiPoint& a, const SUiPoint& b, const SUiPoint& c,
                                           const uint32_t* colour) {
  if (!colour) return;
  const float z = float(m_dDepth);
  ScreenVertex v[3] = {{float(a.x), float(a.y) + 0.001f, z, 1.0f, *colour},
                       {float(b.x), float(b.y) + 0.001f, z, 1.0f, *colour},
                       {float(c.x), float(c.y) + 0.001f, z, 1.0f, *colour}};
  DrawUntextured(ev_graph::EVGPT_TRIANGLELIST, v, 3, sizeof(ScreenVertex), FVF_RHW_DIFFUSE, 1);
}

bool EvUiRenderDeviceImpl_Ev::TextureSize(IUiImage* image, int32_t* width, int32_t* height) {
  auto* ev = static_cast<EvUiImageImpl_Ev*>(image);
  IUiTextureSource* source = UiTextureSource(m_pDevice);
  *width = *height = 0;
  if (ev->GetTexture()) source->GetTextureSize(ev->GetTexture(), width, height);
  if (*width != 0) return true;
  if (ev_base::EvLog* log = UiLog()) log->Error("EvUiRenderDeviceImpl_Ev::DrawImage: Cannot found tex\n");
  uint32_t id = source->CreateTexture(image->m_strFileName.c_str());
  if (!id) return false;
  ev->SetTexture(id);
  source->GetTextureSize(id, width, height);
  return *width != 0 && *height != 0;
}

void EvUiRenderDeviceImpl_Ev::DrawImage(IUiImage* image, const SUiRect& rect, uint32_t placement,
                                        const SUiRect* clip, float alpha) {
  if (!image || rect.IsEmpty() || !m_pDevice) return;
  if (!image->GetClassType()->IsDerivedFrom(&EvUiImageImpl_Ev::ms_classType)) return;
  auto* ev = static_cast<EvUiImageImpl_Ev*>(image);
  SUiRect target = rect;
  if (clip) target.Intersect(*clip);
  target.left = UiAdd(target.left, image->m_offset[0]);
  target.top = UiAdd(target.top, image->m_offset[1]);
  target.right = UiAdd(target.right, image->m_offset[2]);
  target.bottom = UiAdd(target.bottom, image->m_offset[3]);
  if (target.IsEmpty()) return;

  ev_graph::EvRenderStage& st = ev->GetRenderParam().stages[0];
  switch (image->m_iColorMode) {
    case 1:
      st.colorOp = ev_graph::EVGTOP_MODULATE;
      break;
    case 2:
      st.colorOp = ev_graph::EVGTOP_ADD;
      break;
    default:
      st.colorOp = ev_graph::EVGTOP_SELECTARG1;
      break;
  }

  int32_t W = 0, H = 0;
  if (!TextureSize(image, &W, &H)) return;
  const SUiRect& src = image->m_rcSource;
  Span u, v;
  if (!image->m_iTile) {
    u = Stretched(src.left, src.right, W, 0.000001f);
    v = Stretched(src.top, src.bottom, H, 0.000001f);
    if (clip) {
      const int64_t w = Across(rect), h = Down(rect);
      if (rect.left < clip->left) u.a += (u.b - u.a) * float(int64_t(clip->left) - rect.left) / float(w);
      if (clip->right < rect.right) u.b -= (u.b - u.a) * float(int64_t(rect.right) - clip->right) / float(w);
      if (rect.top < clip->top) v.a += (v.b - v.a) * float(int64_t(clip->top) - rect.top) / float(h);
      if (clip->bottom < rect.bottom) v.b -= (v.b - v.a) * float(int64_t(rect.bottom) - clip->bottom) / float(h);
    }
  } else {
    u = Tiled(src.left, src.right, Across(rect), W, placement & 0xFFFFu);
    v = Tiled(src.top, src.bottom, Down(rect), H, placement >> 16);
  }
  if (image->m_bMirrorH) u.b = -u.b;
  if (image->m_bMirrorV) v.b = -v.b;

  const uint32_t colour = ScaledAlpha(image->m_dwColor, alpha);
  const float z = float(m_dDepth), l = float(target.left), t = float(target.top),
              r = float(int64_t(target.right) + 1), b = float(int64_t(target.bottom) + 1);
  ScreenTexVertex q[4] = {{l, t, z, 1.0f, colour, u.a, v.a},
                          {l, b, z, 1.0f, colour, u.a, v.b},
                          {r, b, z, 1.0f, colour, u.b, v.b},
                          {r, t, z, 1.0f, colour, u.b, v.a}};
  if (image->m_bSmooth) {
    m_pDevice->SetMinFilter(2);
    m_pDevice->SetMagFilter(2);
  }
  m_pDevice->BeginRenderParam(ev->GetRenderParam());
  DrawVertices(m_pDevice, ev_graph::EVGPT_TRIANGLEFAN, q, 4, sizeof(ScreenTexVertex), FVF_RHW_DIFFUSE_TEX, 2);
  if (image->m_bSmooth) {
    m_pDevice->SetMinFilter(2);
    m_pDevice->SetMagFilter(1);
  }
}

void EvUiRenderDeviceImpl_Ev::DrawImage(IUiImage* image, const SUiVector& corner, const SUiVector& axisA,
                                        const SUiVector& axisB, int32_t width, int32_t height, uint32_t placement,
                                        float alpha) {
  if (!image || width <= 0 || height <= 0 || !m_pDevice) return;
  if (!image->GetClassType()->IsDerivedFrom(&EvUiImageImpl_Ev::ms_classType)) return;
  // The axes are the caller's and are normalised where they lie.
  SUiVector& a = const_cast<SUiVector&>(axisA);
  SUiVector& bAxis = const_cast<SUiVector&>(axisB);
  Normalize(a);
  Normalize(bAxis);
  auto* ev = static_cast<EvUiImageImpl_Ev*>(image);
  WorldStates saved = EnterWorld(m_pDevice, FVF_XYZ_DIFFUSE_TEX);
  int32_t W = 0, H = 0;
  if (TextureSize(image, &W, &H)) {
    const SUiRect& src = image->m_rcSource;
    Span u, v;
    if (!image->m_iTile) {
      u = Span{float(src.left) / float(W) + 0.002f, float(int64_t(src.right) + 1) / float(W) - 0.002f};
      v = Span{float(src.top) / float(H) + 0.002f, float(int64_t(src.bottom) + 1) / float(H) - 0.002f};
    } else {
      u = Tiled(src.left, src.right, width, W, placement & 0xFFFFu);
      v = Tiled(src.top, src.bottom, height, H, placement >> 16);
    }
    if (image->m_bMirrorH) u.b = -u.b;
    if (image->m_bMirrorV) v.b = -v.b;
    const uint32_t colour = ScaledAlpha(image->m_dwColor, alpha);
    SUiVector p0 = corner, p1 = Along(corner, bAxis, float(height)), p2 = Along(p1, a, float(width)),
              p3 = Along(corner, a, float(width));
    WorldTexVertex q[4] = {{p0.x, p0.y, p0.z, colour, u.a, v.a},
                           {p1.x, p1.y, p1.z, colour, u.a, v.b},
                           {p2.x, p2.y, p2.z, colour, u.b, v.b},
                           {p3.x, p3.y, p3.z, colour, u.b, v.a}};
    m_pDevice->BeginRenderParam(ev->GetRenderParam());
    DrawVertices(m_pDevice, ev_graph::EVGPT_TRIANGLEFAN, q, 4, sizeof(WorldTexVertex), FVF_XYZ_DIFFUSE_TEX, 2);
  }
  LeaveWorld(m_pDevice, saved);
}

void EvUiRenderDeviceImpl_Ev::FillWorldQuad(const SUiVector& corner, const SUiVector& axisA,
                                            const SUiVector& axisB, int32_t lengthA, int32_t lengthB,
                                            const uint32_t* colour) {
  if (!m_pDevice || !colour) return;
  SUiVector& a = const_cast<SUiVector&>(axisA);
  SUiVector& b = const_cast<SUiVector&>(axisB);
  Normalize(a);
  Normalize(b);
  WorldStates saved = EnterWorld(m_pDevice, FVF_XYZ_DIFFUSE);
  SUiVector p0 = corner, p1 = Along(corner, b, float(lengthB)), p2 = Along(p1, a, float(lengthA)),
            p3 = Along(corner, a, float(lengthA));
  WorldVertex q[4] = {{p0.x, p0.y, p0.z, *colour}, {p1.x, p1.y, p1.z, *colour}, {p2.x, p2.y, p2.z, *colour},
                      {p3.x, p3.y, p3.z, *colour}};
  DrawUntextured(ev_graph::EVGPT_TRIANGLEFAN, q, 4, sizeof(WorldVertex), FVF_XYZ_DIFFUSE, 2);
  LeaveWorld(m_pDevice, saved);
}

void EvUiRenderDeviceImpl_Ev::DrawModel(IUiModel* model, const SUiRect& rect, const SUiRect* clip, float alpha) {
  if (!model || rect.IsEmpty()) return;
  SUiRect target = rect;
  if (clip) target.Intersect(*clip);
  if (target.IsEmpty()) return;
  if (!model->GetClassType()->IsDerivedFrom(&EvUiModelImpl_Ev::ms_classType))
    EvAssertFailed("pModel->GetClassType()->IsDerivedFrom(EV_CLASS_TYPE(EvUiModelImpl_Ev))",
                   "evui_renderdevice_evimpl", 129);
  auto* ev = static_cast<EvUiModelImpl_Ev*>(model);
  EV_ActorInstance* instance = ev->GetActorInstance();
  ev_base::EvCamera* camera = ev->GetCamera();
  ev_graph::EvgDevice* d = m_pDevice;
  if (!instance || !camera || !d) return;

  const uint32_t zTest = d->GetRenderState(ev_graph::EVGRS_DEPTH_TEST);
  const uint32_t zWrite = d->GetRenderState(ev_graph::EVGRS_DEPTH_WRITE);
  const uint32_t lighting = d->GetRenderState(ev_graph::EVGRS_LIGHTING);
  const uint32_t ambient = d->GetRenderState(ev_graph::EVGRS_AMBIENT);
  const uint32_t format = d->GetVertexShader();

  // The scene's depth must not hide the model: start it afresh.
  d->Clear(false, false, true, 0, 1.0f, 0);
  const int32_t width = target.Width(), height = target.Height();
  d->PushViewport(target.left, target.top, width, height, 0.0f, 1.0f);
  d->SetRenderState(ev_graph::EVGRS_AMBIENT, MODEL_AMBIENT);
  d->SetRenderState(ev_graph::EVGRS_DEPTH_TEST, 1);
  d->SetRenderState(ev_graph::EVGRS_DEPTH_WRITE, 1);
  d->SetRenderState(ev_graph::EVGRS_LIGHTING, 0);

  instance->SetPosition(model->m_position[0], model->m_position[1], model->m_position[2]);
  instance->SetScale(model->m_scale[0], model->m_scale[1], model->m_scale[2]);
  instance->SetRotation(model->m_rotation[0], model->m_rotation[1], model->m_rotation[2]);
  instance->SetAlpha(static_cast<float>(alpha * model->m_dTransparency));
  instance->SetPoseSpeed(static_cast<float>(model->m_dSpeed));

  const EvMatrix4 inverseView = d->m_matInverseView;
  camera->m_matView.Inverse(d->m_matInverseView);
  // The lens follows the target's shape, so a clipped view is not squeezed.
  camera->SetProjection(EvUiModelImpl_Ev::FOV_DEGREES * EvUiModelImpl_Ev::DEGREE,
                        static_cast<float>(width) / static_cast<float>(height), EvUiModelImpl_Ev::NEAR_PLANE,
                        EvUiModelImpl_Ev::FAR_PLANE);
  d->SetTransform(ev_graph::EVGTS_VIEW, camera->m_matView);
  d->SetTransform(ev_graph::EVGTS_PROJECTION, camera->m_matProj);

  UiRenderActor(instance, d);

  d->m_matInverseView = inverseView;
  d->PopViewport();
  d->SetVertexShader(format);
  d->SetRenderState(ev_graph::EVGRS_AMBIENT, ambient);
  d->SetRenderState(ev_graph::EVGRS_DEPTH_TEST, zTest);
  d->SetRenderState(ev_graph::EVGRS_DEPTH_WRITE, zWrite);
  d->SetRenderState(ev_graph::EVGRS_LIGHTING, lighting);
}

}  // namespace ui
