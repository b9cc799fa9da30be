"""The finish: the sandbag and its clips, the lamp template with its 40 looks, the lamp column with the chest,
the fight effects, the flying coin and the result panel.

The column stands beside the bag, under the finish area, so it follows the finish of every stage. Lamp k's
origin is 2.2 k above the column's foot and the bag's root stands on the same floor, so a lamp lights when
its foot is at most 4 above the bag's foot.
"""
import colorsys

from common import BOX, CYLINDER, SPHERE, box_collider, material, obj, visual, write

ROUNDED = "Meshes/Primitives/RoundedBox"
CAPSULE = "Meshes/Primitives/Capsule"

LAMPS = 39
LAMP_W, LAMP_H = 3.8, 1.95  # 0.25 of gap under a 2.2 spacing
COLUMN_POS = (-2.95, 0, 6)  # in the finish area, level with the bag at (0, 0, 6)
CHEST_HEIGHT = 87.4


def lamp_colour(k):
    """Lit lamps run round the colour wheel from fresh green at x1 to hot magenta at x20."""
    h = (120 - 200 * k / (LAMPS - 1)) % 360 / 360
    rr, gg, bb = colorsys.hsv_to_rgb(h, 0.75, 1.0)
    return "#%02X%02X%02X" % (round(rr * 255), round(gg * 255), round(bb * 255))


def lamp_materials():
    looks = [material("Materials/Lamps/Off", "#4B4F6B")]
    looks += [material(f"Materials/Lamps/Lit_{k:02d}", lamp_colour(k), shader="unlit") for k in range(LAMPS)]
    return looks


def lamp_template():
    looks = lamp_materials()
    frame = material("Materials/Lamps/Frame", "#2E2A45")
    write("Elements/MyLamp.json", obj("MyLamp", components=[
        {"type": "MyLamp", "meshRenderer": "Body", "numberTxt": "Number", "materials": looks},
    ], children=[
        visual("Frame", ROUNDED, frame, position=(0, LAMP_H / 2 + 0.1, 0.12), scale=(LAMP_W + 0.25, LAMP_H + 0.1, 0.4)),
        visual("Body", ROUNDED, looks[0], position=(0, LAMP_H / 2 + 0.1, 0), scale=(LAMP_W, LAMP_H - 0.1, 0.5)),
        obj("Number", position=(0, LAMP_H / 2 + 0.1, -0.3), components=[
            {"type": "TextMesh", "text": "x1", "characterSize": 1.25, "color": "#FFFFFF", "outlineColor": "#2E2A45",
             "outlineWidth": 0.12, "bold": True, "font": "Fonts/Display"}]),
    ]))


# ---- sandbag -----------------------------------------------------------------------------------------

def sandbag_clips():
    """"punch" knocks the bag back from its foot and lets it sway home; "punchback" is the bigger recoil
    when the rise ends. Both end upright, where the next stage finds the bag."""
    def tilt(keys):
        return {"path": "Bag/Model", "property": "rotation", "interpolation": "smooth",
                "keys": [{"t": t, "v": [a, 0, 0]} for t, a in keys]}

    def squash(keys):
        return {"path": "Bag/Model", "property": "scale", "interpolation": "smooth",
                "keys": [{"t": t, "v": [w, h, w]} for t, w, h in keys]}

    write("Anims/Sandbag/punch.anim.json", {"length": 0.8, "wrapMode": "once", "curves": [
        tilt([(0, 0), (0.1, 16), (0.32, -7), (0.55, 3), (0.8, 0)]),
        squash([(0, 1, 1), (0.08, 1.12, 0.92), (0.25, 0.97, 1.03), (0.8, 1, 1)])]})
    write("Anims/Sandbag/punchback.anim.json", {"length": 1.2, "wrapMode": "once", "curves": [
        tilt([(0, 0), (0.15, -24), (0.45, 14), (0.75, -6), (1.0, 2), (1.2, 0)]),
        squash([(0, 1, 1), (0.12, 0.9, 1.12), (0.4, 1.06, 0.95), (1.2, 1, 1)])]})


def sandbag():
    leather = material("Materials/Finish/BagLeather", "#E53935")
    band = material("Materials/Finish/BagBand", "#FAFAFA")
    dark = material("Materials/Finish/BagBase", "#37474F")
    star = material("Materials/Finish/BagStar", "#FFD54F")
    model = obj("Model", children=[
        visual("Base", CYLINDER, dark, position=(0, 0.12, 0), scale=(1.9, 0.24, 1.9), shadow=True),
        visual("Column", CYLINDER, leather, position=(0, 1.4, 0), scale=(1.55, 2.3, 1.55), shadow=True),
        visual("BandLow", CYLINDER, band, position=(0, 0.55, 0), scale=(1.6, 0.16, 1.6)),
        visual("BandHigh", CYLINDER, band, position=(0, 2.3, 0), scale=(1.6, 0.16, 1.6)),
        visual("Top", SPHERE, leather, position=(0, 2.55, 0), scale=(1.55, 0.45, 1.55)),
        visual("Star", "Meshes/Effects/Star", star, position=(0, 1.45, -0.78), scale=(0.9, 0.9, 0.9)),
    ])
    body = obj("Bag", components=[
        {"type": "Rigidbody", "isKinematic": True, "mass": 2},
        {"type": "CapsuleCollider", "radius": 0.8, "height": 2.8, "center": [0, 1.4, 0]},
    ], children=[model])
    return obj("SandBag", position=(0, 0, 6), components=[
        {"type": "Animation", "clips": ["Anims/Sandbag/punch", "Anims/Sandbag/punchback"],
         "playAutomatically": False},
        {"type": "MySandBag", "dump": "sandbag", "sandbagAni": "/FinishPlant/SandBag",
         "sandbagRigidBody": "/FinishPlant/SandBag/Bag", "flyspeed": 30, "maxFlyHight": 88},
    ], children=[body])


# ---- lamp column and chest -------------------------------------------------------------------------

def chest():
    wood = material("Materials/Finish/ChestWood", "#8D5524")
    trim = material("Materials/Finish/ChestTrim", "#FFC107")
    gold = material("Materials/Finish/ChestGold", "#FFE066", shader="unlit")
    return obj("Chest", position=(0, CHEST_HEIGHT, 0), children=[
        visual("Box", ROUNDED, wood, position=(0, 0.75, 0), scale=(3.2, 1.5, 2.2)),
        visual("Gold", SPHERE, gold, position=(0, 1.55, 0.1), scale=(2.7, 0.7, 1.7)),
        visual("Lid", ROUNDED, wood, position=(0, 2.35, 1.15), rotation=(-62, 0, 0), scale=(3.3, 0.35, 2.2)),
        visual("BandL", BOX, trim, position=(-1.0, 0.75, 0), scale=(0.25, 1.56, 2.26)),
        visual("BandR", BOX, trim, position=(1.0, 0.75, 0), scale=(0.25, 1.56, 2.26)),
        visual("Lock", BOX, trim, position=(0, 1.05, -1.14), scale=(0.5, 0.6, 0.12)),
    ])


def lamp_column():
    post = material("Materials/Finish/ColumnPost", "#3A2E5C")
    top = (LAMPS - 1) * 2.2 + LAMP_H + 0.2
    return obj("Lamps", position=COLUMN_POS, components=[
        {"type": "MyLamps", "dump": "lamps", "startPos": [0, 0, 0], "chestGZ": "/FinishPlant/Lamps/Chest"},
    ], children=[
        visual("Post", BOX, post, position=(0, top / 2, 0.45), scale=(LAMP_W + 0.6, top, 0.4)),
        visual("Cap", BOX, post, position=(0, top + 0.15, 0.1), scale=(LAMP_W + 1.2, 0.3, 1.6)),
        chest(),
    ])


# ---- effects --------------------------------------------------------------------------------------------

def emitter(**fields):
    base = {"type": "ParticleEmitter", "destroyWhenDone": True}
    base.update(fields)
    return base


def effects():
    # The hit on the bag's front, toward the runner: a splash of stars opening toward the camera.
    write("Effects/punch_normal.json", obj("punch_normal", position=(0, 1.5, -0.85), rotation=(-90, 0, 0), components=[
        emitter(burstCount=18, duration=0.1, speedMin=3, speedMax=6, lifetimeMin=0.25, lifetimeMax=0.45, startSize=0.45,
                endSize=0.05, gravity=2, spread=70, startColor="#FFFFFF", endColor="#FFD54F00", shapeRadius=0.15)]))
    # The finisher's charge in the fist: embers drawn up for as long as the wind-up lasts.
    write("Effects/punch_ready.json", obj("punch_ready", components=[
        emitter(burstCount=6, rate=45, duration=1.7, speedMin=0.4, speedMax=1.2, lifetimeMin=0.3, lifetimeMax=0.6,
                startSize=0.35, endSize=0.02, gravity=-3, spread=180, startColor="#FFEB3B", endColor="#FF572200",
                shapeRadius=0.35, followEmitter=True)]))
    # The uppercut's blast, thrown up from the fist; in the slow motion it blooms for a long while.
    write("Effects/shenglong_bj.json", obj("shenglong_bj", components=[
        emitter(burstCount=70, duration=0.1, speedMin=5, speedMax=12, lifetimeMin=0.5, lifetimeMax=1.0, startSize=0.7,
                endSize=0.08, gravity=3, drag=1.2, spread=55, startColor="#FFF59D", endColor="#FF3D0000",
                shapeRadius=0.3, followEmitter=True)], children=[
        obj("Ring", components=[
            emitter(burstCount=36, duration=0.1, speedMin=6, speedMax=7, lifetimeMin=0.35, lifetimeMax=0.5,
                    startSize=0.5, endSize=0.1, gravity=0, spread=90, startColor="#FFFFFF", endColor="#FFCA2800",
                    followEmitter=True)])]))
    # The chest's treasure: gold thrown up and raining down, with white glints.
    write("Effects/Max_gold.json", obj("Max_gold", components=[
        emitter(burstCount=60, duration=0.1, speedMin=8, speedMax=15, lifetimeMin=1.2, lifetimeMax=1.8, startSize=0.8,
                endSize=0.5, gravity=9, spread=45, startColor="#FFD54F", endColor="#FFB300", shapeRadius=0.8)], children=[
        obj("Glints", components=[
            emitter(burstCount=30, duration=0.1, speedMin=4, speedMax=9, lifetimeMin=0.5, lifetimeMax=0.9, startSize=0.5,
                    endSize=0.05, gravity=2, spread=80, startColor="#FFFFFF", endColor="#FFF17600")])]))
    # One flying coin of the result panel's shower (a widget under the interface's canvas).
    write("Effects/GoldImage.json", obj("GoldImage", layer="UI", components=[
        {"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5],
         "anchoredPosition": [0, 0], "sizeDelta": [96, 96]},
        {"type": "Image", "sprite": "UI/Hud/coin", "color": "#FFFFFF", "raycastTarget": False}]))


def content():
    lamp_template()
    sandbag_clips()
    effects()


# ---- result panel -------------------------------------------------------------------------------------

def success_panel(purse_width, purse_left_landscape, purse_y):
    """The result panel under the canvas, and the purse point the coins fly to (a direct child of the
    canvas, so its local position is in the frame the coins move in: the purse's coin, 50 in from its left
    end). The run's rows stay shown above the panel: on a phone its blocks stack below them with the two
    buttons side by side; on a landscape screen the title and reward stand left of them and the buttons
    below them."""
    from scene import SAFE_MARGIN, bind, button, image, label, landscape, rect, safe, ui  # the interface's widget builders

    arrow = ui("rateArrow", rect((0.5, 0.5), (180, 70), (80, 96)), image("UI/Success/rate_arrow"))
    # The scale keeps the arrow's units (its art is drawn one pixel per unit) and is shown larger.
    scale = ui("RateScale", rect((0.5, 0.5), (0, -185), (500, 120)), image("UI/Success/rate_scale"), children=[arrow])
    scale["scale"] = [1.3, 1.3, 1]
    center = ui("centerPanel", rect((0.5, 0.5), (0, -155), (880, 820)), children=[
        ui("Backing", rect(stretch=True), image("UI/Panels/panel_success")),
        label("Title", "REWARD", (0.5, 1.0), (0, -56), (700, 110), 70),
        ui("Chest", rect((0.5, 0.5), (0, 190), (260, 228)), image("UI/Success/chest")),
        ui("Coin", rect((0.5, 0.5), (-215, 25), (120, 120)), image("UI/Hud/coin")),
        label("successGoldText", "0", (0.5, 0.5), (75, 25), (400, 150), 120, align="MiddleLeft", outline_width=6.0),
        scale,
        label("Hint", "WATCH A VIDEO FOR A BONUS", (0.5, 0.5), (0, -330), (820, 70), 40),
    ])
    landscape(center, (0.5, 0.5), (-200, -195), (880, 820))
    panel = ui("successPanel", rect(stretch=True), {
        "type": "MySuccessPanel", "successStageText": "Safe/successStageText", "successGoldText": "Safe/centerPanel/successGoldText",
        "successImage": "Safe/successImage", "rateArrow": "Safe/centerPanel/RateScale/rateArrow", "awardBtn": "Safe/awardBtn",
        "nextBtn": "Safe/nextBtn", "centerPanel": "Safe/centerPanel", "goldEnd": "/Canvas/goldEnd",
    }, children=[
        ui("Dim", rect(stretch=True), image("UI/Panels/dim", "#000000A0", raycast=True)),
        # A phone's free height below the run's rows holds the whole panel.
        safe(
            landscape(ui("Rays", rect((0.5, 0.5), (0, 405), (1000, 1000)), image("UI/Success/rays", "#FFE082B0"),
                         {"type": "Rotator", "degreesPerSecond": [0, 0, 24], "useRealTime": True}), (0.5, 0.5), (-200, 340), (1000, 1000)),
            landscape(label("successStageText", "Stage 1", (0.5, 0.5), (0, 585), (420, 120), 84, outline_width=6.0),
                      (0.5, 0.5), (-200, 530), (420, 120)),
            landscape(ui("successImage", rect((0.5, 0.5), (0, 405), (800, 240)), image("UI/Success/success_banner")),
                      (0.5, 0.5), (-200, 340), (800, 240)),
            center,
            landscape(button("awardBtn", "UI/Buttons/btn_award", (0.5, 0.5), (-235, -735), (480, 180), ["OnAwardBtnClick"], "BONUS",
                             64, art_icon="left"), (0.5, 0.5), (520, -20), (480, 180)),
            landscape(button("nextBtn", "UI/Buttons/btn_next", (0.5, 0.5), (250, -735), (420, 160), ["OnNextBtnClick"], "NEXT", 60,
                             art_icon="right"), (0.5, 0.5), (520, -260), (420, 160)), fit=1872, landscape_fit=0),
    ], active=False)
    coin_y = purse_y - SAFE_MARGIN
    gold_end = landscape(ui("goldEnd", rect((1.0, 1.0), (-(SAFE_MARGIN + 18 + purse_width - 50), coin_y), (10, 10))),
                         (0.0, 1.0), (SAFE_MARGIN + purse_left_landscape + 50, coin_y), (10, 10))
    return panel, gold_end
