-- The arena: two sides fight; the side left with actors wins.
function CreateDungeonObject(classId, dungeon)
    RegisterDungeonEvent(dungeon, 1)
    RegisterDungeonEvent(dungeon, 2)
    RegisterDungeonEvent(dungeon, 20)
    DungeonSetDataInt(dungeon, "kills1", 0, 0)
    DungeonSetDataInt(dungeon, "kills2", 0, 0)
end

function DestroyDungeonObject(classId, dungeon)
end

function OnDungeonBegin(dungeon)
    DungeonFactionReceiveMsg(dungeon, 3, "fight", 7)
end

function OnDungeonEnd(dungeon, winner)
    DungeonSetDataInt(dungeon, "winner", winner, 1)
end

function OnDungeonActorDead(dungeon, dead, killer, kind)
    if killer ~= 0 then
        DungeonActorSetDataInt(killer, "kills", DungeonActorGetDataInt(killer, "kills") + 1, 1)
    end
end
