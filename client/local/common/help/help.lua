-- The help script: game events call the On... functions; each decides
-- whether to put a prompt up behind the help icon.

-- How far the minimap's NPC search looks, in grid cells.
NpcSearchDis = 40
-- The first task of each faction: the entry prompt waits until the player may take it.
LimitTaskIdFst_Xian = 1001
LimitTaskIdFst_Mo = 2001

function OnFirstEnterWorld()
  SetPromptFile("first_enter.xml")
end

function OnEnterWorld()
  SetPromptMsg(LanFind("msg_help_enterworld"))
end

function OnLevelUp(level)
  if level == 10 then
    SetPromptMsg(LanFind("msg_help_level10"))
  end
end

function OnNewSkill(advice)
  SetPromptRichMsg(advice)
end

function OnAcceptTask(taskId)
end

function OnFinishTask(taskId)
end

function OnPetLevelUp(points)
  SetPromptMsg(LanFind("msg_help_petpoints"))
end

function OnSmallPetHungry()
  SetPromptMsg(LanFind("msg_help_pethungry"))
end
