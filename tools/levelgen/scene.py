"""The main scene: the singletons, the road builder's finish area, the runner, the cameras and the interface.

Interface objects are named after the MainUI fields that hold them; the controls no field holds are
startBtn, nextBtn, awardBtn and shopBtn, and the settings panel's setCloseBtn and setDimBtn. Canvas units:
at least 1080 x 1920 on every screen shape (the canvas expands along the longer side), (0, 0) at the
centre; each panel's content sits in a SafeArea that keeps it clear of notches and system bars.
"""
import finish
import gold_floors_boxes
import roads
import shop
from common import BOX, CYLINDER, ROUNDED, box_collider, material, obj, solid_box, visual, write

UI_LAYER = "UI"
WHITE = "#FFFFFF"
INK = "#3A2E5C"  # outline colour of the big numbers and titles
FONT = "Fonts/Display"  # the rounded display face of every title, number and caption
SAFE_MARGIN = 24  # canvas units kept free inside the screen's safe area
FILLED = {"imageType": "Filled", "fillMethod": "Horizontal", "fillOrigin": "Start", "fillAmount": 0}


# ---- widget builders ---------------------------------------------------------------------------------

def rect(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), pivot=(0.5, 0.5), stretch=False):
    if stretch:
        return {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
                "anchoredPosition": [0, 0], "sizeDelta": [0, 0]}
    return {"type": "RectTransform", "anchorMin": list(anchor), "anchorMax": list(anchor), "pivot": list(pivot),
            "anchoredPosition": list(pos), "sizeDelta": list(size)}


def image(sprite=None, color=WHITE, raycast=False, enabled=True, **fill):
    c = {"type": "Image", "color": color, "raycastTarget": raycast}
    if sprite:
        c["sprite"] = sprite
    if not enabled:
        c["enabled"] = False
    c.update(fill)
    return c


def text(s, size=48, color=WHITE, align="MiddleCenter", bold=True, outline=INK, outline_width=4.0, face=FONT):
    """A text in the display face (`face` None: the system sans)."""
    t = {"type": "Text", "text": s, "fontSize": size, "color": color, "alignment": align, "bold": bold,
         "outlineColor": outline, "outlineWidth": outline_width, "raycastTarget": False}
    if face:
        t["font"] = face
    return t


def ui(name, rect_c, *components, children=None, active=None):
    return obj(name, layer=UI_LAYER, active=active, components=[rect_c] + list(components), children=children)


def landscape(o, anchor, pos, size, pivot=(0.5, 0.5), scale=0):
    """Gives `o` a second placement for screens wider than tall (`scale`: its scale there, 0 keeps it)."""
    c = {"type": "LandscapeRect", "anchorMin": list(anchor), "anchorMax": list(anchor), "pivot": list(pivot),
         "anchoredPosition": list(pos), "sizeDelta": list(size)}
    if scale:
        c["scale"] = scale
    o["components"].append(c)
    return o


def scaled(o, k):
    o["scale"] = [k, k, 1]
    return o


def label(name, s, anchor=(0.5, 0.5), pos=(0, 0), size=(600, 100), font=48, **kw):
    return ui(name, rect(anchor, pos, size), text(s, font, **kw))


def bind(method):
    return [{"target": "/Canvas", "method": "MainUI." + method}]


def button(name, sprite, anchor, pos, size, methods, caption=None, font=56, icon=None, children=None, art_icon=None):
    """A button: its sprite, an icon at the left (`icon`; or one the sprite draws itself, `art_icon` "left" or
    "right") and a caption in the room that leaves, padded off the sprite's rim."""
    kids = []
    pad = 44
    left = right = pad
    if icon:
        kids.append(ui("Icon", rect((0.0, 0.55), (pad + 44, 0), (88, 88)), image(icon)))
    if icon or art_icon == "left":
        left = pad + 96
    if art_icon == "right":
        right = pad + 96
    if caption:
        width = size[0] - left - right
        kids.append(ui("Label", rect((0.0, 0.55), (left + width / 2, 0), (width, size[1] - 40)), text(caption, font)))
    comps = [image(sprite, raycast=True), {"type": "Button", "onClick": [b for m in methods for b in bind(m)]}]
    return ui(name, rect(anchor, pos, size), *comps, children=kids + (children or []))


# A landscape screen shows the interface at this many units tall rather than the 1920 of a phone: the screens'
# blocks fit it (the taller windows scale themselves down into it), so everything draws larger there.
LANDSCAPE_HEIGHT = 1280
PURSE = (264, 96)
TOP_ROW = -92  # the gear's and the purse's centre below the safe area's top
PURSE_LEFT_LANDSCAPE = 150  # from the safe area's left edge, beside the gear
PROGRESS_SCALE = 0.76


def safe(*children, name="Safe", fit=0, landscape_fit=None):
    """The part of a full-screen panel inside the screen's safe area; `fit`: the height its content needs,
    scaled down to fit where less is free (landscape); `landscape_fit` the same for content laid out anew
    for landscape screens (0: none)."""
    area = {"type": "SafeArea", "margin": SAFE_MARGIN}
    if fit:
        area["fitHeight"] = fit
    if landscape_fit is not None:
        area["landscapeFitHeight"] = landscape_fit
    return ui(name, rect(stretch=True), area, children=list(children))


def toggle(name, icon, icon_off, caption, y, method):
    """One settings row: the icon is the toggle; on means off (music or sound muted, vibration off), and
    the crossed-out icon shows then."""
    return ui(name + "Row", rect((0.5, 0.5), (0, y), (620, 150)), children=[
        ui(name, rect((0.0, 0.5), (110, 0), (144, 144)), image(icon, raycast=True),
           {"type": "Toggle", "isOn": False, "graphic": "Muted", "onValueChanged": bind(method)}, children=[
            ui("Muted", rect(stretch=True), image(icon_off))]),
        label("Caption", caption, (0.5, 0.5), (110, 0), (360, 100), 54, align="MiddleLeft"),
    ])


# ---- the interface ---------------------------------------------------------------------------------------

# The MainUI fields that hold one object each; that object carries the field's name (statusImages, a
# list, holds Face0..Face6; uiCanvas is the root every path starts from).
MAIN_UI_FIELDS = [
    "stageText", "goldText", "stageGoldText", "stageNumber", "restartNumber", "failStageText", "handImg",
    "startNumber3", "startNumber2", "startNumber1", "foodPrgImage", "clickHandImage", "circleImage",
    "startPanel", "runPanel", "foodPanel", "clickPanel", "failPanel", "setPanel", "goldPanel",
    "restartBtn", "rebornBtn", "setBtn", "musicToggle", "soundToggle", "shakeToggle",
    "distanceSlider", "crazySlider", "successPanel", "waitAdPanel",
]


def paths_of(objects, name, parent):
    """Paths of every object of that name under `objects`, depth first."""
    found = []
    for o in objects:
        path = parent + "/" + o["name"]
        if o["name"] == name:
            found.append(path)
        found += paths_of(o.get("children", []), name, path)
    return found


def field_path(objects, field, parent):
    """The path of the one object named after a field; two or none is a mistake in the interface."""
    found = paths_of(objects, field, parent)
    if len(found) != 1:
        raise ValueError(f"{len(found)} objects named {field} in the interface")
    return found[0]


def canvas():
    faces = [ui(f"Face{i}", rect((0.0, 0.5), (-34, 4), (64, 64)), image(f"UI/Faces/face_{i}", enabled=(i == 3)))
             for i in range(7)]
    # Follows the runner's head; placed in the canvas's own frame, so it stays a direct child of the canvas.
    food_panel = ui("foodPanel", rect((0.5, 0.5), (0, 0), (220, 70)), children=[
        ui("Frame", rect((0.5, 0.5), (14, 0), (196, 40)), image("UI/Hud/foodbar_frame")),
        ui("foodPrgImage", rect((0.0, 0.5), (30, 0), (168, 17), pivot=(0, 0.5)), image("UI/Hud/foodbar_fill")),
    ] + faces, active=False)

    # The run's rows, display-only sliders drawn untinted (not greyed as disabled controls): the road
    # progress from the stage badge to the finish flag, the runner's head riding on it; below it, at the
    # right, the angry meter on a dark plate of its own (it reads over any scenery) and the stage gold. The
    # run screen stays under the fail and result screens, whose gear and purse share its top row: the
    # progress sits between them, drawn smaller. The left side stays clear for the top of the lamp column
    # the finish looks up; on a landscape screen the progress joins the rows right of the play area.
    progress = ui("Progress", rect((0.5, 1.0), (-63, -90), (600, 60)), children=[
        ui("distanceSlider", rect(stretch=True), image("UI/Hud/progress_frame"),
           {"type": "Slider", "minValue": 0, "maxValue": 1, "value": 0, "fillRect": "FillArea/Fill",
            "handleRect": "HandleArea/Knob", "interactable": False, "disabledColor": WHITE}, children=[
            ui("FillArea", rect(stretch=True), children=[
                ui("Fill", rect((0, 0.5), (13, 0), (574, 30), pivot=(0, 0.5)), image("UI/Hud/progress_fill", **FILLED))]),
            ui("HandleArea", rect((0.5, 0.5), (40, 0), (480, 60)), children=[
                ui("Knob", rect((0, 0.5), (0, 6), (76, 76)), image("UI/Hud/progress_knob"))])]),
        ui("Flag", rect((1.0, 0.5), (30, 22), (96, 96)), image("UI/Hud/finish_flag")),
        ui("StageBadge", rect((0.0, 0.5), (-40, 0), (128, 128)), image("UI/Common/white_circle", "#7C4DFF"), children=[
            ui("Ring", rect(stretch=True), image("UI/Hud/badge_ring")),
            label("Caption", "STAGE", (0.5, 0.5), (0, 34), (120, 30), 22, outline_width=3.0),
            label("stageNumber", "1", (0.5, 0.5), (0, -8), (120, 84), 60)]),
    ])
    scaled(landscape(progress, (1.0, 1.0), (-297, -90), (600, 60)), PROGRESS_SCALE)
    crazy = ui("Crazy", rect((1.0, 1.0), (-258, -225), (480, 84)), image("UI/Hud/angry_frame"), children=[
        ui("crazySlider", rect((0.5, 0.5), (0, 0), (400, 32)),
           {"type": "Slider", "minValue": 0, "maxValue": 2, "value": 2, "fillRect": "FillArea/Fill", "interactable": False,
            "disabledColor": WHITE}, children=[
            ui("FillArea", rect(stretch=True), children=[
                ui("Fill", rect((0, 0.5), (0, 0), (400, 32), pivot=(0, 0.5)), image("UI/Hud/angry_fill", **FILLED))])]),
        label("Caption", "ANGRY", (0.5, 0.5), (0, 0), (380, 40), 28, outline="#2b1d4e", outline_width=4.0),
        ui("AngryIcon", rect((0.0, 0.5), (-6, 2), (92, 92)), image("UI/Hud/angry_icon"))])
    stage_gold = ui("StageGold", rect((1.0, 1.0), (-158, -340), (280, 90)), image("UI/Hud/pill"), children=[
        ui("Coin", rect((0.0, 0.5), (50, 0), (80, 80)), image("UI/Hud/coin")),
        label("stageGoldText", "0", (0.5, 0.5), (30, 0), (180, 90), 54)])
    run_panel = ui("runPanel", rect(stretch=True), children=[safe(progress, stage_gold, crazy)], active=False)

    click_panel = ui("clickPanel", rect(stretch=True), children=[safe(
        ui("circleImage", rect((0.5, 0.3), (0, 0), (200, 200)), image("UI/Hints/tap_ring")),
        ui("clickHandImage", rect((0.5, 0.3), (50, -90), (220, 280)), image("UI/Hints/tap_hand")),
        label("TapText", "TAP! TAP!", (0.5, 0.3), (0, 230), (700, 120), 84),
    )], active=False)

    start_panel = ui("startPanel", rect(stretch=True), children=[safe(
        label("stageText", "Stage 1", (0.5, 1.0), (0, -330), (900, 160), 110, outline_width=7.0),
        label("Hint", "DRAG TO STEER", (0.5, 0.0), (0, 700), (900, 90), 52),
        ui("Track", rect((0.5, 0.0), (0, 560), (600, 120)), image("UI/Hints/drag_track")),
        ui("handImg", rect((0.5, 0.0), (100, 520), (220, 250)), image("UI/Hints/drag_hand")),
        button("startBtn", "UI/Buttons/btn_start", (0.5, 0.0), (0, 300), (520, 190), ["OnStartBtnClick"], "START", 76,
               art_icon="right"),
        button("shopBtn", "UI/Buttons/btn_shop", (0.0, 0.0), (110, 300), (160, 160), ["OnShopBtnClick"]),
    )])

    # The purse and the settings gear, at the top corners of every screen that shows them; on a landscape
    # screen the purse stands beside the gear, as the run's rows take the right-hand side.
    gold_panel = ui("goldPanel", rect((1.0, 1.0), (-PURSE[0] / 2 - 18, TOP_ROW), PURSE), image("UI/Hud/pill"), children=[
        ui("Coin", rect((0.0, 0.5), (50, 0), (84, 84)), image("UI/Hud/coin")),
        label("goldText", "0", (0.5, 0.5), (36, 0), (170, 96), 56)])
    landscape(gold_panel, (0.0, 1.0), (PURSE_LEFT_LANDSCAPE + PURSE[0] / 2, TOP_ROW), PURSE)
    set_btn = button("setBtn", "UI/Buttons/btn_settings", (0.0, 1.0), (76, TOP_ROW), (120, 120), ["OnSetBtnClick"])
    # The gear stands over the fail and settings panels' dims (it closes the settings, and the fail panel
    # shows it); the purse under them.
    purse_corner = safe(gold_panel, name="PurseCorner")
    gear_corner = safe(set_btn, name="GearCorner")

    # Settings: the gear flips the panel; the close button and a tap beside the window close it the same way.
    set_panel = ui("setPanel", rect(stretch=True), children=[
        ui("setDimBtn", rect(stretch=True), image("UI/Panels/dim", "#00000088", raycast=True),
           {"type": "Button", "pressedColor": WHITE, "onClick": bind("OnSetBtnClick")}),
        safe(landscape(ui("Window", rect((0.5, 0.5), (0, 80), (800, 820)), image("UI/Panels/panel_settings", raycast=True), children=[
            label("Title", "SETTINGS", (0.5, 1.0), (0, -88), (560, 110), 68),
            button("setCloseBtn", "UI/Buttons/btn_close", (1.0, 1.0), (-72, -88), (104, 104), ["OnSetBtnClick"]),
            toggle("musicToggle", "UI/Settings/icon_music", "UI/Settings/icon_music_off", "Music", 130, "OnMusicToggleChange"),
            toggle("soundToggle", "UI/Settings/icon_sound", "UI/Settings/icon_sound_off", "Sound", -40, "OnSoundToggleChange"),
            toggle("shakeToggle", "UI/Settings/icon_vibrate", "UI/Settings/icon_vibrate_off", "Vibration", -210, "OnShakeToggleChange"),
        ]), (0.5, 0.5), (0, 20), (800, 820))),
    ], active=False)

    # Fail: the stage in the header, the countdown to the restart offer with its caption, and both buttons
    # inside the window with room to its rim; below the run's rows (on a landscape screen, left of them).
    fail_panel = ui("failPanel", rect(stretch=True), children=[
        ui("Dim", rect(stretch=True), image("UI/Panels/dim", "#00000099", raycast=True)),
        safe(landscape(ui("Window", rect((0.5, 0.5), (0, -60), (880, 1160)), image("UI/Panels/panel_fail"), children=[
            label("failStageText", "Stage 1", (0.5, 1.0), (0, -92), (760, 110), 76),
            label("Title", "FAILED!", (0.5, 1.0), (0, -262), (800, 150), 110, color="#FF5252", outline="#FFFFFF", outline_width=6.0),
            label("RestartCaption", "RESTART IN", (0.5, 1.0), (0, -400), (600, 60), 40, color="#5B48D9", outline="#FFFFFF",
                  outline_width=4.0),
            ui("CountdownRing", rect((0.5, 1.0), (0, -540), (200, 200)), image("UI/Panels/countdown_ring"), children=[
                label("restartNumber", "3", (0.5, 0.5), (0, 0), (180, 180), 120)]),
            button("rebornBtn", "UI/Buttons/btn_revive", (0.5, 0.0), (0, 360), (460, 160), ["OnRebornBtnClick", "RebornCallBack"],
                   "REVIVE", 58, art_icon="left"),
            button("restartBtn", "UI/Buttons/btn_restart", (0.5, 0.0), (0, 160), (460, 160), ["OnReStartBtnClick"], "RESTART", 54,
                   art_icon="left"),
        ]), (0.5, 0.5), (-230, -40), (880, 1160), scale=0.9), fit=1240, landscape_fit=0),
    ], active=False)

    # The revival's 3-2-1, with a caption while a number shows.
    countdown = ui("Countdown", rect(stretch=True), children=[safe(
        landscape(label("ReadyCaption", "GET READY!", (0.5, 0.55), (0, 290), (800, 110), 80), (0.5, 0.5), (-150, 330), (800, 110)),
        *[landscape(ui(f"startNumber{n}", rect((0.5, 0.55), (0, 0), (320, 400)), image(f"UI/Countdown/num_{n}", enabled=False)),
                    (0.5, 0.5), (-150, -50), (320, 400))
          for n in (3, 2, 1)])])

    wait_panel = ui("waitAdPanel", rect(stretch=True), children=[
        ui("Dim", rect(stretch=True), image("UI/Panels/dim", "#000000AA", raycast=True)),
        safe(
            ui("Spinner", rect((0.5, 0.5), (0, 60), (160, 160)), image("UI/Common/spinner"),
               {"type": "Rotator", "degreesPerSecond": [0, 0, -240], "useRealTime": True}),
            label("Text", "Loading video...", (0.5, 0.5), (0, -100), (800, 100), 56))], active=False)

    # The ad manager's latest debug message; empty and unseen unless AdSdkManager.debug is on.
    ad_debug = safe(label("AdDebugText", "", (0.5, 1.0), (0, -36), (1040, 56), 30, bold=False, outline_width=2.0, face=None),
                    name="DebugArea")

    success_panel, gold_end = finish.success_panel(PURSE[0], PURSE_LEFT_LANDSCAPE, TOP_ROW)

    shop.in_front_of_preview(set_panel, wait_panel)
    children = [run_panel, food_panel, click_panel, start_panel, success_panel, shop.panel(), purse_corner, fail_panel, set_panel,
                gear_corner, countdown, wait_panel, ad_debug, gold_end]
    main_ui = {"type": "MainUI", "dump": "ui", "uiCanvas": "/Canvas",
               "statusImages": [path for i in range(7) for path in paths_of(children, f"Face{i}", "/Canvas")]}
    main_ui.update({field: field_path(children, field, "/Canvas") for field in MAIN_UI_FIELDS})
    # Captions that show only while their countdown does.
    show_with(fail_panel, "RestartCaption", [main_ui["restartNumber"]])
    show_with(fail_panel, "CountdownRing", [main_ui["restartNumber"]])
    show_with(countdown, "ReadyCaption", [main_ui[f"startNumber{n}"] for n in (3, 2, 1)])
    return obj("Canvas", layer=UI_LAYER, components=[
        {"type": "Canvas", "renderMode": "ScreenSpaceCamera", "worldCamera": "/UICamera", "planeDistance": 10,
         "referenceResolution": [1080, 1920], "screenMatchMode": "Expand", "landscapeMinimum": [1080, LANDSCAPE_HEIGHT]},
        {"type": "RectTransform"}, main_ui,
    ], children=children)


def show_with(root, name, sources):
    """Gives the object of that name under `root` a ShowWith on `sources` (paths of graphics)."""
    def walk(o):
        if o["name"] == name:
            o["components"].append({"type": "ShowWith", "sources": sources})
            return True
        return any(walk(c) for c in o.get("children", []))
    if not walk(root):
        raise ValueError(f"no {name} under {root['name']}")


# ---- the world -------------------------------------------------------------------------------------------

def finish_area():
    # Both floors are paved like the road, with its curbs along their edges.
    floor = roads.M["floor"]
    wide = material("Materials/Level/FinishFloor", "#FFFFFF", texture="Textures/road", tiling=[4, 6])
    back_curb = roads.curb_material("CurbBack", 11.2)
    ring = material("Materials/Level/FinishRing", "#FFB300")
    arch = material("Materials/Level/EndArch", "#FF4081")
    wall_l = roads.M["wallLeft"]
    road_w = 2 * roads.HALF
    # The end trigger starts 2 units in, so the runner has left the last road piece (and the distance bar
    # is full) when it counts as at the end.
    end_plant = obj("EndPlant", tag="EndPlant", components=[box_collider((road_w, 3, 2), (0, 1.5, -6), trigger=True)], children=[
        solid_box("Floor", (0, -0.3, 0), (road_w, 0.6, 18), floor),
    ] + roads.curbs(18) + roads.side_walls(18) + [
        # The arch stands over the end trigger, its legs outside the walls.
        visual("ArchL", BOX, arch, position=(-(road_w / 2 + 0.8), 2.6, -6), scale=(0.6, 5.2, 0.6)),
        visual("ArchR", BOX, arch, position=(road_w / 2 + 0.8, 2.6, -6), scale=(0.6, 5.2, 0.6)),
        visual("ArchTop", BOX, arch, position=(0, 5.4, -6), scale=(road_w + 2.2, 0.8, 0.8)),
    ] + roads.pillar(0, 0, 2.2))
    back_z = 11.25
    finish_plant = obj("FinishPlant", children=[
        solid_box("Floor", (0, -0.3, 2), (12, 0.6, 18), wide),
        visual("Ring", CYLINDER, ring, position=(0, 0.02, 5), scale=(7, 0.02, 7)),
        solid_box("WallBack", (0, roads.WALL_H / 2, back_z), (12.5, roads.WALL_H, 0.5), wall_l),
        visual("WallCapBack", ROUNDED, roads.M["wallCapLeft"], position=(0, roads.WALL_H, back_z),
               scale=(12.5 + 0.1, 0.16, roads.WALL_T + 0.1)),
        # The curb across the far end, between the side curbs.
        visual("CurbBack", BOX, back_curb, position=(0, 0.012, back_z - 0.45), rotation=(0, 90, 0), scale=(0.4, 0.024, 11.2)),
    ] + roads.curbs(18, 2, half=6.0) + roads.side_walls(18, 2, half=6.0, right_layer=None) + roads.pillar(0, 2, 3.2) + [
        obj("SandBgPoint", position=(0, 0, 6)),
        finish.sandbag(),
        finish.lamp_column(),
        obj("FightPoint", position=(0, 0, 3.6)),
        obj("Lihua1", position=(-5, 0.5, 9), active=False, children=[{"template": "Effects/Fireworks", "name": "Burst"}]),
        obj("Lihua2", position=(5, 0.5, 9), active=False, children=[{"template": "Effects/Fireworks", "name": "Burst"}]),
    ])
    return end_plant, finish_plant


# The start area reaches this far behind the start point: the camera stands 9 behind the runner and a tall
# screen's view takes in the road just below it, so it must never see past the area's back end.
START_BACK = 24


def scene():
    start_len = 9 + START_BACK
    start_z = (9 - START_BACK) / 2
    start = material("Materials/Level/StartPad", "#FFE9A8", texture="Textures/road", tiling=[2, round(start_len / 3, 3)])
    sea = material("Materials/Level/Sea", "#FFFFFF", texture="Textures/sea", tiling=[70, 70])
    end_plant, finish_plant = finish_area()
    objects = [
        obj("GameLogic", components=[{"type": "MyGameLogic", "dump": "logic"}, {"type": "MyGameConfigs"}, {"type": "TimerManager"}]),
        obj("Environment", children=[
            # The sea drifts slowly, one tile of its texture every half minute or so.
            obj("Sea", position=(0, roads.SEA_TOP, 60), scale=(700, 1, 700), components=[
                {"type": "MeshRenderer", "mesh": "Meshes/Primitives/Quad", "materials": [sea], "castShadow": False,
                 "receiveShadow": False},
                {"type": "TextureScroller", "speed": [0.012, 0.03]}]),
            # The first road piece starts 9 units past the start point (pieces are centred on their place).
            solid_box("StartPad", (0, -0.3, start_z), (2 * roads.HALF, 0.6, start_len), start),
            solid_box("StartBack", (0, roads.WALL_H / 2, -START_BACK - 0.25), (2 * roads.HALF + 1, roads.WALL_H, 0.5), roads.M["wallLeft"]),
        ] + roads.curbs(start_len, start_z, look=roads.curb_material("CurbStart", start_len)) + roads.side_walls(start_len, start_z) + roads.pillar(0, 0, 2.2) + roads.pillar(0, -16, 2.2)),
        obj("GameStage", components=[{
            "type": "MyGameStage", "dump": "stage", "endPlant": "/EndPlant", "finishPlant": "/FinishPlant",
            "sandBgPoint": "/FinishPlant/SandBgPoint", "lihuaEffect1": "/FinishPlant/Lihua1", "lihuaEffect2": "/FinishPlant/Lihua2"}]),
        end_plant,
        finish_plant,
        # Where the wall ray puts the follow point at the start: on the centre line, at the ray's height.
        obj("MyFollow", position=(0, 1, -3)),
        obj("Character", position=(0, 0, -3), components=[
            {"type": "CharacterController", "radius": 0.3, "height": 1.8, "center": [0, 0.9, 0], "skinWidth": 0.02, "stepOffset": 0.3},
            {"type": "MyCharacterControl", "dump": "character", "fightPoint": "/FinishPlant/FightPoint", "myFollow": "/MyFollow",
             "bodyTransform": "/Character/Runner/Body", "rightHandTransform": "/Character/Runner/Body/Hips/ArmR/ForeArmR/HandR",
             "hairTransform": "/Character/Runner/Body/Hips/Head/Hair", "headPoint": "/Character/Runner/Body/HeadPoint",
             "crazyEffect": "/Character/CrazyEffect", "startPos": [0, 0, -3], "m_runSpeed": 5}],
            children=[{"template": "Characters/Runner", "name": "Runner"}, gold_floors_boxes.crazy_effect()]),
        obj("MainCamera", tag="MainCamera", position=(0, 5, -12), components=[
            # The fog has hidden everything 160 units away: spinners and hammers beyond 170 may sleep.
            {"type": "Camera", "fieldOfView": 72, "nearClipPlane": 0.3, "farClipPlane": 250, "cullingMask": 0xFFFFFFFF & ~(1 << 5),
             "depth": 0, "clearFlags": "Skybox", "updateReach": 170, "minWidthAspect": 0.5625},
            {"type": "MyFollowCamera", "dump": "camera"}]),
        obj("UICamera", tag="UICamera", position=(0, 0, -1000), components=[
            {"type": "Camera", "orthographic": True, "orthographicSize": 5, "nearClipPlane": 0.3, "farClipPlane": 100,
             "cullingMask": 1 << 5, "depth": 1, "clearFlags": "Depth"},
            {"type": "UICamera"}]),
        shop.shop_object(),
        canvas(),
        # Account values of the simulated network; the phone build's scene carries the real ones.
        obj("AdSdkManager", components=[{
            "type": "AdSdkManager", "dump": "ads", "debug": False, "debugText": "/Canvas/DebugArea/AdDebugText",
            "appId": "5000001", "appName": "Munch Punch", "splashId_Android": "887000001",
            "rewardId_Android": "945000001", "fullScreenId_Android": "945000002"}]),
    ]
    write("Scenes/main.json", {"objects": objects})
