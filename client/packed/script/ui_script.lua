-- The UI's main script, run in the UI's Lua state at start-up. It runs
-- before the message tables are loaded, so texts are looked up only when a
-- function below is called, never while this file loads.

-- The localised text of a message key; the key itself when none is loaded.
function UiText(key)
  local text = LanFind(key)
  if text == nil or text == "" then return key end
  return text
end
