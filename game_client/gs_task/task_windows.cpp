// The four task windows of the client's task system: the dialogue an NPC's
// task talk opens, the task book, the tracking panel and the question window.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "gs_item/gs_item_clt.h"
#include "local_user.h"
#include "gs_task/gs_task_clt.h"
#include "client_expression.h"
#include "shared/event/ghttp.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_ectype/gs_ectype.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/game_markup.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "shared/gs_chat/gs_chat.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_common.h"
#include "ui/ui_events.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_tree.h"

namespace {

const char kLocate[] = "task:locate?";
const size_t kLocateLength = sizeof kLocate - 1;
const uint32_t kTitleColour = 0xFF8276F4;
const uint32_t kBodyColour = 0xFFBC681E;

std::string BoundedText(std::string text, size_t size) {
  if (size > 0 && text.size() >= size) text.resize(size - 1);
  return text;
}

// Names from the tables go into XML attributes.
std::string XmlText(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

void TitleLine(std::string& out, const std::string& text) {
  PlainRichLine(out, XmlText(text).c_str(), kTitleColour, LanFind("font_title"), 17);
}

void ColouredLine(std::string& out, const std::string& text, uint32_t colour) {
  PlainRichLine(out, XmlText(text).c_str(), colour, nullptr, 0);
}

template <class T>
bool ReadValue(ev_base::EvMemPacket* packet, T& value) {
  return packet && packet->ReadBytes(&value, static_cast<int>(sizeof value));
}

// A string as the server writes it: u16 length with its NUL, then the bytes.
bool GetString(ev_base::EvMemPacket* packet, std::string& out) {
  const char* text = nullptr;
  if (!packet || !packet->ReadString(&text)) return false;
  out = text ? text : "";
  return true;
}

bool IsTextItem(const ui::SUiRichTextItem* item) { return item && item->kind == ui::SUiRichTextItem::TEXT; }

// The create string an image item carries.
const std::string& ItemData(const ui::SUiRichTextItem* item) {
  return item->strParam.empty() ? item->link.text : item->strParam;
}

bool ParseCreate(const ui::SUiRichTextItem* item, SCreateItem& create) {
  return item && item->kind == ui::SUiRichTextItem::IMAGE && !ItemData(item).empty() &&
         create.LoadFromString(ItemData(item).c_str());
}

}  // namespace

// ---- binding --------------------------------------------------------------------------------

ui::EvUiWidget* CGameSystemTaskClt::Find(const std::string& path) {
  ui::EvUiWidget* widget = nullptr;
  UiFindWidget(path.c_str(), &widget);
  return widget;
}

void CGameSystemTaskClt::ReleaseWidgets() {
  const bool alive = DesktopRunning();
  auto release = [alive](auto*& w) {
    if (w && alive) w->Release();
    w = nullptr;
  };
  release(m_pDialog);
  release(m_pDialogText);
  release(m_pAction);
  release(m_pClose);
  release(m_pNpcImage);
  release(m_pNpcName);
  release(m_pBook);
  release(m_pTree);
  release(m_pTaskButton);
  release(m_pBookText);
  release(m_pTrace);
  release(m_pCancel);
  release(m_pTrackPanel);
  release(m_pTrackText);
  release(m_apHighlight[0]);
  release(m_apHighlight[1]);
  release(m_pClearMapPoint);
  release(m_pAcceptFilter);
  for (ui::EvUiWidget*& w : m_release) release(w);
  m_release.clear();
  m_answers.clear();
  m_pAnswer = m_pAnswerCount = m_pAnswerLife = nullptr;
  m_pAnswerSubject = nullptr;
}

void CGameSystemTaskClt::BindDialog() {
  m_pDialog = Find("layWorld.frmTask");
  m_pAction = Find("layWorld.frmTask.btAction");
  m_pClose = Find("layWorld.frmTask.btClose");
  m_pNpcImage = Find("layWorld.frmTask.btTaskImg");
  m_pNpcName = Find("layWorld.frmTask.lbNpcName");
  m_pDialogText = dynamic_cast<ui::EvUiEditBox*>(Find("layWorld.frmTask.edtTest"));
  if (m_pDialogText) {
    m_pDialogText->SetLineSpacing(4);
    m_pDialogText->SetEnableInput(false);
    m_pDialogText->ModifyFlag(0, ui::UIFLAG_KEYBOARDEVENT);
    m_pDialogText->SetMultiLine(true);
    m_pDialogText->m_OnLClick.Add(ui::UiHandler(&CGameSystemTaskClt::OnRewardClick, this));
    m_pDialogText->m_OnMouseMoveList.Add(ui::UiHandler(&CGameSystemTaskClt::ShowTextItemHint, this));
    m_pDialogText->m_OnHint.Add(ui::UiHandler(&CGameSystemTaskClt::OnTextItemHint, this));
    m_pDialogText->m_OnDrawList.Add(ui::UiHandler(&CGameSystemTaskClt::DrawRewardHighlight, this));
  }
  if (m_pAction) m_pAction->m_OnLClick.Add(ui::UiHandler(&CGameSystemTaskClt::OnActionClick, this));
  if (m_pClose) m_pClose->m_OnLClick.Add(ui::UiHandler(&CGameSystemTaskClt::OnDialogCloseClick, this));
  ui::IUiImageFactory* images = ui::EvUiGetDesktop().GetImageFactory();
  const ui::SUiRect rects[2] = {ui::SUiRect(255, 10, 286, 43), ui::SUiRect(301, 10, 427, 44)};
  for (int i = 0; i < 2; ++i) {
    m_apHighlight[i] = images ? images->CreateImage("uitex_11") : nullptr;
    if (m_apHighlight[i]) m_apHighlight[i]->SetSourceRect(rects[i]);
  }
}

void CGameSystemTaskClt::BindBook() {
  m_pBook = Find("layWorld.frmTaskList");
  m_pTree = dynamic_cast<ui::EvUiTree*>(Find("layWorld.frmTaskList.tlTask"));
  m_pBookText = dynamic_cast<ui::EvUiEditBox*>(Find("layWorld.frmTaskList.ebTaskText"));
  m_pTrace = Find("layWorld.frmTaskList.ckbTrace");
  m_pCancel = Find("layWorld.frmTaskList.btnCancelTask");
  m_pAcceptFilter = Find("layWorld.frmTaskList.ckbAcceptTask");
  m_pClearMapPoint = Find("layWorld.frmTaskList.btCancelMapPoint");
  m_pTaskButton = Find("layWorld.btnAcceptQuest");
  if (m_pTree) {
    // The selected node's text is drawn white; the node keeps its own alpha.
    m_pTree->ColorSelectedText = true;
    m_pTree->SelectedTextColor = 0xFFFFFFFFu;
    m_pTree->OnSelect.Add(ui::UiHandler(&CGameSystemTaskClt::RefreshTaskText, this));
  }
  if (m_pTaskButton) m_pTaskButton->m_OnLClick.Add(ui::UiHandler(&CGameSystemTaskClt::OnTaskButtonClick, this));
  if (m_pTrace) m_pTrace->m_OnLClick.Add(ui::UiHandler(&CGameSystemTaskClt::OnTraceClick, this));
  if (m_pAcceptFilter) m_pAcceptFilter->m_OnLClick.Add(ui::UiHandler(&CGameSystemTaskClt::RefreshTaskText, this));
  if (m_pCancel) m_pCancel->m_OnLClick.Add(ui::UiHandler(&CGameSystemTaskClt::OnCancelTaskClick, this));
  if (m_pClearMapPoint)
    m_pClearMapPoint->m_OnLClick.Add(ui::UiHandler(&CGameSystemTaskClt::OnClearMapPointClick, this));
  if (m_pBookText) {
    m_pBookText->SetLineSpacing(4);
    m_pBookText->m_OnMouseMoveList.Add(ui::UiHandler(&CGameSystemTaskClt::ShowTextItemHint, this));
    m_pBookText->m_OnHint.Add(ui::UiHandler(&CGameSystemTaskClt::OnTextItemHint, this));
    m_pBookText->m_OnLClick.Add(ui::UiHandler(&CGameSystemTaskClt::OnNothing, this));
    m_pBookText->m_OnHyperLink.Add(ui::UiHandler(&CGameSystemTaskClt::OnBookLink, this));
  }
}

void CGameSystemTaskClt::BindTrackPanel() {
  m_pTrackPanel = Find("layWorld.lbTrackTask");
  m_pTrackText = dynamic_cast<ui::EvUiEditBox*>(Find("layWorld.lbTrackTask.ebTask"));
  if (m_pTrackText) {
    m_pTrackText->SetEnableInput(false);
    m_pTrackText->ModifyFlag(0, ui::UIFLAG_KEYBOARDEVENT);
    m_pTrackText->m_OnHyperLink.Add(ui::UiHandler(&CGameSystemTaskClt::OnTrackLink, this));
    m_pTrackText->m_OnLClick.Add(ui::UiHandler(&CGameSystemTaskClt::OnNothing, this));
  }
}

void CGameSystemTaskClt::BindQuestion() {
  const std::string form = "layWorld.frmAnswer";
  auto keep = [this](ui::EvUiWidget* w) {
    if (w) m_release.push_back(w);
    return w;
  };
  m_pAnswer = keep(Find(form));
  if (m_pAnswer) m_pAnswer->Hide();
  m_pAnswerCount = keep(Find(form + ".lbCount"));
  keep(Find(form + ".lbTime"));
  m_pAnswerLife = keep(Find(form + ".lbLife"));
  m_pAnswerSubject = dynamic_cast<ui::EvUiEditBox*>(keep(Find(form + ".ebSubject")));
  auto plain = [](ui::EvUiEditBox* box) {
    if (!box) return;
    box->SetEnableInput(false);
    box->ModifyFlag(0, ui::UIFLAG_KEYBOARDEVENT);
    box->SetMultiLine(true);
  };
  plain(m_pAnswerSubject);
  if (ui::EvUiWidget* close = keep(Find(form + ".$Close")))
    close->m_OnLClick.Add(ui::UiHandler(&CGameSystemTaskClt::OnAnswerCloseClick, this));
  for (int i = 0; i < TASK_ANSWER_ROWS; ++i) {
    const std::string row = form + ".lbresult" + std::to_string(i);
    SAnswerRow r;
    r.row = keep(Find(row));
    r.show = dynamic_cast<ui::EvUiEditBox*>(keep(Find(row + ".show")));
    r.result = keep(Find(row + ".Result"));
    plain(r.show);
    if (r.result) {
      r.result->SetParam1(static_cast<uint32_t>(i));
      r.result->m_OnLClick.Add(ui::UiHandler(&CGameSystemTaskClt::OnAnswerClick, this));
    }
    m_answers.push_back(r);
  }
}

// ---- dialogue -------------------------------------------------------------------------------

int32_t CGameSystemTaskClt::OnMsgShowDialog(ev_base::EvMemPacket* packet) {
  CGameUser* user = Player();
  if (!user) return 0;
  uint32_t taskId = 0, npcId = 0;
  uint8_t kind = 0;
  std::string text;
  if (!ReadValue(packet, taskId) || !ReadValue(packet, kind) || !ReadValue(packet, npcId) || !GetString(packet, text) ||
      packet->IsError())
    return 1;
  SExprContent context;
  context.self = user;
  context.target = user;
  Expr_ReplaceStr(text, &context);
  if (m_pDialogText) {
    m_pDialogText->Clear();
    m_pDialogText->SetRichTextString(text.c_str(), false);
  }
  m_nSelectedReward = -1;
  m_nDialogKind = kind;
  m_dwDialogNpc = npcId;
  m_dwDialogTaskId = taskId;
  CGameScene* scene = user->GetScene();
  CGameObject* object = scene ? scene->FindObject(npcId) : nullptr;
  if (!object) {
    if (ev_base::EvLog* log = RootLog()) log->Warn("s2c_task_show_dialog: NPC %u is not in the scene\n", npcId);
    return 0;
  }
  CGameCreature* npc = dynamic_cast<CGameCreature*>(object);
  if (npc && npc->IsNpc()) {
    if (const SModel* model = npc->GetModel()) {
      ui::IUiImageFactory* images = ui::EvUiGetDesktop().GetImageFactory();
      if (ui::IUiImage* image = images ? images->CreateImage(model->headIcon.c_str()) : nullptr) {
        if (m_pNpcImage) m_pNpcImage->SetBackgroundImageObject(image);
        image->Release();
      }
    }
    if (m_pNpcName) m_pNpcName->SetTextString(npc->GetData().m_name);
  }
  auto setText = [](ui::EvUiWidget* w, const char* text) {
    if (w) w->SetText(text);
  };
  switch (kind) {
    case 1:
    case 3:
      setText(m_pAction, LanFind(kind == 1 ? "msg_task_dlg_bt_accept" : "msg_task_dlg_bt_finish"));
      setText(m_pClose, LanFind("msg_task_dlg_bt_close"));
      if (m_pAction) {
        m_pAction->ModifyFlag(ui::UIFLAG_ENABLE, 0);
        m_pAction->Show();
      }
      break;
    case 2:
      setText(m_pAction, "");
      setText(m_pClose, LanFind("msg_task_dlg_bt_close"));
      if (m_pAction) {
        m_pAction->ModifyFlag(0, ui::UIFLAG_ENABLE);
        m_pAction->Hide();
      }
      break;
    default:
      break;
  }
  if (UiLayerWorld* world = GetUiLayerWorld()) world->GetNpcDialog().SetCurrentNpc(npcId);
  if (m_pDialog) m_pDialog->ShowAndFocus();
  return 0;
}

void CGameSystemTaskClt::OnActionClick(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_nDialogKind == 1) {
    SendAcceptTask(m_dwDialogTaskId, m_dwDialogNpc);
    if (m_pDialog) m_pDialog->Hide();
  } else if (m_nDialogKind == 3) {
    STaskInfo* task = GetTaskInfo(static_cast<int32_t>(m_dwDialogTaskId));
    if (!task) return;
    if (!task->rewardSelect.empty() && m_nSelectedReward == -1) {
      if (ui::EvUiMessageBox* box = g_pUiMain ? g_pUiMain->CreateMessageBox() : nullptr)
        box->Show(LanFind("msg_task_warn_select"), "", true, false);
      return;
    }
    SendFinishTask(m_dwDialogTaskId, m_dwDialogNpc, m_nSelectedReward);
    if (m_pDialog) m_pDialog->Hide();
  }
}

void CGameSystemTaskClt::OnDialogCloseClick(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_pDialog) m_pDialog->Hide();
}

int32_t CGameSystemTaskClt::FindRewardLine(const ui::SUiRichTextItem* item) const {
  if (!m_pDialogText || !item) return -1;
  const std::string title = LanFind("msg_task_title_reward_sel");
  int32_t number = -1;  // -1 until the title line has passed
  for (int32_t l = 0; l < m_pDialogText->GetLineCount(); ++l) {
    ui::SUiRichTextLine* line = m_pDialogText->GetLine(l);
    if (!line) continue;
    bool isTitle = false;
    for (const ui::SUiRichTextItem& it : line->items) {
      if (&it == item) return number;
      if (number < 0 && IsTextItem(&it) && it.text == title) isTitle = true;
    }
    if (isTitle)
      number = 0;
    else if (number >= 0)
      ++number;
  }
  return -1;
}

void CGameSystemTaskClt::OnRewardClick(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!m_pDialogText) return;
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  ui::SUiRichTextItem* item = m_pDialogText->GetItemAtPoint(ui::SUiPoint(desktop.GetMouseX(), desktop.GetMouseY()));
  SCreateItem create;
  if (!ParseCreate(item, create)) return;
  const int32_t line = FindRewardLine(item);
  if (line >= 0) m_nSelectedReward = line;
}

void CGameSystemTaskClt::DrawRewardHighlight(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!m_apHighlight[0] || !m_apHighlight[1] || m_nSelectedReward < 0 || !m_pDialogText) return;
  ui::IUiRenderDevice* device = ui::EvUiGetDesktop().GetRenderDevice();
  if (!device) return;
  const std::string title = LanFind("msg_task_title_reward_sel");
  int32_t number = -1;
  const ui::SUiRect clip = m_pDialogText->GetRect();
  for (int32_t l = 0; l < m_pDialogText->GetLineCount(); ++l) {
    ui::SUiRichTextLine* line = m_pDialogText->GetLine(l);
    if (!line) continue;
    if (number == m_nSelectedReward) {
      for (int32_t pos = 1; pos <= 2 && pos < line->GetItemCount(); ++pos) {
        const ui::SUiRichTextItem& it = line->items[static_cast<size_t>(pos)];
        if (it.kind != ui::SUiRichTextItem::IMAGE) continue;
        const ui::SUiRect rect(it.rect[0], it.rect[1], it.rect[2], it.rect[3]);
        device->DrawImage(m_apHighlight[pos - 1], rect, 0, &clip, 1.0f);
      }
      return;
    }
    bool isTitle = false;
    for (const ui::SUiRichTextItem& it : line->items)
      if (number < 0 && IsTextItem(&it) && it.text == title) isTitle = true;
    if (isTitle)
      number = 0;
    else if (number >= 0)
      ++number;
  }
}

void CGameSystemTaskClt::ShowTextItemHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  auto* box = dynamic_cast<ui::EvUiEditBox*>(sender);
  if (!box) return;
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  ui::SUiRichTextItem* item = box->GetItemAtPoint(ui::SUiPoint(desktop.GetMouseX(), desktop.GetMouseY()));
  ui::EvUiWidget* hint = box->GetHintForm();
  // Off the pictures the item hint goes away.
  if (!item || item->kind != ui::SUiRichTextItem::IMAGE) {
    if (hint) hint->Hide();
    return;
  }
  SCreateItem create;
  if (!ParseCreate(item, create)) return;
  CGsItem* items = GetGsItem();
  CItemInstance* temporary = items ? items->CreateItemFromStruct(&create) : nullptr;
  if (!temporary) return;
  box->ModifyFlag(ui::UIFLAG_HINT, 0);
  box->SetParam1(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(temporary) & 0xFFFFFFFFu));
  m_pHintItem = temporary;
  box->ShowHint();
  // Beside the text, level with the picture.
  if (hint) hint->MoveTo(ui::SUiPoint(box->GetRect().right, item->rect[1]), false, false);
  m_pHintItem = nullptr;
  box->SetParam1(0);
  box->ModifyFlag(0, ui::UIFLAG_HINT);
  CGsItem::DeleteItem(temporary);
}

void CGameSystemTaskClt::OnTextItemHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  CGsItemClt* items = GetGsItemClt();
  if (!items || !m_pHintItem || !sender) return;
  items->ShowItemHintOn(sender, m_pHintItem, nullptr);
}

// ---- book -----------------------------------------------------------------------------------

void CGameSystemTaskClt::OnTaskButtonClick(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!m_pBook) return;
  if (m_pBook->getVisible()) {
    m_pBook->Hide();
    return;
  }
  m_pBook->ShowAndFocus();
  RebuildTaskTree();
}

void CGameSystemTaskClt::OnToggleTask(int32_t value) {
  if (value != 1 && value != 4) return;
  if (!m_pBook) return;
  if (m_pBook->getVisible()) {
    m_pBook->Hide();
    return;
  }
  m_pBook->ShowAndFocus();
  RebuildTaskTree();
}

std::string CGameSystemTaskClt::TaskNameWithDif(const STaskInfo* task) const {
  switch (task->dif) {
    case 0: return task->name.str();
    case 1: return task->name.str() + LanFind("msg_task_dif_1");
    case 2: return task->name.str() + LanFind("msg_task_dif_2");
    case 11: return task->name.str() + LanFind("msg_task_dif_3");
    case 21: return task->name.str() + LanFind("msg_task_dif_4");
    default: return std::string();
  }
}

std::string CGameSystemTaskClt::PeriodNote(const STaskInfo* task, CUserTask* tasks, size_t size) const {
  // Period kinds 1 and 3 (the one-off flag) carry their own mark.
  if (task->oneOff || !tasks) return std::string();
  const int32_t count = tasks->GetPeriodCount(task->id);
  char text[2048];
  if (task->dayNum != 0)
    snprintf(text, size, " (%d/%d)", count, task->dayNum);
  else if (task->dayRate != 0 && count >= 3)
    snprintf(text, size, " (%d)", count);
  else if (task->dayRate != 0)
    snprintf(text, size, " (%d)(%d%%)", count, task->dayRate * 100);
  else
    return std::string();
  return text;
}

void CGameSystemTaskClt::SortHeldTasks() {
  m_forces.clear();
  CUserTask* tasks = PlayerTasks();
  if (!tasks) return;
  for (SUserTaskInfo& slot : tasks->slots) {
    if (!slot.used || !slot.info) continue;
    auto it = std::find_if(m_forces.begin(), m_forces.end(),
                           [&](const SForceList& f) { return f.force == slot.info->force; });
    if (it == m_forces.end()) {
      m_forces.push_back(SForceList{slot.info->force, {}});
      it = m_forces.end() - 1;
    }
    it->tasks.push_back(&slot);
  }
  for (SForceList& f : m_forces)
    std::stable_sort(f.tasks.begin(), f.tasks.end(),
                     [](SUserTaskInfo* a, SUserTaskInfo* b) { return a->info->lev < b->info->lev; });
}

void CGameSystemTaskClt::RebuildTaskTree() {
  CGameUser* user = Player();
  if (!user || !m_pTree) return;
  SortHeldTasks();
  int32_t selected = 0, sibling = 0;
  bool hadSelected = false, hadSibling = false;
  if (ui::SUiTreeItem* item = m_pTree->GetSelectedItem()) {
    selected = item->Data;
    hadSelected = true;
    ui::SUiTreeItem* previous = nullptr;
    if (item->Parent && item->Parent != m_pTree->GetRoot())
      for (ui::SUiTreeItem* c = item->Parent->FirstChild; c && c != item; c = c->Next) previous = c;
    ui::SUiTreeItem* near = previous ? previous : item->Next;
    if (near) {
      sibling = near->Data;
      hadSibling = true;
    }
  }
  m_pTree->DeleteAllItems();
  m_pTree->EnsureRoot();
  auto insert = [this](const std::string& text, ui::SUiTreeItem* parent, int32_t id, uint32_t colour) {
    ui::SUiTreeItem* item = m_pTree->InsertItem(text, parent, nullptr);
    if (item) {
      item->Data = id;
      item->TextColor = colour;
    }
    return item;
  };
  insert(LanFind("msg_task_can_accept_list"), nullptr, TASK_NODE_CAN_ACCEPT, kTitleColour);
  insert(LanFind("msg_task_can_accept_day_list"), nullptr, TASK_NODE_CAN_ACCEPT_DAY, kTitleColour);
  ui::SUiTreeItem* accepted = insert(LanFind("msg_task_title_accepted"), nullptr, TASK_NODE_CAN_ACCEPT_DAY, kTitleColour);
  CUserTask* tasks = PlayerTasks();
  std::vector<ui::SUiTreeItem*> taskNodes;
  for (SForceList& f : m_forces) {
    SForce* force = GetForceData(f.force);
    if (!force) continue;
    ui::SUiTreeItem* forceNode = insert(force->name, accepted, 0, kTitleColour);
    for (SUserTaskInfo* slot : f.tasks) {
      std::string text = TaskNameWithDif(slot->info) + PeriodNote(slot->info, tasks, 128);
      if (slot->IsFailed()) text += std::string("(") + LanFind("msg_task_failed") + ")";
      if (CanFinishById(slot->taskId, user, false, 0)) text += LanFind("msg_task_finished");
      if (ui::SUiTreeItem* node = insert(text, forceNode, slot->taskId,
                                         TaskLevelColour(slot->info->lev, user->GetData().m_level)))
        taskNodes.push_back(node);
    }
  }
  ui::SUiTreeItem* pick = nullptr;
  for (ui::SUiTreeItem* n : taskNodes)
    if (hadSelected && n->Data == selected) pick = n;
  if (!pick)
    for (ui::SUiTreeItem* n : taskNodes)
      if (hadSibling && n->Data == sibling) pick = n;
  if (!pick && !taskNodes.empty()) pick = taskNodes.back();
  if (pick)
    for (ui::SUiTreeItem* p = pick->Parent; p; p = p->Parent) m_pTree->Expand(p);
  m_pTree->Refresh();
  m_pTree->SetSelectedItem(pick);
  RefreshTaskText();
}

void CGameSystemTaskClt::RefreshTaskText(ui::EvUiWidget*, ui::SUiEvent*) {
  CGameUser* user = Player();
  if (!user || !m_pBookText) return;
  ui::SUiTreeItem* node = m_pTree ? m_pTree->GetSelectedItem() : nullptr;
  CUserTask* tasks = PlayerTasks();
  const bool nearLevel = [this]() {
    auto* check = dynamic_cast<ui::EvUiCheckButton*>(m_pAcceptFilter);
    return check && check->GetChecked();
  }();
  std::string page;
  if (node && node->Data > 0 && tasks && tasks->FindTask(node->Data)) {
    SUserTaskInfo* slot = tasks->FindTask(node->Data);
    STaskInfo* task = slot->info;
    if (auto* check = dynamic_cast<ui::EvUiCheckButton*>(m_pTrace)) check->SetChecked(IsTaskTracked(node->Data));
    if (!task) return;
    RichText_Begin(page);
    std::string title = task->name.str();
    if (task->lev >= 2) {
      char text[256];
      snprintf(text, sizeof text, "%s(%s%d)", task->name.c_str(), "Lev", task->lev);
      title = text;
    }
    TitleLine(page, title);
    ColouredLine(page, task->desc.str(), kBodyColour);
    RichText_EmptyLine(page);
    TitleLine(page, LanFind("msg_task_finish_coor"));
    if (SNpc* npc = GetNpcData(task->finishNpc)) {
      char line[2048];
      const std::string name = XmlText(npc->Name);
      if (npc->Coor[0] && npc->Coor[1]) {
        snprintf(line, sizeof line,
                 "<Line><Items> <Item text=\"\" /> <Item font=\"%s\" text=\"%s[%d,%d]\" color=\"#%08x\" "
                 "hlink=\"String:task:locate?px=%d&amp;py=%d&amp;hint=%s\"/> </Items></Line>",
                 LanFind("f_Link"), name.c_str(), npc->Coor[0], npc->Coor[1], 0xFF00FF00u, npc->Coor[0],
                 npc->Coor[1], name.c_str());
        page += line;
        if (task->lev <= 10) {
          snprintf(line, sizeof line,
                   "<Line><Items> <Item text=\"\" /> <Item font=\"%s\" text=\"%s\" color=\"#%08x\"/> </Items></Line>",
                   LanFind("f_Link"), XmlText(LanFind("msg_task_hint_10")).c_str(), 0xFFFFFF00u);
          page += line;
        }
      } else {
        snprintf(line, sizeof line,
                 "<Line><Items> <Item text=\"\" /> <Item font=\"%s\" text=\"%s\" color=\"#%08x\" /> </Items></Line>",
                 LanFind("f_Link"), name.c_str(), 0xFF999999u);
        page += line;
      }
    }
    RichText_EmptyLine(page);
    TitleLine(page, LanFind("msg_task_title_talk"));
    ColouredLine(page, task->talkPre.str(), kBodyColour);
    RichText_EmptyLine(page);
    AppendRequirementText(page, slot, user, TASK_TEXT_WINDOW);
    RichText_EmptyLine(page);
    AppendRewardText(page, task, user, TASK_TEXT_WINDOW);
    RichText_End(page);
  } else if (node && node->Data == TASK_NODE_CAN_ACCEPT) {
    BuildAcceptableList(page, user, 0, 0, nearLevel);
  } else if (node && node->Data == TASK_NODE_CAN_ACCEPT_DAY) {
    BuildAcceptableList(page, user, 0, 2, nearLevel);
  }
  SExprContent context;
  context.self = user;
  context.target = user;
  if (!page.empty()) Expr_ReplaceStr(page, &context);
  m_pBookText->Clear();
  if (!page.empty()) m_pBookText->SetRichTextString(page.c_str(), false);
}

void CGameSystemTaskClt::BuildAcceptableList(std::string& out, CGameUser* user, int32_t levelOffset, int32_t listKind,
                                             bool nearLevel) {
  if (!user) return;
  int16_t& level = user->GetData().m_level;
  const int16_t saved = level;
  level = static_cast<int16_t>(level + levelOffset);
  std::vector<SForceList> forces;
  std::vector<STaskInfo*> candidates;
  for (int32_t id = 0; id < MAX_TASK_ID; ++id) {
    STaskInfo* task = GetTaskInfo(id);
    if (!task || !task->acceptNpc || !task->finishNpc || task->mask == 1) continue;
    if ((listKind == 1 || listKind == 2) && task->dayRate == 0) continue;
    if (nearLevel && std::abs(task->lev - level) > 3) continue;
    if (!CanAcceptById(id, user, false)) continue;
    candidates.push_back(task);
  }
  level = saved;
  std::vector<std::pair<int32_t, std::vector<STaskInfo*>>> groups;
  for (STaskInfo* task : candidates) {
    auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == task->force; });
    if (it == groups.end()) {
      groups.push_back({task->force, {}});
      it = groups.end() - 1;
    }
    it->second.push_back(task);
  }
  CUserTask* tasks = PlayerTasks();
  RichText_Begin(out);
  for (auto& g : groups) {
    SForce* force = GetForceData(g.first);
    if (!force) continue;
    std::stable_sort(g.second.begin(), g.second.end(), [](STaskInfo* a, STaskInfo* b) { return a->lev < b->lev; });
    TitleLine(out, force->name);
    for (STaskInfo* task : g.second) {
      const uint32_t colour = TaskLevelColour(task->lev, user->GetData().m_level);
      ColouredLine(out, "  " + TaskNameWithDif(task) + PeriodNote(task, tasks, 2048), colour);
      SNpc* npc = GetNpcData(task->acceptNpc);
      if (!npc || !npc->Coor[0] || !npc->Coor[1]) continue;
      const std::string name = XmlText(npc->Name);
      char line[2048];
      snprintf(line, sizeof line,
               "<Line><Items> <Item text=\"  \" /> <Item font=\"%s\" text=\"%s[%d,%d]\" color=\"#%08x\" "
               "hlink=\"String:task:locate?px=%d&amp;py=%d&amp;hint=%s\"/> </Items></Line>",
               LanFind("t_Link"), name.c_str(), npc->Coor[0], npc->Coor[1], colour, npc->Coor[0], npc->Coor[1],
               name.c_str());
      out += line;
      if (task->lev <= 10) {
        snprintf(line, sizeof line,
                 "<Line><Items> <Item text=\"  \" /> <Item font=\"%s\" text=\"%s\" color=\"#%08x\" /> </Items></Line>",
                 LanFind("t_Link"), XmlText(LanFind("msg_task_hint_10")).c_str(), 0xFFFFFF00u);
        out += line;
      }
    }
  }
  RichText_End(out);
}

void CGameSystemTaskClt::RaiseMapNote(const char* link, bool instanceBorn) {
  if (!link || strncmp(link, kLocate, kLocateLength) != 0) return;
  SGurl url;
  if (!url.Parse(link) || url.m_iPairCount < 3) {
    if (ev_base::EvLog* log = RootLog()) log->Warn("task link [%.60s] does not parse; no map note\n", link);
    return;
  }
  int32_t x = atoi(url.m_pairs[0].m_szValue);
  int32_t y = atoi(url.m_pairs[1].m_szValue);
  std::string hint = url.m_pairs[2].m_szValue;
  // Inside an instance the note goes to its entry point of the player's
  // faction (world units to map tiles).
  CGameUser* user = instanceBorn ? GetUser() : nullptr;
  if (user && user->IsInEctype()) {
    const int32_t faction = user->GetData().m_faction;
    const SEctypeInfo* info = GetEctypeInfo(user->m_instanceKind);
    if (info && faction >= 0 && faction < 2) {
      x = static_cast<int32_t>(info->m_bornPos[faction].x / 20.0f);
      y = static_cast<int32_t>(info->m_bornPos[faction].y / 20.0f);
    }
  }
  if (g_pEvBase && GetEventBroadcast())
    GetEventBroadcast()->BroadcastEvent3(&g_evAddMapNote, EvArg('i', x), EvArg('i', y),
                                         EvArg('s', static_cast<const void*>(hint.c_str())));
}

void CGameSystemTaskClt::OnBookLink(ui::EvUiWidget*, ui::SUiEvent* event) {
  if (!event) EvAssertFailed("pEvent", "task_windows", __LINE__);
  const ui::UiRichLink* link = reinterpret_cast<const ui::UiRichLink*>(event->Arg1);
  if (link) RaiseMapNote(link->text.c_str(), false);
}

void CGameSystemTaskClt::OnClearMapPointClick(ui::EvUiWidget*, ui::SUiEvent*) {
  if (g_pEvBase && GetEventBroadcast()) GetEventBroadcast()->BroadcastEvent0(&g_evClearAllMapNote);
}

void CGameSystemTaskClt::OnTraceClick(ui::EvUiWidget*, ui::SUiEvent*) {
  auto* check = dynamic_cast<ui::EvUiCheckButton*>(m_pTrace);
  ui::SUiTreeItem* node = m_pTree ? m_pTree->GetSelectedItem() : nullptr;
  CUserTask* tasks = PlayerTasks();
  if (!check || !node || !tasks || !tasks->FindTask(node->Data)) return;
  const bool tracked = IsTaskTracked(node->Data);
  if (tracked && !check->GetChecked()) UntrackTask(node->Data);
  if (tracked || !check->GetChecked()) return;
  if (TrackTask(node->Data)) return;
  check->SetChecked(false);
}

void CGameSystemTaskClt::OnCancelTaskClick(ui::EvUiWidget*, ui::SUiEvent*) {
  ui::SUiTreeItem* node = m_pTree ? m_pTree->GetSelectedItem() : nullptr;
  CUserTask* tasks = PlayerTasks();
  SUserTaskInfo* slot = node && tasks ? tasks->FindTask(node->Data) : nullptr;
  if (!slot) return;
  ui::EvUiMessageBox* box = g_pUiMain ? g_pUiMain->CreateMessageBox() : nullptr;
  if (!box) return;
  box->m_iUserValue1 = slot->taskId;
  box->m_okHandlers.Add(ui::UiHandler(&CGameSystemTaskClt::OnCancelTaskOk, this));
  const bool serial = slot->info && slot->info->periodKind == TASK_PERIOD_KIND;
  box->Show(LanFind(slot->IsFailed() || !serial ? "msg_task_warn_abort" : "msg_question_abort_warning"), "", true,
            true);
}

void CGameSystemTaskClt::OnCancelTaskOk(ui::EvUiWidget*, ui::SUiEvent* event) {
  const ui::EvUiMessageBox* box = event ? reinterpret_cast<const ui::EvUiMessageBox*>(event->Arg1) : nullptr;
  if (box) SendCancelTask(static_cast<uint32_t>(box->m_iUserValue1));
}

// ---- tracking panel -------------------------------------------------------------------------

void CGameSystemTaskClt::RefreshTrackPanel() {
  CGameUser* user = Player();
  CUserTask* tasks = PlayerTasks();
  if (!user || !tasks) return;
  std::string text;
  RichText_Begin(text);
  int shown = 0;
  for (SUserTaskInfo& slot : tasks->slots) {
    if (!slot.used || !slot.info || !IsTaskTracked(slot.taskId)) continue;
    std::string line = slot.info->name.str();
    if (CanFinishById(slot.taskId, user, false, 0)) line += LanFind("msg_task_finished");
    GameMarkupToRichLine(text, XmlText(line), TaskLevelColour(slot.info->lev, user->GetData().m_level), nullptr, 0,
                         0, 0, nullptr);
    AppendRequirementText(text, &slot, user, TASK_TEXT_TRACK);
    ++shown;
  }
  RichText_End(text);
  if (m_pTrackText) {
    m_pTrackText->Clear();
    m_pTrackText->SetRichTextString(text.c_str(), false);
  }
  if (!m_pTrackPanel) return;
  if (shown > 0)
    m_pTrackPanel->Show();
  else
    m_pTrackPanel->Hide();
}

void CGameSystemTaskClt::OnTrackLink(ui::EvUiWidget*, ui::SUiEvent* event) {
  if (!event) EvAssertFailed("pEvent", "task_windows", __LINE__);
  const ui::UiRichLink* link = reinterpret_cast<const ui::UiRichLink*>(event->Arg1);
  if (link) RaiseMapNote(link->text.c_str(), true);
}

// ---- questions ------------------------------------------------------------------------------

int32_t CGameSystemTaskClt::OnMsgAskQuestion(ev_base::EvMemPacket* packet) {
  uint32_t taskId = 0, remaining = 0, count = 0;
  uint8_t lives = 0;
  std::string question;
  std::vector<std::string> choices;
  bool ok = ReadValue(packet, taskId);
  if (ok) m_dwQuestionTaskId = taskId;
  ok = ok && ReadValue(packet, lives) && ReadValue(packet, remaining) && GetString(packet, question) && ReadValue(packet, count);
  if (ok) {
    // Each choice needs at least its two length bytes: a count past what the
    // packet holds allocates nothing.
    const uint32_t left = static_cast<uint32_t>(packet->GetByteLimit() - packet->GetBytePosition());
    if (count > left / 2) ok = false;
  }
  for (uint32_t i = 0; ok && i < count; ++i) {
    std::string choice;
    ok = GetString(packet, choice);
    if (ok) choices.push_back(choice);
  }
  if (!ok || packet->IsError() || choices.size() < 2) {
    if (ev_base::EvLog* log = RootLog()) log->Error("TASK %s, %d:\"Read the question error!\"\n", "gs_task_clt", 692);
    return 0;
  }
  ShowQuestion(question, lives, remaining, std::move(choices));
  return 0;
}

void CGameSystemTaskClt::ShowQuestion(const std::string& question, int32_t lives, uint32_t remaining,
                                      std::vector<std::string> choices) {
  STaskInfo* task = GetTaskInfo(static_cast<int32_t>(m_dwQuestionTaskId));
  if (!task || task->relatedType != 5) return;
  const int32_t total = task->questInfo[1];
  // The server's count of questions left may lie past the task's total (or
  // be 0): the number shown stays between the first question and the last.
  const int64_t number = std::min<int64_t>(std::max<int64_t>(int64_t(total) - remaining + 1, 1), std::max(total, 1));
  char text[64];
  snprintf(text, sizeof text, "%lld/%d", static_cast<long long>(number), total);
  if (m_pAnswerCount) m_pAnswerCount->SetText(text);
  snprintf(text, sizeof text, " X %d", lives);
  if (m_pAnswerLife) m_pAnswerLife->SetText(text);
  if (m_pAnswerSubject) m_pAnswerSubject->SetTextString(question);
  for (size_t i = 1; i < choices.size(); ++i) {
    const int32_t j = m_random ? m_random(static_cast<int32_t>(i)) : 0;
    if (j >= 0 && static_cast<size_t>(j) <= i) std::swap(choices[i], choices[static_cast<size_t>(j)]);
  }
  for (size_t r = 0; r < m_answers.size(); ++r) {
    SAnswerRow& row = m_answers[r];
    if (r < choices.size()) {
      if (row.show) row.show->SetTextString(choices[r]);
      if (row.row) row.row->Show();
    } else if (row.row) {
      row.row->Hide();
    }
    if (auto* check = dynamic_cast<ui::EvUiCheckButton*>(row.result)) check->SetChecked(false);
  }
  if (m_pAnswer && !m_pAnswer->getVisible()) m_pAnswer->Show();
}

void CGameSystemTaskClt::OnAnswerClick(ui::EvUiWidget* sender, ui::SUiEvent*) {
  for (SAnswerRow& row : m_answers)
    if (auto* check = dynamic_cast<ui::EvUiCheckButton*>(row.result)) check->SetChecked(false);
  if (!sender) return;
  const uint32_t index = sender->getParam1();
  if (!(index < m_answers.size())) EvAssertFailed("anserIndex < mAnswers.size()", "task_windows", __LINE__);
  const SAnswerRow& row = m_answers[index];
  const std::string answer = row.show ? row.show->getText() : std::string();
  CGameUser* user = Player();
  const bool gm = m_ctrlDown && m_ctrlDown() && user && user->GetPrivRow() && user->GetPrivRow()->isGM;
  SendAnswer(m_dwQuestionTaskId, answer, gm ? 1 : 0);
}

int32_t CGameSystemTaskClt::OnMsgQuestionResult(ev_base::EvMemPacket* packet) {
  if (m_pAnswer) m_pAnswer->Hide();
  uint32_t taskId = 0;
  uint8_t failed = 0;
  if (!ReadValue(packet, taskId) || !ReadValue(packet, failed)) return 1;
  CUserTask* tasks = PlayerTasks();
  SUserTaskInfo* slot = tasks ? tasks->FindTask(static_cast<int32_t>(taskId)) : nullptr;
  if (!slot || !slot->info) return 0;
  STaskInfo* task = slot->info;
  const bool serial = task->periodKind == TASK_PERIOD_KIND;
  if (failed) {
    slot->SetFailed();
    TypedFormatter format(LanFind(serial ? "msg_question_failed" : "msg_task_fail_prompt"));
    format.PutInt(task->questInfo[2] + 1);
    ChatSystemMessage(BoundedText(format.str(), TASK_NOTICE_TEXT), 17, CHANNEL_SYSTEM, nullptr, nullptr);
  } else {
    slot->SetDone();
    if (!serial) return 0;
    ChatSystemMessage(LanFind(task->IsLastOfChain() ? "msg_question_finish_congratulation" : "msg_question_congratulation"), 17, CHANNEL_SYSTEM, nullptr, nullptr);
  }
  return 0;
}

void CGameSystemTaskClt::OnAnswerCloseClick(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_pAnswer) m_pAnswer->Show();
  CUserTask* tasks = PlayerTasks();
  SUserTaskInfo* slot = tasks ? tasks->FindTask(static_cast<int32_t>(m_dwQuestionTaskId)) : nullptr;
  if (!slot) return;
  ui::EvUiMessageBox* box = g_pUiMain ? g_pUiMain->CreateMessageBox() : nullptr;
  if (!box) return;
  box->m_okHandlers.Add(ui::UiHandler(&CGameSystemTaskClt::OnAbortQuestionOk, this));
  const bool serial = slot->info && slot->info->periodKind == TASK_PERIOD_KIND;
  box->Show(LanFind(slot->IsFailed() || !serial ? "msg_task_warn_abort" : "msg_question_abort_warning"), "", true,
            true);
}

void CGameSystemTaskClt::OnAbortQuestionOk(ui::EvUiWidget*, ui::SUiEvent*) {
  SendCancelTask(m_dwQuestionTaskId);
  if (m_pAnswer) m_pAnswer->Hide();
}
