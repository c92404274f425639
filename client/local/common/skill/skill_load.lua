-- Loads the skills' presentation records: the one argument names the script
-- that adds them. Returns nothing, or a text that says what went wrong.
function LoadSkill(presentFile)
  local text = ScriptLoadFile(presentFile)
  if text == nil or text == "" then
    return "cannot read " .. presentFile
  end
  local chunk, err = loadstring(text, presentFile)
  if not chunk then
    return err
  end
  chunk()
end
