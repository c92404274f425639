-- Start-up script of the sample client. The client runs it in a script
-- thread of the "EvScriptMgr" engine; while it waits, the engine tick
-- resumes it once per frame.

local version = bit.bor(bit.blshift(1, 16), 2)
print(string.format("startup.lua: script host ready, version word 0x%08X", version))

-- A 64-bit id travels as the bit pattern of a number.
local id = bit.bmake64(7, 42)
local low, high = bit.bsep64(id)
print(string.format("startup.lua: 64-bit id %d:%d", high, low))

startup_frames = 0
for frame = 1, 3 do
  script.waitframe(1)
  startup_frames = frame
end
print("startup.lua: resumed on " .. startup_frames .. " frames")
