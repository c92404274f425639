#include "gs_rank/ui_rank.h"

#include "base/core/ev_text_util.h"
#include "gs_rank/gs_rank_clt.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_widget.h"
#include "ui/ui_common.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_combobox.h"
#include "ui/widgets/evui_listbox.h"

EV_OBJECT_IMPLEMENT(CUiRank, IUiGameWidget, 0, nullptr)

namespace {

const char kRankForm[] = "layWorld.frmRankList";
const uint32_t kRankHeader = 0xFFE0E020;
const uint32_t kRankRow = 0xFFE0E0E0;

// The entries of the kind list, in kind order.
const char* const kRankKindKeys[CUiRank::KINDS] = {
    "msg_rank_kind_party0", "msg_rank_kind_party1", "msg_rank_kind_party2", "msg_rank_kind_party3",
    "msg_rank_kind_party4", "msg_rank_kind_party5", "msg_rank_kind_all",    "msg_rank_kind_teacher",
    "msg_rank_kind_level",  "msg_rank_kind_god",    "msg_rank_kind_weapon", "msg_rank_kind_armour",
    "msg_rank_kind_race1",  "msg_rank_kind_race2"};

void RankAddRow(ui::EvUiListBox* list, const std::vector<std::string>& cells) {
  const int32_t row = list->getLineCount();
  if (!list->InsertRow(-1, false)) return;
  for (size_t c = 0; c < cells.size(); ++c) list->SetItemText(row, static_cast<int32_t>(c), cells[c], kRankRow);
}

void RankLevLines(ui::EvUiListBox* list, const SRankLevPage* page, int32_t first, bool teacher) {
  if (!page) return;
  int32_t place = first + 1;
  for (const SRankLevLine& line : page->lines) {
    if (teacher)
      RankAddRow(list, {EvIntToStr(place++), line.name, EvIntToStr(line.value1), GetPartyName(line.party)});
    else
      RankAddRow(list, {EvIntToStr(place++), line.name, EvIntToStr(line.value1), GetPartyName(line.party),
                        GetFactionName(line.faction), EvIntToStr(line.score)});
  }
}

// The page of a group that holds the place; null when the group lacks it.
const SRankEquipPage* RankEquipPageAt(const SRankEquipGroup& group, int32_t position) {
  const int32_t wanted = position / RANK_PAGE_LINES;
  for (int32_t i = 0; i < group.count && i < RANK_GROUP_PAGES; ++i)
    if (group.pages[i].pageNo == wanted) return &group.pages[i];
  return nullptr;
}

}  // namespace

CUiRank::CUiRank() {}

CUiRank::~CUiRank() { ReleaseWidgets(); }

void CUiRank::ReleaseWidgets() {
  const bool alive = DesktopRunning();
  for (ui::EvUiWidget* w : m_held)
    if (w && alive) w->Release();
  m_held.clear();
  m_pForm = m_pButton = m_pTitle = m_pName = nullptr;
  m_pKindBox = nullptr;
  m_pList = nullptr;
  m_columnsFor = -1;
}

ui::EvUiWidget* CUiRank::Hold(const std::string& path) {
  ui::EvUiWidget* widget = nullptr;
  if (!UiFindWidget(path.c_str(), &widget) || !widget) return nullptr;
  m_held.push_back(widget);
  return widget;
}

bool CUiRank::Init() {
  ReleaseWidgets();
  const std::string form = kRankForm;
  m_pForm = Hold(form);
  m_pButton = Hold("layWorld.frmMiniMap.btnRank");
  m_pKindBox = dynamic_cast<ui::EvUiComboBox*>(Hold(form + ".cbxKind"));
  m_pList = dynamic_cast<ui::EvUiListBox*>(Hold(form + ".lstRank"));
  m_pTitle = Hold(form + ".lbTitle");
  m_pName = Hold(form + ".edtName");
  ui::EvUiWidget* previous = Hold(form + ".btnPrev");
  ui::EvUiWidget* next = Hold(form + ".btnNext");
  ui::EvUiWidget* find = Hold(form + ".btnFind");
  ui::EvUiWidget* close = Hold(form + ".btnClose");
  if (!m_pForm || !m_pButton || !m_pKindBox || !m_pList || !m_pTitle || !m_pName || !previous || !next || !find ||
      !close)
    return false;
  m_pButton->m_OnLClick.Add(ui::UiHandler(&CUiRank::OnToggle, this));
  previous->m_OnLClick.Add(ui::UiHandler(&CUiRank::OnPrevious, this));
  next->m_OnLClick.Add(ui::UiHandler(&CUiRank::OnNext, this));
  find->m_OnLClick.Add(ui::UiHandler(&CUiRank::OnFind, this));
  close->m_OnLClick.Add(ui::UiHandler(&CUiRank::OnClose, this));
  m_pKindBox->RemoveAllItems();
  for (int kind = 0; kind < KINDS; ++kind)
    m_pKindBox->AddItemString(LanFind(kRankKindKeys[kind]), reinterpret_cast<void*>(static_cast<intptr_t>(kind)));
  m_pKindBox->SetEnableInput(false);
  m_pKindBox->Select(m_kind);
  m_pKindBox->m_OnUpdateText.Add(ui::UiHandler(&CUiRank::OnKindChanged, this));
  m_pForm->Hide();
  if (UiLayerWorld* world = GetUiLayerWorld()) world->AddEscapeWindow(m_pForm);
  return true;
}

bool CUiRank::IsVisible() const { return m_pForm && m_pForm->getVisible(); }

void CUiRank::Show() {
  if (!m_pForm) return;
  m_pForm->ShowAndFocus();
  Ask();
  Refresh();
}

void CUiRank::Hide() {
  if (m_pForm) m_pForm->Hide();
}

void CUiRank::OnToggle(ui::EvUiWidget*, ui::SUiEvent*) {
  if (IsVisible())
    Hide();
  else
    Show();
}

void CUiRank::OnClose(ui::EvUiWidget*, ui::SUiEvent*) { Hide(); }

void CUiRank::OnKindChanged(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!m_pKindBox) return;
  const int kind = static_cast<int>(reinterpret_cast<intptr_t>(m_pKindBox->GetSelectedValue()));
  if (kind != m_kind) SelectKind(kind);
}

void CUiRank::SelectKind(int kind) {
  if (kind < 0 || kind >= KINDS) return;
  m_kind = kind;
  m_position = 0;
  if (m_pKindBox && m_pKindBox->getSelectItemIndex() != kind) m_pKindBox->Select(kind);
  if (IsVisible()) Ask();
  Refresh();
}

int32_t CUiRank::PagedSize() const {
  CGSRankClt* rank = FindGsRankClt();
  if (!rank) return 0;
  switch (m_kind) {
    case KIND_LEVEL: return GetRankMaxLevRank();
    case KIND_GOD_LEVEL: return GetRankMaxGodLevRank();
    case KIND_MAIN_WEAPON: return rank->GetMaxEquipRank(true);
    case KIND_ARMOUR: return rank->GetMaxEquipRank(false);
    default: return 0;
  }
}

void CUiRank::Ask() {
  CGSRankClt* rank = FindGsRankClt();
  if (!rank) return;
  if (m_kind <= KIND_ALL_PARTIES)
    rank->QueryRank(RANK_LIST_LEVEL, m_kind);
  else if (m_kind == KIND_TEACHER_POINT)
    rank->QueryRank(RANK_LIST_TEACHER_POINT, RANK_SORT_ALL_PARTIES);
  else if (m_kind == KIND_LEVEL)
    rank->QueryLevRankByRank(m_position);
  else if (m_kind == KIND_GOD_LEVEL)
    rank->QueryGodLevRankByRank(m_position);
  else if (m_kind == KIND_MAIN_WEAPON)
    rank->QueryMainTrumpRank(m_position);
  else if (m_kind == KIND_ARMOUR)
    rank->QueryDefendEquipRank(m_position);
  else
    rank->QueryRaceRank(m_kind == KIND_RACE_1 ? 1 : 2);
}

void CUiRank::OnPrevious(ui::EvUiWidget*, ui::SUiEvent*) {
  if (PagedSize() <= 0 || m_position < RANK_PAGE_LINES) return;
  m_position -= RANK_PAGE_LINES;
  Ask();
  Refresh();
}

void CUiRank::OnNext(ui::EvUiWidget*, ui::SUiEvent*) {
  // Never past the ranking's size.
  if (m_position + RANK_PAGE_LINES >= PagedSize()) return;
  m_position += RANK_PAGE_LINES;
  Ask();
  Refresh();
}

void CUiRank::OnFind(ui::EvUiWidget*, ui::SUiEvent*) {
  CGSRankClt* rank = FindGsRankClt();
  if (!rank || !m_pName || m_pName->getText().empty()) return;
  SelectKind(KIND_LEVEL);
  m_bFindingName = rank->QueryLevRankByName(m_pName->getText().c_str());
}

void CUiRank::Columns(const std::vector<std::pair<const char*, int32_t>>& columns) {
  if (m_columnsFor == m_kind) return;
  const uint32_t left = 0;
  m_pList->RemoveAllColumns(false);
  for (const auto& c : columns) m_pList->InsertColumn(LanFind(c.first), c.second, kRankHeader, -1, left, false);
  for (int32_t i = 0; i < m_pList->GetColumnCount(); ++i)
    if (ui::EvUiWidget* header = m_pList->GetColumnButton(i)) header->SetTextColorValue(kRankHeader);
  m_columnsFor = m_kind;
}

void CUiRank::Refresh() {
  CGSRankClt* rank = FindGsRankClt();
  if (!IsVisible() || !rank || !m_pList) return;
  const bool race = m_kind == KIND_RACE_1 || m_kind == KIND_RACE_2;
  m_pTitle->SetTextString(race ? GetRaceRankTitle(m_kind == KIND_RACE_1 ? 1 : 2) : std::string());
  if (m_kind == KIND_TEACHER_POINT)
    Columns({{"msg_rank_col_place", 50}, {"msg_rank_col_name", 140}, {"msg_rank_col_tpoint", 90}, {"msg_rank_col_party", 80}});
  else if (m_kind <= KIND_GOD_LEVEL)
    Columns({{"msg_rank_col_place", 50},
             {"msg_rank_col_name", 120},
             {"msg_rank_col_level", 50},
             {"msg_rank_col_party", 70},
             {"msg_rank_col_faction", 60},
             {"msg_rank_col_score", 70}});
  else if (!race)
    Columns({{"msg_rank_col_place", 50}, {"msg_rank_col_item", 180}, {"msg_rank_col_owner", 150}});
  else
    Columns({{"msg_rank_col_place", 50}, {"msg_rank_col_name", 180}, {"msg_rank_col_score", 100}});
  m_pList->RemoveAllRows(false);
  if (m_kind <= KIND_ALL_PARTIES) {
    RankLevLines(m_pList, rank->GetCachedPage(RANK_LIST_LEVEL, m_kind), 0, false);
  } else if (m_kind == KIND_TEACHER_POINT) {
    RankLevLines(m_pList, rank->GetCachedPage(RANK_LIST_TEACHER_POINT, RANK_SORT_ALL_PARTIES), 0, true);
  } else if (m_kind == KIND_LEVEL || m_kind == KIND_GOD_LEVEL) {
    const SRankLevPage& page = m_kind == KIND_LEVEL ? rank->GetLevPage() : rank->GetGodLevPage();
    // The page of a name is the server's choice: the window follows it.
    if (m_bFindingName && m_kind == KIND_LEVEL && !page.lines.empty()) {
      m_position = page.pageNo * RANK_PAGE_LINES;
      m_bFindingName = false;
    }
    if (page.pageNo * RANK_PAGE_LINES == m_position) RankLevLines(m_pList, &page, m_position, false);
  } else if (!race) {
    const SRankEquipGroup& group = m_kind == KIND_MAIN_WEAPON ? rank->GetMainTrumpGroup() : rank->GetDefendEquipGroup();
    if (const SRankEquipPage* page = RankEquipPageAt(group, m_position)) {
      for (int32_t i = 0; i < page->count && i < RANK_PAGE_LINES; ++i)
        RankAddRow(m_pList, {EvIntToStr(m_position + i + 1), page->lines[i].itemName, page->lines[i].ownerName});
    }
  } else if (const std::vector<SRankRecord>* records = rank->GetRaceRank(m_kind == KIND_RACE_1 ? 1 : 2)) {
    int32_t place = 1;
    for (const SRankRecord& r : *records) RankAddRow(m_pList, {EvIntToStr(place++), r.name, EvIntToStr(r.score)});
  }
  m_pList->UpdateLayout();
}
