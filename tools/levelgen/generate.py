"""Writes the game's level data into assets/: road pieces, pickups, obstacles, effects, the stage table and
the main scene. Run it after changing a generator; the files it writes are committed and may be edited by
hand for a quick try, but the next run overwrites them.

    python3 tools/levelgen/generate.py
"""
import finish
import roads
import scene
import shop

FOOD_MODELS = [
    ("Burger", "Meshes/Food/Burger", "Materials/Food/Burger"),
    ("Drumstick", "Meshes/Food/Drumstick", "Materials/Food/Drumstick"),
    ("Donut", "Meshes/Food/Donut", "Materials/Food/Donut"),
]

if __name__ == "__main__":
    roads.materials()
    roads.pieces()
    roads.elements(FOOD_MODELS)
    roads.effects()
    finish.content()
    roads.stage_table()
    shop.content()
    scene.scene()
    print("level data written")
