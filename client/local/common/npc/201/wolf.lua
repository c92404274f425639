-- The grey wolf: below 30 % of its HP it calls for its pack, and it
-- remembers who killed it. "this" is the wolf; the EP_ values are those of
-- the event that started this run.
local wolf = this:GetObjectId()
if EP_HPLOWER_RATE then
  SetCreParam(wolf, 1, EP_HPLOWER_RATE)
  Say(wolf, "Awoo!")
elseif EP_DEAD_KO then
  SetCreParam(wolf, 2, EP_DEAD_KO)
end
