-- The NPCs of the first scene that the help's search lists: the table's
-- name, then one entry per NPC numbered from 0 with its definition id and
-- its map position in world units.
function GetName()
  return "Scene01Npcs"
end

Scene01Npcs = {
  -- Elder Chen in the walled yard.
  [0] = { resId = 101, x = 2610.0, y = 2490.0 },
}
