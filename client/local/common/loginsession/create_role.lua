-- The scene behind the character creation screen.
-- The stage "login" carries the six stands "Box01" ... "Box06" the
-- character screens hang their roles on.

-- The night-blue backdrop the window is cleared to behind the stage.
BackgroundColor = 0x1A2130

local elapsed = 0

function OnStart()
  elapsed = 0
  ActorAdd("login", "login.koa")
  ActorPlayPose("login", "wait", true)
  CameraSetProjParams(0, 45, 0, 10, 5000)
  CameraSetPosition(0, 0, 0, 40)
  CameraSetYaw(0, 0)
  CameraSetRoll(0, 1.15)
  CameraSetForward(0, 420)
  CameraSetUpOffset(0, 30)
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
  yaw = yaw + c * 0.01
  ApplyCamera()
end

function OnMouseWheel(delta)
  distance = distance - delta / 4
  if distance < 250 then distance = 250 end
  if distance > 600 then distance = 600 end
  ApplyCamera()
end

-- The renderer has its device only while it draws: lights and fog set in
-- OnStart would be lost and the stage and its roles would stand unlit.
function OnBeforeRender()
  RenderEnableLight(true)
  RenderSetEnvLight(96, 96, 110)
  RenderSetDirLight(0, 255, 240, 220, -0.5, 0.6, -1.0)
  RenderEnableFog(false)
end
function OnBeforeRenderRole() end
function OnAfterRenderRole() end
function OnAfterRender() end
function OnKeyDown(key) end
function OnMouseLUp(x, y) end
function OnMouseRDown(x, y) end
function OnMouseRDrag(a, b, c, d) end

-- The creation stage reports its page and the role the player looks at; the
-- role it names ("x" or "m", the party, "_nan" or "_nv") stands on the first
-- stand of the stage until another is chosen or the faction page returns.
step = 0
selected = ""

local function Unlink()
  if selected ~= "" then ActorUnLink(selected, "login") end
  selected = ""
end

function OnEnterStep(first, second)
  step = first
  if first == 0 then Unlink() end
end

function OnSelectRole(faction, party, sex, name)
  Unlink()
  selected = name
  ActorLink(name, "login", "Box01", 1.0)
end

function OnSelectRole2(party, sex, name, index)
end

function OnClickCreateRoleStart()
  StageOutputLog("create role: sent")
end

function OnClickCreateRoleEnd()
  StageOutputLog("create role: answered")
end
