#!/usr/bin/env python3
"""Seeds for minigame_configuration_fuzzer: the act-1 files and a few odd documents."""
import os
import shutil

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "minigame_configuration")
os.makedirs(out, exist_ok=True)
content = os.path.join(here, "..", "..", "content", "levels", "minigames")
for game in ("balls", "dance", "roul"):
    shutil.copy(os.path.join(content, game, "MiniGameConfiguration.xml"),
                os.path.join(out, game + ".xml"))
odd = {
    "empty_levels.xml": "<MiniGame><level/><level></level><level/></MiniGame>",
    "unclosed.xml": "<MiniGame><level><speed value=\"12.5\"/><BlockWidths value=\"-3\"/>",
    "nested.xml": "<MiniGame><level><level><angle1 value=\"9\"/></level></level></MiniGame>",
    "after_root.xml": "<MiniGame></MiniGame><level><angle2 value=\"1\"/></level>",
}
for name, text in odd.items():
    with open(os.path.join(out, name), "w") as f:
        f.write(text)
