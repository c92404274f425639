-- The scene behind the character creation screen.
-- The stage "login" carries the six stands "Box01" ... "Box06" the
-- character screens hang their roles on.

-- The night-blue backdrop the window is cleared to behind the stage.
BackgroundColor = 0x1A2130

local elapsed = 0

-- Two views: the whole stage while the player picks a faction, and a close
-- view of the first stand ("Box01", 120 in front of the stage's middle)
-- where the chosen role stands, so that it fills the middle of the screen.
-- Both look from the front of the stage, the side the roles' faces turn to.
local overview = {x = 0, y = 0, z = 40, pitch = 1.15, yaw = 0, distance = 420, limits = {250, 600}}
local closeup = {x = 0, y = -120, z = -6, pitch = 1.4, yaw = 0, distance = 120, limits = {80, 260}}
local view = overview
local yaw = 0
local distance = overview.distance

local function UseView(v)
  view = v
  yaw = v.yaw
  distance = v.distance
  CameraSetPosition(0, v.x, v.y, v.z)
  CameraSetRoll(0, v.pitch)
  CameraSetYaw(0, yaw)
  CameraSetForward(0, distance)
end

function OnStart()
  elapsed = 0
  ActorAdd("login", "login.koa")
  ActorPlayPose("login", "wait", true)
  CameraSetProjParams(0, 45, 0, 10, 5000)
  CameraSetUpOffset(0, 30)
  UseView(overview)
end

function OnTick(ms)
  elapsed = elapsed + ms
end

function OnStop()
  ActorRemove("stage_glow")
  ActorRemove("login")
end

-- Dragging with the left button or turning the wheel swings the camera
-- around the stage, or nearer to the chosen role, within the view's limits.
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
  if distance < view.limits[1] then distance = view.limits[1] end
  if distance > view.limits[2] then distance = view.limits[2] end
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
  ActorRemove("stage_glow")
  selected = ""
end

function OnEnterStep(first, second)
  step = first
  if first == 0 then
    Unlink()
    UseView(overview)
  end
end

function OnSelectRole(faction, party, sex, name)
  Unlink()
  selected = name
  ActorLink(name, "login", "Box01", 1.0)
  -- The stage's glow rings the foot of the chosen role's stand.
  ActorAdd("stage_glow", "stage_glow.koa")
  ActorLink2("stage_glow", "login", "Floor01", 1.0)
  if view ~= closeup then UseView(closeup) end
end

function OnSelectRole2(party, sex, name, index)
end

function OnClickCreateRoleStart()
  StageOutputLog("create role: sent")
end

function OnClickCreateRoleEnd()
  StageOutputLog("create role: answered")
end
