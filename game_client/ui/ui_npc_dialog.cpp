#include "ui/ui_npc_dialog.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "client_events.h"
#include "game_client.h"
#include "local_user.h"
#include "client_expression.h"
#include "shared/event/ghttp.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/item_bags.h"
#include "shared/gs_task/gs_task.h"
#include "shared/gs_npc/npc_events.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/interactive.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_editbox.h"

namespace {

const EvClassHandlerEntry kNpcDialogHandlers[] = {
    {&g_evGhttpData, EV_HANDLER(&CUiNpcDialog::OnGhttpData)},
    {nullptr, EvEventHandler()},
};

bool IsKeyChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

template <class T>
void FindWidget(const char* path, T** out) {
  ui::EvUiWidget* widget = nullptr;
  UiFindWidget(path, &widget);
  *out = dynamic_cast<T*>(widget);
  if (!*out && widget) {
    ui::UiSafeRelease(widget);
    EvAssertFailed(path, "ui_npc_dialog", 0);
  }
}

void BindHandler(ui::EvUiEventHandlers& list, const ui::SUiEventHandler& entry) {
  if (!list.Contains(entry)) list.Add(entry);
}

}  // namespace

EV_OBJECT_IMPLEMENT(CUiNpcDialog, IUiGameWidget, 0, kNpcDialogHandlers)

bool CUiNpcDialog::s_bFailInit = false;

// ---- the sub-window list ---------------------------------------------------------

bool UiWidgetList::AddUnique(ui::EvUiWidget* widget) {
  if (!widget || Contains(widget)) return false;
  m_widgets.push_back(widget);
  return true;
}

bool UiWidgetList::Contains(const ui::EvUiWidget* widget) const {
  return std::find(m_widgets.begin(), m_widgets.end(), widget) != m_widgets.end();
}

// ---- text helpers ------------------------------------------------------------------

bool NpcDialog_ExpandLanKeys(const char* text, char* out, int size) {
  if (!out || size <= 0) return false;
  out[0] = 0;
  if (!text) return true;
  int used = 0;
  const char* p = text;
  while (*p) {
    if (p[0] == '$' && p[1] == 'L' && p[2] == ':') {
      const char* key = p + 3;
      int n = 0;
      while (n <= CUiNpcDialog::KEY_MAX && IsKeyChar(key[n])) ++n;
      if (n == 0 || n > CUiNpcDialog::KEY_MAX || key[n] != '$') {
        if (ev_base::EvLog* log = RootLog())
          log->Error("[CUiNpcDialog] malformed $L: token at byte %d; the text stops there\n",
                     static_cast<int>(p - text));
        out[used] = 0;
        return false;
      }
      const std::string name(key, static_cast<size_t>(n));
      const char* value = LanFind(name.c_str());
      const int length = static_cast<int>(std::strlen(value));
      if (used + length >= size) {
        if (ev_base::EvLog* log = RootLog())
          log->Error("[CUiNpcDialog] the dialogue text exceeds %d bytes; it stops there\n", size);
        out[used] = 0;
        return false;
      }
      std::memcpy(out + used, value, static_cast<size_t>(length));
      used += length;
      p = key + n + 1;
      continue;
    }
    if (used + 1 >= size) {
      if (ev_base::EvLog* log = RootLog())
        log->Error("[CUiNpcDialog] the dialogue text exceeds %d bytes; it stops there\n", size);
      out[used] = 0;
      return false;
    }
    out[used++] = *p++;
  }
  out[used] = 0;
  return true;
}

bool NpcDialog_IsSafeFileLink(const std::string& path) {
  if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
  // A drive letter ("c:") or any other colon names a place outside the tree.
  if (path.find(':') != std::string::npos) return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

void NpcDialog_FilterRichText(ui::EvUiRichText* text) {
  if (!text) return;
  for (int i = 0; i < text->GetLineCount(); ++i) {
    ui::SUiRichTextLine* line = text->GetLine(i);
    for (ui::SUiRichTextItem& item : line->items) {
      if (item.link.kind != ui::UiRichLink::KIND_FILE || NpcDialog_IsSafeFileLink(item.link.text)) continue;
      if (ev_base::EvLog* log = RootLog())
        log->Warn("[CUiNpcDialog] file link '%.64s' leaves the client's folders; shown as text\n",
                  item.link.text.c_str());
      item.link.Clear();
    }
  }
}

// ---- the window ----------------------------------------------------------------------

CUiNpcDialog::CUiNpcDialog()
    : m_pForm(nullptr),
      m_pText(nullptr),
      m_pHeadIcon(nullptr),
      m_pName(nullptr),
      m_pClose(nullptr),
      m_pRefresh(nullptr),
      m_dwCurrentNpc(0) {}

CUiNpcDialog::~CUiNpcDialog() { Uninit(); }

bool CUiNpcDialog::Init() {
  if (s_bFailInit) return false;
  Uninit();
  FindWidget("layWorld.frm_Dailoger", &m_pForm);
  FindWidget("layWorld.frm_Dailoger.edtDailogerTest", &m_pText);
  FindWidget("layWorld.frm_Dailoger.HeadIcon", &m_pHeadIcon);
  FindWidget("layWorld.frm_Dailoger.lbDailogerNpcName", &m_pName);
  FindWidget("layWorld.frm_Dailoger.btClose", &m_pClose);
  FindWidget("layWorld.frm_Dailoger.btnRefresh", &m_pRefresh);

  FreeAllSubscriptions(this);
  if (g_pEvBase)
    if (ev_base::EvEventBroadcast* broadcast = GetEventBroadcast())
      broadcast->Subscribe(&g_evGhttpData, this, EV_HANDLER(&CUiNpcDialog::OnGhttpData));

  BindHandler(m_pText->m_OnHyperLink, ui::UiHandler(&CUiNpcDialog::OnLink, this));
  BindHandler(m_pClose->m_OnLClick, ui::UiHandler(&CUiNpcDialog::OnCloseClick, this));
  BindHandler(m_pRefresh->m_OnLClick, ui::UiHandler(&CUiNpcDialog::OnRefreshClick, this));

  // Read-only: the server's text is shown, never edited.
  m_pText->SetEnableInput(false);
  m_pText->SetLineSpacing(LINE_SPACING);
  m_pText->m_RichTextHook = &NpcDialog_FilterRichText;
  m_pForm->Hide();
  return true;
}

void CUiNpcDialog::Uninit() {
  FreeAllSubscriptions(this);
  // A desktop already shut down took its widgets with it: drop the references.
  if (ui::EvUiGetDesktop().GetState() != ui::EvUiDesktop::dsRun) {
    m_pForm = m_pHeadIcon = m_pName = m_pClose = m_pRefresh = nullptr;
    m_pText = nullptr;
    return;
  }
  if (m_pText) {
    m_pText->m_OnHyperLink.Remove(ui::UiHandler(&CUiNpcDialog::OnLink, this));
    if (m_pText->m_RichTextHook == &NpcDialog_FilterRichText) m_pText->m_RichTextHook = nullptr;
  }
  if (m_pClose) m_pClose->m_OnLClick.Remove(ui::UiHandler(&CUiNpcDialog::OnCloseClick, this));
  if (m_pRefresh) m_pRefresh->m_OnLClick.Remove(ui::UiHandler(&CUiNpcDialog::OnRefreshClick, this));
  ui::UiSafeRelease(m_pForm);
  ui::UiSafeRelease(m_pText);
  ui::UiSafeRelease(m_pHeadIcon);
  ui::UiSafeRelease(m_pName);
  ui::UiSafeRelease(m_pClose);
  ui::UiSafeRelease(m_pRefresh);
}

void CUiNpcDialog::Show() {
  UpdateNpcInfo();
  if (m_pForm) m_pForm->ShowAndFocus();
}

void CUiNpcDialog::Hide() {
  if (m_pForm) m_pForm->Hide();
  m_dwCurrentNpc = 0;
}

bool CUiNpcDialog::IsVisible() const { return m_pForm && m_pForm->getVisible(); }

void CUiNpcDialog::CloseSubWindows() {
  // A window's hide handlers may list further windows: walk by index.
  for (size_t i = 0; i < m_windows.Size(); ++i) {
    ui::EvUiWidget* window = m_windows.GetWidgets()[i];
    if (window && window->getVisible()) window->Hide();
  }
  m_dwCurrentNpc = 0;
}

// ---- opening ------------------------------------------------------------------------

void CUiNpcDialog::OnGhttpData(CGhttpClient*, const char*, const char*, ev_base::EvMemPacket* packet) {
  if (!packet) return;
  uint32_t npcId = 0;
  const char* text = nullptr;
  if (!packet->ReadBytes(&npcId, 4)) {
    if (ev_base::EvLog* log = RootLog()) log->Error("[CUiNpcDialog] ghttp data without an NPC id\n");
    return;
  }
  if (!packet->ReadString(&text)) text = nullptr;
  // The text points into the packet: keep a copy before anything else reads it.
  const std::string dialogue = text ? text : "";

  if (m_dwCurrentNpc) CloseSubWindows();
  m_dwCurrentNpc = npcId;
  CGameCreature* npc = FindWorldCreature(npcId);
  if (!npc) {
    if (ev_base::EvLog* log = RootLog()) log->Warn("[CUiNpcDialog] NPC %u is not in the world: nothing shown\n", npcId);
    return;
  }
  CGameUser* user = GetUser();
  if (!user) return;
  // An NPC whose single entry is a direct link follows it: no dialogue.
  std::string link;
  if (CInteractive* menu = npc->GetInteractive(false))
    if (menu->GetSingleLink(user, link)) return;
  if (dialogue.empty()) return;

  std::vector<char> buffer(BUFFER_SIZE, 0);
  NpcDialog_ExpandLanKeys(dialogue.c_str(), buffer.data(), BUFFER_SIZE);
  std::string shown = buffer.data();
  SExprContent content(user);
  Expr_ReplaceStr(shown, &content);
  if (m_pText) m_pText->SetRichTextString(shown.c_str(), false);
  Show();
}

void CUiNpcDialog::UpdateNpcInfo() {
  if (m_pRefresh) m_pRefresh->Hide();
  CGameCreature* npc = FindWorldCreature(m_dwCurrentNpc);
  if (!npc || !npc->IsNpc()) return;
  SNpc* row = npc->GetNpcRes();
  CGameUser* user = GetUser();
  if (!row || !user) return;
  // Only an NPC with task groups asks the task system.
  CGameSystemTask* tasks = row->GroupTask.empty() ? nullptr : GetGsTask();
  bool offers = false;
  for (int32_t group : row->GroupTask) {
    std::vector<STaskInfo*> list;
    GetGroupTasks(group, list);
    for (STaskInfo* task : list) {
      if (tasks->CanAcceptById(task->id, user, true)) {
        offers = true;
        break;
      }
    }
    if (offers) break;
  }
  if (offers && m_pRefresh) m_pRefresh->Show();
  if (const SModel* model = npc->GetModel()) {
    ui::IUiImage* image = nullptr;
    if (ui::IUiImageFactory* images = ui::EvUiGetDesktop().GetImageFactory())
      image = model->headIcon.empty() ? nullptr : images->CreateImage(model->headIcon.c_str());
    if (m_pHeadIcon) m_pHeadIcon->SetBackgroundImageObject(image);
    ui::UiSafeRelease(image);
  }
  if (m_pName) m_pName->SetText(npc->GetData().m_name.c_str());
}

// ---- buttons and links ------------------------------------------------------------------

void CUiNpcDialog::OnCloseClick(ui::EvUiWidget*, ui::SUiEvent*) { Hide(); }

void CUiNpcDialog::OnRefreshClick(ui::EvUiWidget*, ui::SUiEvent*) {
  CGameUser* user = GetUser();
  CGameCreature* npc = FindWorldCreature(m_dwCurrentNpc);
  SNpc* row = npc ? npc->GetNpcRes() : nullptr;
  if (!user || !row) return;
  if (!user->GetBag() || !user->GetBag()->FindItemByResId(static_cast<uint16_t>(row->SortItem))) {
    user->SendSysMsg(LanFind("msg_not_fount_item_zhuannian"));
    return;
  }
  // The task system's own sender: the server hears it as the task system's.
  if (CGameSystemTask* tasks = FindGameSystemAs<CGameSystemTask>("task"))
    tasks->ProcessRemoteEvent1(0, &g_evC2SUseGroupTaskItem, EvArg('d', static_cast<int32_t>(m_dwCurrentNpc)));
  Hide();
}

void CUiNpcDialog::OnLink(ui::EvUiWidget*, ui::SUiEvent* event) {
  const ui::UiRichLink* link = event ? reinterpret_cast<const ui::UiRichLink*>(event->Arg1) : nullptr;
  // The link's service window stays the NPC's: the range check closes it.
  const uint32_t npc = m_dwCurrentNpc;
  if (link) {
    const std::string target = link->text;
    if (CGameClient* client = GetGameClient())
      if (CGhttpClient* ghttp = client->GetGhttpClient()) ghttp->Go(target.c_str());
  }
  Hide();
  m_dwCurrentNpc = npc;
}

// ---- range check ------------------------------------------------------------------------

void CUiNpcDialog::Tick(uint32_t) {
  if (!m_dwCurrentNpc) return;
  CGameUser* user = GetUser();
  CGameScene* scene = user ? user->GetScene() : nullptr;
  if (!scene) return;
  CGameCreature* npc = scene->FindCreature(static_cast<int32_t>(m_dwCurrentNpc));
  if (!npc || user->GetDistance2D(npc->m_position.x, npc->m_position.y) > kTalkRange) {
    Hide();
    CloseSubWindows();
    return;
  }
  if (npc->CanTalkWith(user)) return;
  if (IsVisible()) {
    Hide();
    CloseSubWindows();
  }
}
