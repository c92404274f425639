-- The scene behind the login screen.
-- The stage "login" carries the six stands "Box01" ... "Box06" the
-- character screens hang their roles on.

local elapsed = 0

function OnStart()
  elapsed = 0
  ActorAdd("login", "login.koa")
  ActorPlayPose("login", "wait", true)
  CameraSetProjParams(0, 45, 0, 10, 5000)
  CameraSetPosition(0, 0, 0, 40)
  CameraSetYaw(0, 0)
  CameraSetRoll(0, 20)
  CameraSetForward(0, 420)
  CameraSetUpOffset(0, 30)
  RenderEnableLight(true)
  RenderSetEnvLight(96, 96, 110)
  RenderSetDirLight(0, 255, 240, 220, -0.5, 0.6, -1.0)
  RenderEnableFog(false)
end

function OnTick(ms)
  elapsed = elapsed + ms
end

function OnStop()
  ActorRemove("login")
end

-- Dragging with the left button or turning the wheel swings the camera
-- around the stage.
local yaw = 0
local distance = 420

local function ApplyCamera()
  CameraSetYaw(0, yaw)
  CameraSetForward(0, distance)
end

function OnMouseLDown(x, y) end

function OnMouseLDrag(a, b, c, d)
  yaw = yaw + (c - a) * 0.5
  ApplyCamera()
end

function OnMouseWheel(delta)
  distance = distance - delta / 4
  if distance < 250 then distance = 250 end
  if distance > 600 then distance = 600 end
  ApplyCamera()
end

function OnBeforeRender() end
function OnBeforeRenderRole() end
function OnAfterRenderRole() end
function OnAfterRender() end
function OnKeyDown(key) end
function OnMouseLUp(x, y) end
function OnMouseRDown(x, y) end
function OnMouseRDrag(a, b, c, d) end
