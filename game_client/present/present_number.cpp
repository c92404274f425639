#include "present/present_number.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/core/ev_base.h"
#include "base/data/ev_ini.h"
#include "base/data/ev_table.h"
#include "base/math/ev_camera.h"
#include "client_events.h"
#include "game_client.h"
#include "graph/evg_device.h"
#include "graph/evg_render_stream.h"
#include "present/present_internal.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "ui/evui_widget_classes.h"
#include "ui/evui_widgetfactory.h"
#include "ui/widgets/evui_editbox.h"

using present_detail::LogProcessError;

namespace {

const char kFloatInfoSection[] = "interface.advanced.floatinfo";
const float kHalfPi = 1.5707963267948966f;

const struct {
  const char* key;
  uint32_t bit;
} kFloatInfoKeys[] = {
    {"OpenUserFloatFightInfo", FIF_USER},
    {"HpMpLow", FIF_HPMP_LOW},
    {"Effect", FIF_EFFECT},
    {"EffectRemove", FIF_EFFECT_REMOVE},
    {"Combat", FIF_COMBAT},
    {"DodgeParryMiss", FIF_DODGE_PARRY_MISS},
    {"DamageDerate", FIF_DAMAGE_DERATE},
    {"HealUserName", FIF_HEAL_USER_NAME},
    {"HitPoint", FIF_HIT_POINT},
    {"TargetDamage", FIF_TARGET_DAMAGE},
    {"TargetPeriodDamage", FIF_TARGET_PERIOD_DAMAGE},
    {"TargetPetDamage", FIF_TARGET_PET_DAMAGE},
};

const EvClassHandlerEntry kDynamicNumberHandlers[] = {
    {&g_evConfigChange, EV_HANDLER(&CDynamicNumber::OnConfigChange)},
    {nullptr, EvEventHandler{}},
};

// The desktop forgets the label and its reference goes.
void DropLabel(ui::EvUiWidget*& label) {
  if (!label) return;
  ui::EvUiGetDesktop().ForgetWidget(label->getId());
  label->Release();
  label = nullptr;
}

}  // namespace

EV_OBJECT_IMPLEMENT(CDynamicNumber, ev_base::EvObject, 0, kDynamicNumberHandlers)
EV_OBJECT_IMPLEMENT(CStaticNumber, ev_base::EvObject, 0, nullptr)

void FloatMessage::Reset() {
  const EvVector3 at = position;
  *this = FloatMessage();
  position = at;
}

uint32_t& FloatInfoFlags() {
  static uint32_t s_flags = 0;
  return s_flags;
}

CDynamicNumber::CDynamicNumber() {
  // No back-face culling, alpha blending, the atlas on stage 0 modulated by
  // the vertex colour in colour and alpha.
  m_pass.twoSided = 1;
  m_pass.blend = 1;
  m_pass.srcBlend = ev_graph::EVGBLEND_SRCALPHA;
  m_pass.destBlend = ev_graph::EVGBLEND_INVSRCALPHA;
  m_pass.textureFactor = 0xFFFFFFFFu;
  m_pass.stageCount = 1;
  ev_graph::EvRenderStage& stage = m_pass.stages[0];
  stage.colorOp = ev_graph::EVGTOP_MODULATE;
  stage.colorArg1 = ev_graph::EVGTA_TEXTURE;
  stage.colorArg2 = ev_graph::EVGTA_DIFFUSE;
  stage.alphaOp = ev_graph::EVGTOP_MODULATE;
  stage.alphaArg1 = ev_graph::EVGTA_TEXTURE;
  stage.alphaArg2 = ev_graph::EVGTA_DIFFUSE;
}

CDynamicNumber::~CDynamicNumber() {
  // Labels live in the desktop only while the UI does; at exit the desktop
  // may be gone already, so only the references go.
  for (SNode& node : m_aNode) {
    if (node.label) {
      node.label->Release();
      node.label = nullptr;
    }
  }
}

CDynamicNumber* GetDynamicNumber() {
  static CDynamicNumber s_numbers;
  return &s_numbers;
}

CStaticNumber* GetStaticNumber() {
  static CStaticNumber s_static;
  return &s_static;
}

bool CDynamicNumber::Init(ev_base::EvIni* specialSettings, ev_graph::EvgDevice* device) {
  static const char kMethod[] = "CDynamicNumber::Init";
  CGameClient* client = GetGameClient();
  m_pCamera = client ? &client->GetCamera() : nullptr;
  if (!m_pCamera) {
    LogProcessError("m_pCamera", __LINE__, kMethod);
    m_mapGlyph.clear();
    ++m_dwAtlasGeneration;
    return false;
  }
  if (!_LoadCharacter()) {
    LogProcessError("nRetCode", __LINE__, kMethod);
    m_mapGlyph.clear();
    ++m_dwAtlasGeneration;
    m_pCamera = nullptr;
    return false;
  }
  m_pass.twoSided = 1;
  m_pass.blend = 1;
  // The client's own "game_special.ini" when the caller names none.
  ev_base::EvIni* special = specialSettings ? specialSettings : &client->GetSpecialSettings();
  const std::string texture = special->GetStdString("float_message", "texture");
  // A run without a graph device draws nothing and needs no texture; with
  // one, the texture must be there.
  uint32_t id = 0;
  if (device && !texture.empty()) id = device->CreateTexture(texture.c_str(), 0, true, 1, 0, false);
  if (device && id == 0) {
    if (ev_base::EvLog* log = present_detail::Log())
      log->Error("dwResID: Can not find the float message texture.\r\n");
    m_mapGlyph.clear();
    ++m_dwAtlasGeneration;
    m_pCamera = nullptr;
    return false;
  }
  if (m_pass.stages[0].texture && m_pTextureDevice) m_pTextureDevice->ReleaseTexture(m_pass.stages[0].texture);
  m_pass.stages[0].texture = id;
  m_pTextureDevice = device;
  m_pass.stages[0].alphaOp = ev_graph::EVGTOP_MODULATE;
  // Each engine start has a broadcast of its own: subscribe to this one once.
  FreeAllSubscriptions(this);
  if (g_pEvBase) {
    if (ev_base::EvEventBroadcast* broadcast = GetEventBroadcast())
      broadcast->Subscribe(&g_evConfigChange, this, EV_HANDLER(&CDynamicNumber::OnConfigChange));
  }
  return true;
}

bool CDynamicNumber::_LoadCharacter() {
  static const char kMethod[] = "CDynamicNumber::_LoadCharacter";
  const std::string path = GetLanguageDir() + "_client/number.csv";
  ev_base::EvCsv table;
  if (!table.LoadFile(path.c_str())) {
    LogProcessError("nRetCode", __LINE__, kMethod);
    return false;
  }
  const int title = table.FindRowOf("character");
  if (title < 0) {
    LogProcessError("nTitleLine >= 0", __LINE__, kMethod);
    return false;
  }
  table.m_iTitleRow = title;
  m_mapGlyph.clear();
  ++m_dwAtlasGeneration;
  for (int line = title + 1; line < table.GetLineCount(); ++line) {
    const char* key = table.GetByTitle(line, "character");
    if (!key || !*key) continue;
    float edge[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    static const char* const kEdges[4] = {"left", "top", "right", "bottom"};
    for (int i = 0; i < 4; ++i) {
      const char* cell = table.GetByTitle(line, kEdges[i]);
      edge[i] = cell ? static_cast<float>(std::atof(cell)) / 256.0f : 0.0f;
    }
    const float l = edge[0], t = edge[1], r = edge[2], b = edge[3];
    SGlyph glyph = {{{l, b}, {l, t}, {r, t}, {r, t}, {r, b}, {l, b}}};
    m_mapGlyph[key] = glyph;
  }
  return true;
}

void CDynamicNumber::OnConfigChange(const char* section) {
  if (!section) return;
  if (section[0] == '\0' || std::strcmp(section, kFloatInfoSection) == 0) _LoadFloatInfo();
}

bool CDynamicNumber::_LoadFloatInfo() {
  ev_base::EvIni* settings = m_pUserSettings;
  if (!settings) return false;
  uint32_t flags = 0;
  for (const auto& entry : kFloatInfoKeys) {
    int value = 0;
    if (settings->GetInt(kFloatInfoSection, entry.key, value) && value != 0) flags |= entry.bit;
  }
  FloatInfoFlags() = flags;
  const std::string type = settings->GetStdString(kFloatInfoSection, "FightInfoFloatType");
  if (type == "msg_float_info1")
    m_nSelfMotion = FloatMessage::MOTION_RISE;
  else if (type == "msg_float_info2")
    m_nSelfMotion = FloatMessage::MOTION_SINK;
  else
    m_nSelfMotion = FloatMessage::MOTION_ARC;
  return true;
}

bool CDynamicNumber::_CheckShowFlag(FloatMessage& message) {
  const uint32_t c = message.category;
  const uint32_t flags = FloatInfoFlags();
  if (c == 0 || c == 0xFFFFFFFFu) {
    LogProcessError("false", __LINE__, "CDynamicNumber::_CheckShowFlag");
    return false;
  }
  if (c < FIF_TARGET_DAMAGE) {
    if (!(flags & FIF_USER)) return false;
    message.motion = m_nSelfMotion;
    return (c & flags) != 0;
  }
  if (!(flags & FIF_TARGET_DAMAGE)) return false;
  return (c & flags) != 0;
}

std::vector<std::string> CDynamicNumber::SplitKeys(const std::string& text) {
  std::vector<std::string> keys;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      keys.emplace_back(1, text[i]);
    } else if (i + 1 < n) {
      keys.push_back(text.substr(i, 2));
      ++i;
    }
  }
  return keys;
}

void CDynamicNumber::_ReleaseNode(SNode& node) {
  if (node.label)
    DropLabel(node.label);
  else
    m_nGlyphTotal -= static_cast<int32_t>(node.keys.size());
  node.keys.clear();
  node.remaining = 0.0f;
}

bool CDynamicNumber::AddMessage(const FloatMessage& message) {
  FloatMessage msg = message;
  if (!_CheckShowFlag(msg)) return true;
  if (m_nNodeCnt >= MAX_NODE) {
    _ReleaseNode(m_aNode[m_nHead]);
    m_nHead = (m_nHead + 1) % MAX_NODE;
    --m_nNodeCnt;
  }
  SNode& node = m_aNode[m_nTail];
  node.msg = msg;
  node.remaining = msg.life;
  node.keys.clear();
  // The slot's glyph look-ups belong to the text it held before.
  node.glyphs.clear();
  node.atlasGeneration = 0;
  node.direction = 1;
  node.label = nullptr;
  if (msg.kind == FloatMessage::KIND_GLYPH) {
    node.keys = SplitKeys(msg.text);
  } else if (ui::EvUiWidgetFactory* factory = ui::EvUiGetDesktop().GetWidgetFactory()) {
    ui::EvUiWidget* label = factory->CreateWidget(ui::UITYPE_EDITBOX, "");
    if (label) {
      ui::EvUiGetDesktop().AddWidget(label, false);
      label->SetRect(ui::SUiRect(0, 0, 400, 20), false, false, false);
      label->Disable();
      label->SetTextAlign(ui::UIALIGN_CENTER | (ui::UIALIGN_VCENTER << 16));
      label->ModifyFlag(0, ui::UIFLAG_MOUSEEVENT);
      ui::EvUiRichText rich;
      ui::SUiRichTextLine line;
      ui::SUiRichTextItem item;
      item.text = msg.text;
      item.font = LanFind("font_title");
      item.fontSize = 17;
      item.color = msg.colour;
      line.items.push_back(item);
      rich.AddLine(line);
      // The edit box's own setter: the widget's one-argument one keeps nothing.
      if (auto* box = dynamic_cast<ui::EvUiEditBox*>(label)) box->SetRichText(&rich, false);
      label->Show();
      node.label = label;
    }
  }
  if (msg.grow) node.msg.position.z += 10.0f;
  m_nGlyphTotal += static_cast<int32_t>(node.keys.size());
  if (m_nNodeCnt > 0) {
    SNode& previous = m_aNode[(m_nTail + MAX_NODE - 1) % MAX_NODE];
    const float z = node.msg.position.z;
    float& pz = previous.msg.position.z;
    const int32_t motion = node.msg.motion;
    if ((motion == FloatMessage::MOTION_RISE || motion == FloatMessage::MOTION_ARC) && z <= pz && pz < z + 5.0f)
      pz += 20.0f;
    else if (motion == FloatMessage::MOTION_SINK && pz <= z && z < pz + 5.0f)
      pz -= 20.0f;
  }
  if (node.msg.motion == FloatMessage::MOTION_ARC) {
    node.direction = m_nNextArcDirection;
    m_nNextArcDirection = -m_nNextArcDirection;
  }
  ++m_nNodeCnt;
  m_nTail = (m_nTail + 1) % MAX_NODE;
  return true;
}

const CDynamicNumber::SNode* CDynamicNumber::GetNode(int32_t i) const {
  if (i < 0 || i >= m_nNodeCnt) return nullptr;
  return &m_aNode[(m_nHead + i) % MAX_NODE];
}

CDynamicNumber::SNode* CDynamicNumber::GetNode(int32_t i) {
  if (i < 0 || i >= m_nNodeCnt) return nullptr;
  return &m_aNode[(m_nHead + i) % MAX_NODE];
}

bool CDynamicNumber::Tick(uint32_t elapsedMs) {
  const float dt = static_cast<float>(elapsedMs) / 1000.0f;
  float rx = 1.0f, ry = 0.0f;
  if (m_pCamera) {
    rx = m_pCamera->m_vRight.x;
    ry = m_pCamera->m_vRight.y;
  }
  // Every live node moves once. A node that runs out gives its slot back as
  // soon as every older node has: the ring frees from its head, so a short
  // life behind a long one waits, unseen and still, until then.
  const int32_t count = m_nNodeCnt;
  for (int32_t i = 0; i < count; ++i) {
    SNode& node = m_aNode[(m_nHead + i) % MAX_NODE];
    if (node.remaining <= 0.0f) continue;
    node.remaining -= dt;
    if (node.remaining <= 0.0f) {
      _ReleaseNode(node);
      continue;
    }
    const float s = node.msg.speed * dt;
    EvVector3& p = node.msg.position;
    switch (node.msg.motion) {
      case FloatMessage::MOTION_RISE:
        p.z += s;
        break;
      case FloatMessage::MOTION_SINK:
        p.z -= s;
        break;
      case FloatMessage::MOTION_RIGHT:
        p.x += rx * s;
        p.y += ry * s;
        break;
      case FloatMessage::MOTION_LEFT:
        p.x -= rx * s;
        p.y -= ry * s;
        break;
      case FloatMessage::MOTION_ARC: {
        const float d = static_cast<float>(node.direction);
        p.x += d * rx * s;
        p.y += d * ry * s;
        const float life = node.msg.life > 0.0f ? node.msg.life : 1.0f;
        p.z += std::sin(kHalfPi * node.remaining / life) * s / kHalfPi;
        break;
      }
      default:
        break;
    }
  }
  while (m_nNodeCnt > 0 && m_aNode[m_nHead].remaining <= 0.0f) {
    m_nHead = (m_nHead + 1) % MAX_NODE;
    --m_nNodeCnt;
  }
  return true;
}

int32_t CDynamicNumber::_WriteGlyphs(SNode& node, const EvMatrix4& billboard, SVertex* out) {
  const int32_t n = static_cast<int32_t>(node.keys.size());
  if (n == 0) return 0;
  if (node.atlasGeneration != m_dwAtlasGeneration || node.glyphs.size() != node.keys.size()) {
    node.glyphs.clear();
    for (const std::string& key : node.keys) {
      auto found = m_mapGlyph.find(key);
      if (found == m_mapGlyph.end()) found = m_mapGlyph.emplace(key, SGlyph{}).first;
      node.glyphs.push_back(&found->second);
    }
    node.atlasGeneration = m_dwAtlasGeneration;
  }
  float scale = 1.0f;
  if (node.msg.grow) {
    const float life = node.msg.life > 0.0f ? node.msg.life : 1.0f;
    const float v = std::sin(kHalfPi * node.remaining / life);
    if (node.msg.category >= FIF_TARGET_DAMAGE) {
      scale = std::max(2.0f, 1.0f + 2.5f * v);
    } else {
      scale = 1.0f + 1.2f * v;
    }
  }
  const float alpha = std::min(255.0f, std::floor(std::max(0.0f, node.remaining) * 255.0f));
  const uint32_t colour = (node.msg.colour & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha) << 24);
  const float w = node.msg.glyphWidth, h = node.msg.glyphHeight;
  // The billboard's first two rows carry a local (x, y, 0) into the world;
  // the node's position is the translation. Each corner's y part and the
  // position are summed once for all glyphs.
  const float* m = billboard.m;
  const EvVector3& p = node.msg.position;
  static const float kCorner[6][2] = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f},
                                      {0.5f, 0.5f},   {0.5f, -0.5f}, {-0.5f, -0.5f}};
  float ox[6], base[6][3];
  for (int k = 0; k < 6; ++k) {
    ox[k] = kCorner[k][0] * w * scale;
    const float ly = kCorner[k][1] * h * scale;
    base[k][0] = ly * m[4] + p.x;
    base[k][1] = ly * m[5] + p.y;
    base[k][2] = ly * m[6] + p.z;
  }
  SVertex* v = out;
  for (int32_t i = 0; i < n; ++i) {
    const SGlyph& glyph = *node.glyphs[static_cast<size_t>(i)];
    const float gx = (static_cast<float>(i) - static_cast<float>(n) / 2.0f) * w * scale;
    for (int k = 0; k < 6; ++k) {
      const float lx = gx + ox[k];
      v->x = lx * m[0] + base[k][0];
      v->y = lx * m[1] + base[k][1];
      v->z = lx * m[2] + base[k][2];
      v->colour = colour;
      v->u = glyph.uv[k][0];
      v->v = glyph.uv[k][1];
      ++v;
    }
  }
  return n * 6;
}

bool CDynamicNumber::Render(ev_graph::EvgDevice* device) {
  if (!device) {
    LogProcessError("dev", __LINE__, "CDynamicNumber::Render");
    return false;
  }
  if (m_nNodeCnt <= 0) return true;
  // Grow messages of the target categories speed up while they swell.
  for (int32_t i = 0; i < m_nNodeCnt; ++i) {
    SNode& node = *GetNode(i);
    if (!node.msg.grow || node.msg.category < FIF_TARGET_DAMAGE || node.remaining <= 0.0f) continue;
    const float life = node.msg.life > 0.0f ? node.msg.life : 1.0f;
    const float v = std::sin(kHalfPi * node.remaining / life);
    node.msg.speed = v > 0.3f ? (6.0f * v + 1.0f) * 20.0f : 20.0f;
  }
  uint32_t stream = 0;
  SVertex* vertices = nullptr;
  if (m_nGlyphTotal > 0) {
    if (device->m_pVertexStreams)
      vertices = static_cast<SVertex*>(device->m_pVertexStreams->Lock(
          &stream, static_cast<uint32_t>(m_nGlyphTotal) * GLYPH_BYTES, VERTEX_SIZE, nullptr, nullptr));
    if (!vertices) {
      LogProcessError("pVB", __LINE__, "CDynamicNumber::Render");
      return false;
    }
  }
  int32_t written = 0;
  for (int32_t i = 0; i < m_nNodeCnt; ++i) {
    SNode& node = *GetNode(i);
    if (node.remaining <= 0.0f) continue;
    if (node.label) {
      const float alpha = std::min(255.0f, std::floor(node.remaining * 255.0f));
      int32_t sx = 0, sy = 0;
      float depth = 0.0f;
      device->ProjectPoint(node.msg.position, &sx, &sy, &depth);
      const ui::SUiRect& rect = node.label->GetRect();
      const int32_t width = rect.right - rect.left + 1, height = rect.bottom - rect.top + 1;
      node.label->MoveTo(ui::SUiPoint(sx - width / 2, sy - height), false, false);
      node.label->SetAlpha(alpha / 255.0f);
    } else if (vertices && written / 6 + static_cast<int32_t>(node.keys.size()) <= m_nGlyphTotal) {
      written += _WriteGlyphs(node, device->m_matBillboard, vertices + written);
    }
  }
  if (vertices) device->m_pVertexStreams->Unlock(stream);
  const int32_t glyphs = written / 6;
  if (glyphs > 0) {
    EvMatrix4 identity;
    EvMatrix4_Identity(identity);
    device->SetTransform(ev_graph::EVGTS_WORLD, identity);
    device->SetStream(0, stream);
    const uint32_t depthTest = device->GetRenderState(ev_graph::EVGRS_DEPTH_TEST);
    const uint32_t depthWrite = device->GetRenderState(ev_graph::EVGRS_DEPTH_WRITE);
    const uint32_t lighting = device->GetRenderState(ev_graph::EVGRS_LIGHTING);
    const bool fog = device->m_dwFogEnabled != 0;
    device->SetRenderState(ev_graph::EVGRS_DEPTH_TEST, 0);
    device->SetRenderState(ev_graph::EVGRS_DEPTH_WRITE, 0);
    device->SetRenderState(ev_graph::EVGRS_LIGHTING, 0);
    device->EnableFog(false);
    device->BeginRenderParam(m_pass);
    device->SetVertexShader(ev_graph::EVGVF_XYZ | ev_graph::EVGVF_DIFFUSE | ev_graph::EVGVF_TEX1);
    device->DrawPrimitiveVB(ev_graph::EVGPT_TRIANGLELIST, 0, glyphs * 6, glyphs * 2);
    device->EndRenderParam(m_pass);
    device->EnableFog(fog);
    device->SetRenderState(ev_graph::EVGRS_DEPTH_TEST, depthTest);
    device->SetRenderState(ev_graph::EVGRS_DEPTH_WRITE, depthWrite);
    device->SetRenderState(ev_graph::EVGRS_LIGHTING, lighting);
  }
  return true;
}

void CDynamicNumber::_Release(ev_graph::EvgDevice* device) {
  if (m_pass.stages[0].texture && device) device->ReleaseTexture(m_pass.stages[0].texture);
  m_pass.stages[0].texture = 0;
  m_pTextureDevice = nullptr;
}

void CDynamicNumber::DropMessages() {
  for (int32_t i = 0; i < m_nNodeCnt; ++i) {
    SNode& node = m_aNode[(m_nHead + i) % MAX_NODE];
    if (node.label) DropLabel(node.label);
    node.keys.clear();
    node.remaining = 0.0f;
  }
  m_nHead = m_nTail = m_nNodeCnt = m_nGlyphTotal = 0;
}

bool CDynamicNumber::Clear() {
  DropMessages();
  _Release(m_pTextureDevice);
  m_mapGlyph.clear();
  ++m_dwAtlasGeneration;
  m_pCamera = nullptr;
  return true;
}
