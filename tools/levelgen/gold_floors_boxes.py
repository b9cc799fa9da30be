"""Gold coins, slow floors and push boxes: their templates, their effects, the coin lines and arcs the road
pieces lay, and the pieces of group D built round them.

The box's front face looks down the road (-Z): the runner meets it head-on, its number faces the runner,
and a push moves it along +Z. Its approach volume lies in front of it across its own width, so only a
runner in the box's lane sees it turn see-through.
"""
import math

from common import BOX, ROAD_HALF, box_collider, material, mesh, obj, visual, write

M = {}

COIN_Y = 1.0
BOX_SIZE = (2.0, 2.4, 2.0)  # wide (three fill the road), tall (above the push ray at 1.8), deep
SLOW_FLOOR_LENGTH = 6.0
SLOW_FLOOR_WIDTH = 3.6  # leaves a lane beside it wide enough for a full-grown runner


def materials():
    M["coin"] = "Materials/Props/Coin"
    M["slow"] = material("Materials/Level/SlowFloor", "#FFFFFF", texture="Textures/slow_floor", tiling=[2, 3])
    M["slowEdge"] = material("Materials/Level/SlowFloorEdge", "#5E2A91")
    M["box"] = material("Materials/Level/PushBox", "#FFB74D")
    M["boxBand"] = material("Materials/Level/PushBoxBand", "#E65100")
    M["tbox"] = material("Materials/Level/PushBoxGlass", "#80D8FF70", shader="transparent")
    M["tboxEdge"] = material("Materials/Level/PushBoxGlassEdge", "#0288D1A0", shader="transparent")


# ---- templates -----------------------------------------------------------------------------------------

def templates():
    write("Elements/Gold.json", obj("Gold", tag="MyGold", components=[
        {"type": "SphereCollider", "isTrigger": True, "radius": 0.6, "center": [0, COIN_Y, 0]},
        {"type": "MyGold", "rotateSpeed": 3.0, "goldValue": 1}], children=[
        obj("Model", position=(0, COIN_Y, 0), scale=(1.7, 1.7, 1.7), components=[mesh("Meshes/Props/Coin", M["coin"], shadow=True)])]))

    for name, width in (("SlowFloor", SLOW_FLOOR_WIDTH), ("SlowFloorWide", 2 * ROAD_HALF)):
        write(f"Elements/{name}.json", obj(name, tag="MySlowFloor", components=[
            box_collider((width, 2.0, SLOW_FLOOR_LENGTH), (0, 1.0, 0), trigger=True),
            {"type": "MySlowFloor", "floor_mat": M["slow"], "scroll_speed": 1.0}], children=[
            visual("Surface", "Meshes/Primitives/Quad", M["slow"], position=(0, 0.012, 0), scale=(width, 1, SLOW_FLOOR_LENGTH)),
            visual("EdgeNear", BOX, M["slowEdge"], position=(0, 0.02, -SLOW_FLOOR_LENGTH / 2), scale=(width, 0.04, 0.18)),
            visual("EdgeFar", BOX, M["slowEdge"], position=(0, 0.02, SLOW_FLOOR_LENGTH / 2), scale=(width, 0.04, 0.18))]))

    w, h, d = BOX_SIZE
    opaque = obj("Box", children=[
        visual("Crate", "Meshes/Primitives/RoundedBox", M["box"], position=(0, h / 2, 0), scale=BOX_SIZE, shadow=True),
        visual("BandTop", BOX, M["boxBand"], position=(0, h - 0.25, 0), scale=(w + 0.04, 0.22, d + 0.04)),
        visual("BandBottom", BOX, M["boxBand"], position=(0, 0.25, 0), scale=(w + 0.04, 0.22, d + 0.04))])
    glass = obj("TBox", active=False, children=[
        visual("Glass", BOX, M["tbox"], position=(0, h / 2, 0), scale=BOX_SIZE),
        visual("EdgeTop", BOX, M["tboxEdge"], position=(0, h - 0.05, 0), scale=(w + 0.02, 0.1, d + 0.02)),
        visual("EdgeBottom", BOX, M["tboxEdge"], position=(0, 0.05, 0), scale=(w + 0.02, 0.1, d + 0.02))])
    # High on the face, where the runner meets it.
    number = obj("Number", position=(0, h * 0.74, -d / 2 - 0.03), components=[
        {"type": "TextMesh", "text": "10", "characterSize": 1.1, "color": "#FFFFFF", "outlineColor": "#4E2600", "outlineWidth": 0.12,
         "font": "Fonts/Display"}])
    approach = obj("Approach", tag="MyPushBox_Trigger", position=(0, 1.25, -d / 2 - 3.0),
                   components=[box_collider((w + 0.4, 2.5, 1.0), trigger=True)])
    # While pushed, the number stands over the pusher's head and the food bar there (a big runner covers the face).
    write("Elements/PushBox.json", obj("PushBox", tag="MyPushBox", components=[
        box_collider(BOX_SIZE, (0, h / 2, 0)),
        {"type": "MyPushBox", "numberTxt": "Number", "box": "Box", "tbox": "TBox", "numberLift": 0.25}],
        children=[opaque, glass, number, approach]))


def effects(burst):
    burst("pushbox_broken", "#FFB74D", "#E6510000", count=32, speed=(4, 7), life=(0.6, 1.0), size=(0.45, 0.1), gravity=10, spread=80)


def crazy_effect():
    """The flames round an angry runner: a loop shown only while angry (under the character's root)."""
    return obj("CrazyEffect", position=(0, 1.2, 0), active=False, components=[{
        "type": "ParticleEmitter", "burstCount": 0, "rate": 60, "duration": 1.0, "loop": True, "speedMin": 1.5, "speedMax": 3.5,
        "lifetimeMin": 0.35, "lifetimeMax": 0.6, "startSize": 0.7, "endSize": 0.15, "gravity": -4, "spread": 35,
        "startColor": "#FF5722", "endColor": "#FFEB3B00", "shapeRadius": 1.1, "destroyWhenDone": False}])


# ---- what road pieces lay ------------------------------------------------------------------------------

def coin(name, x, z):
    return {"template": "Elements/Gold", "name": name, "position": [round(x, 3), 0, round(z, 3)]}


def coin_line(prefix, x, z0, z1, step=1.5):
    n = int(math.floor((z1 - z0) / step + 1e-6)) + 1
    return [coin(f"{prefix}{i}", x, z0 + i * step) for i in range(n)]


def coin_arc(prefix, x0, x1, z0, z1, count=7):
    """Coins bending from lane x0 to lane x1 between z0 and z1 (a half wave, easy to follow)."""
    out = []
    for i in range(count):
        t = i / (count - 1)
        out.append(coin(f"{prefix}{i}", x0 + (x1 - x0) * (1 - math.cos(math.pi * t)) / 2, z0 + (z1 - z0) * t))
    return out


def slow_floor(name, x, z, wide=False):
    return {"template": "Elements/SlowFloorWide" if wide else "Elements/SlowFloor", "name": name, "position": [x, 0, z]}


def push_box(name, x, z):
    return {"template": "Elements/PushBox", "name": name, "position": [x, 0, z]}


def pieces(piece, food_line, obstacle):
    """Group D: gold, slow floors and boxes. `piece`, `food_line` and `obstacle` are the road builder's."""
    piece("D", 1, coin_line("Coin", 0, -7.5, 7.5) + food_line("FoodL", -2.4, -6, 6, 3) + food_line("FoodR", 2.4, -6, 6, 3),
          "a line of coins down the middle")
    piece("D", 2, [slow_floor("Slow", -(ROAD_HALF - SLOW_FLOOR_WIDTH / 2), 0)] + coin_arc("Coin", -2, 1.8, -8.5, -3.5)
          + food_line("FoodR", 1.8, -2, 7, 1.5),
          "a slow floor on the left, coins bending right")
    piece("D", 3, [slow_floor("Slow", 0, 0, wide=True)] + coin_line("Coin", 0, -2.5, 2.5, 1.25) + food_line("Food", 0, 5, 8, 1.5),
          "a slow floor across the road, with coins on it")
    piece("D", 4, [push_box("Box", 0, 1)] + food_line("FoodL", -2.2, -7, 7, 2) + coin_line("CoinR", 2.2, -6, 6, 2)
          + coin_line("Behind", 0, 4.5, 7.5), "a box in the middle, coins behind it")
    piece("D", 5, [push_box("BoxL", -2.0, -1), push_box("BoxR", 2.0, 3)] + food_line("Food", 0, -7, 7, 2)
          + coin_arc("CoinL", -2.0, -2.0, 3, 8, 4), "two boxes to slip between")
    # A wall of boxes across the road: one must be pushed through (or the lot smashed when angry);
    # the coins wait behind the wall.
    piece("D", 6, [push_box("BoxL", -2.0, -2), push_box("BoxM", 0, -2), push_box("BoxR", 2.0, -2)]
          + food_line("Food", 0, -8, -6, 1) + coin_line("CoinL", -2.0, 1.5, 8) + coin_line("CoinM", 0, 1.5, 8)
          + coin_line("CoinR", 2.0, 1.5, 8), "a wall of boxes with coins behind")
    # Spikes and boards in every lane but one: the angry runner takes the coins in the blocked lanes. The
    # spikes close the left half, the boards (staggered) all but the left lane.
    piece("D", 7, [obstacle("DeadBox1", "SpikeL", -2.25, -4), obstacle("DeadBox1", "SpikeM", -0.75, -4),
                   obstacle("Board", "BoardM", 0, 3.5), obstacle("Board", "BoardR", ROAD_HALF / 2, 3)]
          + coin_line("CoinL", -2.2, -2.5, 2) + coin_line("CoinM", 0, -2.5, 1.5) + coin_line("CoinBehind", 0, 5, 8)
          + coin_line("CoinR", 2.2, -8, 1), "spikes and boards guarding coins")
    piece("D", 8, food_line("FoodL", -2.2, -8, 8, 2) + food_line("Food", 0, -8, 8, 2) + food_line("FoodR", 2.2, -8, 8, 2),
          "a feast: three lines of food")
