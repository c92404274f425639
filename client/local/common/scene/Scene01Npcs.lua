-- The NPCs of the first scene that the help's search lists: the table's
-- name, then one entry per NPC numbered from 0 with its definition id and
-- its map position in world units.
function GetName()
  return "Scene01Npcs"
end

Scene01Npcs = {
  [0] = { resId = 1001, x = 1210.0, y = 980.0 },
  [1] = { resId = 1002, x = 1330.0, y = 1045.0 },
  [2] = { resId = 1003, x = 1460.0, y = 920.0 },
}
