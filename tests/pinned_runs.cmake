# The steered runs that pin the game's behaviour: every level of the list, played past its end
# with a steering script (behaviour_pin.cmake hashes them; tests/web/same_reports.cmake plays
# them in both builds).
# level index | steering script in DATA | frames (past the end of the level)
set(runs
  "0|weave_steer.json|3800"
  "1|weave_steer.json|3800"
  "2|minefield_steer.json|3800"
  "3|gate_run_steer.json|3800"
  "4|ambush_steer.json|3800"
  "5|armour_steer.json|3800"
  "6|dunes_steer.json|4400"
  "7|night_city_steer.json|4400"
  "8|ice_cave_steer.json|4400"
  "9|volcano_steer.json|4400"
  "10|factory_steer.json|4400"
  "11|marsh_steer.json|4400")
