-- The PK areas of the sample scene, in walk tiles: the yard is a safe place
-- (attribute 1), the rocky slope in the south-east a free fight area (2).
PkAreas = {
    { id = 1, pkAttr = 1, rects = { {100, 100, 160, 160} } },
    { id = 2, pkAttr = 2, rects = { {256, 0, 511, 255} } },
}
