function GetName()
    return "NpcLocation"
end

-- The NPCs placed in the sample scene, numbered from 0: the definition id,
-- the world position and the facing. The scene cache's index is built from
-- this table.
NpcLocation = {
    [0] = { resId = 101, x = 2610.0, y = 2490.0, dir = 0 },
}
