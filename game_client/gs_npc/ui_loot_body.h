// The corpse loot window "layWorld.frmLootBody" and the ten roll windows
// "layWorld.frmRollItem1" to "layWorld.frmRollItem10", both driven by the
// drop client ("drop"). The loot window shows the entries of one corpse's
// bag four to a page; it never owns them (the corpse's bag does), so the
// drop client hides it, and empties its list, as soon as the corpse is gone.
// A roll window owns the record it rolls for; whatever hides it sends the
// player's answer once and frees the record.
//
// Failure rule: an entry without an item is logged and left off the page;
// indices outside the page, a missing body or bag, and a captain check that
// fails do nothing. Main thread only.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "ui/evui_event.h"
#include "ui/ui_game_widget.h"

namespace ui {
class EvUiWidget;
class EvUiProgressBar;
}  // namespace ui
struct SDropItem;
struct SLootBody;
class CGameNpc;

class CUiLootBody : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiLootBody)

 public:
  enum { PER_PAGE = 4 };
  struct SEntry {
    int32_t number = 0;  // 1-based, in bag order
    bool looted = false;
    SDropItem* item = nullptr;  // the bag's record
  };

  CUiLootBody();
  ~CUiLootBody() override;

  using IUiGameWidget::Init;
  bool Init() override;
  // Makes the body the NPC dialogue's current object, fills and shows.
  void Show() override;
  void ShowForm();
  void Hide() override;
  bool IsVisible() const override;
  virtual void Uninit();

  void OnPreShow();
  // The entry list rebuilt from the bag's records, none looted.
  void SetEntries(const SLootBody* bag);
  void LootOne(int place);
  // One step of the Shift loot-all sequence (one request at most).
  void LootAllStep();
  // The entry whose record has that id marked looted; false when none has.
  bool MarkLooted(int32_t entryId);
  void ClearEntries() { m_entries.clear(); }

  void SetBody(uint32_t id) { m_dwBody = id; }
  uint32_t GetBody() const { return m_dwBody; }
  void SetLootAll(bool on) { m_bLootAll = on; }
  bool GetLootAll() const { return m_bLootAll; }
  int32_t GetPage() const { return m_nPage; }
  int32_t GetLootAllProgress() const { return m_nLootAllProgress; }
  const std::list<SEntry>& GetEntries() const { return m_entries; }
  ui::EvUiWidget* GetForm() const { return m_pForm; }
  ui::EvUiWidget* GetItemButton(int k) const { return k >= 0 && k < PER_PAGE ? m_apItem[k] : nullptr; }
  ui::EvUiWidget* GetNameBox(int k) const { return k >= 0 && k < PER_PAGE ? m_apName[k] : nullptr; }
  ui::EvUiWidget* GetPrevious() const { return m_pPrevious; }
  ui::EvUiWidget* GetNext() const { return m_pNext; }
  const std::string& GetAssignMember() const { return m_strAssignMember; }
  int32_t GetAssignPlace() const { return m_nAssignPlace; }

  // Captain assignment: the menu for place k, the member chosen from it.
  void OpenCaptainMenu(int k);
  void ChooseMember(const std::string& name);

  // Widget handlers.
  void OnItemClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnItemRClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnItemHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnPrevious(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnNext(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnFormHide(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnMenuSelect(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnAssignConfirm(ui::EvUiWidget* sender, ui::SUiEvent* event);

 private:
  int PlaceOf(const ui::EvUiWidget* sender) const;
  SEntry* EntryAt(int index);
  // The shown body as a dead NPC with a bag; null otherwise.
  CGameNpc* BodyWithBag() const;
  void HideSlots();
  void ReleaseWidgets();

  ui::EvUiWidget* m_pForm;
  ui::EvUiWidget* m_apItem[PER_PAGE];
  ui::EvUiWidget* m_apName[PER_PAGE];
  ui::EvUiWidget* m_pPrevious;
  ui::EvUiWidget* m_pNext;
  std::list<SEntry> m_entries;
  int32_t m_nPage;
  uint32_t m_dwBody;
  bool m_bLootAll;
  int32_t m_nLootAllProgress;
  int32_t m_nAssignPlace;
  int32_t m_nAssignItem;
  std::string m_strAssignMember;
};

class CUiRollItem : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiRollItem)

 public:
  enum { SLOTS = 10 };
  struct SSlot {
    ui::EvUiWidget* form = nullptr;
    ui::EvUiWidget* picture = nullptr;
    ui::EvUiWidget* name = nullptr;
    ui::EvUiWidget* roll = nullptr;
    ui::EvUiWidget* pass = nullptr;
    ui::EvUiProgressBar* bar = nullptr;
    SDropItem* record = nullptr;  // owned
    int32_t number = 0;
    int32_t choice = 0;  // 1 roll, 0 pass
  };

  CUiRollItem();
  ~CUiRollItem() override;

  using IUiGameWidget::Init;
  bool Init() override;
  void Show() override {}
  void Hide() override {}
  void Refresh() override {}
  bool IsVisible() const override { return true; }
  virtual bool Uninit();

  // Takes the record and shows it in the first free window (the first
  // window when all ten are busy; its roll is then dropped unanswered).
  void AddRoll(int32_t number, SDropItem* record);
  // Advances the time bars with the current calendar second and closes the
  // rolls whose time is up.
  void Tick();
  void TickAt(int64_t now);

  const SSlot& GetSlot(int index) const { return m_slots[index]; }

  void OnRoll(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnPass(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnPictureHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnFormHide(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCloseClick(ui::EvUiWidget* sender, ui::SUiEvent* event) { (void)sender, (void)event; }

  // The calendar clock in seconds (EvGetTime by default); tests put their own.
  typedef int64_t (*ClockFunction)();
  static ClockFunction SetClock(ClockFunction clock);
  static int64_t Now();

 private:
  SSlot* SlotOf(const ui::EvUiWidget* sender, int which);
  void ShowRecord(SSlot& slot);

  SSlot m_slots[SLOTS];
};

// The first line of an item's hint (its coloured title) for the local player.
class CItemInstance;
namespace ui {
class EvUiRichText;
}
void LootItemTitle(CItemInstance* item, ui::EvUiRichText& out);
