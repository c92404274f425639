-- The named areas of the sample scene, in walk tiles (20 world units).
-- Where areas overlap the one listed first wins, so the walled yard comes
-- before the meadow that holds the whole map. Each lies in the world map's
-- zone of its own name; both zones show the whole map.
Areas = {
    {
        id = 1,
        name = "area_sample_yard",
        music = "yard",
        zone = 1,
        faction = 2,
        rects = { {100, 100, 160, 160} },
        -- Inside the gate, and by the north wall.
        revivePoints = { {130, 150}, {130, 110} },
    },
    {
        id = 2,
        name = "area_sample_meadow",
        music = "",
        zone = 2,
        faction = 2,
        rects = { {0, 0, 511, 511} },
        revivePoints = { {130, 170} },
    },
}
