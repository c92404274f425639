-- The scenes' settings: the open world's scene, the creature grid cells (in
-- world units) of the world and of instances, the far-sync block of NPCs,
-- and how many scene models load per frame once a scene has been shown.
WorldSceneId = 1
PathNodeEnable = true
WorldSceneGridSize = 300
EctypeGridSize = 300
BuildNpcSyncGridSize = 3
LoadObjMaxNumPreFrame = 2

-- View distances by the "ViewDistance" setting of [Graph] (0 near ... 2 far);
-- every table has one entry per level.
Graph_ViewDistance_Fog_Near = {300, 400, 600}
Graph_ViewDistance_Fog_Far = {3000, 4000, 6000}
Graph_ViewDistance_Model_Alpha = {2500, 3500, 5000}
Graph_ViewDistance_Model_Show = {3000, 4000, 6000}
Graph_ViewDistance_LOD0 = {20, 30, 40}
Graph_ViewDistance_LOD1 = {50, 70, 90}
Graph_ViewDistance_LOD2 = {100, 120, 160}
Graph_ViewDistance_Camear_Near = {3, 3, 3}
Graph_ViewDistance_Camear_Far = {4000, 5000, 7000}
