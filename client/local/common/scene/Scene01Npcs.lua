-- The NPCs of the first scene that the help's search lists: the table's
-- name, then one entry per NPC numbered from 0 with its definition id and
-- its map position in world units.
function GetName()
  return "Scene01Npcs"
end

Scene01Npcs = {
  -- Elder Chen in the walled yard.
  [0] = { resId = 101, x = 2610.0, y = 2490.0 },
  -- The yard's people round the entry point: the merchant, the warehouse
  -- keeper and the mailbox, where the world places them.
  [1] = { resId = 102, x = 2480.0, y = 2520.0 },
  [2] = { resId = 103, x = 2640.0, y = 2380.0 },
  [3] = { resId = 104, x = 2560.0, y = 2600.0 },
}
