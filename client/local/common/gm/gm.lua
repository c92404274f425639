-- The GM command window's buttons: index = { cmd = the chat line it sends }.
GmUiBtns = {
  [0] = { cmd = "//help" },
  [1] = { cmd = "//where" },
  [2] = { cmd = "//hide 1" },
  [3] = { cmd = "//hide 0" },
  [4] = { cmd = "//godmode 1" },
  [5] = { cmd = "//godmode 0" },
  [6] = { cmd = "//online" },
  [7] = { cmd = "//kickall 0" },
}
