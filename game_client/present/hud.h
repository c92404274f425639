// The overhead display of a present creature: a stack of small UI widgets
// drawn over the creature's head in screen space. From the head upward:
// blood bar (with the level beside it), guild or title line, murder mark,
// name with the faction word, city-war flag, speech bubble, stall slogan and
// title picture. CHudUser shows players, CHudNpc NPCs (with their task and
// function marks, 3-D actors over the head) and CHudPet a player's pet (with
// its master line under everything).
//
// The widgets come from twelve process-wide pools, one per role, and are
// never added to the desktop: the display draws them itself, between the
// UI batch begin and end of the present system's render.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <vector>

#include "base/core/ev_object.h"
#include "ui/evui_event.h"

class CPresentCreature;
class CGameCreature;
class CGameUser;
class EV_ActorInstance;
struct SNpc;
namespace ev_base {
class EvCamera;
}
namespace ev_graph {
class EvgDevice;
}
namespace ui {
class EvUiWidget;
class EvUiEditBox;
class EvUiProgressBar;
class IUiImage;
struct SUiRichTextLine;
}  // namespace ui

// The widget roles of the pools.
enum EHudWidget {
  HUD_WIDGET_MIN = 0,
  HUD_WIDGET_SLOGAN = 0,
  HUD_WIDGET_SPEAK = 1,
  HUD_WIDGET_LEVEL = 3,
  HUD_WIDGET_MURDER = 4,
  HUD_WIDGET_TITLE_IMAGE = 5,
  HUD_WIDGET_NAME = 6,
  HUD_WIDGET_GUILD = 7,
  HUD_WIDGET_BLOOD = 10,
  HUD_WIDGET_WAR_ICON = 11,
  HUD_WIDGET_MAX = 12,
};

// A widget of the role: the last one returned, else a new one (one reference
// for the caller); null when the role has no widget type or there is no
// desktop. Asserts on a role outside the pools.
ui::EvUiWidget* TakeHudWidget(int32_t hudType);
void ReturnHudWidget(int32_t hudType, ui::EvUiWidget* widget);
int32_t GetHudPoolSize(int32_t hudType);
// Drops every pooled widget and both templates (the present system's end).
void ReleaseHudWidgetPools();

// bar = current / maximum; a maximum of 0 counts as 1, current is clamped.
bool HudSetBarValue(ui::EvUiProgressBar* bar, int32_t current, int32_t maximum);
// The typed formatter fed in argument order; the length + 1, or -1 with
// nothing copied when the text and its terminator do not fit.
int FormatBufCharPtrString(char* buffer, int size, const char* format, const char* text, const std::string& str);
int FormatBufCharPtrStringCharPtr(char* buffer, int size, const char* format, const char* text,
                                  const std::string& str, const char* text2);

// What an NPC's marks ask of the task, shop and skill systems; by default
// the client's task, shop and skill systems answer (a test may swap them).
// A query left empty answers "no".
struct SHudNpcQueries {
  SHudNpcQueries();
  std::function<bool(int32_t taskId, CGameUser* user)> canAcceptTask;
  std::function<bool(int32_t taskId, CGameUser* user, int32_t npcId)> canFinishTask;
  std::function<void(int32_t groupId, std::vector<int32_t>& tasks)> groupTasks;
  // The shop type of the NPC's shop, -1 when it has none.
  std::function<int32_t(int32_t npcId)> shopType;
  // Whether the player can study some skill of its party now.
  std::function<bool(CGameUser* user)> canStudySkill;
  // False while there is no task system: the refresh logs and drops the marks.
  std::function<bool()> haveTaskSystem;
};
SHudNpcQueries& HudNpcQueries();
// The skill-study test of a teacher's mark: some skill of the player's party
// (not a passive talent), at a level no more than nine above the player's and
// not yet learned, that the player's skills allow studying now.
bool HudCanStudySomeSkill(CGameUser* user);
// The shop kind of an NPC's shop mark, -1 without a shop: the shop table
// numbers its shops by kind, so the kind is the shop's id.
int32_t HudNpcShopType(int32_t npcId);
// The function mark of a shop type: the pharmacist's, equipment or
// prescription shop mark, or none.
int32_t HudShopMark(int32_t shopType);

// Also a UI event receiver: the slogan's clicks come to it.
class CHud : public ev_base::EvObject, public ui::IUiEventReceiver {
  EV_OBJECT_DECLARE(CHud)

 public:
  enum : uint32_t { SPEAK_DURATION_MS = 5000, NAME_TIMER_MS = 1000 };
  enum : int32_t { NAME_TIMER_VALUE = 1 };

  CHud();
  ~CHud() override;

  virtual bool Init(CPresentCreature* owner, int32_t unused);
  virtual bool Shutdown(int32_t unused);
  virtual bool Tick(uint32_t elapsedMs);
  virtual bool Render(const ev_base::EvCamera* camera, ev_graph::EvgDevice* device, int32_t pass);
  virtual bool Show();
  virtual bool Hide();
  virtual bool _CheckShowFlag();

  bool SetSpeakContent(const char* text);
  bool SetSpeakContentLine(const ui::SUiRichTextLine* line);
  bool RefreshBlood();
  bool RefreshName();
  bool Render2D(const ev_base::EvCamera* camera, ev_graph::EvgDevice* device, int32_t pass, bool speechOnly);
  bool _SetLevel();
  bool _SetStallSlogan();
  bool _RefreshTitleImage();
  bool _RefreshSpeak();
  void OnClick_StallSlogan(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnProcTimerStart(int32_t timer, int32_t user);
  virtual void OnProcTimerTick(int32_t timer, int32_t user, int32_t unused);
  void OnProcTimerEnd(int32_t timer, int32_t user);

  // Read-only views for the present system and the tests.
  bool IsVisible() const { return m_bVisible; }
  CPresentCreature* GetPresentCreature() const { return m_pPresentCre; }
  ui::EvUiEditBox* GetSpeakBox() const { return m_pEd_Speak; }
  ui::EvUiEditBox* GetNameBox() const { return m_pEd_Name; }
  ui::EvUiWidget* GetLevelLabel() const { return m_pLb_Level; }
  ui::EvUiWidget* GetMurderLabel() const { return m_pLb_Murder; }
  ui::EvUiWidget* GetTitleImageLabel() const { return m_pLb_TitleImage; }
  ui::EvUiWidget* GetSloganLabel() const { return m_pLb_Slogan; }
  ui::EvUiWidget* GetGuildLabel() const { return m_pLb_Guild; }
  ui::EvUiWidget* GetWarIcon() const { return m_pLb_WarIcon; }
  ui::EvUiProgressBar* GetBloodBar() const { return m_pPb_Blood; }
  ui::IUiImage* GetBarImage() const { return m_pImg_Bar; }
  ui::IUiImage* GetSloganImage() const { return m_pImg_Slogan; }
  uint32_t GetSpeakStart() const { return m_dwSpeakStart; }
  uint32_t GetNameTimer() const { return m_dwRefreshNameTimer; }
  const std::list<std::vector<ui::EvUiWidget*>>& GetRows() const { return m_rows; }

  // A switch for tests: every Init fails as if no widget could be had.
  static bool s_bFailInit;

  // The anchor: the world point above the head, written every frame before
  // drawing.
  float m_afPos[3] = {0.0f, 0.0f, 0.0f};

 protected:
  void _PushRow(ui::EvUiWidget* widget);
  void _ReleaseWidgets();
  // The local player's view of the game creature, or null.
  CGameCreature* _GameCre() const;
  void _BuildNameText();

  bool m_bVisible = false;
  CPresentCreature* m_pPresentCre = nullptr;
  std::list<std::vector<ui::EvUiWidget*>> m_rows;
  ui::EvUiWidget* m_pLb_Slogan = nullptr;
  ui::IUiImage* m_pImg_Slogan = nullptr;
  ui::EvUiEditBox* m_pEd_Speak = nullptr;
  uint32_t m_dwSpeakDuration = SPEAK_DURATION_MS;
  uint32_t m_dwSpeakStart = 0;
  ui::EvUiEditBox* m_pEd_Name = nullptr;
  ui::EvUiWidget* m_pLb_Level = nullptr;
  ui::EvUiWidget* m_pLb_Murder = nullptr;
  ui::EvUiWidget* m_pLb_TitleImage = nullptr;
  ui::EvUiProgressBar* m_pPb_Blood = nullptr;
  ui::IUiImage* m_pImg_Bar = nullptr;
  ui::EvUiWidget* m_pLb_Guild = nullptr;
  ui::EvUiWidget* m_pLb_WarIcon = nullptr;
  uint32_t m_dwRefreshNameTimer = 0;
};

class CHudUser : public CHud {
  EV_OBJECT_DECLARE(CHudUser)

 public:
  bool Init(CPresentCreature* owner, int32_t unused) override;
  bool Render(const ev_base::EvCamera* camera, ev_graph::EvgDevice* device, int32_t pass) override;
  bool _CheckShowFlag() override;

 private:
  void _CheckGuildLine(CGameCreature* creature, CGameUser* user);
  void _CheckWarIcon(CGameCreature* creature, CGameUser* user);
};

class CHudPet : public CHud {
  EV_OBJECT_DECLARE(CHudPet)

 public:
  ~CHudPet() override;
  bool Init(CPresentCreature* owner, int32_t unused) override;
  bool Shutdown(int32_t unused) override;
  bool Render(const ev_base::EvCamera* camera, ev_graph::EvgDevice* device, int32_t pass) override;
  bool Hide() override;
  bool _CheckShowFlag() override;
  ui::EvUiWidget* GetMasterLabel() const { return m_pLb_MasterName; }

 private:
  ui::EvUiWidget* m_pLb_MasterName = nullptr;
};

// The mark types of an NPC: 1 and 2 the task marks, 3..12 the function marks.
enum ENpc3DHud {
  npc_3dhud_none = 0,
  npc_3dhud_can_accept_task = 1,
  npc_3dhud_can_finish_task = 2,
  npc_3dhud_can_study_skill = 3,
  npc_3dhud_can_stone = 4,
  npc_3dhud_can_bank = 5,
  npc_3dhud_can_graduate = 6,
  npc_3dhud_can_traffic = 7,
  npc_3dhud_can_pharmacist_shop = 8,
  npc_3dhud_can_equip_shop = 9,
  npc_3dhud_can_prescription_shop = 10,
  npc_3dhud_can_smith = 11,
  npc_3dhud_can_feed_pet = 12,
  npc_3dhud_count = 13,
};
// The actor file each mark loads ("" for none).
const char* GetNpc3DHudActor(int32_t type);

class CHudNpc : public CHud {
  EV_OBJECT_DECLARE(CHudNpc)

 public:
  enum : int32_t { MARK_TIMER_VALUE = 2 };
  struct SNpc3DHud {
    EV_ActorInstance* pGraph = nullptr;
  };

  ~CHudNpc() override;
  bool Init(CPresentCreature* owner, int32_t unused) override;
  bool Shutdown(int32_t unused) override;
  bool Tick(uint32_t elapsedMs) override;
  bool Render(const ev_base::EvCamera* camera, ev_graph::EvgDevice* device, int32_t pass) override;
  bool _CheckShowFlag() override;
  void OnProcTimerTick(int32_t timer, int32_t user, int32_t unused) override;

  bool _Refresh3DHud();
  bool _Refresh3DNormalHud(SNpc* npc);
  bool _SetNormalHud(int32_t type, const char* name);

  int32_t GetTaskMark() const { return m_nTaskHud; }
  int32_t GetFunctionMark() const { return m_nNormalHud; }
  EV_ActorInstance* GetMark(int32_t type) const {
    return type >= 0 && type < npc_3dhud_count ? m_aNpc3DHud[type].pGraph : nullptr;
  }
  uint32_t GetMarkTimer() const { return m_dwRefresh3DHudTimer; }

 private:
  // Creates, builds and loops the slot's actor; false (logged) on failure.
  bool _MakeMark(int32_t type, const char* expression, const char* method);
  void _DropUnusedMarks();
  // Kills the mark timer and destroys every mark.
  void _DestroyMarks();

  SNpc3DHud m_aNpc3DHud[npc_3dhud_count];
  int32_t m_nTaskHud = 0;
  int32_t m_nNormalHud = 0;
  uint32_t m_dwRefresh3DHudTimer = 0;
};
