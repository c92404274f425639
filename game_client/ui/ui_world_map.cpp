#include "ui/ui_world_map.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "audio/ev_sound.h"
#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/core/ev_text_util.h"
#include "base/data/ev_ini.h"
#include "base/data/ev_table.h"
#include "base/math/evm_vertex.h"
#include "actor/ev_actor_instance.h"
#include "client_events.h"
#include "game_client.h"
#include "graph/evg_device.h"
#include "graph/evg_graph.h"
#include "local_user.h"
#include "present/map_mark_pass.h"
#include "present/present.h"
#include "present/present_scene.h"
#include "shared/gs_scene/scene_area.h"
#include "present/user_operation.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_ectype/gs_ectype.h"
#include "shared/gs_team/team_data.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_model.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetfactory.h"
#include "ui/ui_common.h"
#include "ui/ui_events.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_combobox.h"
#include "ui/widgets/evui_form.h"

EV_OBJECT_IMPLEMENT(CMapRegion, ev_base::EvObject, 0, nullptr)
EV_OBJECT_IMPLEMENT(CMapZone, ev_base::EvObject, 0, nullptr)
EV_OBJECT_IMPLEMENT(CMapContinent, ev_base::EvObject, 0, nullptr)
EV_OBJECT_IMPLEMENT(CMapWidget, ev_base::EvObject, 0, nullptr)
EV_OBJECT_IMPLEMENT(CUiWorldMap, ev_base::EvObject, 0, nullptr)

bool CUiWorldMap::s_bFailInit = false;

namespace {

CUiWorldMap* s_pLive = nullptr;

const char kContinentForm[] = "layWorld.frmWorldMap.frmContinent";
const char kZoneForm[] = "layWorld.frmWorldMap.frmZone";
const uint32_t kArrowFormat = ev_graph::EVGVF_XYZRHW | ev_graph::EVGVF_DIFFUSE | ev_graph::EVGVF_TEX1;

void ProcessError(const char* what, int line, const char* where) {
  if (ev_base::EvLog* log = GameUiLog()) log->Error("LOG_PROCESS_ERROR(%s) at line %d in %s", what, line, where);
}

bool DesktopAlive() { return ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun; }

template <class T>
void FindAs(const char* path, T** out) {
  ui::EvUiWidget* widget = nullptr;
  UiFindWidget(path, &widget);
  *out = dynamic_cast<T*>(widget);
  if (!*out && widget) {
    widget->Release();
    throw "widget of another class";
  }
}

// A widget looked up without the finder's assertion; null when absent.
template <class T>
T* Lookup(const std::string& path) {
  ui::EvUiWidget* widget = nullptr;
  if (!ui::EvUiGetDesktop().FindWidget(path, &widget) || !widget) return nullptr;
  T* typed = dynamic_cast<T*>(widget);
  if (!typed) widget->Release();
  return typed;
}

template <class T>
void MapDrop(T*& widget) {
  if (widget && DesktopAlive()) widget->Release();
  widget = nullptr;
}

void BindMap(ui::EvUiEventHandlers& list, const ui::SUiEventHandler& handler) {
  if (!list.Contains(handler)) list.Add(handler);
}

int32_t Cell(const ev_base::EvTable& table, int line, const char* title) {
  return std::atoi(table.GetByTitle(line, title));
}

std::vector<int> Numbers(const ev_base::EvTable& table, int line, const char* title) {
  std::vector<int> out;
  EvStrSplitInt(table.GetByTitle(line, title), " ;", out, true);
  return out;
}

// The three list columns of a picture row, read into its rectangle; false
// (with the table's line) for a wrong count or equal picture corners.
bool ReadPictureRect(const ev_base::EvTable& table, int line, const char* kind, int32_t id, SMapRect* rect) {
  const std::vector<int> ps = Numbers(table, line, "psarea");
  const std::vector<int> sn = Numbers(table, line, "snedtarea");
  const std::vector<int> scale = Numbers(table, line, "scale");
  if (ps.size() == 4 && sn.size() == 4 && scale.size() == 2 && MapPictureRect(ps, sn, scale, rect)) return true;
  if (ev_base::EvLog* log = GameUiLog()) log->Error("The map %s %d table error.\r\n", kind, id);
  return false;
}

// A picture form's background: made while it is shown, smoothed.
void ShowPicture(ui::EvUiWidget* form, const std::string& background, float opacity) {
  if (!form) return;
  form->SetAlpha(opacity);
  if (ui::IUiImageFactory* images = ui::EvUiGetDesktop().GetImageFactory()) {
    if (ui::IUiImage* image = images->CreateImage(background.c_str())) {
      image->m_bSmooth = 1;
      form->SetBackgroundImageObject(image);
      image->Release();
    }
  }
  form->Show();
}

void HidePicture(ui::EvUiWidget* form) {
  if (!form) return;
  form->SetBackgroundImageObject(nullptr);
  form->Hide();
}

// The client's graphics device, else the graph engine's.
ev_graph::EvgDevice* Device() {
  CGameClient* client = GetGameClient();
  if (client && client->GetDevice()) return client->GetDevice();
  return EvGraph_GetDevice();
}

const SSceneArea* CurrentArea() {
  CPresent* present = GetPresent();
  CPresentScene* scene = present ? present->GetScene() : nullptr;
  return scene && scene->GetSceneAreaMgr() ? scene->GetCurArea() : nullptr;
}

}  // namespace

bool MapPictureRect(const std::vector<int>& p, const std::vector<int>& s, const std::vector<int>& k, SMapRect* out) {
  if (p.size() < 4 || s.size() < 4 || k.size() < 2 || !out) return false;
  // Equal corners give no scale: such a row is refused instead of dividing by zero.
  if (p[0] == p[2] || p[1] == p[3]) return false;
  int32_t xl = s[0] - (s[0] - s[2]) * p[0] / (p[0] - p[2]);
  int32_t yb = s[1] + (s[1] - s[3]) * (k[1] - p[1]) / (p[1] - p[3]);
  int32_t xr = s[2] + (k[0] - p[2]) * (s[0] - s[2]) / (p[0] - p[2]);
  int32_t yt = s[3] - (s[1] - s[3]) * p[3] / (p[1] - p[3]);
  if (xl > xr) std::swap(xl, xr);
  if (yb > yt) std::swap(yb, yt);
  out->left = xl;
  out->bottom = yb;
  out->right = xr;
  out->top = yt;
  return true;
}

// ---- records ---------------------------------------------------------------------------

bool CMapRegion::Init(CUiWorldMap* owner, const ev_base::EvTable& table, int line) {
  if (!owner) {
    ProcessError("pUiWorldMap", __LINE__, "CMapRegion::Init");
    return false;
  }
  m_pUiWorldMap = owner;
  m_strName = table.GetByTitle(line, "name");
  m_nId = Cell(table, line, "id");
  m_nZoneId = Cell(table, line, "zoneid");
  return true;
}

bool CMapZone::Init(CUiWorldMap* owner, const ev_base::EvTable& table, int line) {
  static const char kWhere[] = "CMapZone::Init";
  if (!owner) {
    ProcessError("pUiWorldMap", __LINE__, kWhere);
    return false;
  }
  m_pUiWorldMap = owner;
  m_nId = Cell(table, line, "id");
  m_nContinentId = Cell(table, line, "continentid");
  m_strName = table.GetByTitle(line, "name");
  m_strBackground = table.GetByTitle(line, "background");
  if (!ReadPictureRect(table, line, "zone", m_nId, &m_worldRect)) return false;
  char number[15];
  if (FormatBufInt(number, sizeof number, "%03d", m_nId) == -1) {
    ProcessError("nRetCode != -1", __LINE__, kWhere);
    return false;
  }
  const std::string formName = std::string(kZoneForm) + number;
  FindAs(formName.c_str(), &m_pForm);
  if (m_pForm->GetBackgroundImage()) {
    // Zone pictures hold their image only while shown.
    if (ev_base::EvLog* log = RootLog()) log->Error("[WorldMap] Zone background image must be deleted!\n");
    throw "pZoneForm->GetBackgroundImage() == NULL";
  }
  BindMap(m_pForm->m_OnLClick, ui::UiHandler(&CUiWorldMap::OnPassThroughClick, owner));
  BindMap(m_pForm->m_OnRClick, ui::UiHandler(&CUiWorldMap::OnPictureRClick, owner));
  m_pForm->Hide();
  std::vector<CMapRegion*> regions;
  owner->CollectRegionsOfZone(m_nId, regions);
  m_nRegionCount = 0;
  for (CMapRegion* region : regions) {
    if (m_nRegionCount >= MAX_REGIONS) break;
    if (FormatBufInt(number, sizeof number, "%04d", region->m_nId) == -1) {
      ProcessError("nRetCode != -1", __LINE__, kWhere);
      return false;
    }
    SZoneRegion& entry = m_regions[m_nRegionCount];
    entry.pRegion = region;
    FindAs((formName + ".lbRegion" + number).c_str(), &entry.pLabel);
    entry.pLabel->SetParam1(static_cast<uint32_t>(m_nRegionCount + 1));
    entry.pLabel->ModifyFlag(ui::UIFLAG_MOUSEEVENT, 0);
    BindMap(entry.pLabel->m_OnMouseEnterList, ui::UiHandler(&CMapZone::OnRegionEnter, this));
    BindMap(entry.pLabel->m_OnMouseLeaveList, ui::UiHandler(&CMapZone::OnRegionLeave, this));
    BindMap(entry.pLabel->m_OnLClick, ui::UiHandler(&CUiWorldMap::OnPassThroughClick, owner));
    BindMap(entry.pLabel->m_OnRClick, ui::UiHandler(&CUiWorldMap::OnPictureRClick, owner));
    ++m_nRegionCount;
  }
  return true;
}

void CMapZone::Show() {
  ShowPicture(m_pForm, m_strBackground, m_pUiWorldMap->GetOpacity());
}

void CMapZone::ReleaseWidgets() {
  const bool alive = DesktopAlive();
  for (int i = 0; i < m_nRegionCount; ++i) {
    SZoneRegion& entry = m_regions[i];
    if (entry.pLabel && alive) {
      entry.pLabel->m_OnMouseEnterList.Remove(ui::UiHandler(&CMapZone::OnRegionEnter, this));
      entry.pLabel->m_OnMouseLeaveList.Remove(ui::UiHandler(&CMapZone::OnRegionLeave, this));
      entry.pLabel->m_OnLClick.Remove(ui::UiHandler(&CUiWorldMap::OnPassThroughClick, m_pUiWorldMap));
      entry.pLabel->m_OnRClick.Remove(ui::UiHandler(&CUiWorldMap::OnPictureRClick, m_pUiWorldMap));
    }
    MapDrop(entry.pLabel);
    entry.pRegion = nullptr;
  }
  m_nRegionCount = 0;
  if (m_pForm && alive) {
    m_pForm->m_OnLClick.Remove(ui::UiHandler(&CUiWorldMap::OnPassThroughClick, m_pUiWorldMap));
    m_pForm->m_OnRClick.Remove(ui::UiHandler(&CUiWorldMap::OnPictureRClick, m_pUiWorldMap));
  }
  MapDrop(m_pForm);
}

void CMapZone::OnRegionEnter(ui::EvUiWidget* sender, ui::SUiEvent*) {
  const uint32_t index = sender ? sender->getParam1() : 0;
  if (index < 1 || index > static_cast<uint32_t>(m_nRegionCount)) return;
  CMapRegion* region = m_regions[index - 1].pRegion;
  if (region && m_pUiWorldMap) m_pUiWorldMap->SetInfoText(region->m_strName.c_str());
}

void CMapZone::OnRegionLeave(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_pUiWorldMap) m_pUiWorldMap->SetInfoText("");
}

bool CMapContinent::Init(CUiWorldMap* owner, const ev_base::EvTable& table, int line) {
  static const char kWhere[] = "CMapContinent::Init";
  if (!owner) {
    ProcessError("pUiWorldMap", __LINE__, kWhere);
    return false;
  }
  m_pUiWorldMap = owner;
  m_nId = Cell(table, line, "id");
  m_strName = table.GetByTitle(line, "name");
  m_strBackground = table.GetByTitle(line, "background");
  if (!ReadPictureRect(table, line, "continent", m_nId, &m_worldRect)) return false;
  char number[15];
  if (FormatBufInt(number, sizeof number, "%02d", m_nId) == -1) {
    ProcessError("nRetCode != -1", __LINE__, kWhere);
    return false;
  }
  const std::string formName = std::string(kContinentForm) + number;
  FindAs(formName.c_str(), &m_pForm);
  m_pForm->Hide();
  std::vector<CMapZone*> zones;
  owner->CollectZonesOfContinent(m_nId, zones);
  m_nZoneCount = 0;
  for (CMapZone* zone : zones) {
    if (m_nZoneCount >= MAX_ZONES) break;
    SContinentZone& entry = m_zones[m_nZoneCount];
    entry.pMapZone = zone;
    char zoneNumber[15];
    if (FormatBufInt(zoneNumber, sizeof zoneNumber, "%03d", zone->m_nId) == -1) {
      ProcessError("nRetCode != -1", __LINE__, kWhere);
      return false;
    }
    for (int part = 1; part <= MAX_PARTS; ++part) {
      char partNumber[15];
      if (FormatBufInt(partNumber, sizeof partNumber, "%02d", part) == -1) {
        ProcessError("nRetCode != -1", __LINE__, kWhere);
        return false;
      }
      ui::EvUiWidget* button =
          Lookup<ui::EvUiWidget>(formName + ".btZone" + zoneNumber + "_" + partNumber);
      if (!button) break;
      entry.pParts[part - 1] = button;
      button->SetParam1(static_cast<uint32_t>(m_nZoneCount + 1));
      button->ModifyFlag(ui::UIFLAG_MOUSEEVENT, 0);
      BindMap(button->m_OnMouseEnterList, ui::UiHandler(&CMapContinent::OnZonePartEnter, this));
      BindMap(button->m_OnMouseLeaveList, ui::UiHandler(&CMapContinent::OnZonePartLeave, this));
      BindMap(button->m_OnLClick, ui::UiHandler(&CMapContinent::OnZonePartClick, this));
      BindMap(button->m_OnRClick, ui::UiHandler(&CUiWorldMap::OnPictureRClick, owner));
    }
    entry.pCheck = Lookup<ui::EvUiCheckButton>(formName + ".ckbZone" + zoneNumber);
    if (entry.pCheck) entry.pCheck->ModifyFlag(0, ui::UIFLAG_MOUSEEVENT);
    ++m_nZoneCount;
  }
  return true;
}

void CMapContinent::Show() {
  ShowPicture(m_pForm, m_strBackground, m_pUiWorldMap->GetOpacity());
}

void CMapContinent::ReleaseWidgets() {
  const bool alive = DesktopAlive();
  for (int i = 0; i < m_nZoneCount; ++i) {
    SContinentZone& entry = m_zones[i];
    for (ui::EvUiWidget*& part : entry.pParts) {
      if (part && alive) {
        part->m_OnMouseEnterList.Remove(ui::UiHandler(&CMapContinent::OnZonePartEnter, this));
        part->m_OnMouseLeaveList.Remove(ui::UiHandler(&CMapContinent::OnZonePartLeave, this));
        part->m_OnLClick.Remove(ui::UiHandler(&CMapContinent::OnZonePartClick, this));
        part->m_OnRClick.Remove(ui::UiHandler(&CUiWorldMap::OnPictureRClick, m_pUiWorldMap));
      }
      MapDrop(part);
    }
    MapDrop(entry.pCheck);
    entry.pMapZone = nullptr;
  }
  m_nZoneCount = 0;
  MapDrop(m_pForm);
}

CMapContinent::SContinentZone* CMapContinent::FindEntry(ui::EvUiWidget* part) {
  const uint32_t index = part ? part->getParam1() : 0;
  if (index < 1 || index > static_cast<uint32_t>(m_nZoneCount)) return nullptr;
  return &m_zones[index - 1];
}

void CMapContinent::OnZonePartEnter(ui::EvUiWidget* sender, ui::SUiEvent*) {
  SContinentZone* entry = FindEntry(sender);
  if (!entry || !entry->pMapZone) return;
  m_pUiWorldMap->SetInfoText(entry->pMapZone->m_strName.c_str());
  if (entry->pCheck) entry->pCheck->SetChecked(true);
}

void CMapContinent::OnZonePartLeave(ui::EvUiWidget* sender, ui::SUiEvent*) {
  SContinentZone* entry = FindEntry(sender);
  if (!entry) return;
  m_pUiWorldMap->SetInfoText("");
  if (entry->pCheck) entry->pCheck->SetChecked(false);
}

void CMapContinent::OnZonePartClick(ui::EvUiWidget* sender, ui::SUiEvent*) {
  SContinentZone* entry = FindEntry(sender);
  if (!entry || !entry->pMapZone) return;
  m_pUiWorldMap->ShowContinentZone(m_nId, entry->pMapZone->m_nId);
}

// ---- marks -------------------------------------------------------------------------------

bool CMapWidget::Init(CUiWorldMap* owner, const char* image, const char* highlight, const char* model) {
  static const char kWhere[] = "CMapWidget::Init";
  if (!owner) {
    ProcessError("pUiWorldMap", __LINE__, kWhere);
    return false;
  }
  m_pUiWorldMap = owner;
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  ui::EvUiWidgetFactory* factory = desktop.GetWidgetFactory();
  m_pBtn_Widget = factory ? factory->CreateWidget(ui::UITYPE_BUTTON, "") : nullptr;
  if (!m_pBtn_Widget) {
    ProcessError("m_pBtn_Widget", __LINE__, kWhere);
    return false;
  }
  desktop.AddWidget(m_pBtn_Widget, false);
  desktop.AddTopRenderWidget(m_pBtn_Widget);
  m_pBtn_Widget->Hide();
  m_pBtn_Widget->ModifyFlag(ui::UIFLAG_HINT, 0);
  m_pBtn_Widget->SetRect(ui::SUiRect{0, 0, 31, 31}, true, false, false);
  ui::IUiImageFactory* images = desktop.GetImageFactory();
  if (images && image && *image) {
    if (ui::IUiImage* picture = images->CreateImage(image)) {
      m_pBtn_Widget->SetBackgroundImageObject(picture);
      picture->Release();
    }
  }
  if (images && highlight && *highlight) {
    if (ui::IUiImage* picture = images->CreateImage(highlight)) {
      m_pBtn_Widget->SetHighlightImage(picture);
      picture->Release();
    }
  }
  BindMap(m_pBtn_Widget->m_OnLClick, ui::UiHandler(&CMapWidget::OnClick, this));
  BindMap(m_pBtn_Widget->m_OnRClick, ui::UiHandler(&CMapWidget::OnClick, this));
  if (model && *model) {
    ui::IUiModelFactory* models = desktop.GetModelFactory();
    m_pModel = models ? models->CreateModel(model) : nullptr;
    if (!m_pModel) {
      ProcessError("m_pModel", __LINE__, kWhere);
      return false;
    }
    if (ui::EvUiModelImpl_Ev* actorModel = dynamic_cast<ui::EvUiModelImpl_Ev*>(m_pModel)) {
      if (!actorModel->GetActorInstance()) {
        ProcessError("m_pModel->m_pActorInst", __LINE__, kWhere);
        return false;
      }
      actorModel->GetActorInstance()->StopPose(false);
    }
    m_pModel->m_rotation[0] = 4.7f;
    m_pModel->m_rotation[1] = 0.0f;
    m_pModel->m_rotation[2] = 0.0f;
    m_pModel->m_scale[0] = m_pModel->m_scale[1] = m_pModel->m_scale[2] = 1.0f;
    m_pBtn_Widget->SetCoverModel(m_pModel);
  }
  return true;
}

void CMapWidget::Show() {
  if (!m_pBtn_Widget || !m_pUiWorldMap) return;
  m_pBtn_Widget->SetAlpha(m_pUiWorldMap->GetOpacity());
  m_pBtn_Widget->Show();
}

void CMapWidget::Hide() {
  if (m_pBtn_Widget) m_pBtn_Widget->Hide();
}

void CMapWidget::SetCenter(int32_t x, int32_t y) {
  if (m_pBtn_Widget) m_pBtn_Widget->MoveTo(ui::SUiPoint{x - 16, y - 16}, false, false);
}

void CMapWidget::SetHint(const char* text) {
  if (m_pBtn_Widget) m_pBtn_Widget->SetHintTextString(text ? text : "");
}

bool CMapWidget::PlayPose(const char* pose, int32_t loop, float speed) {
  if (!m_pModel) {
    ProcessError("m_pModel", __LINE__, "CMapWidget::PlayPose");
    return false;
  }
  bool played = false;
  if (ui::EvUiModelImpl_Ev* actorModel = dynamic_cast<ui::EvUiModelImpl_Ev*>(m_pModel)) {
    EV_ActorInstance* actor = actorModel->GetActorInstance();
    if (!actor) {
      ProcessError("m_pModel->m_pActorInst", __LINE__, "CMapWidget::PlayPose");
      return false;
    }
    played = actor->PlayPose(pose, loop != 0, speed, false, false, false);
  } else {
    m_pModel->m_dSpeed = speed;
    played = m_pModel->PlayPose(pose);
  }
  if (!played) ProcessError("nRetCode", __LINE__, "CMapWidget::PlayPose");
  return played;
}

void CMapWidget::Release() {
  const bool alive = DesktopAlive();
  if (m_pModel) {
    if (alive) {
      if (m_pBtn_Widget) m_pBtn_Widget->SetCoverModel(nullptr);
      m_pModel->Release();
    }
    m_pModel = nullptr;
  }
  if (m_pBtn_Widget) {
    if (alive) {
      ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
      m_pBtn_Widget->m_OnLClick.Remove(ui::UiHandler(&CMapWidget::OnClick, this));
      m_pBtn_Widget->m_OnRClick.Remove(ui::UiHandler(&CMapWidget::OnClick, this));
      desktop.RemoveTopRenderWidget(m_pBtn_Widget->getId());
      desktop.ForgetWidget(m_pBtn_Widget->getId());
      m_pBtn_Widget->Release();
    }
    m_pBtn_Widget = nullptr;
  }
}

void CMapWidget::OnClick(ui::EvUiWidget*, ui::SUiEvent*) {
  if (CUiWorldMap* map = CUiWorldMap::GetLive()) map->AutoWalkTo(m_nX, m_nY, true, nullptr);
}

// ---- the window --------------------------------------------------------------------------

CUiWorldMap::CUiWorldMap() {
  SetMapMarkPass(m_arrowParam);
  s_pLive = this;
}

CUiWorldMap::~CUiWorldMap() {
  UnInit();
  if (s_pLive == this) s_pLive = nullptr;
}

CUiWorldMap* CUiWorldMap::GetLive() { return s_pLive; }

bool CUiWorldMap::Init() {
  static const char kWhere[] = "CUiWorldMap::Init";
  if (s_bFailInit) return false;
  try {
    FindAs("layWorld.frmWorldMap", &m_pForm);
    m_pForm->Hide();
    if (UiLayerWorld* world = GetUiLayerWorld()) world->AddEscapeWindow(m_pForm);
    FindAs("layWorld.frmWorldMap.cbContinent", &m_pContinentBox);
    FindAs("layWorld.frmWorldMap.cbZone", &m_pZoneBox);
    m_pContinentBox->SetEnableInput(false);
    m_pZoneBox->SetEnableInput(false);
    FindAs("layWorld.frmWorldMap.edtInfo", &m_pInfo);
    m_pInfo->ModifyFlag(0, ui::UIFLAG_MOUSEEVENT);
    m_pInfo->SetTextString("");
    FindAs("layWorld.frmWorldMap.lbMousePos", &m_pMousePos);
    FindAs("layWorld.frmWorldMap.lbUserPos", &m_pUserPos);
    FindAs("layWorld.btClose", &m_pClose);
    FindAs("layWorld.frmWorldMap.btZoomIn", &m_pZoomIn);
    if (!_BuildRegionMap()) {
      ProcessError("nBuildRegionMapFlag", __LINE__, kWhere);
      _ReleaseWidgets();
      return false;
    }
    if (!_BuildZoneMap()) {
      _ClearRegionMap();
      _ReleaseWidgets();
      return false;
    }
    if (!_BuildContinentMap()) {
      ProcessError("nBuildContinentMapFlag", __LINE__, kWhere);
      _ClearZoneMap();
      _ClearRegionMap();
      _ReleaseWidgets();
      return false;
    }
    if (!_CreateWidget()) {
      ProcessError("nRetCode", __LINE__, kWhere);
      _ReleaseMarks();
      _ClearContinentMap();
      _ClearZoneMap();
      _ClearRegionMap();
      _ReleaseWidgets();
      return false;
    }
  } catch (const char*) {
    // A widget the layout lacks: nothing half-made stays behind.
    _ReleaseMarks();
    _ClearContinentMap();
    _ClearZoneMap();
    _ClearRegionMap();
    _ReleaseWidgets();
    throw;
  }
  if (ui::EvUiForm* form = dynamic_cast<ui::EvUiForm*>(m_pForm)) {
    if (ui::EvUiWidget* close = form->GetCloseButton()) {
      m_pTitleClose = close;
      m_pTitleClose->AddRef();
      BindMap(m_pTitleClose->m_OnLClick, ui::UiHandler(&CUiWorldMap::OnCloseClick, this));
      m_pTitleClose->Hide();
    }
  }
  BindMap(m_pForm->m_OnShow, ui::UiHandler(&CUiWorldMap::OnFormShow, this));
  BindMap(m_pForm->m_OnHide, ui::UiHandler(&CUiWorldMap::OnFormHide, this));
  BindMap(m_pClose->m_OnLClick, ui::UiHandler(&CUiWorldMap::OnCloseClick, this));
  BindMap(m_pZoneBox->m_OnUpdateText, ui::UiHandler(&CUiWorldMap::OnZoneSelected, this));
  BindMap(m_pContinentBox->m_OnUpdateText, ui::UiHandler(&CUiWorldMap::OnContinentSelected, this));
  BindMap(m_pZoomIn->m_OnLClick, ui::UiHandler(&CUiWorldMap::OnZoomClick, this));
  if (!m_bSubscribed) {
    ev_base::EvEventBroadcast* events = GetEventBroadcast();
    events->Subscribe(&g_evToggleWorldMap, this, EV_HANDLER(&CUiWorldMap::OnToggleWorldMap));
    events->Subscribe(&g_evSetUser, this, EV_HANDLER(&CUiWorldMap::OnSetUser));
    events->Subscribe(&g_evUserEnterArea, this, EV_HANDLER(&CUiWorldMap::OnUserEnterArea));
    events->Subscribe(&g_evAddMapNote, this, EV_HANDLER(&CUiWorldMap::Event_AddMapNote));
    events->Subscribe(&g_evConfigChange, this, EV_HANDLER(&CUiWorldMap::OnConfigChange));
    m_bSubscribed = true;
  }
  return true;
}

void CUiWorldMap::_ReleaseWidgets() {
  if (DesktopAlive()) {
    if (m_pTitleClose) m_pTitleClose->m_OnLClick.Remove(ui::UiHandler(&CUiWorldMap::OnCloseClick, this));
    if (m_pForm) {
      m_pForm->m_OnShow.Remove(ui::UiHandler(&CUiWorldMap::OnFormShow, this));
      m_pForm->m_OnHide.Remove(ui::UiHandler(&CUiWorldMap::OnFormHide, this));
    }
    if (m_pClose) m_pClose->m_OnLClick.Remove(ui::UiHandler(&CUiWorldMap::OnCloseClick, this));
    if (m_pZoneBox) m_pZoneBox->m_OnUpdateText.Remove(ui::UiHandler(&CUiWorldMap::OnZoneSelected, this));
    if (m_pContinentBox)
      m_pContinentBox->m_OnUpdateText.Remove(ui::UiHandler(&CUiWorldMap::OnContinentSelected, this));
    if (m_pZoomIn) m_pZoomIn->m_OnLClick.Remove(ui::UiHandler(&CUiWorldMap::OnZoomClick, this));
  }
  MapDrop(m_pZoomIn);
  MapDrop(m_pUserPos);
  MapDrop(m_pMousePos);
  MapDrop(m_pInfo);
  MapDrop(m_pContinentBox);
  MapDrop(m_pZoneBox);
  MapDrop(m_pForm);
  MapDrop(m_pClose);
  MapDrop(m_pTitleClose);
}

bool CUiWorldMap::UnInit() {
  _ReleaseMarks();
  _ClearContinentMap();
  _ClearZoneMap();
  _ClearRegionMap();
  _ReleaseWidgets();
  m_nContinentId = m_nZoneId = 0;
  return true;
}

// ---- tables ------------------------------------------------------------------------------

namespace {

// Loads one map table and finds its title row; false (table left empty) with
// the file's line or the title error.
bool LoadMapTable(ev_base::EvCsv& table, const char* file, const char* missing, const char* where) {
  const std::string path = GetLocalizeCommonFile(file);
  if (!table.LoadFile(path.c_str())) {
    if (ev_base::EvLog* log = RootLog()) log->Error("%s", missing);
    return false;
  }
  const int title = table.FindRowOf("id");
  if (title < 0) {
    ProcessError("nTitleLine >= 0", __LINE__, where);
    return false;
  }
  table.m_iTitleRow = title;
  return true;
}

// Builds one table of records; the first failure empties it.
template <class Record, class Clear, class Added>
bool BuildTable(CUiWorldMap* owner, std::map<int32_t, Record*>& records, const char* file, const char* missing,
                const char* duplicate, const char* where, Clear clear, Added added) {
  ev_base::EvCsv table;
  if (!LoadMapTable(table, file, missing, where)) {
    clear();
    return false;
  }
  for (int line = table.GetTitleRow() + 1; line < table.GetLineCount(); ++line) {
    Record* record = new Record();
    bool ok = false;
    try {
      ok = record->Init(owner, table, line);
    } catch (const char*) {
      if constexpr (!std::is_same<Record, CMapRegion>::value) record->ReleaseWidgets();
      delete record;
      clear();
      throw;
    }
    if (!ok) {
      if constexpr (!std::is_same<Record, CMapRegion>::value) record->ReleaseWidgets();
      delete record;
      clear();
      return false;
    }
    if (!records.emplace(record->m_nId, record).second) {
      if (ev_base::EvLog* log = RootLog()) log->Error(duplicate, record->m_nId);
      if constexpr (!std::is_same<Record, CMapRegion>::value) record->ReleaseWidgets();
      delete record;
      clear();
      return false;
    }
    added(record);
  }
  return true;
}

}  // namespace

bool CUiWorldMap::_BuildRegionMap() {
  return BuildTable<CMapRegion>(
      this, m_regions, "scene/map_region.csv", "Can not find the map_region.csv file.", "Duplicated map region id %d",
      "CUiWorldMap::_BuildRegionMap", [this] { _ClearRegionMap(); }, [](CMapRegion*) {});
}

bool CUiWorldMap::_BuildZoneMap() {
  return BuildTable<CMapZone>(
      this, m_zones, "scene/map_zone.csv", "Can not find the map_zone.csv file.", "Duplicated map zone id %d",
      "CUiWorldMap::_BuildZoneMap", [this] { _ClearZoneMap(); }, [](CMapZone*) {});
}

bool CUiWorldMap::_BuildContinentMap() {
  return BuildTable<CMapContinent>(
      this, m_continents, "scene/map_continent.csv", "Can not find the map_continent.csv file.",
      "Duplicated map continent id %d", "CUiWorldMap::_BuildContinentMap", [this] { _ClearContinentMap(); },
      [this](CMapContinent* continent) {
        if (m_pContinentBox) m_pContinentBox->AddItemString(continent->m_strName, nullptr);
      });
}

bool CUiWorldMap::_ClearRegionMap() {
  for (auto& entry : m_regions) delete entry.second;
  m_regions.clear();
  return true;
}

bool CUiWorldMap::_ClearZoneMap() {
  for (auto& entry : m_zones) {
    entry.second->ReleaseWidgets();
    delete entry.second;
  }
  m_zones.clear();
  return true;
}

bool CUiWorldMap::_ClearContinentMap() {
  for (auto& entry : m_continents) {
    entry.second->ReleaseWidgets();
    delete entry.second;
  }
  m_continents.clear();
  return true;
}

CMapContinent* CUiWorldMap::FindContinent(int32_t id) const {
  auto it = m_continents.find(id);
  return it == m_continents.end() ? nullptr : it->second;
}

CMapZone* CUiWorldMap::FindZone(int32_t id) const {
  auto it = m_zones.find(id);
  return it == m_zones.end() ? nullptr : it->second;
}

bool CUiWorldMap::CollectZonesOfContinent(int32_t continentId, std::vector<CMapZone*>& out) const {
  for (const auto& entry : m_zones)
    if (entry.second->m_nContinentId == continentId) out.push_back(entry.second);
  return true;
}

bool CUiWorldMap::CollectRegionsOfZone(int32_t zoneId, std::vector<CMapRegion*>& out) const {
  for (const auto& entry : m_regions)
    if (entry.second->m_nZoneId == zoneId) out.push_back(entry.second);
  return true;
}

// ---- marks and the arrow -----------------------------------------------------------------

bool CUiWorldMap::_CreateWidget() {
  static const char kWhere[] = "CUiWorldMap::_CreateWidget";
  if (!m_userMark.Init(this, "", "", "ui_mapself")) {
    ProcessError("nRetCode", __LINE__, kWhere);
    return false;
  }
  // Without a graphics device (a run without drawing) there is no arrow to draw.
  if (ev_graph::EvgDevice* device = Device()) {
    if (!LoadArrowTexture(device)) {
      ProcessError("dwResID && \"Can not find the minimap_arrow.tga.\"", __LINE__, kWhere);
      return false;
    }
  }
  for (CMapWidget& mark : m_teamMarks) {
    if (!mark.Init(this, "map_teammate.tga", "map_teammateh.tga", "")) {
      ProcessError("nRetCode", __LINE__, kWhere);
      return false;
    }
  }
  if (!m_targetMark.Init(this, "Wmap011", "Wmap011h", "")) {
    ProcessError("nRetCode", __LINE__, kWhere);
    return false;
  }
  return true;
}

bool CUiWorldMap::LoadArrowTexture(ev_graph::EvgDevice* device) {
  if (!device) return false;
  const uint32_t id = device->CreateTexture("minimap_arrow.tga", 0, true, 1, 0, false);
  if (!id) return false;
  m_arrowParam.stages[0].texture = id;
  m_pArrowDevice = device;
  return true;
}

void CUiWorldMap::_ReleaseMarks() {
  m_targetMark.Release();
  for (CMapWidget& mark : m_teamMarks) mark.Release();
  if (m_arrowParam.stages[0].texture) {
    if (m_pArrowDevice && Device() == m_pArrowDevice)
      m_pArrowDevice->ReleaseTexture(m_arrowParam.stages[0].texture);
    m_arrowParam.stages[0].texture = 0;
  }
  m_pArrowDevice = nullptr;
  m_userMark.Release();
}

void CUiWorldMap::HideAllMarks() {
  m_userMark.Hide();
  for (CMapWidget& mark : m_teamMarks) mark.Hide();
  m_targetMark.Hide();
}

void CUiWorldMap::BuildArrow(float cx, float cy, float facingX, float facingY, float opacity, SArrowVertex out[4]) {
  const uint32_t alpha = static_cast<uint32_t>(static_cast<int32_t>(opacity * 196.0)) & 0xFFu;
  const uint32_t colour = (alpha << 24) | 0xFFFFFFu;
  // (c, s) = the facing's (y, x), scaled to length 1; no facing is (0, 1).
  float c = facingY, s = facingX;
  if (c == 0.0f && s == 0.0f) c = 1.0f;
  const float power = c * c + s * s;
  if (power != 1.0f) {
    const float length = std::sqrt(power);
    c /= length;
    s /= length;
  }
  static const float kCorners[4][4] = {{-8, -8, 0, 0}, {-8, 8, 0, 1}, {8, 8, 1, 1}, {8, -8, 1, 0}};
  for (int k = 0; k < 4; ++k) {
    const float dx = kCorners[k][0], dy = kCorners[k][1];
    out[k] = SArrowVertex{cx + c * dx - s * dy, cy + s * dx + c * dy, 0.0f, 1.0f, colour, kCorners[k][2], kCorners[k][3]};
  }
}

void CUiWorldMap::DrawArrow(ev_graph::EvgDevice* device, float cx, float cy, float facingX, float facingY) {
  if (!device) return;
  const uint32_t depthTest = device->GetRenderState(ev_graph::EVGRS_DEPTH_TEST);
  const uint32_t depthWrite = device->GetRenderState(ev_graph::EVGRS_DEPTH_WRITE);
  const uint32_t lighting = device->GetRenderState(ev_graph::EVGRS_LIGHTING);
  const bool fog = device->m_dwFogEnabled != 0;
  device->SetRenderState(ev_graph::EVGRS_DEPTH_TEST, 0);
  device->SetRenderState(ev_graph::EVGRS_DEPTH_WRITE, 0);
  device->SetRenderState(ev_graph::EVGRS_LIGHTING, 0);
  device->EnableFog(false);
  device->BeginRenderParam(m_arrowParam);
  device->SetVertexShader(kArrowFormat);
  SArrowVertex quad[4];
  BuildArrow(cx, cy, facingX, facingY, m_fOpacity, quad);
  device->DrawPrimitive(ev_graph::EVGPT_TRIANGLEFAN, quad, 4, 2);
  device->EndRenderParam(m_arrowParam);
  device->EnableFog(fog);
  device->SetRenderState(ev_graph::EVGRS_DEPTH_TEST, depthTest);
  device->SetRenderState(ev_graph::EVGRS_DEPTH_WRITE, depthWrite);
  device->SetRenderState(ev_graph::EVGRS_LIGHTING, lighting);
}

bool CUiWorldMap::DrawUserArrow() {
  ev_graph::EvgDevice* device = Device();
  CGameUser* user = GetUser();
  if (!device || !user) return false;
  if (m_pForm && m_pForm->getVisible() && m_userMark.m_pBtn_Widget && m_userMark.m_pBtn_Widget->getVisible())
    DrawArrow(device, static_cast<float>(m_nUserX), static_cast<float>(m_nUserY), user->m_direction.x,
              user->m_direction.y);
  return true;
}

// ---- placement ---------------------------------------------------------------------------

bool CUiWorldMap::MapToScreen(int32_t mx, int32_t my, int32_t* sx, int32_t* sy) const {
  const float u = static_cast<float>(static_cast<double>(mx - m_viewRect.left) /
                                     static_cast<double>(m_viewRect.right - m_viewRect.left));
  const float v = static_cast<float>(static_cast<double>(my - m_viewRect.bottom) /
                                     static_cast<double>(m_viewRect.top - m_viewRect.bottom));
  // NaN and infinities fail these tests too.
  if (!(u >= 0.001f && u <= 0.999 && v >= 0.001f && v <= 0.999)) return false;
  *sx = static_cast<int32_t>(u * PICTURE_WIDTH + m_viewLeft);
  *sy = static_cast<int32_t>(PICTURE_HEIGHT * (1.0f - v) + m_viewTop);
  return true;
}

bool CUiWorldMap::ScreenToMap(int32_t x, int32_t y, int32_t* mx, int32_t* my) const {
  if (!m_pForm) return false;
  const ui::SUiRect& r = m_pForm->GetRect();
  if (x < r.left || x > r.right || y < r.top || y > r.bottom) return false;
  *mx = m_viewRect.left + (x - m_viewLeft) * (m_viewRect.right - m_viewRect.left) / PICTURE_WIDTH;
  *my = m_viewRect.bottom + (m_viewTop + PICTURE_HEIGHT - y) * (m_viewRect.top - m_viewRect.bottom) / PICTURE_HEIGHT;
  return true;
}

void CUiWorldMap::_SetView(const SMapRect& rect, ui::EvUiWidget* form) {
  m_viewRect = rect;
  if (form) {
    m_viewLeft = form->GetRect().left;
    m_viewTop = form->GetRect().top;
  }
}

namespace {
// Where the world map shows someone inside an instance: the instance's exit
// for the player's side; null (and the line logged) without its definition.
const SEctypePoint* InstanceExit(uint16_t kind, CGameCreature* user, int line) {
  const SEctypeInfo* info = GetEctypeInfo(kind);
  if (!info) {
    ProcessError("pEctype", line, "CUiWorldMap::Tick");
    return nullptr;
  }
  return &info->m_exitPos[user->GetData().m_faction ? 1 : 0];
}
}  // namespace

// The user's map point: the instance's exit while in one, else the position.
bool CUiWorldMap::_UserMapPoint(CGameCreature* user, int32_t* mx, int32_t* my) {
  float x = user->m_position.x, y = user->m_position.y;
  if (user->m_instanceKind != 0) {
    const SEctypePoint* exit = InstanceExit(user->m_instanceKind, user, __LINE__);
    if (!exit) return false;
    x = static_cast<float>(exit->x);
    y = static_cast<float>(exit->y);
  }
  return CurrentSceneWorldToTile(x, y, mx, my);
}

bool CUiWorldMap::Tick(uint32_t) {
  static const char kWhere[] = "CUiWorldMap::Tick";
  if (!m_pForm || !m_pForm->getVisible()) return true;
  HideAllMarks();
  CGameUser* user = GetUser();
  if (!user || !user->GetScene()) return false;
  if (!CurrentSceneExists()) {
    ProcessError("pScene", __LINE__, kWhere);
    return false;
  }
  int32_t mx = 0, my = 0;
  if (!_UserMapPoint(user, &mx, &my)) return false;
  int32_t sx = 0, sy = 0;
  char text[31];
  if (MapToScreen(mx, my, &sx, &sy)) {
    // One debug line each time the mark moves to another place.
    if (!m_userMarkLogged || sx != m_nUserX || sy != m_nUserY) {
      m_userMarkLogged = true;
      if (ev_base::EvLog* log = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr)
        log->Debug("CUiWorldMap: the player's mark stands at %d,%d for the map point %d,%d\n", sx, sy, mx, my);
    }
    m_nUserX = sx;
    m_nUserY = sy;
    // A click on the player's own mark walks to where he stands, not to
    // the map's corner.
    m_userMark.m_nZoneId = m_nZoneId;
    m_userMark.m_nX = mx;
    m_userMark.m_nY = my;
    m_userMark.SetCenter(sx, sy);
    m_userMark.Show();
    if (FormatBuf2B(text, sizeof text, "%d,%d", mx, my) == -1) {
      ProcessError("nRetCode != -1", __LINE__, kWhere);
      return false;
    }
    m_pUserPos->SetTextString(text);
  }
  const ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  int32_t px = 0, py = 0;
  if (ScreenToMap(desktop.GetMouseX(), desktop.GetMouseY(), &px, &py)) {
    if (FormatBuf2B(text, sizeof text, "%d,%d", px, py) == -1) {
      ProcessError("nRetCode != -1", __LINE__, kWhere);
      return false;
    }
    m_pMousePos->SetTextString(text);
  }
  CTeamBase* group = nullptr;
  if (GetCreatureTeam(user, &group) && group) {
    std::vector<CTeamMbr*> members;
    CollectTeamMembers(group, members);
    for (size_t k = 0; k < members.size() && k < TEAM_MARKS; ++k) {
      CTeamMbr* member = members[k];
      if (!member || !member->IsOnline()) continue;
      if (member->FindCreature() == user) continue;
      float wx = static_cast<float>(member->m_x), wy = static_cast<float>(member->m_y);
      if (member->m_instanceKind != 0) {
        const SEctypePoint* exit = InstanceExit(member->m_instanceKind, user, __LINE__);
        if (!exit) return false;
        wx = static_cast<float>(exit->x);
        wy = static_cast<float>(exit->y);
      }
      int32_t tx = 0, ty = 0;
      if (!CurrentSceneWorldToTile(wx, wy, &tx, &ty)) continue;
      CMapWidget& mark = m_teamMarks[k];
      if (!MapToScreen(tx, ty, &sx, &sy)) continue;
      mark.SetCenter(sx, sy);
      mark.m_nZoneId = m_nZoneId;
      mark.m_nX = tx;
      mark.m_nY = ty;
      mark.SetHint(member->GetName().c_str());
      mark.Show();
    }
  }
  if (m_targetMark.m_nZoneId != 0 && MapToScreen(m_targetMark.m_nX, m_targetMark.m_nY, &sx, &sy)) {
    m_targetMark.SetCenter(sx, sy);
    m_targetMark.Show();
  }
  return true;
}

bool CUiWorldMap::AutoWalkTo(int32_t x, int32_t y, bool showMark, const char* text) {
  if (showMark) {
    if (CMapZone* zone = GetContinentZone(x, y)) {
      char hint[2048];
      if (FormatBuf2B(hint, sizeof hint, text ? text : LanFind("msg_auto_walk1"), x, y) == -1) hint[0] = 0;
      m_targetMark.m_nZoneId = zone->m_nId;
      m_targetMark.m_nX = x;
      m_targetMark.m_nY = y;
      m_targetMark.SetHint(hint);
    }
  }
  GetEventBroadcast()->BroadcastEvent2(&g_evUserAutoWalkTo, EvArg('f', x * 20.0f), EvArg('f', y * 20.0f));
  return true;
}

void CUiWorldMap::Event_AddMapNote(int32_t x, int32_t y, const char* text) {
  if (!text) {
    ProcessError("pszName", __LINE__, "CUiWorldMap::Event_AddMapNote");
    return;
  }
  AutoWalkTo(x, y, true, text);
}

void CUiWorldMap::OnPictureRClick(ui::EvUiWidget*, ui::SUiEvent*) {
  const ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  int32_t mx = 0, my = 0;
  if (ScreenToMap(desktop.GetMouseX(), desktop.GetMouseY(), &mx, &my)) AutoWalkTo(mx, my, true, nullptr);
}

void CUiWorldMap::OnPassThroughClick(ui::EvUiWidget*, ui::SUiEvent*) {
  ui::EvUiGetDesktop().SetInputConsumed(false);
}

// ---- opening, navigation -----------------------------------------------------------------

bool CUiWorldMap::Show() {
  static const char kWhere[] = "CUiWorldMap::Show";
  if (!m_pForm) return false;
  if (m_pForm->getVisible()) return true;
  CGameUser* user = GetUser();
  if (!user) {
    ProcessError("pUser", __LINE__, kWhere);
    return false;
  }
  if (user->IsInEctype()) return true;
  if (!user->GetScene()) {
    ProcessError("pUser->m_scene", __LINE__, kWhere);
    return false;
  }
  if (!CurrentSceneExists()) {
    ProcessError("pPresentScene", __LINE__, kWhere);
    return false;
  }
  if (const SSceneArea* area = CurrentArea()) {
    CMapZone* zone = FindZone(area->zone);
    if (!zone) {
      ProcessError("pMapZone", __LINE__, kWhere);
      return false;
    }
    ShowContinentZone(zone->m_nContinentId, zone->m_nId);
  } else {
    ShowContinentById(1);
  }
  m_pForm->ShowAndFocus();
  return true;
}

void CUiWorldMap::OnToggleWorldMap(int32_t value) {
  if (value == 2 || !m_pForm) return;
  if (m_pForm->getVisible())
    m_pForm->Hide();
  else
    Show();
}

void CUiWorldMap::OnCloseClick(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_pForm && m_pForm->getVisible()) m_pForm->Hide();
}

namespace {
void PlayMapSound(const char* name) {
  if (ev_audio::EvSound* sound = ev_audio::EvSound::GetInstance())
    sound->PlaySound(name, false, 1.0f, EvVector3(0.0f, 0.0f, 0.0f));
}
}  // namespace

void CUiWorldMap::OnFormShow(ui::EvUiWidget*, ui::SUiEvent*) {
  PlayMapSound("world_map_open.wav");
  if (m_pClose) m_pClose->ShowAndFocus();
}

void CUiWorldMap::OnFormHide(ui::EvUiWidget*, ui::SUiEvent*) {
  PlayMapSound("world_map_close.wav");
  HideAllMarks();
  HideAllZones();
  HideAllContinents();
  if (m_pClose) m_pClose->Hide();
}

bool CUiWorldMap::ShowZone(CMapZone* zone) {
  if (!zone) return true;
  if (m_pZoomIn) m_pZoomIn->Enable();
  if (CMapContinent* continent = FindContinent(zone->m_nContinentId))
    if (m_pContinentBox) m_pContinentBox->SetTextString(continent->m_strName);
  if (m_pZoneBox) m_pZoneBox->SetTextString(zone->m_strName);
  HideAllZones();
  HideAllContinents();
  _SetView(zone->m_worldRect, zone->m_pForm);
  zone->Show();
  m_nContinentId = zone->m_nContinentId;
  m_nZoneId = zone->m_nId;
  m_userMark.PlayPose("show", 0, 1.0f);
  return true;
}

bool CUiWorldMap::ShowContinent(CMapContinent* continent) {
  if (!continent) return true;
  if (m_pZoomIn) m_pZoomIn->Disable();
  if (m_pContinentBox) m_pContinentBox->SetTextString(continent->m_strName);
  if (m_pZoneBox) {
    m_pZoneBox->RemoveAllItems();
    std::vector<CMapZone*> zones;
    CollectZonesOfContinent(continent->m_nId, zones);
    for (CMapZone* zone : zones) m_pZoneBox->AddItemString(zone->m_strName, nullptr);
  }
  HideAllZones();
  HideAllContinents();
  _SetView(continent->m_worldRect, continent->m_pForm);
  continent->Show();
  m_nContinentId = continent->m_nId;
  m_nZoneId = 0;
  m_userMark.PlayPose("show", 0, 1.0f);
  return true;
}

bool CUiWorldMap::ShowContinentZone(int32_t continentId, int32_t zoneId) {
  if (m_pZoneBox) m_pZoneBox->RemoveAllItems();
  for (const auto& entry : m_zones) {
    CMapZone* zone = entry.second;
    if (zone->m_nContinentId != continentId) continue;
    if (m_pZoneBox) m_pZoneBox->AddItemString(zone->m_strName, nullptr);
    if (zone->m_nId == zoneId) ShowZone(zone);
  }
  return true;
}

bool CUiWorldMap::ShowContinentById(int32_t continentId) {
  if (CMapContinent* continent = FindContinent(continentId)) ShowContinent(continent);
  return true;
}

void CUiWorldMap::HideAllZones() {
  for (const auto& entry : m_zones) HidePicture(entry.second->m_pForm);
}

void CUiWorldMap::HideAllContinents() {
  for (const auto& entry : m_continents) HidePicture(entry.second->m_pForm);
}

void CUiWorldMap::OnZoneSelected(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!m_pZoneBox) return;
  const std::string selected = m_pZoneBox->getSelectItem();
  // A copy: showing a zone refills the box, not the table.
  for (const auto& entry : m_zones)
    if (entry.second->m_strName == selected) ShowZone(entry.second);
}

void CUiWorldMap::OnContinentSelected(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!m_pContinentBox) return;
  const std::string selected = m_pContinentBox->getSelectItem();
  for (const auto& entry : m_continents)
    if (entry.second->m_strName == selected) ShowContinent(entry.second);
}

void CUiWorldMap::OnZoomClick(ui::EvUiWidget*, ui::SUiEvent*) {
  if (CMapZone* zone = FindZone(m_nZoneId)) ShowContinentById(zone->m_nContinentId);
}

void CUiWorldMap::OnUserEnterArea(const void* pointer) {
  const SSceneArea* area = static_cast<const SSceneArea*>(pointer);
  if (!area || !m_pForm || !m_pForm->getVisible() || area->zone == m_nZoneId) return;
  if (CMapZone* zone = FindZone(area->zone)) ShowContinentZone(zone->m_nContinentId, zone->m_nId);
}

void CUiWorldMap::SetInfoText(const char* text) {
  if (m_pInfo) m_pInfo->SetTextString(text ? text : "");
}

bool CUiWorldMap::SetVisible(float opacity) {
  static const char kWhere[] = "CUiWorldMap::SetVisible";
  m_fOpacity = opacity < 0.0f ? 0.0f : (opacity > 1.0f ? 1.0f : opacity);
  if (m_pForm) m_pForm->SetAlpha(m_fOpacity);
  if (m_nZoneId != 0) {
    CMapZone* zone = FindZone(m_nZoneId);
    if (!zone) {
      ProcessError("pMapZone", __LINE__, kWhere);
      return false;
    }
    if (zone->m_pForm) zone->m_pForm->SetAlpha(m_fOpacity);
  } else if (m_nContinentId != 0) {
    CMapContinent* continent = FindContinent(m_nContinentId);
    if (!continent) {
      ProcessError("pMapContinent", __LINE__, kWhere);
      return false;
    }
    if (continent->m_pForm) continent->m_pForm->SetAlpha(m_fOpacity);
  }
  for (CMapWidget* mark : {&m_userMark, &m_targetMark})
    if (mark->m_pBtn_Widget) mark->m_pBtn_Widget->SetAlpha(m_fOpacity);
  for (CMapWidget& mark : m_teamMarks)
    if (mark.m_pBtn_Widget) mark.m_pBtn_Widget->SetAlpha(m_fOpacity);
  return true;
}

void CUiWorldMap::OnConfigChange(const char* section) {
  if (!section) return;
  if (*section && std::strcmp(section, "interface.basic.misc") != 0) return;
  int value = 0;
  if (CGameClient* client = GetGameClient()) client->GetUserSettings().GetInt("interface.basic.misc", "MapVisible", value);
  SetVisible(static_cast<float>(value / 100.0));
}

void CUiWorldMap::OnSetUser(CGameUser* user) {
  if (user) m_userMark.SetHint(user->GetData().m_name.c_str());
  m_targetMark.m_nZoneId = 0;
  m_targetMark.m_nX = m_targetMark.m_nY = 0;
  GetEventBroadcast()->BroadcastEvent0(&g_evClearAllMapNote);
}

CMapZone* CUiWorldMap::GetContinentZone(int32_t x, int32_t y) {
  static const char kWhere[] = "CUiWorldMap::GetContinentZone";
  CGameUser* user = GetUser();
  if (!user) {
    ProcessError("pUser", __LINE__, kWhere);
    return nullptr;
  }
  if (user->IsInEctype()) return nullptr;
  if (!user->GetScene()) {
    ProcessError("pUser->m_scene", __LINE__, kWhere);
    return nullptr;
  }
  float wx = 0.0f, wy = 0.0f;
  if (!CurrentSceneTileToWorld(x, y, &wx, &wy)) {
    ProcessError("pPresentScene", __LINE__, kWhere);
    return nullptr;
  }
  CPresent* present = GetPresent();
  CPresentScene* scene = present ? present->GetScene() : nullptr;
  CSceneAreaMgr* areas = scene ? scene->GetSceneAreaMgr() : nullptr;
  if (!areas) return nullptr;
  const SSceneArea* area = areas->FindArea(wx, wy);
  return area ? FindZone(area->zone) : nullptr;
}
