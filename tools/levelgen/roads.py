"""Road pieces, pickups, obstacles, effects and the stage table.

The road is 6 wide between its walls: the runner's wall ray puts the camera's follow point 3 in from the
wall on its right, so that point is the centre line and the camera keeps both walls in view. Ordinary
pieces are 18 long with their origin at the centre (x -3..3, z -9..9). Turn pieces of group Z have their
origin at their near end: the centre line circles the turn's pivot at radius 5.1, the builder's turn
offsets, between an inner wall of radius 2.1 and an outer wall of radius 8.1. The wall on the runner's
right is on the "CameraRay" layer, so the wall ray follows it through the turn: in a right turn it is the
round inner post (one smooth surface, so the heading turns as one curve), in a left turn the outer wall
in short straight pieces.

Every obstacle leaves a way through for the largest runner (radius 0.6): a side lane to read, or, for the
hammers, two halves that fall in turn so one side is always open while the runner passes.
"""
import math

import gold_floors_boxes as gfb
from common import (BOX, CONE, ROAD_HALF, CYLINDER, ROUNDED, SPHERE, arc_points, box_collider, material, mesh, obj, r, solid_box,
                     visual, wall_segments, write)
from gold_floors_boxes import coin_arc, coin_line

HALF = ROAD_HALF
PIVOT = 5.1  # centre-line radius of a turn (the builder's zroadOffsetZ)
WALL_T = 0.5
WALL_H = 1.4  # taller than the runner's wall ray, which is cast at height 1

M = {}


def materials():
    # The road's slabs tile once per unit and a half: 6 x 18 pieces take the texture 2 x 6 times.
    M["floor"] = material("Materials/Level/Floor", "#FFFFFF", texture="Textures/road", tiling=[2, 6])
    M["floorTurn"] = material("Materials/Level/FloorTurn", "#FFFFFF", texture="Textures/road",
                              tiling=[round((PIVOT + HALF) / 3, 3), round((PIVOT + HALF) / 3, 3)])
    M["curb"] = curb_material("Curb", 18)
    M["wallCapLeft"] = material("Materials/Level/WallCapLeft", "#FFC2D6")
    M["wallCapRight"] = material("Materials/Level/WallCapRight", "#C4E7FF")
    M["scenery"] = material("Materials/Props/Scenery", "#FFFFFF")
    M["cloud"] = material("Materials/Props/Cloud", "#FFFFFF")
    M["floorStripe"] = material("Materials/Level/FloorStripe", "#FFD54F")
    M["wallLeft"] = material("Materials/Level/WallLeft", "#FF8FB1")
    M["wallRight"] = material("Materials/Level/WallRight", "#7CC8FF")
    M["pillar"] = material("Materials/Level/Pillar", "#EBD8B8")
    M["pillarBand"] = material("Materials/Level/PillarBand", "#C9A77C")
    M["dead1"] = material("Materials/Level/DeadBox1", "#E53935")
    M["spike"] = material("Materials/Level/Spike", "#ECEFF1")
    M["dead2"] = material("Materials/Level/DeadBox2", "#FF6F3C")
    M["dead2Band"] = material("Materials/Level/DeadBox2Band", "#FFE0B2")
    M["rotate"] = material("Materials/Level/RotateBar", "#1E88E5")
    M["rotateHub"] = material("Materials/Level/RotateHub", "#0D47A1")
    M["lift"] = material("Materials/Level/Lifting", "#37474F")
    M["liftStripe"] = material("Materials/Level/LiftingStripe", "#FFCA28")
    M["board"] = material("Materials/Level/Board", "#43A047")
    M["boardEdge"] = material("Materials/Level/BoardEdge", "#2E7D32")
    M["endArch"] = material("Materials/Level/EndArch", "#FF4081")
    M["finishRing"] = material("Materials/Level/FinishRing", "#FFB300")
    gfb.materials()


# ---- pieces ------------------------------------------------------------------------------------------

def trigger_road(center, size):
    return obj("Trigger_Road", position=center, tag="Trigger_Road", components=[box_collider(size, trigger=True)])


SEA_TOP = -6.0  # the sea's surface below the road


def side_walls(length, z=0.0, half=HALF, right_layer="CameraRay"):
    """The left wall and the right wall (the one the runner's wall ray follows) of a straight stretch, each
    with a light rounded cap (seen only; the wall's own box is its collider)."""
    x = half + WALL_T / 2
    return [solid_box("WallLeft", (-x, WALL_H / 2, z), (WALL_T, WALL_H, length), M["wallLeft"]),
            solid_box("WallRight", (x, WALL_H / 2, z), (WALL_T, WALL_H, length), M["wallRight"], layer=right_layer),
            visual("WallCapLeft", ROUNDED, M["wallCapLeft"], position=(-x, WALL_H, z), scale=(WALL_T + 0.1, 0.16, length)),
            visual("WallCapRight", ROUNDED, M["wallCapRight"], position=(x, WALL_H, z), scale=(WALL_T + 0.1, 0.16, length))]


CURB_PAIR = 4.0  # length of one red and white pair of a curb's stripes


def curb_material(name, length):
    """The curbs' look for a curb of that length, its stripes as long as on the road's own."""
    return material(f"Materials/Level/{name}", "#FFFFFF", texture="Textures/curb", tiling=[1, round(length / CURB_PAIR, 3)])


def curbs(length, z=0.0, half=HALF, look=None):
    """Red and white curbs lying along both edges of the road, inside the walls (`look`: the material of
    curbs that are not a road piece's 18 long)."""
    x = half - 0.2
    look = look or M["curb"]
    return [visual("CurbLeft", BOX, look, position=(-x, 0.012, z), scale=(0.4, 0.024, length)),
            visual("CurbRight", BOX, look, position=(x, 0.012, z), scale=(0.4, 0.024, length))]


def pillar(x, z, width):
    """The support from the sea up to the road's underside, with a darker band where the waves wash it."""
    top, bottom = -0.6, SEA_TOP - 0.2
    return [visual("Pillar", CYLINDER, M["pillar"], position=(x, (top + bottom) / 2, z), scale=(width, top - bottom, width)),
            visual("PillarBand", CYLINDER, M["pillarBand"], position=(x, SEA_TOP + 0.35, z), scale=(width + 0.25, 0.7, width + 0.25)),
            visual("PillarFoot", CYLINDER, M["pillar"], position=(x, SEA_TOP + 0.05, z), scale=(width + 0.6, 0.2, width + 0.6))]


def _rand(seed, i):
    """A stable number in 0..1 from a name and an index (the scenery is the same at every generation)."""
    h = 2166136261
    for ch in f"{seed}/{i}":
        h = ((h ^ ord(ch)) * 16777619) & 0xFFFFFFFF
    # Names that differ only in their last characters stay close after the loop alone (a row of the same
    # rock at the same turn): mix every bit into the ones kept.
    h ^= h >> 16
    h = (h * 0x85EBCA6B) & 0xFFFFFFFF
    h ^= h >> 13
    h = (h * 0xC2B2AE35) & 0xFFFFFFFF
    h ^= h >> 16
    return (h & 0xFFFFFF) / float(0x1000000)


# name, mesh, smallest and largest scale (the tallest palm stays below the road), footprint radius at scale 1
SCENERY = [("Island", "Meshes/Scenery/Island", 0.9, 1.2, 2.9), ("Rocks", "Meshes/Scenery/Rocks", 0.8, 1.5, 1.9),
           ("Buoy", "Meshes/Scenery/Buoy", 1.0, 1.3, 0.7), ("Boat", "Meshes/Scenery/Boat", 1.0, 1.4, 2.1)]
# Looks kept in each piece: the road builder shows one per placed piece, so a stage that reuses a piece
# does not repeat its islands.
STRAIGHT_SETS = 4
TURN_SETS = 3


def _kind(r):
    """The kind drawn from `r` and its size: (name, mesh, size, footprint radius)."""
    name, path, lo, hi, radius = SCENERY[int(r(1) * len(SCENERY)) % len(SCENERY)]
    size = lo + (hi - lo) * r(4)
    return name, path, size, radius * size


def _thing(tag, r, x, z):
    """One item of the scenery at (x, z) on the sea, its kind, size and heading drawn from `r`."""
    name, path, size, _ = _kind(r)
    return visual(f"{name}{tag}", path, M["scenery"], position=(x, SEA_TOP, z), rotation=(0, 360 * r(5), 0),
                  scale=(size, size, size))


def _cloud(seed, x, z):
    size = 2.5 + 2 * _rand(seed, 97)
    return visual("Cloud", "Meshes/Scenery/Cloud", M["cloud"], position=(x, 14 + 8 * _rand(seed, 95), z),
                  rotation=(0, 40 * _rand(seed, 94) - 20, 0), scale=(size, size * 0.8, size))


def straight_scenery(seed):
    """A few things on the sea on either side of a straight piece, well away from the road, and a cloud."""
    items = []
    for side in (-1, 1):
        # Two to four slots a side, further out each; some stay empty.
        for k in range(2 + int(_rand(seed, side * 7) * 3)):
            r = lambda j: _rand(seed, side * 100 + k * 10 + j)
            if r(0) < 0.3:
                continue
            x = side * (6.5 + _kind(r)[3] + 7 * r(2) + 7 * k)
            items.append(_thing(f"{'L' if side < 0 else 'R'}{k}", r, x, -8 + 16 * r(3)))
    if _rand(seed, 99) < 0.6:
        side = -1 if _rand(seed, 98) < 0.5 else 1
        items.append(_cloud(seed, side * (18 + 14 * _rand(seed, 96)), 16 * _rand(seed, 93) - 8))
    return items


def turn_scenery(seed, side, pivot_x, outer):
    """Things on the sea round the outside of a turn: in the quarter beyond its outer wall, clear of the
    roads before and after it."""
    items = []
    # The quarter from the old road's direction round to the new one (angles about the pivot).
    a_lo, a_hi = (90, 180) if side > 0 else (0, 90)
    for k in range(2 + int(_rand(seed, 7) * 3)):
        r = lambda j: _rand(seed, k * 10 + j)
        reach = _kind(r)[3]
        radius = outer + 1.5 + reach + 14 * r(2)
        margin = math.degrees(math.asin(min(1.0, (reach + 0.5) / radius))) + 2
        a = math.radians(a_lo + margin + (a_hi - a_lo - 2 * margin) * (k + r(3)) / 4.5)
        items.append(_thing(str(k), r, pivot_x + radius * math.cos(a), radius * math.sin(a)))
    if _rand(seed, 99) < 0.5:
        a = math.radians((a_lo + a_hi) / 2 + 30 * (_rand(seed, 96) - 0.5))
        items.append(_cloud(seed, pivot_x + 26 * math.cos(a), 26 * math.sin(a)))
    return items


def scenery(seed, make, sets):
    """The piece's scenery looks, the first shown until the road builder picks one. Only seen: no
    colliders, no shadows."""
    return obj("Scenery", components=[{"type": "VariantPicker"}],
               children=[obj(f"Set{k}", active=None if k == 0 else False, children=make(f"{seed}#{k}")) for k in range(sets)])


def straight_shell(seed="road"):
    """Floor with curbs, side walls, a centre stripe, a support pillar and the scenery round an ordinary piece."""
    parts = [
        solid_box("Floor", (0, -0.3, 0), (2 * HALF, 0.6, 18), M["floor"]),
        visual("StripeA", BOX, M["floorStripe"], position=(0, 0.005, -4.5), scale=(0.35, 0.02, 6)),
        visual("StripeB", BOX, M["floorStripe"], position=(0, 0.005, 4.5), scale=(0.35, 0.02, 6)),
    ] + curbs(18) + side_walls(18) + pillar(0, 0, 2.2) + [
        trigger_road((0, 1.5, 0), (2 * HALF, 3, 18)),
        scenery(seed, straight_scenery, STRAIGHT_SETS),
    ]
    return parts


def food(name, x, z, value=10):
    return {"template": "Elements/Food", "name": name, "position": [x, 0, z]}


def piece(group, road, elements, description):
    write(f"Elements/Roads/Group_{group}/Road_{road}.json",
          obj(f"Road_{road}", components=[], children=straight_shell(f"{group}-{road}") + [obj("Elements", children=elements)]))
    return description


def food_line(prefix, x, z0, z1, step=2.0):
    items, z, i = [], z0, 0
    while z <= z1 + 1e-6:
        items.append(food(f"{prefix}{i}", x, z))
        z += step
        i += 1
    return items


def turn_piece(side):
    """side +1: right turn (pivot at +5.1), -1: left turn (pivot at -5.1)."""
    s = side
    pivot_x = PIVOT * s
    inner_r, outer_r = PIVOT - HALF, PIVOT + HALF
    # The floor covers the quarter between the old road's far end and the new road's near end.
    floor_center_x = (pivot_x - s * outer_r + pivot_x) / 2
    # Arcs from the old road's direction (+Z) round to the new one (+X for right, -X for left), on the wall's
    # middle line; short pieces, so that the heading following them changes a little at a time.
    a0 = 180 if s > 0 else 0
    outer = arc_points(pivot_x, 0, outer_r + WALL_T / 2, a0, 90, 30)
    inner_model = visual("InnerPost", CYLINDER, M["wallRight"] if s > 0 else M["wallLeft"], position=(pivot_x, WALL_H / 2, 0),
                         scale=(2 * inner_r, WALL_H, 2 * inner_r))
    # The inner wall is a round post about the pivot: a smooth surface for the wall ray in a right turn. It
    # stays a hair inside the straight walls' line, so the ray never meets its curve before the turn
    # begins (which would turn the heading the wrong way first).
    post_r = inner_r - 0.02
    inner = obj("InnerWall", position=(pivot_x, 1.0, 0), layer="CameraRay" if s > 0 else None, components=[
        {"type": "CapsuleCollider", "radius": post_r, "height": 2 * post_r + 2 * WALL_H}])
    outer_layer = None if s > 0 else "CameraRay"
    outer_mat = M["wallLeft"] if s > 0 else M["wallRight"]
    # Curbs and caps as on the straights, named by the side they are on: in a right turn the outer wall is the
    # left one. The bands are quarter circles from +X to +Z about the pivot, turned onto this turn's quarter.
    outer_side, inner_side = ("Left", "Right") if s > 0 else ("Right", "Left")
    band = dict(position=(pivot_x, 0, 0), rotation=(0, -90 if s > 0 else 0, 0))
    edges = [
        visual(f"Curb{outer_side}", "Meshes/Road/TurnCurbOuter", M["curb"], **band),
        visual(f"Curb{inner_side}", "Meshes/Road/TurnCurbInner", M["curb"], **band),
        visual(f"WallCap{outer_side}", "Meshes/Road/TurnCapOuter", M[f"wallCap{outer_side}"], position=(pivot_x, WALL_H, 0),
               rotation=band["rotation"]),
        visual(f"WallCap{inner_side}", CYLINDER, M[f"wallCap{inner_side}"], position=(pivot_x, WALL_H, 0),
               scale=(2 * inner_r + 0.1, 0.16, 2 * inner_r + 0.1)),
    ]
    children = [
        # The floor's collider is the quarter's square; what shows is the road between the walls only, so no
        # corner of paving sticks out past the outer wall.
        obj("Floor", position=(floor_center_x, -0.3, outer_r / 2), scale=(outer_r, 0.6, outer_r), components=[box_collider()]),
        visual("FloorTop", "Meshes/Road/TurnFloor", M["floorTurn"], **band),
        obj("OuterWall", children=wall_segments("Outer", outer, WALL_H, WALL_T, outer_mat, layer=outer_layer)),
        inner, inner_model,
    ] + edges + pillar(floor_center_x, outer_r / 2, 2.6) + [
        trigger_road((floor_center_x, 1.5, outer_r / 2), (outer_r, 3, outer_r)),
        scenery(f"Z-{'R' if s > 0 else 'L'}", lambda seed: turn_scenery(seed, s, pivot_x, outer_r + WALL_T), TURN_SETS),
    ]
    road = "R" if s > 0 else "L"
    write(f"Elements/Roads/Group_Z/Road_{road}.json", obj(f"Road_{road}", children=children))


def obstacle(kind, name, x, z):
    return {"template": f"Elements/Obstacles/{kind}", "name": name, "position": [x, 0, z]}


def pieces():
    # Group A: food, and coins beside it.
    piece("A", 1, food_line("Food", 0, -7, 7) + coin_line("CoinL", -2.4, -6, -1.5) + coin_line("CoinR", 2.4, 1.5, 6),
          "a line of food down the middle")
    piece("A", 2, food_line("FoodL", -2, -7, -1) + food_line("FoodR", 2, 1, 7) + coin_line("CoinR", 2, -7, -2.5)
          + coin_line("CoinL", -2, 2.5, 7), "food left, then right; coins the other way")
    piece("A", 3, [food(f"Food{i}", [-2.2, 0, 2.2, 0, -2.2, 0, 2.2, 0][i], -7 + 2 * i) for i in range(8)]
          + coin_arc("Coin", 2.6, -2.6, -8, 8, 9), "a food zig-zag across an arc of coins")
    # Group B: one deadly or costly obstacle each, with food and coins around it.
    piece("B", 1, [obstacle("DeadBox1", "DeadBox", 0, 0)] + food_line("FoodL", -2.4, -6, 6, 3) + food_line("FoodR", 2.4, -6, 6, 3)
          + coin_line("Coin", 0, 2.5, 7), "a deadly spike block in the middle")
    piece("B", 2, [obstacle("DeadBox2", "Crate1", -2.0, -3), obstacle("DeadBox2", "Crate2", 2.0, 3)]
          + food_line("Food", 0, -7, 7, 3.5) + coin_line("CoinR", 2.4, -6, 0.5) + coin_line("CoinL", -2.4, 5, 8),
          "two crates that cost food")
    # The bar sweeps the left two thirds; the right lane stays open.
    piece("B", 3, [obstacle("RotateBox", "Spinner", -0.9, 0)]
          + food_line("FoodA", 0, -8, -5, 1.5) + food_line("FoodB", 0, 5, 8, 1.5) + coin_line("Coin", 2.5, 5, 8),
          "a spinning bar")
    # Group C: lifting hammer, a board to go round, and a mix.
    piece("C", 1, [obstacle("LiftingBox", "Lift", 0, 0)] + food_line("Food", 0, -8, -4, 2) + food_line("FoodAfter", 0, 4, 8, 2)
          + coin_line("CoinL", -2, -7, -3) + coin_line("CoinR", 2, 3.5, 8), "a lifting hammer to time")
    piece("C", 2, [obstacle("Board", "BoardL", -HALF / 2, -3), obstacle("Board", "BoardR", HALF / 2, 4)]
          + food_line("FoodR", 2, -7, -4, 1.5) + food_line("FoodL", -2, 1, 7, 1.5) + coin_line("CoinR", 2.2, -2.5, 2),
          "boards to steer round")
    piece("C", 3, [obstacle("DeadBox2", "Crate", 0, -4), obstacle("DeadBox1", "DeadL", -(HALF - 0.75), 4),
                   obstacle("DeadBox1", "DeadR", HALF - 0.75, 4)]
          + food_line("Food", 0, 1, 8, 1.75) + coin_line("CoinL", -2.4, -8, -1) + coin_line("CoinR", 2.4, -8, -1),
          "a crate, then a gate of spikes")
    # Group D: gold, slow floors and push boxes.
    gfb.pieces(piece, food_line, obstacle)
    turn_piece(+1)
    turn_piece(-1)


# ---- pickups and obstacles ---------------------------------------------------------------------------

def elements(food_models):
    gfb.templates()
    models = [obj(name, active=(i == 0), position=(0, 0.9, 0), scale=(1.1, 1.1, 1.1),
                  components=[mesh(path, mat, shadow=True)]) for i, (name, path, mat) in enumerate(food_models)]
    write("Elements/Food.json", obj("Food", tag="MyFood", components=[
        {"type": "SphereCollider", "isTrigger": True, "radius": 0.7, "center": [0, 0.9, 0]},
        {"type": "MyFood", "rotateSpeed": 2.0, "foodValue": 10, "m_listFoods": [m["name"] for m in models]},
    ], children=models))

    spikes = [visual(f"Spike{i}", CONE, M["spike"], position=(x, 1.75, z), scale=(0.35, 0.5, 0.35))
              for i, (x, z) in enumerate([(-0.45, -0.45), (0.45, -0.45), (-0.45, 0.45), (0.45, 0.45), (0, 0)])]
    write("Elements/Obstacles/DeadBox1.json", obj("DeadBox1", tag="MyDeadBox_1", components=[box_collider((1.5, 1.5, 1.5), (0, 0.75, 0))], children=[
        visual("Block", BOX, M["dead1"], position=(0, 0.75, 0), scale=(1.5, 1.5, 1.5), shadow=True)] + spikes))

    write("Elements/Obstacles/DeadBox2.json", obj("DeadBox2", tag="MyDeadBox_2", components=[box_collider((2.0, 1.3, 1.3), (0, 0.65, 0))], children=[
        visual("Crate", BOX, M["dead2"], position=(0, 0.65, 0), scale=(2.0, 1.3, 1.3), shadow=True),
        visual("BandA", BOX, M["dead2Band"], position=(-0.6, 0.65, 0), scale=(0.2, 1.34, 1.34)),
        visual("BandB", BOX, M["dead2Band"], position=(0.6, 0.65, 0), scale=(0.2, 1.34, 1.34))]))

    # The spinning bar is the tagged part; the hub it turns on is a plain solid post.
    bar = 2 * (HALF - 0.9) - 0.2
    write("Elements/Obstacles/RotateBox.json", obj("RotateBox", children=[
        obj("Hub", position=(0, 0.5, 0), scale=(0.7, 1.0, 0.7), components=[
            mesh(CYLINDER, M["rotateHub"]), {"type": "CapsuleCollider", "radius": 0.5, "height": 1.0}]),
        obj("Bar", tag="MyRotateBox", position=(0, 0.7, 0), components=[
            {"type": "MyRotateBox", "rotateSpeed": 2.0}, box_collider((bar, 0.6, 0.6))], children=[
            visual("BarModel", BOX, M["rotate"], scale=(bar, 0.6, 0.6), shadow=True)])]))

    # Two half-width hammers fall in turn, half a cycle apart: each is low for under half a second of its
    # two, so whenever the runner arrives one side stays up while it passes beneath. The frame's posts
    # stand on the walls and are solid.
    head_w = HALF - 0.1
    post_x = HALF + WALL_T / 2

    def fall(t0, x):
        up, down = [r(x), 4.6, 0], [r(x), 0.6, 0]
        return [{"t": 0.0, "v": up}, {"t": t0, "v": up}, {"t": t0 + 0.2, "v": down},
                {"t": t0 + 0.4, "v": down}, {"t": t0 + 0.7, "v": up}, {"t": 2.0, "v": up}]
    write("Anims/Elements/lift.anim.json", {
        "length": 2.0, "wrapMode": "loop",
        "curves": [{"path": "HammerL", "property": "position", "interpolation": "smooth", "keys": fall(0.2, -HALF / 2)},
                   {"path": "HammerR", "property": "position", "interpolation": "smooth", "keys": fall(1.2, HALF / 2)}]})

    def hammer(name, x):
        return obj(name, tag="MyLiftingBox", position=(x, 4.6, 0),
                   components=[{"type": "MyLiftingBox", "lifting": name}, box_collider((head_w, 1.2, 1.0))], children=[
            visual("Model", BOX, M["lift"], scale=(head_w, 1.2, 1.0), shadow=True),
            visual("Stripe", BOX, M["liftStripe"], scale=(head_w + 0.05, 0.25, 1.05))])
    write("Elements/Obstacles/LiftingBox.json", obj("LiftingBox", components=[
        {"type": "Animation", "clip": "Anims/Elements/lift", "clips": ["Anims/Elements/lift"], "playAutomatically": True,
         "cullWhenFar": True}], children=[
        solid_box("PostL", (-post_x, 3.0, 0), (WALL_T, 6.0, 0.6), M["lift"]),
        solid_box("PostR", (post_x, 3.0, 0), (WALL_T, 6.0, 0.6), M["lift"]),
        visual("Beam", BOX, M["liftStripe"], position=(0, 6.1, 0), scale=(2 * post_x + WALL_T, 0.35, 0.6)),
        hammer("HammerL", -HALF / 2), hammer("HammerR", HALF / 2)]))

    # A board fills half the road; its edge trim is inside its collider.
    board_w = HALF
    write("Elements/Obstacles/Board.json", obj("Board", tag="MyBoard", components=[box_collider((board_w, 2.125, 0.4), (0, 2.125 / 2, 0))], children=[
        visual("Panel", BOX, M["board"], position=(0, 1.0, 0), scale=(board_w - 0.1, 2.0, 0.35), shadow=True),
        visual("Edge", BOX, M["boardEdge"], position=(0, 2.05, 0), scale=(board_w, 0.15, 0.4))]))


# ---- effects -------------------------------------------------------------------------------------------

def burst(name, start, end, count=24, speed=(3, 6), life=(0.5, 0.9), size=(0.35, 0.08), gravity=9, spread=70):
    write(f"Effects/{name}.json", obj(name, components=[{
        "type": "ParticleEmitter", "burstCount": count, "duration": 0.1, "speedMin": speed[0], "speedMax": speed[1],
        "lifetimeMin": life[0], "lifetimeMax": life[1], "startSize": size[0], "endSize": size[1], "gravity": gravity,
        "spread": spread, "startColor": start, "endColor": end, "shapeRadius": 0.3, "destroyWhenDone": True}]))


SHARD = "Meshes/Effects/Shard"
STAR = "Meshes/Effects/Star"
SPARKLE = "Particles/sparkle"
FLASH = "Particles/burst"
# Hit effects are shown 2.5 above the runner's feet: their pieces start at its chest and land on the road.
HIT_HEIGHT = 2.5


def particles(name, start, end, count, speed, life, size, gravity=0.0, spread=70, position=(0, 0, 0), texture=None,
              radius=0.3, drag=0.0, destroy=True):
    c = {"type": "ParticleEmitter", "burstCount": count, "duration": 0.05, "speedMin": speed[0], "speedMax": speed[1],
         "lifetimeMin": life[0], "lifetimeMax": life[1], "startSize": size[0], "endSize": size[1], "gravity": gravity,
         "spread": spread, "startColor": start, "endColor": end, "shapeRadius": radius, "drag": drag,
         "destroyWhenDone": destroy}
    if texture:
        c["texture"] = texture
    return obj(name, position=position, components=[c])


def debris(meshes, materials, count, size, speed, life=1.1, spread=75, center=(0, -1.3, 0), ground=-HIT_HEIGHT, spin=600,
           radius=0.45, gravity=18):
    return {"type": "Debris", "meshes": meshes, "materials": materials, "count": count, "sizeMin": size[0],
            "sizeMax": size[1], "speedMin": speed[0], "speedMax": speed[1], "spread": spread, "center": list(center),
            "groundOffset": ground, "lifetime": life, "spin": spin, "shapeRadius": radius, "gravity": gravity,
            "bounce": 0.35, "destroyWhenDone": True}


def smash(name, meshes, materials, spark_colour, dust_colour="#FFFFFFD0"):
    """An obstacle breaking: chunks in its colours that fly, tumble and land, a white flash, sparks and dust.
    The chunks live longest, so the root (their emitter) outlives its children."""
    write(f"Effects/{name}.json", obj(name, components=[
        debris(meshes, materials, count=16, size=(0.16, 0.42), speed=(4.5, 8.5))], children=[
        particles("Flash", "#FFFFFFF0", "#FFF3C000", 1, (0, 0), (0.16, 0.16), (1.6, 3.0), position=(0, -1.2, 0),
                  texture=FLASH, radius=0),
        particles("Sparks", spark_colour, "#FF6F0000", 14, (6, 10), (0.2, 0.38), (0.28, 0.04), gravity=12, spread=85,
                  position=(0, -1.2, 0), texture=SPARKLE),
        particles("Dust", dust_colour, "#FFFFFF00", 9, (1.0, 2.4), (0.45, 0.75), (0.7, 1.5), gravity=-1.0, spread=90,
                  position=(0, -2.1, 0), radius=0.6, drag=1.5),
    ]))


def effects():
    # Eating: a warm pop round the mouth: gold sparkles and little stars, a soft glow, crumbs that fall away.
    write("Effects/chishiwu.json", obj("chishiwu", components=[{
        "type": "ParticleEmitter", "burstCount": 9, "duration": 0.05, "speedMin": 1.6, "speedMax": 3.0,
        "lifetimeMin": 0.35, "lifetimeMax": 0.6, "startSize": 0.42, "endSize": 0.06, "gravity": -1.5, "spread": 80,
        "startColor": "#FFE680", "endColor": "#FF9A3C00", "shapeRadius": 0.35, "drag": 1.0, "texture": SPARKLE,
        "destroyWhenDone": True}], children=[
        particles("Glow", "#FFF1B0B0", "#FFC06000", 1, (0, 0), (0.22, 0.22), (0.9, 1.6), position=(0, -0.25, 0.2), radius=0),
        particles("PinkSparkles", "#FF7FB0", "#FF4F8A00", 3, (1.2, 2.0), (0.4, 0.55), (0.3, 0.12), gravity=-2.5, spread=50,
                  texture=SPARKLE, radius=0.25),
        obj("Crumbs", position=(0, -0.3, 0.25), components=[
            debris([SHARD, STAR], ["Materials/Effects/Orange", "Materials/Effects/Yellow"], count=6, size=(0.06, 0.11),
                   speed=(1.8, 3.2), life=0.5, spread=70, center=(0, 0, 0), ground=-1.5, spin=720, radius=0.15, gravity=14)]),
    ]))
    smash("broken_red", [SHARD, SHARD, CONE], [M["dead1"], M["dead2"], M["spike"], M["dead2Band"]], "#FFE082")
    smash("broken_blue", [SHARD, SHARD, SHARD], [M["rotate"], M["rotateHub"], M["rotate"], "Materials/Effects/White"], "#B3E5FC")
    smash("broken_green", [BOX, SHARD], [M["board"], M["boardEdge"]], "#DCEDC8")
    smash("broken_black", [SHARD, BOX], [M["lift"], M["liftStripe"]], "#FFE082", dust_colour="#E0E0E0D0")
    # A runner stopped by a board: a few stars where it bumps.
    write("Effects/bump.json", obj("bump", components=[{
        "type": "ParticleEmitter", "burstCount": 5, "duration": 0.05, "speedMin": 1.5, "speedMax": 2.6,
        "lifetimeMin": 0.3, "lifetimeMax": 0.45, "startSize": 0.36, "endSize": 0.08, "gravity": 2, "spread": 60,
        "startColor": "#FFF59D", "endColor": "#FFB30000", "shapeRadius": 0.2, "texture": SPARKLE,
        "destroyWhenDone": True}]))
    gfb.effects(burst)
    # Fireworks loop while shown; the finish area keeps them.
    write("Effects/Fireworks.json", obj("Fireworks", components=[{
        "type": "ParticleEmitter", "burstCount": 40, "rate": 0, "duration": 0.8, "loop": True, "speedMin": 5, "speedMax": 8,
        "lifetimeMin": 0.8, "lifetimeMax": 1.3, "startSize": 0.4, "endSize": 0.1, "gravity": 4, "drag": 0.8, "spread": 35,
        "startColor": "#FFEE58", "endColor": "#FF408100", "destroyWhenDone": False}]))


# ---- stage table -----------------------------------------------------------------------------------------

STAGES = [
    "A-1,D-1,A-3,A-1",                                                # 1: food and gold
    "A-1,A-3,Z-R,A-2,A-1",                                            # 2: a right turn
    "A-1,A-2,Z-L,A-3,A-1,A-2",                                        # 3: a left turn
    "A-1,B-1,A-2,B-1,A-3",                                            # 4: deadly spikes
    "A-1,D-2,A-3,D-3,A-2",                                            # 5: slow floors
    "A-2,D-4,A-1,D-4,A-3",                                            # 6: push boxes
    "A-3,B-2,A-1,Z-R,B-2,A-2",                                        # 7: crates cost food
    "A-1,B-3,A-2,Z-L,B-3,A-1",                                        # 8: spinning bars
    "A-1,A-3,D-8,A-1,D-6,D-7,A-2",                                    # 9: full food turns angry
    "A-2,C-1,A-1,C-1,Z-R,A-3",                                        # 10: lifting hammers
    "A-1,C-2,A-3,Z-L,C-2,A-2,B-1",                                    # 11: boards
    "A-2,D-5,B-2,Z-R,D-2,C-3,D-4",                                    # 12: boxes, floors and crates
    "A-1,B-3,Z-L,C-1,A-2,Z-R,B-2,D-3,A-3",                            # 13: two turns
    "A-3,D-8,A-1,D-6,Z-R,Z-R,A-1,C-2,B-3,D-4,A-2",                    # 14: angry through a double turn
    "A-1,B-2,C-1,Z-L,D-5,B-3,Z-R,C-3,D-2,B-1,A-2",                    # 15: everything
    "A-2,C-2,D-8,A-1,D-6,D-7,Z-R,C-1,D-2,Z-L,B-2,C-3,Z-R,D-4,B-3,A-3",  # 16: the long one
]


def stage_table():
    write("Configs/stage.json", {f"stage_{i + 1}": s for i, s in enumerate(STAGES)})
