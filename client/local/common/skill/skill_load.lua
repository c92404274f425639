-- Loads the skills' presentation records: the one argument names the script
-- that adds them. A fault raises an error whose text says what went wrong.
function LoadSkill(presentFile)
  local text = ScriptLoadFile(presentFile)
  if text == nil or text == "" then
    error("cannot read " .. presentFile)
  end
  local chunk, err = loadstring(text, presentFile)
  if not chunk then
    error(err)
  end
  chunk()
end
