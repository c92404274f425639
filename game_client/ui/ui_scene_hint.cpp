#include "ui/ui_scene_hint.h"

#include <cstdlib>
#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "client_events.h"
#include "local_user.h"
#include "present/present.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_task/gs_task.h"
#include "shared/misc/game_system.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "ui/evui_desktop.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetfactory.h"
#include "ui/ui_game_hint.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_editbox.h"

EV_OBJECT_IMPLEMENT(CUiSceneHint, IUiGameWidget, 0, nullptr)

namespace {

const char kLabelName[] = "labEnterNewScene";

// A line of one text item; an empty font keeps the box's own.
void AddLine(ui::EvUiRichText* doc, const std::string& text, const std::string& font, int32_t size, uint32_t colour) {
  ui::SUiRichTextItem item;
  item.kind = ui::SUiRichTextItem::TEXT;
  item.text = text;
  item.font = font;
  item.fontSize = size;
  item.color = colour;
  ui::SUiRichTextLine line;
  line.items.push_back(item);
  doc->AddLine(line);
}

int32_t FontSize(const char* key) { return atoi(LanFind(key)); }

// The task lines of one task the viewer holds, for the NPC of that
// definition id; false when none concerns it.
bool AddTaskLines(ui::EvUiRichText* doc, const STaskInfo& task, const SUserTaskInfo& slot, int32_t npcId,
                  const std::string& npcName, CGameCreature* viewer) {
  const std::string font = LanFind("font_title");
  const int32_t size = FontSize("font_s_14");
  bool any = false;
  for (size_t i = 0; i < task.killNpcId.size() && i < task.killNpcNum.size(); ++i) {
    if (task.killNpcId[i] != npcId) continue;
    const int32_t killed = i < slot.killCount.size() ? slot.killCount[i] : 0;
    TypedFormatter f("%s%s %d/%d");
    f.PutCharPtr(LanFind("msg_task_req_kill")).PutStdString(npcName).PutInt(killed).PutInt(task.killNpcNum[i]);
    AddLine(doc, "  " + f.str(), font, size, CUiSceneHint::COLOR_TASK_LINE);
    any = true;
  }
  // The item table's look-up asserts without an item system: ask gently.
  CGsItem* items = FindGameSystemAs<CGsItem>("item");
  CItemContainer* bags = viewer ? viewer->GetBag() : nullptr;
  for (size_t j = 0; j < task.itemDropNpcId.size() && j < task.itemDropId.size(); ++j) {
    if (task.itemDropNpcId[j] != npcId) continue;
    const int32_t itemId = task.itemDropId[j];
    const CItemClass* item = items ? items->FindItemClass(static_cast<uint32_t>(itemId)) : nullptr;
    const std::string name = item ? item->GetName() : std::string("**");
    const int32_t held = bags ? bags->GetItemCount(static_cast<uint16_t>(itemId)) : 0;
    TypedFormatter f("%s %d/%d");
    f.PutStdString(name).PutInt(held).PutInt(GetItemNeedNum(&task, itemId));
    AddLine(doc, "  " + f.str(), font, size, CUiSceneHint::COLOR_TASK_LINE);
    any = true;
  }
  if (task.relatedNpcId != 0 && task.relatedNpcId == npcId) {
    TypedFormatter f("%s %d/%d");
    f.PutStdString(npcName).PutInt(slot.relatedCount).PutInt(task.relatedNpcNum);
    AddLine(doc, "  " + f.str(), font, size, CUiSceneHint::COLOR_TASK_LINE);
    any = true;
  }
  return any;
}

}  // namespace

bool CanSeeLevel(CGameCreature* self, CGameCreature* target) {
  if (!target) return false;
  const int32_t level = target->GetData().m_level;
  if (level > 99) return false;
  if (!self) return true;
  if (target->GetData().m_faction == self->GetData().m_faction) return true;
  if (level - self->GetData().m_level <= 9) return true;
  const bool hostile = self->GetRelation(static_cast<int32_t>(target->GetObjectId())) == 1;
  return !(target->IsUser() || hostile);
}

CUiSceneHint::CUiSceneHint() : m_pHintBox(nullptr), m_pSceneLabel(nullptr) {}

CUiSceneHint::~CUiSceneHint() {
  FreeAllSubscriptions(this);
  Uninit();
}

bool CUiSceneHint::Init() {
  Uninit();
  ui::EvUiWidget* box = nullptr;
  UiFindWidget("edtSceneHintEdit", &box);
  m_pHintBox = dynamic_cast<ui::EvUiEditBox*>(box);
  if (!m_pHintBox && box) box->Release();

  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  // A world layer made again finds the label its first start left.
  ui::EvUiWidget* label = nullptr;
  if (desktop.FindWidget(kLabelName, &label) && label) {
    m_pSceneLabel = label;
  } else if (ui::EvUiWidgetFactory* factory = desktop.GetWidgetFactory()) {
    m_pSceneLabel = factory->CreateWidget(ui::UITYPE_LABEL, kLabelName);
    if (m_pSceneLabel) {
      desktop.AddWidget(m_pSceneLabel, false);
      desktop.AddTopRenderWidget(m_pSceneLabel);
      m_pSceneLabel->SetSize(600, 42);
      ui::EvUiAnchor vertical;
      vertical.point = vertical.relativePoint = ui::UIANCHOR_CENTERV;
      vertical.offsetY = -160;
      m_pSceneLabel->AddAnchor(vertical, nullptr);
      ui::EvUiAnchor horizontal;
      horizontal.point = horizontal.relativePoint = ui::UIANCHOR_CENTERH;
      m_pSceneLabel->AddAnchor(horizontal, nullptr);
      m_pSceneLabel->Show();
      m_pSceneLabel->SetTextColorValue(COLOR_SCENE_LABEL);
      m_pSceneLabel->SetFontName(LanFind("font_big"));
      m_pSceneLabel->SetFadeOutTime(3.6f);
      m_pSceneLabel->SetTextAlign(ui::UIALIGN_CENTER | (ui::UIALIGN_VCENTER << 16));
      m_pSceneLabel->ModifyFlag(0, ui::UIFLAG_MOUSEEVENT);
    }
  }

  FreeAllSubscriptions(this);
  if (g_pEvBase && GetEventBroadcast()) {
    GetEventBroadcast()->Subscribe(&g_evMouseMoveOnCre, this, EV_HANDLER(&CUiSceneHint::OnMouseMoveOnCre));
    GetEventBroadcast()->Subscribe(&g_evMouseMoveLeaveCre, this, EV_HANDLER(&CUiSceneHint::OnMouseMoveLeaveCre));
  }
  if (m_pHintBox) desktop.AddTopRenderWidget(m_pHintBox);
  Hide();
  return true;
}

void CUiSceneHint::Uninit() {
  // After the UI engine stops the references point into freed widgets.
  if (ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun) {
    if (m_pHintBox) m_pHintBox->Release();
    if (m_pSceneLabel) m_pSceneLabel->Release();
  }
  m_pHintBox = nullptr;
  m_pSceneLabel = nullptr;
}

void CUiSceneHint::Show() {
  if (!m_pHintBox) return;
  int32_t right = 0, bottom = 0;
  if (EditTextExtent(m_pHintBox, &right, &bottom)) {
    ui::SUiRect rect = m_pHintBox->GetRect();
    rect.right = right;
    rect.bottom = bottom;
    m_pHintBox->SetRect(rect, true, true, true);
  }
  m_pHintBox->Show();
  LogHintShown("CUiSceneHint", m_strShownFor, nullptr, m_pHintBox);
}

void CUiSceneHint::Hide() {
  if (!m_pHintBox) return;
  const bool shown = m_pHintBox->getVisible();
  m_pHintBox->Hide();
  if (shown) LogHintHidden("CUiSceneHint");
}

bool CUiSceneHint::IsVisible() const { return m_pHintBox && m_pHintBox->getVisible(); }

void CUiSceneHint::BuildHint(CGameCreature* creature, CGameCreature* viewer, ui::EvUiRichText* doc) {
  if (!creature || !doc) return;
  const SCreData& data = creature->GetData();
  AddLine(doc, data.m_name, LanFind("font_title"), FontSize("font_s_17"), COLOR_NAME);

  std::string level;
  if (CanSeeLevel(viewer, creature)) {
    TypedFormatter f(LanFind("msg_level_x"));
    f.PutInt(data.m_level).PutCharPtr(GetPartyName(data.m_party));
    level = f.str();
  } else {
    TypedFormatter f(LanFind("msg_level_x1"));
    f.PutCharPtr(GetPartyName(data.m_party));
    level = f.str();
  }
  if (level.size() > LEVEL_TEXT_LIMIT) level.resize(LEVEL_TEXT_LIMIT);
  AddLine(doc, level, "", 0, COLOR_LEVEL);

  if (creature->IsUser()) {
    TypedFormatter f("%s (%s)");
    f.PutCharPtr(GetFactionName(data.m_faction)).PutCharPtr(LanFind("msg_thisisuser"));
    const bool same = viewer && viewer->GetData().m_faction == data.m_faction;
    AddLine(doc, f.str(), "", 0, same ? COLOR_SAME_FACTION : COLOR_OTHER_FACTION);
    return;
  }
  if (!creature->IsNpc() || creature->IsUserPet()) return;
  const SNpc* row = creature->GetNpcRes();
  if (!row) return;
  const int32_t npcId = row->ID;
  // The viewer's task data, when a task system keeps one.
  CUserTask* held = GetUserTask(viewer);
  for (int32_t taskId : row->RelatedTask) {
    const SUserTaskInfo* slot = held ? held->FindTask(taskId) : nullptr;
    const STaskInfo* task = GetTaskInfo(taskId);
    if (!slot || !task) continue;
    // A task whose targets are all other NPCs shows not even its name.
    ui::EvUiRichText lines;
    if (!AddTaskLines(&lines, *task, *slot, npcId, data.m_name, viewer)) continue;
    AddLine(doc, task->name.str(), LanFind("font_title"), FontSize("font_s_15"), COLOR_TASK);
    for (int i = 0; i < lines.GetLineCount(); ++i) doc->AddLine(*lines.GetLine(i));
  }
}

void CUiSceneHint::OnMouseMoveOnCre(void* creature) {
  CGameCreature* hovered = static_cast<CGameCreature*>(creature);
  if (!hovered || !m_pHintBox) return;
  ui::EvUiRichText doc;
  BuildHint(hovered, GetUser(), &doc);
  m_strShownFor = hovered->GetData().m_name;
  m_pHintBox->SetRect(ui::SUiRect(0, 0, 1000, 1000), false, true, true);
  m_pHintBox->SetRichText(&doc, false);
  Show();
}

void CUiSceneHint::OnMouseMoveLeaveCre(void*) { Hide(); }
