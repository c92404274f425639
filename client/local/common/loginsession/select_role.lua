-- The scene behind the server and character selection screen.
-- The stage "login" carries the six stands "Box01" ... "Box06" the
-- selection screen hangs the account's roles on (showcase index n on stand
-- n + 1); selecting a role swings the camera round to its stand and lays
-- the stage's glow round the foot of that stand.
--
-- The renderer knows its device only while it draws, so the lights and the
-- fog are set in OnBeforeRender, every frame; set in OnStart they would be
-- lost and the stage and its roles would stand unlit (black).

-- The night-blue backdrop the window is cleared to behind the stage.
BackgroundColor = 0x1A2130

local elapsed = 0

-- The camera circles the focus: yaw turns it about the vertical axis, the
-- angle about X (CameraSetRoll, radians) tilts it from straight down (0)
-- towards level (pi / 2). The stands lie a sixth of a turn apart, "Box01"
-- in front at yaw 0; a larger yaw carries the camera clockwise.
local TILT = 1.15
local STAND_TURN = math.pi / 3
local TURN_RATE = 0.004 -- radians a millisecond
local yaw = 0
local target = 0
local distance = 420
local glow = false

local function ApplyCamera()
  CameraSetYaw(0, yaw)
  CameraSetForward(0, distance)
end

function OnStart()
  elapsed = 0
  yaw = 0
  target = 0
  distance = 420
  glow = false
  ActorAdd("login", "login.koa")
  ActorPlayPose("login", "wait", true)
  CameraSetProjParams(0, 45, 0, 10, 5000)
  CameraSetPosition(0, 0, 0, 40)
  CameraSetRoll(0, TILT)
  -- The eye looks at a point low over the table, so that the stand nearest
  -- it (the chosen role's) stands above the enter and turn buttons.
  CameraSetUpOffset(0, 5)
  ApplyCamera()
end

-- The camera turns towards the selected stand the short way round.
function OnTick(ms)
  elapsed = elapsed + ms
  local left = target - yaw
  if left == 0 then return end
  local step = TURN_RATE * ms
  if math.abs(left) <= step then
    yaw = target
  elseif left > 0 then
    yaw = yaw + step
  else
    yaw = yaw - step
  end
  ApplyCamera()
end

function OnStop()
  ActorRemove("stage_glow")
  glow = false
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

-- The camera turns to face the stand of the selected role (party, sex,
-- name, showcase index 0 ... 5).
function OnSelectRole2(party, sex, name, index)
  local want = -index * STAND_TURN
  -- Unwind the present angle first, so the turn takes the short way.
  local turn = want - yaw
  turn = turn - 2 * math.pi * math.floor((turn + math.pi) / (2 * math.pi))
  target = yaw + turn
  -- The glow lies round the foot of the chosen role's stand, on the floor
  -- under it ("Floor01" ...); until a role is chosen the table has none.
  if not glow then
    ActorAdd("stage_glow", "stage_glow.koa")
    glow = true
  end
  ActorLink2("stage_glow", "login", string.format("Floor%02d", index + 1), 1.0)
end

-- Dragging with the left button (a, b: the mouse; c, d: its move in pixels)
-- or turning the wheel (120 a notch) swings the camera around the stage.
function OnMouseLDrag(a, b, c, d)
  yaw = yaw + c * 0.01
  target = yaw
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

-- The creation screen's hooks: this stage has no creation steps.
function OnClickCreateRoleStart() end
function OnClickCreateRoleEnd() end
function OnEnterStep(step, sub) end
function OnSelectRole(faction, party, sex, name) end
