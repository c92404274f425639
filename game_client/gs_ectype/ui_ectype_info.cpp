#include "gs_ectype/ui_ectype_info.h"

#include <cstdlib>
#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "gs_ectype/ectype_info_answer.h"
#include "gs_ectype/gs_ectype_clt.h"
#include "shared/gs_ectype/ectype_events.h"
#include "shared/gs_ectype/gs_ectype.h"
#include "shared/misc/gs_common.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_combobox.h"
#include "ui/widgets/evui_listbox.h"

EV_OBJECT_IMPLEMENT(CUiEctypeInfo, IUiGameWidget, 0, nullptr)

namespace {

constexpr uint32_t kTextColour = 0xFFFFFFFF;

void* AsValue(uint32_t v) { return reinterpret_cast<void*>(static_cast<uintptr_t>(v)); }
uint32_t FromValue(void* v) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(v)); }

// Empties a list of rows and columns and gives it the one column.
void StartList(ui::EvUiListBox* list, const char* column) {
  list->RemoveAllRows(false);
  list->RemoveAllColumns(false);
  const uint32_t align = 0;
  list->InsertColumn(column, list->GetRect().Width(), kTextColour, -1, align, false);
}

}  // namespace

CUiEctypeInfo::CUiEctypeInfo() {}
CUiEctypeInfo::~CUiEctypeInfo() { m_widgets.ReleaseAll(); }

bool CUiEctypeInfo::Init() {
  const std::string base = "layWorld.frmEctypeInfo";
  if (!m_widgets.Bind(base, &m_pFrame)) return false;
  m_pFrame->Hide();
  if (!m_widgets.Bind(base + ".ectypeList", &m_pInstancesWidget) ||
      !m_widgets.Bind(base + ".ectypeMode", &m_pModeWidget) ||
      !m_widgets.Bind(base + ".allEctypes", &m_pRowsWidget) || !m_widgets.Bind(base + ".allUsers", &m_pUsersWidget))
    return false;
  m_pInstances = dynamic_cast<ui::EvUiComboBox*>(m_pInstancesWidget);
  m_pMode = dynamic_cast<ui::EvUiComboBox*>(m_pModeWidget);
  m_pRows = dynamic_cast<ui::EvUiListBox*>(m_pRowsWidget);
  m_pUsers = dynamic_cast<ui::EvUiListBox*>(m_pUsersWidget);
  if (!m_pInstances || !m_pMode || !m_pRows || !m_pUsers) {
    if (ev_base::EvLog* log = RootLog()) log->Error("%s: a list of the window is not of its kind\n", base.c_str());
    return false;
  }
  for (int32_t id = 0; id < LISTED_IDS; ++id)
    if (SEctypeInfo* info = GetEctypeInfo(id)) m_pInstances->AddItemString(info->m_name, AsValue(static_cast<uint32_t>(id)));
  m_pInstances->m_OnUpdateText.Add(ui::UiHandler(&CUiEctypeInfo::OnInstanceSelect, this));
  m_pMode->AddItemString("ectype objects", AsValue(0));
  m_pMode->AddItemString("queued for the ectype", AsValue(MODE_QUEUE));
  m_pRows->m_OnSelect.Add(ui::UiHandler(&CUiEctypeInfo::OnRowSelect, this));
  m_pUsers->m_OnSelect.Add(ui::UiHandler(&CUiEctypeInfo::OnUserSelect, this));
  if (UiLayerWorld* world = GetUiLayerWorld()) world->RegisterWindow(m_pFrame);
  return true;
}

void CUiEctypeInfo::Show() {
  if (m_pFrame) m_pFrame->Show();
}
void CUiEctypeInfo::Hide() {
  if (m_pFrame) m_pFrame->Hide();
}
bool CUiEctypeInfo::IsVisible() const { return m_pFrame && m_pFrame->getVisible(); }

uint32_t CUiEctypeInfo::SelectedInstance() const { return m_pInstances ? FromValue(m_pInstances->GetSelectedValue()) : 0; }
bool CUiEctypeInfo::QueueMode() const { return m_pMode && FromValue(m_pMode->GetSelectedValue()) == MODE_QUEUE; }

void CUiEctypeInfo::Send(int32_t kind, ev_base::EvMemPacket& packet) {
  if (CGsEctypeClt* system = GetGsEctypeClt()) system->SendQueryInfo(kind, packet);
}

void CUiEctypeInfo::OnInstanceSelect(ui::EvUiWidget*, ui::SUiEvent*) {
  ev_base::EvMemPacket packet;
  packet.BeginWrite();
  uint32_t id = SelectedInstance();
  packet.SerializeValue(id);
  Send(QueueMode() ? KIND_WEIGHTS : KIND_OBJECTS, packet);
}

void CUiEctypeInfo::OnRowSelect(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!m_pRows || m_pRows->GetSelection().empty()) return;
  const std::string text = m_pRows->GetItemText(m_pRows->GetSelection().front(), 0);
  // The rows hold "%u" object ids or "%d" weights: both come back as their 32 bits.
  uint32_t number = static_cast<uint32_t>(strtoll(text.c_str(), nullptr, 10));
  ev_base::EvMemPacket packet;
  packet.BeginWrite();
  if (QueueMode()) {
    uint32_t id = SelectedInstance();
    packet.SerializeValue(id);
    packet.SerializeValue(number);
    Send(KIND_QUEUED_USERS, packet);
  } else {
    packet.SerializeValue(number);
    Send(KIND_OBJECT_USERS, packet);
  }
}

void CUiEctypeInfo::OnUserSelect(ui::EvUiWidget*, ui::SUiEvent*) {}

void CUiEctypeInfo::SetAnswer(int32_t kind, const ev_base::EvMemPacket* packet) {
  m_kind = kind;
  // No packet is an empty answer.
  ev_base::EvMemPacket empty;
  empty.BeginWrite();
  m_answer.CopyFrom(packet ? *packet : empty);
}

void CUiEctypeInfo::Refresh() {
  if (m_kind == KIND_OPEN) Show();
  if (!IsVisible()) return;
  m_answer.BeginRead();
  const SEctypeInfoAnswer answer = ReadEctypeInfoAnswer(m_kind, m_answer);
  ev_base::EvLog* log = RootLog();
  if (answer.status == SEctypeInfoAnswer::UNKNOWN_KIND) return;
  if (answer.status == SEctypeInfoAnswer::NO_COUNT) {
    if (log) log->Error("EV_ECTYPE_C2S_RESPONSE_INFO: kind %d without its count; ignored\n", m_kind);
    return;
  }
  ui::EvUiListBox* list = answer.users ? m_pUsers : m_pRows;
  StartList(list, m_kind == KIND_OBJECTS ? "ectype object id" : m_kind == KIND_WEIGHTS ? "ectype queued weights" : "user name");
  for (const std::string& row : answer.rows) list->InsertTextRow(row, kTextColour, -1, false);
  if (answer.status == SEctypeInfoAnswer::CUT_SHORT && log)
    log->Error("EV_ECTYPE_C2S_RESPONSE_INFO: kind %d claims %u entries but is cut short; the rows read stay\n", m_kind,
               answer.count);
  list->UpdateLayout();
}
