// The in-game help: the topics window ("help/help.csv" rows, each naming a
// rich-text file), the help prompt box behind the help icon, the history of
// the last prompts, the minimap's NPC search, and the help script
// "help/help.lua" that game events call and that puts prompts up. Links in
// the help texts mark a map cell ("move:locate?...") or run one line of the
// help script ("script:run?..."). The system menu owns the one instance.
//
// Failure rule: Init answers false with one LOG_PROCESS_ERROR line on
// "GameUI" when help.csv is missing or has no "helpreference" title, and
// with "Can not load the help script %s." when help.lua does not run; a
// missing widget raises the finder's assertion. Events that arrive without
// their argument or without the script log one LOG_PROCESS_ERROR line each
// and change nothing. Names written into the level-up advice are escaped, so
// no item or NPC name can add markup or a link of its own.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "shared/misc/game_object.h"
#include "ui/evui_event.h"
#include "ui/evui_richtext.h"

namespace ui {
class EvUiWidget;
class EvUiEditBox;
class EvUiListBox;
}  // namespace ui
class EvLuaBase;
class CGameCreature;
class CGameUser;
class UiLayerWorld;

struct SHelpPrompt {
  std::string strMsg;
  std::string strRichMsg;
  std::string strFile;
};

struct SHelpTopic {
  int32_t nIndex = 0;
  std::string strReference;
  std::string strContentFile;
};

// An NPC that offers services, as the search needs it.
struct SNpcIndexEntry {
  uint32_t resId = 0;
  std::string strName;
  int32_t nFaction = 0;  // 0, 1, or 2 for both
  int32_t nParty = 0;
  std::vector<std::string> funcs;
  float x = 0.0f, y = 0.0f;
};

struct SNpcNearby {
  int32_t nDistance = 0;
  int32_t nCellX = 0, nCellY = 0;
  const SNpcIndexEntry* pNpc = nullptr;
};

// What the level-up advice lists: skills the player can learn now, the
// nearest skill master, free talent points and equipment the player can now
// wear. Gathered from the game systems, written by WriteAdvice.
struct SHelpAdvice {
  struct Skill {
    std::string name;
    int32_t level = 0;
  };
  struct Item {
    std::string name;
    uint32_t colour = 0;
    uint32_t serial = 0;
  };
  int32_t nLevel = 0;
  std::vector<Skill> skills;
  bool bMasterFound = false;
  std::string masterName;
  int32_t masterCellX = 0, masterCellY = 0;
  std::string masterArea;  // without parentheses; empty for none
  int32_t nFreeTalentPoints = 0;
  std::vector<Item> equipment;
};

class CUiHelp : public ui::IUiEventReceiver, public CGameObject {
  EV_OBJECT_DECLARE(CUiHelp)

 public:
  enum { HISTORY_MAX = 12, ADVICE_MAX = 2048, GRID_CELL = 20 };

  CUiHelp();
  ~CUiHelp() override;

  using CGameObject::Init;
  // The world layer takes the windows escape hides (may be null in tests).
  bool Init(UiLayerWorld* world);
  void Uninit();

  void OpenHelp();
  void CloseHelp();
  bool SetPromptMsg(const char* text);
  bool SetPromptRichMsg(const char* text);
  bool SetPromptFile(const char* file);
  // Shows the rich-text file of the help folder in the help box (kept in the
  // history when it loads; the box shows empty when it does not).
  void ShowHelpBoxFile(const char* name);
  // Topic row 0 shown, then row 12 selected (the script's "OpenUihelp").
  void OpenUihelp();

  // Link texts of the three help text boxes.
  void OnLink(const std::string& link);

  // ---- events ----
  void OnConfigChange(const char* section);
  void OnReturnToSelChar();
  void Event_CreatureAccpetTask(void* creature, int32_t taskId);
  void Event_CreatureFinishTask(void* creature, int32_t taskId);
  void Event_CreatureFirstEnterWorld();
  // The task client hands the player over each time the full task list
  // arrived; the script's "OnEnterWorld" runs once per entry into the world,
  // and only while the faction's first task may still be taken.
  void Event_CreatureEnterWorld(CGameCreature* creature);
  void Event_CreatureLevelUp(void* creature);
  // The skills to study, the free talent points and the equipment to wear
  // that the level-up advice lists.
  void CollectAdvice(CGameUser* user, SHelpAdvice& advice);
  void OnToggleNpcNearby(int32_t value);
  void OnToggleTalent(int32_t value);
  void OnTogglePet(int32_t value);
  // "SEV_PetLevelUp" (player object id, pet slot) and "EV_PetCallBack"
  // (player object id, hungry flag).
  void Event_PetLevelUp(int32_t userObject, int32_t slot);
  void Event_PetCallBack(int32_t userObject, int32_t hungry);

  // The level-up advice document of what was gathered; empty when nothing
  // is to be said. Never longer than ADVICE_MAX - 1 bytes: lines that would
  // pass it are left out whole.
  static std::string WriteAdvice(const SHelpAdvice& advice);
  // Text for a markup attribute: & < > " ' written as entities.
  static std::string EscapeMarkup(const std::string& text);

  // ---- NPC index and search ----
  // The NPC definition of an index entry: its name, faction, party and
  // services filled in, its "Type" given; false for an unknown id. The NPC
  // table's rows (GetNpcData) unless another lookup is put in; null puts
  // the table back. Answers the lookup it replaced.
  typedef bool (*NpcLookup)(uint32_t resId, SNpcIndexEntry* entry, int32_t* type);
  static NpcLookup SetNpcLookup(NpcLookup lookup);
  // Reads "scene/Scene01Npcs.lua"; NPC definitions come from the lookup.
  void BuildNpcIndex();
  void SetNpcIndex(const std::vector<SNpcIndexEntry>& index) { m_vecNpcIndex = index; }
  const std::vector<SNpcIndexEntry>& GetNpcIndex() const { return m_vecNpcIndex; }
  // The rows of the NPCs near the player; each row's area is the scene
  // area around its cell's centre.
  void RefreshNpcSearch();
  const std::vector<SNpcNearby>& GetNearby() const { return m_vecNearby; }
  // The nearest skill master of the player's party and faction, or null.
  const SNpcNearby* FindNearestSkillMaster();

  // ---- widget handlers ----
  void OnTopicSelect(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnTextLink(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnHelpIconClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnHistoryClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCloseClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSearchClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSearchListLDown(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnHelpBoxHide(ui::EvUiWidget* sender, ui::SUiEvent* event);

  const std::deque<ui::EvUiRichText>& GetHistory() const { return m_history; }
  const SHelpPrompt& GetPrompt() const { return m_prompt; }
  const std::map<int32_t, SHelpTopic>& GetTopics() const { return m_topics; }
  bool ArePromptsOn() const { return m_bPromptsOn; }
  bool IsEnterWorldPending() const { return m_bEnterWorldPending; }
  int32_t GetSearchDistance() const { return m_nSearchDistance; }
  EvLuaBase* GetScript() const { return m_pScript; }
  ui::EvUiWidget* GetHelpIcon() const { return m_pHelpIcon; }
  ui::EvUiWidget* GetHelpBox() const { return m_pHelpBox; }
  ui::EvUiEditBox* GetHelpBoxText() const { return m_pHelpBoxText; }
  ui::EvUiWidget* GetPointingHand() const { return m_pHand; }
  ui::EvUiWidget* GetHelpWindow() const { return m_pHelpWindow; }
  ui::EvUiListBox* GetTopicList() const { return m_pTopicList; }
  ui::EvUiEditBox* GetTopicText() const { return m_pTopicText; }
  ui::EvUiWidget* GetEventsWindow() const { return m_pEventsWindow; }
  ui::EvUiEditBox* GetEventsText() const { return m_pEventsText; }
  ui::EvUiWidget* GetSearchWindow() const { return m_pSearchWindow; }
  ui::EvUiListBox* GetSearchList() const { return m_pSearchList; }

 private:
  bool PutPrompt(const char* value, std::string SHelpPrompt::*slot);
  void SelectTopic(int32_t row);
  std::string HelpFile(const std::string& name) const;
  void LogError(const char* what, int line, const char* where) const;
  void ReleaseWidgets();
  void Bind(ui::EvUiEventHandlers& list, const ui::SUiEventHandler& handler);
  void CallScript(const char* name, const char* signature, ...);
  void SetTalentFlicker(bool on);
  // The flicker of frame 1 of the character frames.
  void SetPetFlicker(bool on);

  struct SBound {
    ui::EvUiEventHandlers* list;
    ui::SUiEventHandler handler;
  };
  std::vector<SBound> m_bound;
  std::deque<ui::EvUiRichText> m_history;
  SHelpPrompt m_prompt;
  std::map<int32_t, SHelpTopic> m_topics;
  std::vector<SNpcNearby> m_vecNearby;
  std::vector<SNpcIndexEntry> m_vecNpcIndex;
  EvLuaBase* m_pScript;
  std::string m_strHelpDir;
  int32_t m_nSearchDistance;
  int32_t m_nLimitTaskXian;
  int32_t m_nLimitTaskMo;
  bool m_bEnterWorldPending;
  bool m_bPromptsOn;
  UiLayerWorld* m_pWorld;

  ui::EvUiWidget* m_pHelpIcon;
  ui::EvUiWidget* m_pHelpWindow;
  ui::EvUiListBox* m_pTopicList;
  ui::EvUiEditBox* m_pTopicText;
  ui::EvUiWidget* m_pEventsWindow;
  ui::EvUiEditBox* m_pEventsText;
  ui::EvUiWidget* m_pHelpBox;
  ui::EvUiEditBox* m_pHelpBoxText;
  ui::EvUiWidget* m_pHand;
  ui::EvUiWidget* m_pHistoryButton;
  ui::EvUiWidget* m_pCloseButton;
  ui::EvUiWidget* m_pSearchButton;
  ui::EvUiListBox* m_pSearchList;
  ui::EvUiWidget* m_pSearchWindow;
};

// The one help system (null before the system menu made it).
CUiHelp* GetUiHelp();
