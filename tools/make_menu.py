#!/usr/bin/env python3
"""Writes the menu scene assets/scenes/0-MENU.json: the consent panel, the three menu panels (main
menu, garage, level menu) with their overlays, the daily reward, the first-run screen, and the 3D
backdrop the camera flies through (the player's bus on its platform, the garage, the street).

Deterministic: the same tables give the same file. Edit the tables, run it, commit the output.

    tools/make_menu.py [--out assets/scenes/0-MENU.json]
"""
import argparse
import json
import math
import os
import sys

# Canvas units: 1280 x 720, y grows downwards.
W, H = 1280, 720

# One palette for the whole game (tools/ui_look.py, ART.md): a dark translucent panel, one accent for
# primary actions, one for danger; one font in a few sizes; one corner radius.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ui_look import (ACCENT, BACKDROP as DIM, CORNER, DANGER, GOLD, GOOD, ICON_GOLD, ICON_PEARL,  # noqa: E402
                     NEUTRAL as MUTED, PANEL, PANEL_SOLID, SECONDARY, SOFT, T_BODY, T_BUTTON, T_HEAD, T_TITLE,
                     WHITE)

LOCKED = [0.12, 0.14, 0.18, 1]

# The menu's timings (seconds of game time): a camera flight, then the panel.
FLIGHT = 0.9
MENU_OPEN, MENU_RETURN, GARAGE_OPEN, LEVEL_OPEN = 0.2, 1.0, 1.0, 1.0

# The daily reward: gold on days 1 to 4, a bus on day 5.
DAY_GOLD = [250, 500, 750, 1000]
DAY5_BUS = "bmw"
DAY5_LABEL = "Comet"

# The language table's columns, in order, each named in its own language; Lang<k> sets column k.
LANGUAGES = ["English", "Türkçe", "Deutsch", "Español", "Français", "Português", "Русский"]

# Every free-roam map at once.
FUNMAP_PRICE = 7500

# The mission groups of the level menu: panel object, tab label, first and last mission.
GROUPS = [
    ("Starter", "Starter", 1, 20),
    ("Timed", "Timed", 21, 35),
    ("Hard", "Hard", 36, 50),
    ("Hardcore", "Hardcore", 51, 70),
]
FREE_MAPS = 20

# Level grid: columns, button size, gaps; three rows show at a time.
COLS, BTN_W, BTN_H, GAP_X, GAP_Y, ROWS_SHOWN = 5, 150, 84, 24, 16, 3

CANVAS_ROOT = "Canvas"
GAME = CANVAS_ROOT + "/Game"
MENU = GAME + "/Menu"
MAIN = MENU + "/MainMenu"
LEVELS = MENU + "/LevelMenu"


# --- interface building blocks ---------------------------------------------------------------------

def rect(amin, amax, omin, omax):
    return {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax),
            "offsetMin": list(omin), "offsetMax": list(omax)}


def fill(inset=0):
    return rect([0, 0], [1, 1], [inset, inset], [-inset, -inset])


def box(x, y, w, h):
    """A rect at canvas position x, y (top-left) and size w, h inside a full-screen parent."""
    return rect([0, 0], [0, 0], [x, y], [x + w, y + h])


def local(x, y, w, h):
    """The same inside a parent of any size: offsets from its top-left corner."""
    return box(x, y, w, h)


def text(name, r, s, size, color=WHITE, align=1, dynamic=False):
    """A text; a dynamic one (a number, a name, a text code writes) is left alone by the language table."""
    t = {"type": "Text", "text": s, "fontSize": size, "color": color, "alignment": align}
    if dynamic:
        t["dynamic"] = True
    return {"name": name, "components": [r, t]}


def rounded(r, color):
    """An Image with the game's rounded corners; one stretched over its parent (a dim, a fill) keeps
    square ones, so that it meets the parent's edges."""
    img = {"type": "Image", "color": color}
    if r["anchorMin"] == r["anchorMax"]:
        img["cornerRadius"] = CORNER
    return img


def image(name, r, color, children=None, active=True, extra=None):
    o = {"name": name, "components": [r, rounded(r, color)] + (extra or [])}
    if children:
        o["children"] = children
    if not active:
        o["active"] = False
    return o


def call(target, component, method, arg=None):
    c = {"target": target, "component": component, "method": method}
    if arg is not None:
        c["arg"] = arg
    return c


def show(target, on):
    return call(target, "GameObject", "SetActive", on)


def button(name, r, color, label, calls, size=T_BUTTON, children=None, extra=None, label_color=WHITE):
    kids = list(children or [])
    if label is not None:
        kids.append(text("Label", fill(), label, size, label_color))
    o = {"name": name, "components": [r, rounded(r, color),
                                      {"type": "Button", "onClick": calls}] + (extra or [])}
    if kids:
        o["children"] = kids
    return o


def full(name, children, active=True, components=None):
    o = {"name": name, "components": [fill()] + (components or []), "children": children}
    if not active:
        o["active"] = False
    return o


def icon(name, r, sprite, active=True):
    """A picture of tools/make_icons.py; it takes no pointer."""
    o = {"name": name, "components": [r, {"type": "Image", "color": WHITE, "sprite": sprite, "raycastTarget": False}]}
    if not active:
        o["active"] = False
    return o


def gold_counter(name, text_name="GoldText"):
    """Top-right balance: a coin and the amount."""
    return image(name, box(W - 300, 24, 276, 64), PANEL, [
        icon("Coin", local(10, 10, 44, 44), ICON_GOLD),
        text(text_name, local(60, 0, 200, 64), "0", T_BUTTON, WHITE, 2, True),
    ])


# --- the 3D backdrop -------------------------------------------------------------------------------

def look(pos, target):
    """Euler angles (pitch down positive, yaw 0 along +Z and 90 along +X) to look from pos at target."""
    dx, dy, dz = (target[i] - pos[i] for i in range(3))
    yaw = math.degrees(math.atan2(dx, dz))
    pitch = math.degrees(math.atan2(-dy, math.hypot(dx, dz)))
    return [round(pitch, 2), round(yaw, 2), 0]


def solid(name, pos, size, color, texture=None, mesh="box", rot=None):
    mat = {"name": name.lower(), "color": color}
    if texture:
        mat["texture"] = texture
    o = {"name": name, "position": pos,
         "components": [{"type": "MeshFilter", "mesh": mesh, "size": size},
                        {"type": "MeshRenderer", "materials": [mat]}]}
    if rot:
        o["rotation"] = rot
    return o


# Where things stand: the bus on its platform at the origin, the garage to the east, the street
# behind the bus.
GARAGE_X = 24.0
STREET_Z = 16.0

VIEWS = {
    # The bus stands right of centre, leaving the left for the menu's buttons.
    "Main": ([-7.6, 3.0, -14.5], [-3.6, 1.5, 0.0]),
    "Garage": ([GARAGE_X - 0.8, 2.7, -9.5], [GARAGE_X + 0.8, 1.7, 3.0]),
    "Level": ([-14.0, 13.0, 2.0], [2.0, 0.0, STREET_Z + 2.0]),
}


def backdrop():
    parts = [
        solid("Ground", [0, -0.02, 0], [400, 1, 400], [0.32, 0.48, 0.27, 1], "grass", "plane"),
        # The platform the player's bus turns on.
        solid("Platform", [0, 0.1, 0], [8.5, 0.2, 8.5], [0.72, 0.74, 0.78, 1], "concrete", "cylinder"),
        solid("PlatformRim", [0, 0.05, 0], [9.2, 0.1, 9.2], [0.98, 0.6, 0.1, 1], None, "cylinder"),
        # The street behind: asphalt with its markings, kerbs and pavements, buildings beyond.
        solid("Street", [0, 0.01, STREET_Z], [240, 0.02, 7.0], [0.27, 0.27, 0.29, 1], "asphalt"),
        solid("KerbNear", [0, 0.07, STREET_Z - 3.6], [240, 0.14, 0.25], [0.78, 0.78, 0.76, 1]),
        solid("KerbFar", [0, 0.07, STREET_Z + 3.6], [240, 0.14, 0.25], [0.78, 0.78, 0.76, 1]),
        solid("PavementNear", [0, 0.06, STREET_Z - 5.2], [240, 0.12, 3.0], [0.62, 0.62, 0.6, 1], "concrete"),
        solid("PavementFar", [0, 0.06, STREET_Z + 5.2], [240, 0.12, 3.0], [0.62, 0.62, 0.6, 1], "concrete"),
        # The forecourt between the platform and the garage.
        solid("Forecourt", [GARAGE_X / 2, 0.015, -1.0], [GARAGE_X + 14, 0.02, 14], [0.36, 0.36, 0.38, 1],
              "asphalt"),
    ]
    for i in range(27):  # dashed centre line: 3 m dash, 6 m gap
        parts.append(solid(f"Dash{i}", [-117 + i * 9.0, 0.03, STREET_Z], [3.0, 0.01, 0.15], WHITE))
    families = [[0.62, 0.36, 0.3, 1], [0.85, 0.8, 0.7, 1], [0.66, 0.68, 0.7, 1], [0.76, 0.6, 0.45, 1]]
    x = -70.0
    i = 0
    while x < 80:
        w = 10.0 + (i * 7) % 6
        storeys = 2 + (i * 5) % 4
        h = storeys * 3.0
        tex = "brick" if i % 4 == 0 else "concrete"
        parts.append(solid(f"Building{i}", [x + w / 2, h / 2, STREET_Z + 12.0], [w - 0.6, h, 10.0],
                           families[i % 4], tex))
        x += w
        i += 1
    for i in range(8):  # street lamps every 30 m on the near pavement
        lx = -100 + i * 30.0
        parts.append(solid(f"LampPole{i}", [lx, 3.5, STREET_Z - 6.0], [0.18, 7.0, 0.18], [0.3, 0.32, 0.35, 1],
                           None, "cylinder"))
        parts.append(solid(f"LampHead{i}", [lx, 7.0, STREET_Z - 5.4], [0.5, 0.2, 1.4], [0.95, 0.92, 0.8, 1]))
    for i in range(6):  # trees along the forecourt's edge
        tx = -34 + i * 7.0
        parts.append(solid(f"Trunk{i}", [tx, 1.2, STREET_Z - 9.5], [0.35, 2.4, 0.35], [0.4, 0.28, 0.18, 1],
                           None, "cylinder"))
        parts.append(solid(f"Crown{i}", [tx, 3.4, STREET_Z - 9.5], [2.6, 2.6, 2.6], [0.22, 0.42, 0.2, 1],
                           None, "sphere"))
    # The garage: walls, a roof and a wide door opening towards the camera, a sign over it.
    gx = GARAGE_X
    wall = [0.78, 0.8, 0.84, 1]
    parts += [
        solid("GarageBack", [gx, 3.0, 8.0], [16, 6, 0.4], wall, "concrete"),
        solid("GarageLeft", [gx - 8.0, 3.0, 2.0], [0.4, 6, 12], wall, "concrete"),
        solid("GarageRight", [gx + 8.0, 3.0, 2.0], [0.4, 6, 12], wall, "concrete"),
        solid("GarageRoof", [gx, 6.2, 2.0], [16.8, 0.4, 12.8], [0.3, 0.32, 0.36, 1]),
        solid("GarageLintel", [gx, 5.3, -3.9], [16, 1.4, 0.4], [0.18, 0.42, 0.8, 1]),
        solid("GarageSign", [gx, 5.3, -4.15], [7, 0.9, 0.1], ACCENT),
        solid("GarageFloor", [gx, 0.03, 2.0], [15.6, 0.02, 11.6], [0.5, 0.5, 0.52, 1], "concrete"),
    ]
    # The showroom's turntable: the garage puts the bus on show here (its origin is the disc's foot).
    showroom = {"name": "Showroom", "position": SHOWROOM, "rotation": [0, SHOWROOM_YAW, 0], "children": [
        solid("Turntable", [0, SHOWROOM_LIFT / 2, 0], [9.0, SHOWROOM_LIFT, 9.0], [0.72, 0.74, 0.78, 1], "concrete",
              "cylinder"),
        solid("TurntableRim", [0, 0.04, 0], [9.6, 0.08, 9.6], ACCENT, None, "cylinder")]}
    parts.append(showroom)
    bus = {"prefab": "golf", "name": "PlayerBus", "position": [0, 0.2, 0], "rotation": [0, 62, 0],
           "components": [{"type": "VehicleController", "enabled": False},
                          {"type": "Rigidbody", "isKinematic": True},
                          {"type": "AudioSource", "playOnAwake": False}],
           "overrides": {"Sensors": {"active": False}, "Colliders": {"active": False}}}
    return {"name": "Backdrop", "children": parts + [bus]}


def camera():
    pos, target = VIEWS["Main"]
    clips = []
    states = []
    flags = {"Main": "IsMainMenuOpen", "Garage": "IsGarajOpen", "Level": "IsLevelOpen"}
    for view, (p, t) in VIEWS.items():
        clips.append({"name": "To" + view, "duration": FLIGHT, "easing": "easeInOut", "position": p,
                      "rotation": look(p, t)})
    for view in VIEWS:
        transitions = [{"to": other, "conditions": [{"parameter": flags[other]}]}
                       for other in VIEWS if other != view]
        states.append({"name": view, "clip": "To" + view, "transitions": transitions})
    controller = {
        "parameters": [{"name": "IsMainMenuOpen", "value": True}, {"name": "IsGarajOpen"},
                       {"name": "IsLevelOpen"}],
        "clips": clips, "states": states, "defaultState": "Main"}
    return {"name": "Main Camera", "position": pos, "rotation": look(pos, target),
            "components": [{"type": "Camera", "clearColor": [0.55, 0.75, 0.95, 1], "fieldOfView": 55,
                            "farClip": 500, "sky": True, "fogStart": 100, "fogEnd": 400},
                           {"type": "AudioListener"},
                           {"type": "Animator", "controller": controller},
                           {"type": "Menu"}]}


# --- the consent panel (as it was: the driver's tests click "Accept") --------------------------------

def privacy_panel():
    p = CANVAS_ROOT + "/PrivacyPanel"

    def pbutton(name, omin, omax, color, label, method, size):
        r = rect([0.5, 1], [0.5, 1], omin, omax)
        return {"name": name, "components": [
            r, rounded(r, color),
            {"type": "Button", "onClick": [call(p, "PrivacyPolicy", method)]}],
            "children": [text("Label", fill(), label, size)]}

    frame = rect([0.5, 0.5], [0.5, 0.5], [-420, -220], [420, 220])
    return {"name": "PrivacyPanel", "components": [
        frame, rounded(frame, [0.1, 0.12, 0.16, 0.95]),
        {"type": "PrivacyPolicy", "Game": GAME}],
        "children": [
            text("Message", rect([0, 0], [1, 0], [30, 30], [-30, 250]),
                 "We use your data to show you adverts and to improve the game. Please read and accept our "
                 "privacy policy to continue.", 28),
            pbutton("PrivacyButton", [-150, -170], [150, -120], [0.25, 0.45, 0.85, 1], "Privacy policy",
                    "OnClickPrivayButton", 26),
            pbutton("QuitButton", [-330, -90], [-30, -30], [0.6, 0.2, 0.2, 1], "Quit", "OnClickQuitButton", 30),
            pbutton("ContinueButton", [30, -90], [330, -30], [0.2, 0.6, 0.3, 1], "Accept",
                    "OnClickContinueButton", 30),
        ]}


# --- main menu -------------------------------------------------------------------------------------

def selectable_option(name, r, label, calls):
    """An options button whose "Selected" child lights it in the accent colour."""
    return button(name, r, MUTED, label, calls, 26,
                  children=[image("Selected", fill(), ACCENT, active=False)])


def options_overlay():
    o = MAIN + "/Options"
    ctl = "OptionsMenuController"
    px, py, pw, ph = 140, 70, 1000, 580
    half = (pw - 60) // 2
    lx, rx = 20, 40 + half

    def tab(name, x, label, method):
        return button(name, local(x, 84, half // 2 - 6, 56), SECONDARY, label, [call(o, ctl, method)], 26)

    quality = [("Quality0", "Low", 0), ("Quality2", "Medium", 2), ("Quality4", "High", 4)]
    graphics = full("Graphics", [text("Heading", local(0, 0, half, 40), "Rendering quality", T_BODY, SOFT)] + [
        selectable_option(n, local(0, 50 + i * 80, half, 66), label, [call(o, ctl, "SetQuality", q)])
        for i, (n, label, q) in enumerate(quality)])
    graphics["components"] = [local(lx, 160, half, 330)]
    names = LANGUAGES
    bw = (half - 12) // 2
    # Each name is written in its own language whatever the language in use: the labels are left alone.
    # The chosen one is lit like the other choices of the options (Selection_Btn).
    languages = full("Languages", [text("Heading", local(0, 0, half, 40), "Language", T_BODY, SOFT)] + [
        button("Lang" + str(i), local((i % 2) * (bw + 12), 50 + (i // 2) * 64, bw, 54), MUTED, None,
               [call("Dil", "Dil", "SetLang", i)],
               children=[image("Selected", fill(), ACCENT, active=False), text("Label", fill(), n, 24, dynamic=True)])
        for i, n in enumerate(names)], active=False)
    languages["components"] = [local(lx, 160, half, 330)]
    sound = button("Sound", local(0, 50, half, 66), MUTED, None, [call(o, ctl, "ToogleMute")], children=[
        text("open", fill(), "Sound: on", 26),
        text("off", fill(), "Sound: off", 26, SOFT, 1)])
    sound["children"][1]["active"] = False
    general = full("General", [
        text("Heading", local(0, 0, half, 40), "Sound and links", T_BODY, SOFT),
        sound,
        button("RateUs", local(0, 130, half, 66), MUTED, "Rate us", [call(MAIN, "MainPanel", "RateUs")], 26),
        button("MoreGames", local(0, 210, half, 66), MUTED, "More games", [call(MAIN, "MainPanel", "MoreGames")],
               26)])
    general["components"] = [local(rx, 160, half, 330)]
    modes = [("Input0", "Touch buttons", "arrow_controller"), ("Input1", "Tilt", "tilt_controller"),
             ("Input2", "Steering wheel", "stering_controller")]
    driving = full("Driving", [text("Heading", local(0, 0, half, 40), "Steering", T_BODY, SOFT)] + [
        selectable_option(n, local(0, 50 + i * 80, half, 66), label, [call(MAIN, "MainPanel", m)])
        for i, (n, label, m) in enumerate(modes)], active=False)
    driving["components"] = [local(rx, 160, half, 330)]
    panel = image("Panel", box(px, py, pw, ph), PANEL_SOLID, [
        text("Title", local(0, 14, pw, 60), "Options", T_HEAD),
        tab("TabGraphics", lx, "Graphics", "OpenGraphics"),
        tab("TabLanguages", lx + half // 2 + 6, "Language", "OpenLanguages"),
        tab("TabGeneral", rx, "General", "OpenGeneral"),
        tab("TabDriving", rx + half // 2 + 6, "Controls", "OpenDriving"),
        graphics, languages, general, driving,
        button("Back", local(pw // 2 - 130, ph - 84, 260, 64), ACCENT, "Back",
               [call(MAIN, "PanelController", "Options"), call(o, ctl, "Resume")]),
    ])
    sel = {"type": "Selection_Btn",
           "Graphics": [o + "/Panel/Graphics/" + n + "/Selected" for n, _, _ in quality],
           # tilt, steering wheel, touch buttons
           "Cnt_select": [o + "/Panel/Driving/" + n + "/Selected" for n in ("Input1", "Input2", "Input0")],
           "Prv_tn": o + "/Panel/Graphics",
           "Languages": [o + "/Panel/Languages/Lang" + str(i) + "/Selected" for i in range(len(LANGUAGES))]}
    return full("Options", [image("Blocker", fill(), DIM), panel], active=False, components=[
        {"type": "OptionsMenuController", "graphics": o + "/Panel/Graphics", "languages": o + "/Panel/Languages",
         "general": o + "/Panel/General", "driving": o + "/Panel/Driving", "ses": o + "/Panel/General/Sound"},
        sel])


def small_overlay(name, title, body, extra, toggle, pw=760):
    ph = 440
    panel = image("Panel", box((W - pw) // 2, (H - ph) // 2, pw, ph), PANEL_SOLID, [
        text("Title", local(0, 20, pw, 56), title, T_HEAD),
        text("Body", local(40, 90, pw - 80, 120), body, T_BODY, SOFT),
    ] + extra + [
        button("Back", local(pw // 2 - 130, ph - 84, 260, 64), ACCENT, "Back",
               [call(MAIN, "PanelController", toggle)])])
    return full(name, [image("Blocker", fill(), DIM), panel], active=False)


def main_menu():
    m = MAIN
    col_x, col_w = 70, 400
    content = full("Content", [
        text("Title", box(col_x - 10, 40, 700, 110), "STOPLINE", T_TITLE, WHITE, 0),
        text("Tagline", box(col_x, 140, 700, 40), "Drive the route. Stop at every stop.", T_BODY, SOFT, 0),
        button("Play", box(col_x, 190, col_w, 90), ACCENT, "Play", [call(MENU, "MenuController", "OpenLevelMenu")],
               44, children=[
                   {"name": "FirstHint", "components": [local(col_w + 16, 23, 160, 44),
                                                        rounded(local(col_w + 16, 23, 160, 44), GOOD),
                                                        {"type": "ShowOneTime", "UniqueId": "PlayHint"}],
                    "children": [text("Label", fill(), "Start here", 22)]}]),
        button("Garage", box(col_x, 296, col_w, 70), SECONDARY, "Garage",
               [call(MENU, "MenuController", "OpenGarajMenu")]),
        button("Options", box(col_x, 382, col_w, 70), SECONDARY, "Options",
               [call(m, "PanelController", "Options"), call(m + "/Options", "OptionsMenuController", "Pause")]),
        button("FreeGoldButton", box(col_x, 468, col_w, 70), GOOD, "Free gold", [call(m, "PanelController",
                                                                                     "FreeGold")]),
        button("AboutButton", box(col_x, 554, 192, 64), MUTED, "About", [call(m, "PanelController", "About")], 26),
        # The interstitial first: the dialog is waiting under it when it closes.
        button("Exit", box(col_x + 208, 554, 192, 64), DANGER, "Quit",
               [call(m, "MainPanel", "game_exit"), show(m + "/Content", False), show(m + "/ExitDialog", True)], 26),
        # The promotion slots (tools/make_promo.py): the maker's other games, bottom right above the banner.
        # Everything of the menu ends 100 units above the bottom edge, where the banner strip sits.
        {"prefab": "PromoSlots"},
        # The theory quiz (assets/prefabs/QuizPanel.json, written by tools/make_quiz.py).
        button("Quiz", box(W - 300, 416, 276, 64), SECONDARY, "Theory test", [show(m + "/QuizPanel", True)], 26),
    ])
    dw, dh = 620, 300
    exit_dialog = full("ExitDialog", [image("Blocker", fill(), DIM), image("Panel", box((W - dw) // 2, (H - dh) // 2,
                                                                                        dw, dh), PANEL_SOLID, [
        text("Question", local(0, 50, dw, 80), "Quit the game?", T_HEAD),
        button("ExitNo", local(40, dh - 110, 250, 72), MUTED, "Stay", [call(m, "MainPanel", "no")]),
        button("ExitYes", local(dw - 290, dh - 110, 250, 72), DANGER, "Quit", [call(m, "MainPanel", "yes")]),
    ])], active=False)
    about = small_overlay("About", "About", "Stopline: a bus-driving game. Follow the route, stop correctly at "
                                            "every bus stop and beat the clock.", [], "About")
    gw = 290

    def gift(name, x, label, amount, calls, extra=None):
        return button(name, local(x, 200, gw, 110), SECONDARY, None, calls, children=[
            text("Label", local(0, 10, gw, 44), label, 24),
            text("Amount", local(0, 56, gw if not extra else 165, 44), amount, 28, GOLD, 2 if extra else 1, True)]
            + (extra or []))

    # The advert pays gold and pearls (the ad controller's reward); the balance on show follows once paid.
    pearl = [0.85, 0.92, 1.0, 1]  # as in the garage
    pearls = [icon("Pearl", local(173, 62, 32, 32), ICON_PEARL),
              text("Pearls", local(207, 56, 80, 44), "+10", 28, pearl, 0, True)]
    freegold = small_overlay("FreeGold", "Free gold", "Earn gold: say hello once each, or watch a video.", [
        gift("LikeUs", 40, "Visit our page", "+1000", [call(m, "PanelController", "LikeFacebook")]),
        gift("RateForGold", 355, "Rate the game", "+1500", [call(m, "PanelController", "Vote")]),
        gift("rewardCash", 670, "Watch a video", "+2000",
             [call(m, "MainPanel", "rewardCash", "Gold"), call(m, "PanelController", "ShowVideoAds")], pearls),
    ], "FreeGold", 1000)
    # Last, so that it covers the rest of the main menu. Its Back button also brings the gold display
    # up to date with what a won quiz paid.
    quiz = {"prefab": "QuizPanel", "active": False, "overrides": {"Back": {"components": [
        {"type": "Button", "onClick": [show(m + "/QuizPanel", False), call(m, "PanelController", "UpdateGoldText")]}]}}}
    return full("MainMenu", [content, gold_counter("Gold"), exit_dialog, about, freegold, options_overlay(), quiz],
                active=False, components=[
                    {"type": "PanelController", "options": m + "/Options", "aboutus": m + "/About",
                     "freegold": m + "/FreeGold", "GoldText": m + "/Gold/GoldText"},
                    {"type": "MainPanel", "menu": m + "/Content", "exit": m + "/ExitDialog",
                     "settings": m + "/Options"}])


# --- garage ----------------------------------------------------------------------------------------

GARAGE = MENU + "/GarajMenu"

# The catalogue's buses in bus-ID order (the identifiers the save and the prefabs use) and the names
# the player sees, which have rows of their own in the language table.
BUSES = [
    ("golf", "Hopper"),
    ("subaru", "Rambler"),
    ("audi sedan", "Metro Line"),
    ("bmw", "Comet"),
    ("bmw_2", "Comet II"),
    ("camaro", "Thunder"),
    ("range rover", "Highlander"),
    ("dodge", "Ranger"),
    ("camaro_modifiyeli", "Thunder GT"),
    ("mustang", "Stallion"),
]
# The texture liveries' names by texture, as the buttons show them.
LIVERY_NAMES = {"livery_stripes": "Stripes", "livery_checker": "Checker", "livery_waves": "Waves"}

# The showroom's turntable in the garage, and the model's height above its origin (the disc's top).
SHOWROOM = [GARAGE_X + 2.6, 0.0, 3.2]
SHOWROOM_YAW = -125
SHOWROOM_LIFT = 0.2

# The info panel on the left: the bus's name, its bars or its paint, its price and the buy or select
# control; with the paint controls below it, everything ends above the advert banner's strip.
INFO_X, INFO_Y, INFO_W, INFO_H = 24, 100, 420, 436
ROW_W = INFO_W - 40


def bus_materials(bus):
    """The colour and texture lists of a bus's MaterialLoader, as its prefab has them."""
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "assets", "prefabs", bus + ".json"), encoding="utf-8") as f:
        prefab = json.load(f)
    for c in prefab["objects"][0]["components"]:
        if c["type"] == "MaterialLoader":
            return c.get("colors", []), c.get("textures", [])
    return [], []


def stat_bars(name, label, y, with_value=False):
    """One bar per bus under a parent named `name`; the showroom fills the shown bus's bar."""
    rows = []
    for bus, _ in BUSES:
        kids = [text("Label", local(0, 0, 240, 30), label, T_BODY, SOFT, 0),
                image("Track", local(0, 36, ROW_W, 20), MUTED, [
                    {"name": "Fill", "components": [fill(), {"type": "Image", "color": ACCENT,
                                                             "fillAmount": 0}]}])]
        if with_value:
            # The figure is written by the showroom; its unit is a text of its own, so that it is translated.
            kids.insert(1, text("Value", local(240, 0, ROW_W - 320, 30), "", T_BODY, WHITE, 2, True))
            kids.insert(2, text("Unit", local(ROW_W - 76, 0, 76, 30), "km/h", T_BODY, WHITE, 0))
        rows.append({"name": bus, "components": [fill()], "children": kids})
    return {"name": name, "components": [local(20, y, ROW_W, 60)], "children": rows}


def material_panel():
    """Per bus: its colour swatches and its livery buttons; each calls SelectColor / SelectTexture."""
    buses = []
    sw, sh, gap = 112, 52, 22
    for bus, _ in BUSES:
        colors, textures = bus_materials(bus)
        swatches = []
        for k, m in enumerate(colors):
            col, row = k % 3, k // 3
            swatches.append(button("Colour%d" % (k + 1), local(col * (sw + gap), 44 + row * (sh + 16), sw, sh),
                                   m["color"], None, [call(GARAGE, "Marketing", "SelectColor", k)]))
        liveries = []
        for k, m in enumerate(textures):
            tex = m.get("texture", "")
            liveries.append(button("Texture%d" % (k + 1), local(k * (sw + gap), 44, sw, 96), m["color"], None,
                                   [call(GARAGE, "Marketing", "SelectTexture", k)],
                                   children=[text("Label", local(0, 100, sw, 30),
                                                  LIVERY_NAMES.get(tex, tex), 20, SOFT)]))
            liveries[-1]["components"][1]["sprite"] = tex
        buses.append({"name": bus, "components": [fill()], "children": [
            {"name": "colors", "components": [fill()], "children": [
                text("Heading", local(0, 0, ROW_W, 34), "Choose a colour", T_BODY, SOFT, 0)] + swatches},
            {"name": "textures", "components": [fill()], "active": False, "children": [
                text("Heading", local(0, 0, ROW_W, 34), "Choose a livery", T_BODY, SOFT, 0)] + liveries},
        ]})
    return {"name": "MaterialPanel", "components": [local(20, 70, ROW_W, 200)], "children": buses,
            "active": False}


def garage():
    g = GARAGE
    info = g + "/Info"
    names = [{"name": "Name_" + bus.replace(" ", "_"), "components": [local(0, 14, INFO_W, 50),
                                                                      {"type": "IfCarIs", "marketing": g,
                                                                       "car": bus}],
              "children": [text("Name", fill(), label, T_HEAD)]} for bus, label in BUSES]
    price = image("PriceFrame", local(20, 276, ROW_W, 60), [0, 0, 0, 0.25], [
        icon("GoldIcon", local(12, 8, 44, 44), ICON_GOLD),
        icon("PearlIcon", local(12, 8, 44, 44), ICON_PEARL, active=False),
        text("PriceText", local(64, 0, ROW_W - 80, 60), "", T_BUTTON, WHITE, 0, True),
    ])
    panel = image("Info", box(INFO_X, INFO_Y, INFO_W, INFO_H), PANEL, names + [
        stat_bars("SpeedBars", "Top speed", 72, True),
        stat_bars("AccBars", "Acceleration", 136),
        stat_bars("ControlBars", "Handling", 200),
        material_panel(),
        price,
        text("SpecialCarText", local(20, 276, ROW_W, 60), "Not for sale here", T_BUTTON, SOFT),
        button("Buy", local(20, 348, ROW_W, 68), ACCENT, "Buy", [call(g, "Marketing", "Buy")]),
        button("Select", local(20, 348, ROW_W, 68), GOOD, "Select", [call(g, "Marketing", "Select")]),
    ])
    panel["children"][-3]["active"] = False  # SpecialCarText
    paint = [
        button("ChangeColor", box(INFO_X, INFO_Y + INFO_H + 12, (INFO_W - 16) // 2, 60), SECONDARY, "Colours",
               [call(g, "Marketing", "ShowColors"), show(g + "/ChangeTexture", True)], 26),
        button("ChangeTexture", box(INFO_X + (INFO_W + 16) // 2, INFO_Y + INFO_H + 12, (INFO_W - 16) // 2, 60),
               SECONDARY, "Liveries", [call(g, "Marketing", "ShowTextures"), show(g + "/ChangeColor", True)], 26),
    ]
    arrows = [
        button("PreviousBus", box(INFO_X + INFO_W + 24, 320, 84, 110), MUTED, None,
               [call(g, "Marketing", "BackBus")], children=[text("Label", fill(), "<", 56, dynamic=True)]),
        button("NextBus", box(W - 108, 320, 84, 110), MUTED, None,
               [call(g, "Marketing", "NextBus")], children=[text("Label", fill(), ">", 56, dynamic=True)]),
    ]
    pearls = image("Pearls", box(W - 512, 24, 200, 64), PANEL, [
        icon("Pearl", local(10, 10, 44, 44), ICON_PEARL),
        text("PearlText", local(56, 0, 128, 64), "0", T_BUTTON, WHITE, 2, True),
    ])
    nw, nh = 820, 260
    nomoney = full("NoMoney", [image("Blocker", fill(), DIM), image("Panel", box((W - nw) // 2, (H - nh) // 2, nw,
                                                                                 nh), PANEL_SOLID, [
        text("Message", local(0, 40, nw, 80), "Not enough gold or pearls", T_HEAD),
        button("GarageNoMoneyOk", local(nw // 2 - 120, nh - 100, 240, 68), ACCENT, "OK", [show(g + "/NoMoney", False)]),
    ])], active=False)
    children = [
        button("Back", box(24, 24, 180, 64), MUTED, "Back",
               [call(g, "Marketing", "Back"), call(MENU, "MenuController", "ReturnMainMenu")]),
        text("Title", box(0, 24, W, 64), "Garage", T_HEAD),
        gold_counter("Gold"), pearls, panel] + paint + arrows + [nomoney]
    return full("GarajMenu", children, active=False, components=[{
        "type": "Marketing", "previous": g + "/PreviousBus", "next": g + "/NextBus",
        "Platform": "Backdrop/Showroom", "SelectButton": info + "/Select", "BuyButton": info + "/Buy",
        "SpecialCarText": info + "/SpecialCarText", "ChangeColor": g + "/ChangeColor",
        "ChangeTexture": g + "/ChangeTexture", "GoldIcon": info + "/PriceFrame/GoldIcon",
        "PearlIcon": info + "/PriceFrame/PearlIcon", "nomoney": g + "/NoMoney",
        "speedBars": info + "/SpeedBars", "accBars": info + "/AccBars", "controlBars": info + "/ControlBars",
        "GoldText": g + "/Gold/GoldText", "PriceText": info + "/PriceFrame/PriceText",
        "MaterialPanel": info + "/MaterialPanel", "offset": [0, SHOWROOM_LIFT, 0],
        "PearlText": g + "/Pearls/PearlText"}])


# --- level menu ------------------------------------------------------------------------------------

# The level menu ends 100 units above the bottom edge, where the banner strip sits, and its tabs end
# left of the native advert's slot at the top right.
PANEL_X, PANEL_Y, PANEL_W, PANEL_H = 190, 186, 900, 420
GRID_X, GRID_Y = 27, 56
TAB_W, TAB_GAP = 220, 12
GRID_W = COLS * BTN_W + (COLS - 1) * GAP_X
VIEW_H = ROWS_SHOWN * BTN_H + (ROWS_SHOWN - 1) * GAP_Y
PITCH = BTN_H + GAP_Y


def padlock():
    """The lock drawn over a locked level: a shackle and a body, in the button's middle."""
    c = [0.85, 0.87, 0.9, 1]
    return image("Image", fill(), [0, 0, 0, 0], [
        image("ShackleL", rect([0.5, 0.5], [0.5, 0.5], [-14, -26], [-9, -4]), c),
        image("ShackleR", rect([0.5, 0.5], [0.5, 0.5], [9, -26], [14, -4]), c),
        image("ShackleTop", rect([0.5, 0.5], [0.5, 0.5], [-14, -31], [14, -26]), c),
        image("Body", rect([0.5, 0.5], [0.5, 0.5], [-21, -6], [21, 24]), c),
        image("Keyhole", rect([0.5, 0.5], [0.5, 0.5], [-3, 3], [3, 15]), LOCKED),
    ], extra=None)


def level_button(level, label, index, path):
    """Button `index` of a grid; level "1" carries no lock: the first mission is always playable."""
    col, row = index % COLS, index // COLS
    name = ("Level" + level) if not level.startswith("FunMap") else level
    r = local(col * (BTN_W + GAP_X), row * PITCH, BTN_W, BTN_H)
    me = path + "/" + name
    number = text("Number", fill(), label, 34, dynamic=True)
    if level == "1":
        return button(name, r, SECONDARY, None, [call("LevelLoader", "LevelLoader", "OpenLevel", "1")], children=[number])
    lock = padlock()
    lock["active"] = False
    color = SECONDARY if not level.startswith("FunMap") else GOOD
    return button(name, r, color, None, [call(me, "LevelLock", "Click")], children=[number, lock],
                  extra=[{"type": "LevelLock", "level": level, "theLock": me + "/Image", "theNumber": me + "/Number"}])


def grid(panel_path, levels):
    """A scrolling grid of level buttons: (level, label) pairs."""
    g = panel_path + "/Grid"
    content_h = ((len(levels) + COLS - 1) // COLS) * PITCH - GAP_Y
    buttons = [level_button(lv, label, i, g + "/Content") for i, (lv, label) in enumerate(levels)]
    return {"name": "Grid", "components": [local(GRID_X, GRID_Y, GRID_W, VIEW_H),
                                           {"type": "ScrollView", "content": g + "/Content",
                                            "scrollbar": g + "/Bar", "step": PITCH}],
            "children": [
                {"name": "Content", "components": [rect([0, 0], [1, 0], [0, 0], [0, content_h])],
                 "children": buttons},
                {"name": "Bar", "components": [rect([1, 0], [1, 1], [14, 0], [30, 0]),
                                               {"type": "Image", "color": [1, 1, 1, 0.12]},
                                               {"type": "Scrollbar", "direction": 3}]},
            ]}


def tab_marker(tab_index):
    return image("TabMarker", box(12 + tab_index * (TAB_W + TAB_GAP), 170, TAB_W, 8), ACCENT)


def group_panel(name, subtitle, levels, tab_index, extra, active):
    p = LEVELS + "/" + name
    panel = image("Panel", box(PANEL_X, PANEL_Y, PANEL_W, PANEL_H), PANEL, [
        text("Subtitle", local(0, 12, PANEL_W, 40), subtitle, T_BODY, SOFT),
        grid(p + "/Panel", levels),
    ] + extra)
    return full(name, [tab_marker(tab_index), panel], active=active)


def hint(name, x, y, w, s, component):
    return {"name": name, "components": [local(x, y, w, 40), component],
            "children": [text("Text", fill(), s, T_BODY, GOLD)]}


def level_menu():
    lm = LEVELS
    ctl = "LevelMenuController"
    below = GRID_Y + VIEW_H + 14
    panels = []
    for i, (name, label, first, last) in enumerate(GROUPS):
        levels = [(str(n), str(n)) for n in range(first, last + 1)]
        extra = []
        if first == 1:
            extra.append(hint("FirstMission", 0, below, PANEL_W, "Tap mission 1 to begin",
                              {"type": "IfLevelIs", "level": ""}))
        else:
            extra.append(hint("Unlock", 0, below, PANEL_W, f"Win mission {first - 1} to open these missions",
                              {"type": "IfHasLevel", "level": str(first), "hasNot": True}))
        panels.append(group_panel(name, f"Missions {first} to {last}", levels, i, extra, first == 1))
    maps = [(f"FunMap{n}", str(n)) for n in range(1, FREE_MAPS + 1)]
    offer_path = lm + "/FreeRoam/Panel/FunMapOffer/Offer"
    offer = {"name": "FunMapOffer", "components": [local(0, below - 6, PANEL_W, 64),
                                                   {"type": "IfHasLevel", "level": f"FunMap{FREE_MAPS}",
                                                    "hasNot": True}],
             "children": [{"name": "Offer", "components": [fill(), {"type": "FunMapSeller", "price": FUNMAP_PRICE,
                                                                    "nomoney": lm + "/NoMoney"}],
                           "children": [
                               text("Price", local(40, 0, 460, 60), f"All {FREE_MAPS} maps for {FUNMAP_PRICE} gold",
                                    T_BODY, WHITE, 0),
                               button("BuyFunMaps", local(PANEL_W - 300, 0, 260, 60), ACCENT, "Buy",
                                      [call(offer_path, "FunMapSeller", "Buy")])]}]}
    panels.append(group_panel("FreeRoam", "Free-roam maps: drive where you like, every stop pays", maps, 4, [offer],
                              False))
    tab_calls = [
        [call(lm, ctl, "ShowMissions"), show(lm + "/Hardcore", False)],
        [call(lm, ctl, "ShowMissions2"), show(lm + "/Hardcore", False), show(lm + "/FreeRoam", False)],
        [call(lm, ctl, "ShowMissions3"), show(lm + "/Hardcore", False), show(lm + "/FreeRoam", False)],
        [call(lm, ctl, "CheckLevels")] + [show(lm + "/" + g[0], False) for g in GROUPS[:3]] +
        [show(lm + "/FreeRoam", False), show(lm + "/Hardcore", True)],
        [call(lm, ctl, "ShowFreemode"), show(lm + "/Hardcore", False)],
    ]
    labels = [f"{g[1]} {g[2]}-{g[3]}" for g in GROUPS] + ["Free roam"]
    tabs = [button("Tab" + ([g[0] for g in GROUPS] + ["FreeRoam"])[i], box(12 + i * (TAB_W + TAB_GAP), 110, TAB_W, 58),
                   MUTED, labels[i], tab_calls[i], 24) for i in range(5)]
    nw, nh = 560, 260
    nomoney = full("NoMoney", [image("Blocker", fill(), DIM), image("Panel", box((W - nw) // 2, (H - nh) // 2, nw,
                                                                                 nh), PANEL_SOLID, [
        text("Message", local(0, 40, nw, 80), "Not enough gold", T_HEAD),
        button("NoMoneyOk", local(nw // 2 - 120, nh - 100, 240, 68), ACCENT, "OK", [show(lm + "/NoMoney", False)]),
    ])], active=False)
    buttons = [lm + "/" + g[0] + "/Panel/Grid/Content/Level" + str(n) for g in GROUPS for n in range(g[2], g[3] + 1)]
    buttons += [lm + f"/FreeRoam/Panel/Grid/Content/FunMap{n}" for n in range(1, FREE_MAPS + 1)]
    children = [
        button("Back", box(24, 24, 180, 64), MUTED, "Back", [call(MENU, "MenuController", "ReturnMainMenu")]),
        text("Title", box(0, 24, W, 64), "Choose a level", T_HEAD),
    ] + tabs + panels + [nomoney]
    return full("LevelMenu", children, active=False, components=[
        {"type": ctl, "missions": lm + "/Starter", "missions2": lm + "/Timed", "missions3": lm + "/Hard",
         "freemode": lm + "/FreeRoam", "levelButtons": buttons, "FreeMapButtons": []},
        {"type": "LevelOpen", "Starter": lm + "/Starter", "Time": lm + "/Timed", "Hard": lm + "/Hard",
         "Hardcore": lm + "/Hardcore",
         "StarterSlider": lm + "/Starter/Panel/Grid/Bar", "TimeSlider": lm + "/Timed/Panel/Grid/Bar",
         "HardSlider": lm + "/Hard/Panel/Grid/Bar", "HardcoreSlider": lm + "/Hardcore/Panel/Grid/Bar"}])


# --- daily reward and first-run screen -------------------------------------------------------------

def daily_reward():
    d = MENU + "/DailyReward"
    pw, ph = 1000, 440
    bw, bh, gap = 170, 220, 22
    x0 = (pw - (5 * bw + 4 * gap)) // 2
    days = []
    for i in range(5):
        amount, what = (str(DAY_GOLD[i]), "gold") if i < 4 else (DAY5_LABEL, "New bus")
        days.append(button(f"Day{i + 1}", local(x0 + i * (bw + gap), 110, bw, bh), MUTED, None,
                           [show(d, False)], children=[
                               image("Today", fill(), GOOD, active=False),
                               text("Day", local(0, 14, bw, 40), f"Day {i + 1}", 28),
                               text("Amount", local(0, 80, bw, 40), amount, 30, GOLD, 1, True),
                               text("Prize", local(0, 124, bw, 40), what, 21, WHITE),
                           ]))
    panel = image("Panel", box((W - pw) // 2, (H - ph) // 2, pw, ph), PANEL_SOLID, [
        text("Title", local(0, 18, pw, 56), "Daily reward", T_HEAD),
        text("Hint", local(0, 66, pw, 36), "Come back every day: day 5 in a row brings a new bus", T_BODY, SOFT),
        text("Collect", local(0, ph - 86, pw, 60), "Tap today's reward to collect it", T_BODY, GOLD),
    ] + days)
    return full("DailyReward", [image("Blocker", fill(), DIM), panel], components=[
        {"type": "DailyRewardSystem", "day1_reward": DAY_GOLD[0], "day2_reward": DAY_GOLD[1],
         "day3_reward": DAY_GOLD[2], "day4_reward": DAY_GOLD[3], "big_reward": DAY5_BUS,
         "buttons": [d + f"/Panel/Day{i + 1}" for i in range(5)]}])


def first_screen():
    pw, ph = 900, 520
    return full("FirstScreen", [image("Blocker", fill(), [0.04, 0.06, 0.1, 0.8]), image("Panel", box(
        (W - pw) // 2, (H - ph) // 2, pw, ph), PANEL_SOLID, [
        text("Title", local(0, 30, pw, 90), "Welcome to STOPLINE", 56),
        text("Line1", local(60, 150, pw - 120, 80),
             "Drive your bus along the route, stop at every bus stop in turn and beat the clock.", T_BODY, SOFT),
        text("Line2", local(60, 240, pw - 120, 80),
             "Wins open the next missions and pay gold for new buses in the garage.", T_BODY, SOFT),
        button("FirstScreenClose", local(pw // 2 - 160, ph - 120, 320, 84), ACCENT, "Let's go",
               [call(GAME + "/FirstScreen", "FirstScreenController", "Close")], 36),
    ])], active=False, components=[{"type": "FirstScreenController", "mainCanvas": MENU}])


def scene():
    menu = full("Menu", [main_menu(), garage(), level_menu(), daily_reward()], components=[
        {"type": "Canvas", "enabled": False, "sortOrder": 1},
        {"type": "MenuController", "mainMenu": MAIN, "garajMenu": MENU + "/GarajMenu", "levelMenu": LEVELS,
         "menuOpenTime": MENU_OPEN, "menuReturnTime": MENU_RETURN, "garajOpenTime": GARAGE_OPEN,
         "levelOpenTime": LEVEL_OPEN, "ses": MAIN + "/Options/Panel/General/Sound",
         "firstScreen": GAME + "/FirstScreen"}])
    game = full("Game", [menu, first_screen()], active=False)
    canvas = {"name": "Canvas", "components": [{"type": "Canvas"}, fill()], "children": [game, privacy_panel()]}
    return {"objects": [
        camera(),
        {"name": "Sun", "rotation": [50, -30, 0], "components": [{"type": "Light"}]},
        backdrop(),
        {"name": "LevelLoader", "components": [{"type": "LevelLoader"}]},
        # The language table: translates the scene's texts at its start and on a language button.
        {"name": "Dil", "components": [{"type": "Dil", "csvFile": "lang/languages.txt"}]},
        canvas,
        # The advert controller, as in every scene a run can start in (a later copy removes itself),
        # and the native advert's slot on a canvas of its own.
        {"name": "AdCalls", "components": [{
            "type": "AdCalls", "VideoIdAndroid": "stopline-video-game", "myPlacementId": "rewardedVideo",
            "Display_Interstitial_Android": "stopline/interstitial", "Display_Banner_Android1": "stopline/banner-1",
            "Display_Banner_Android2": "stopline/banner-2", "Display_Rewarded_Android": "stopline/rewarded",
            "Display_Native_Android": "stopline/native", "_bannerType": 0, "_bannerPosition1": 1,
            "_bannerPosition2": 0, "TestAds": True, "TwoBanners": False, "CheckCrossPromo": False}]},
        {"name": "NativeAdCanvas", "components": [{"type": "Canvas", "sortOrder": 5}, fill()], "children": [
            {"name": "NativeAdSlot", "components": [
                {"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0], "offsetMin": [-112, 96],
                 "offsetMax": [-16, 192]},
                {"type": "RawImage", "color": [1, 1, 1, 0]},
                {"type": "NativeAd", "AdsText": "NativeAdCanvas/NativeAdSlot/AdsText"}], "children": [
                {"name": "AdsText", "active": False, "components": [
                    {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "offsetMin": [0, 0],
                     "offsetMax": [0, 24]},
                    {"type": "Text", "text": "Ad", "fontSize": 18, "color": [1, 1, 1, 1], "alignment": 1}]}]}]},
        # The promotion feed; it stays for the whole run, and the copy of a later menu start goes.
        {"prefab": "CpManager"},
    ]}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(here, "..", "assets", "scenes", "0-MENU.json"))
    args = ap.parse_args()
    with open(args.out, "w", encoding="utf-8") as f:
        json.dump(scene(), f, indent=1, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    main()
