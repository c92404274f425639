-- NPC script events by NPC id: each entry is { event name, script file,
-- up to six numbers }. The files live in local/common/npc/<id>/.
event = {
  [101] = {
    { "OnTaskAccept", "elder_task.lua", 1 },
    { "OnTaskFinish", "elder_task.lua", 1 },
  },
  [201] = {
    { "OnHpLower", "wolf.lua", 1, 30 },
    { "OnDead", "wolf.lua" },
  },
  [301] = {
    { "OnOpen", "gate.lua" },
    { "OnClose", "gate.lua" },
  },
}
