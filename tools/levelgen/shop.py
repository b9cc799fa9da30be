"""The skin shop: the catalogue "Configs/shop", the cell template "UIPrefabs/ShopItem", the shop window of the
interface (preview figure, tab toggles, cell grid) and the scene object that carries MyShopPanel.

Cells are laid out by the window's grid; the shop names each made cell ShopItem_<tab>_<index>.
"""
import scene as w
from common import obj, write

TABS = ["hair", "clothes", "pants", "shoes"]

# Prices in gold. A stage run straight down the middle with steady taps at the finish (16 stages, default seed,
# editorMode on each) wins 10 of them and pays 150 to 1180, 670 on average: stage gold 25 to 59 times lamps
# x6 to x20. A player who steers for coins earns more, and the video bonus adds up to five times the stage
# gold. So the first skin for sale is about one stage away and the dearest six to eight.
SALE = [
    # (atype, avalue): 1 gold price, 2 videos to watch, 3 not sold (the starter, owned from the first run)
    (3, 0),
    (1, 500),
    (2, 2),
    (1, 1000),
    (1, 1800),
    (2, 3),
    (1, 3000),
    (1, 5000),
]

CELL = (220, 257)   # the cell art is 240 x 280, drawn a little smaller so four fit across
GRID_SPACING = (14, 14)


def skin_names(tab):
    """The skin asset names of a tab; the shop's first skins are the starters everybody owns."""
    return [f"{TABS[tab]}_{i}" for i in range(1, 9)]


def catalogue():
    data = {"tabcount": len(TABS)}
    for t in range(len(TABS)):
        data[f"tab_{t}"] = [{"name": name, "icon": name, "atype": atype, "avalue": avalue}
                            for name, (atype, avalue) in zip(skin_names(t), SALE)]
    write("Configs/shop.json", data)
    return data


def item_template():
    """One cell: backing, icon, the way to get the skin (coin or video mark with its text), the state label,
    the owned count of a skin the shop does not sell."""
    cell = w.ui("ShopItem", w.rect(size=CELL), w.image("UI/Shop_NoUseBG", raycast=True), {"type": "Button"},
                {"type": "MyShopItem", "baseImage": ".", "iconImage": "iconImage", "activeImage": "activeImage",
                 "activeText": "activeImage/activeText", "amountText": "amountText", "stateImage": "stateImage"},
                children=[
                    w.ui("iconImage", w.rect((0.5, 0.5), (0, 32), (150, 150)), w.image()),
                    w.ui("activeImage", w.rect((0.5, 0.5), (-66, -92), (58, 58)), w.image("UI/Shop_Gold"), children=[
                        w.label("activeText", "0", (0.5, 0.5), (90, 0), (130, 60), 44, align="MiddleLeft")]),
                    w.ui("stateImage", w.rect((0.5, 0.5), (0, -92), (180, 64)), w.image("UI/Font/lock"), active=False),
                    w.label("amountText", "", (1.0, 1.0), (-44, -34), (80, 50), 38),
                ])
    write("UIPrefabs/ShopItem.json", cell)


def tab_toggle(t, kind, group):
    return w.ui(f"Tab{t}", w.rect((0.5, 0.5), ((t - 1.5) * 230, 0), (220, 116)), w.image("UI/Shop/tab_off", raycast=True),
                {"type": "Toggle", "isOn": t == 0, "graphic": "On", "group": group}, children=[
                    w.ui("On", w.rect(stretch=True), w.image("UI/Shop/tab_on")),
                    w.ui("Icon", w.rect((0.5, 0.5), (0, 4), (84, 84)), w.image(f"UI/Shop/tab_{kind}"))])


PANEL = "/Canvas/shopPanel"
WINDOW = PANEL + "/Safe/Window"


def panel():
    """The shop window, hidden until the shop button opens it, hung from the top below the purse so the purse
    shows on any screen. The preview figure stands on the podium, on the "UI" layer in front of the canvas so
    the interface camera draws it over the window."""
    preview = obj("uiCharactor", position=(0, -160, -400), rotation=(0, 160, 0), scale=(205, 205, 205), layer=w.UI_LAYER,
                  components=[{"type": "MyUICharactor", "hairTransform": WINDOW + "/Preview/uiCharactor/Figure/Body/Hips/Head/Hair"}],
                  children=[{"template": "Characters/Preview", "name": "Figure"}])
    window = w.ui("Window", w.rect((0.5, 1.0), (0, -180 - 720), (1000, 1440)), w.image("UI/Shop/window_bg", raycast=True), children=[
        w.label("Title", "SHOP", (0.5, 1.0), (0, -72), (600, 120), 84, outline_width=6.0),
        w.button("shopCloseBtn", "UI/Buttons/btn_close", (1.0, 1.0), (-76, -72), (104, 104), ["OnShopBtnClick"]),
        w.ui("Preview", w.rect((0.5, 1.0), (0, -422), (600, 530)), w.image("UI/Shop/preview_bg"), children=[preview]),
        w.ui("shopToggleGroup", w.rect((0.5, 1.0), (0, -752), (920, 116)), {"type": "ToggleGroup", "allowSwitchOff": False},
             children=[tab_toggle(t, kind, WINDOW + "/shopToggleGroup") for t, kind in enumerate(TABS)]),
        w.ui("shopItemList", w.rect((0.5, 1.0), (0, -1077), (940, 2 * CELL[1] + GRID_SPACING[1])),
             {"type": "GridLayout", "columns": 4, "cellSize": list(CELL), "spacing": list(GRID_SPACING)}),
        w.label("Hint", "Tap a skin to try it on", (0.5, 0.0), (0, 70), (900, 52), 36),
    ])
    return w.ui("shopPanel", w.rect(stretch=True), children=[
        w.ui("Dim", w.rect(stretch=True), w.image("UI/Panels/dim", "#00000099", raycast=True)),
        w.safe(window, fit=1620)], active=False)


def in_front_of_preview(*panels):
    """Panels that may open over the shop (settings, the wait for a video) stand nearer the interface camera
    than the preview figure, so they cover it as they cover the window."""
    for p in panels:
        p["position"] = [0, 0, -1000]


def shop_object():
    return obj("Shop", components=[{
        "type": "MyShopPanel", "dump": "shop", "uiCharactor": WINDOW + "/Preview/uiCharactor", "shopPanel": PANEL,
        "shopToggleGroup": WINDOW + "/shopToggleGroup", "shopItemList": WINDOW + "/shopItemList"}])


def content():
    catalogue()
    item_template()
