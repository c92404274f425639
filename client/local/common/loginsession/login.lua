-- The scene behind the login screen.
-- The stage "login" carries the six stands "Box01" ... "Box06" the
-- character screens hang their roles on.
--
-- The renderer knows its device only while it draws, so the lights and the
-- fog are set in OnBeforeRender, every frame; set in OnStart they would be
-- lost and the stage would stand unlit (black).

-- The night-blue backdrop the window is cleared to behind the stage.
BackgroundColor = 0x1A2130

local elapsed = 0

-- The camera circles the focus: yaw turns it about the vertical axis, the
-- angle about X (CameraSetRoll, radians) tilts it from straight down (0)
-- towards level (pi / 2).
local TILT = 1.15
local yaw = 0
local distance = 420

local function ApplyCamera()
  CameraSetYaw(0, yaw)
  CameraSetForward(0, distance)
end

function OnStart()
  elapsed = 0
  yaw = 0
  distance = 420
  ActorAdd("login", "login.koa")
  ActorPlayPose("login", "wait", true)
  -- The glow lies in the middle of the table, under the login panel.
  ActorAdd("stage_glow", "stage_glow.koa")
  ActorPlayPose("stage_glow", "effect", true)
  CameraSetProjParams(0, 45, 0, 10, 5000)
  CameraSetPosition(0, 0, 0, 40)
  CameraSetRoll(0, TILT)
  CameraSetUpOffset(0, 30)
  ApplyCamera()
end

function OnTick(ms)
  elapsed = elapsed + ms
end

function OnStop()
  ActorRemove("stage_glow")
  ActorRemove("login")
end

function OnBeforeRender()
  RenderEnableLight(true)
  RenderSetEnvLight(96, 96, 110)
  RenderSetDirLight(0, 255, 240, 220, -0.5, 0.6, -1.0)
  RenderEnableFog(false)
end

function OnBeforeRenderRole() end
function OnAfterRenderRole() end
function OnAfterRender() end

-- Dragging with the left button (a, b: the mouse; c, d: its move in pixels)
-- or turning the wheel (120 a notch) swings the camera around the stage.
function OnMouseLDrag(a, b, c, d)
  yaw = yaw + c * 0.01
  ApplyCamera()
end

function OnMouseWheel(delta)
  distance = distance - delta / 4
  if distance < 250 then distance = 250 end
  if distance > 600 then distance = 600 end
  ApplyCamera()
end

function OnKeyDown(key) end
function OnMouseLDown(x, y) end
function OnMouseLUp(x, y) end
function OnMouseRDown(x, y) end
function OnMouseRDrag(a, b, c, d) end

-- The character screens' hooks: nothing to stage before a login.
function OnClickCreateRoleStart() end
function OnClickCreateRoleEnd() end
function OnEnterStep(step, sub) end
function OnSelectRole(faction, party, sex, name) end
function OnSelectRole2(party, sex, name, index) end
