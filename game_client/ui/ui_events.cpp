#include "ui/ui_events.h"

EvEvent g_evTargetNearestEnemy("TargetNearestEnemy", "i", ED_KEY_COMMAND);
EvEvent g_evTargetSelf("TargetSelf", "i", ED_KEY_COMMAND);
EvEvent g_evClearTarget("ClearTarget", "i", ED_KEY_COMMAND);
EvEvent g_evFollowTarget("FollowTarget", "i", ED_KEY_COMMAND);
EvEvent g_evToggleNpcNearby("ToggleNpcNearby", "i", ED_KEY_COMMAND);
EvEvent g_evRestoreUIWindow("RestoreUIWindow", "", ED_LOCAL);
EvEvent g_evKeySettingChange("KeySettingChange", "", ED_LOCAL);
EvEvent g_evSI("SI", "c", ED_LOCAL);
EvEvent g_evToggleAttribute("ToggleAttribute", "i", ED_KEY_COMMAND);
EvEvent g_evToggleSkill("ToggleSkill", "i", ED_KEY_COMMAND);
EvEvent g_evToggleTalent("ToggleTalent", "i", ED_KEY_COMMAND);
EvEvent g_evToggleTask("ToggleTask", "i", ED_KEY_COMMAND);
EvEvent g_evToggleItem("ToggleItem", "i", ED_KEY_COMMAND);
EvEvent g_evToggleSystem("ToggleSystem", "i", ED_KEY_COMMAND);
EvEvent g_evToggleConnection("ToggleConnection", "i", ED_KEY_COMMAND);
EvEvent g_evToggleGuild("ToggleGuild", "i", ED_KEY_COMMAND);
EvEvent g_evTogglePet("TogglePet", "i", ED_KEY_COMMAND);
EvEvent g_evESCKeyDown("ESCKeyDown", "p", ED_LOCAL);
EvEvent g_evButtonEnable("ButtonEnable", "i", ED_LOCAL);
EvEvent g_evAddMapNote("AddMapNote", "iis", ED_LOCAL);
EvEvent g_evDelMapNote("DelMapNote", "iis", ED_LOCAL);
EvEvent g_evClearAllMapNote("ClearAllMapNote", "", ED_LOCAL);
EvEvent g_evPopPopmenu("PopPopmenu", "p", ED_LOCAL);
EvEvent g_evPopmenuAddItem("PopmenuAddItem", "p", ED_LOCAL);
EvEvent g_evPopmenuAddOfflineItem("PopmenuAddOfflineItem", "p", ED_LOCAL);
EvEvent g_evReflashPopmenu("ReflashPopmenu", "p", ED_LOCAL);
EvEvent g_evMainShortcut("MainShortcut", "ii", ED_KEY_COMMAND);
EvEvent g_evMainShortcutS("MainShortcutS", "ii", ED_KEY_COMMAND);
EvEvent g_evShortcut("Shortcut", "iii", ED_KEY_COMMAND);
EvEvent g_evToggelShortcut("ToggelShortcut", "iiiii", ED_KEY_COMMAND);
EvEvent g_evPetShortcut("PetShortcut", "ii", ED_KEY_COMMAND);
EvEvent g_evAddonsShortcut("Addons shortcut", "i", ED_KEY_COMMAND);
EvEvent g_evOnShortcut("OnShortcut", "iipp", ED_LOCAL);
EvEvent g_evToggleWorldMap("ToggleWorldMap", "i", ED_KEY_COMMAND);

EvEvent* const* GetUiEventDefinitions() {
  static EvEvent* const kAll[UI_EVENT_COUNT] = {
      &g_evTargetNearestEnemy, &g_evTargetSelf, &g_evClearTarget, &g_evFollowTarget, &g_evToggleNpcNearby,
      &g_evRestoreUIWindow, &g_evKeySettingChange, &g_evSI, &g_evToggleAttribute, &g_evToggleSkill,
      &g_evToggleTalent, &g_evToggleTask, &g_evToggleItem, &g_evToggleSystem, &g_evToggleConnection,
      &g_evToggleGuild, &g_evTogglePet, &g_evESCKeyDown, &g_evButtonEnable, &g_evAddMapNote, &g_evDelMapNote,
      &g_evClearAllMapNote, &g_evPopPopmenu, &g_evPopmenuAddItem, &g_evPopmenuAddOfflineItem,
      &g_evReflashPopmenu, &g_evMainShortcut, &g_evMainShortcutS, &g_evShortcut, &g_evToggelShortcut,
      &g_evPetShortcut, &g_evAddonsShortcut, &g_evOnShortcut, &g_evToggleWorldMap,
  };
  return kAll;
}
