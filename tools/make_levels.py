#!/usr/bin/env python3
"""Builds the level scene "1-ASIL BOLUM" and the ten bus prefabs.

Every mission and free map is played in one scene. Six street maps (tagged "mekan") are shared by the
levels; each level is a child of "Levels" named after the level, holding the start spot (the level
controller) and its stops. Each map carries its road network, which the autopilot plans routes on.

The output is deterministic: run it again after changing a table here and commit both.
    python3 tools/make_levels.py
"""
import json
import math
import os
import random

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ASSETS = os.path.join(ROOT, "assets")

BLOCK = 60.0          # distance between parallel streets (m)
ROAD_HALF = 6.0       # half width of the carriageway
SETBACK = 10.0        # building faces from the street centre line
PARK_OFFSET = 5.1     # parked cars' centre from the street centre line, against the kerb

MISSIONS = [str(i) for i in range(1, 71)]
FUNMAPS = ["FunMap%d" % i for i in range(1, 21)]
BUSSES = ["golf", "subaru", "audi sedan", "bmw", "bmw_2", "camaro", "range rover", "dodge",
          "camaro_modifiyeli", "mustang"]

# (blocks along X, blocks along Z) of the six maps
MAP_GRIDS = [(2, 2), (3, 2), (3, 3), (4, 3), (4, 4), (5, 4)]


def mission_map(n):
    return min(5, (n - 1) // 12)


def funmap_map(i):
    # The first free maps lie in the small towns, the later ones in the large cities.
    return min(5, (i - 1) * 6 // 20)


def full_rect():
    return {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
            "offsetMin": [0, 0], "offsetMax": [0, 0]}


def rect(ax, ay, x0, y0, x1, y1):
    return {"type": "RectTransform", "anchorMin": [ax, ay], "anchorMax": [ax, ay],
            "offsetMin": [x0, y0], "offsetMax": [x1, y1]}


def text(s, size, color=(1, 1, 1, 1), align=1, dynamic=False):
    t = {"type": "Text", "text": s, "fontSize": size, "color": list(color), "alignment": align}
    if dynamic:
        t["dynamic"] = True  # written by code at run time; not looked up in the language table
    return t


def box(name, pos, size, color, rot=(0, 0, 0), texture="", collider=True, tag="", extra=None, active=True):
    comps = [{"type": "MeshFilter", "mesh": "box", "size": list(size)},
             {"type": "MeshRenderer", "materials": [{"name": name.lower(), "color": list(color), "texture": texture}]}]
    if collider:
        comps.append({"type": "BoxCollider", "size": list(size)})
    if extra:
        comps.extend(extra)
    o = {"name": name, "position": [round(v, 3) for v in pos], "rotation": list(rot), "components": comps}
    if tag:
        o["tag"] = tag
    if not active:
        o["active"] = False
    return o


class Grid:
    """The street grid of one map: nodes at the crossings, edges along the streets."""

    def __init__(self, nx, nz):
        self.nx, self.nz = nx, nz
        self.x0 = -nx * BLOCK / 2
        self.z0 = -nz * BLOCK / 2
        self.nodes = []
        for j in range(nz + 1):
            for i in range(nx + 1):
                self.nodes.append((self.x0 + i * BLOCK, self.z0 + j * BLOCK))
        self.edges = []
        for j in range(nz + 1):
            for i in range(nx):
                self.edges.append((self.node(i, j), self.node(i + 1, j)))
        for j in range(nz):
            for i in range(nx + 1):
                self.edges.append((self.node(i, j), self.node(i, j + 1)))

    def node(self, i, j):
        return j * (self.nx + 1) + i

    def along_x(self, e):
        a, b = self.edges[e]
        return abs(self.nodes[a][1] - self.nodes[b][1]) < 1e-6

    def point(self, e, t):
        a, b = self.edges[e]
        (ax, az), (bx, bz) = self.nodes[a], self.nodes[b]
        return (ax + (bx - ax) * t, az + (bz - az) * t)


def build_map(index, level_names, rng):
    nx, nz = MAP_GRIDS[index]
    g = Grid(nx, nz)
    children = []
    width = nx * BLOCK
    depth = nz * BLOCK
    asphalt = (0.22, 0.22, 0.24, 1)
    # Streets: one long strip per street line (visual only).
    for j in range(nz + 1):
        z = g.z0 + j * BLOCK
        children.append(box("StreetX%d" % j, (0, 0.02, z), (width + 2 * ROAD_HALF, 0.04, 2 * ROAD_HALF),
                            asphalt, texture="asphalt", collider=False))
    for i in range(nx + 1):
        x = g.x0 + i * BLOCK
        children.append(box("StreetZ%d" % i, (x, 0.03, 0), (2 * ROAD_HALF, 0.04, depth + 2 * ROAD_HALF),
                            asphalt, texture="asphalt", collider=False))
    # Buildings fill the blocks, and a ring of them closes the map in.
    palette = [(0.75, 0.62, 0.5, 1), (0.6, 0.6, 0.65, 1), (0.8, 0.75, 0.62, 1), (0.55, 0.42, 0.38, 1),
               (0.68, 0.72, 0.78, 1), (0.85, 0.82, 0.78, 1)]
    inner = BLOCK - 2 * SETBACK
    for j in range(-1, nz + 1):
        for i in range(-1, nx + 1):
            cx = g.x0 + (i + 0.5) * BLOCK
            cz = g.z0 + (j + 0.5) * BLOCK
            h = round(rng.uniform(8, 28), 1)
            children.append(box("Building_%d_%d" % (i + 1, j + 1), (cx, h / 2, cz), (inner, h, inner),
                                rng.choice(palette), texture="brick" if rng.random() < 0.5 else ""))
    # Walls close the map in beyond the outer streets.
    wall = (0.45, 0.45, 0.5, 1)
    for name, pos, size in [("WallWest", (g.x0 - SETBACK - 1, 2, 0), (2, 4, depth + 2 * SETBACK + 4)),
                            ("WallEast", (g.x0 + width + SETBACK + 1, 2, 0), (2, 4, depth + 2 * SETBACK + 4)),
                            ("WallSouth", (0, 2, g.z0 - SETBACK - 1), (width + 2 * SETBACK + 4, 4, 2)),
                            ("WallNorth", (0, 2, g.z0 + depth + SETBACK + 1), (width + 2 * SETBACK + 4, 4, 2))]:
        children.append(box(name, pos, size, wall))
    # Parked cars along the kerbs, clear of the crossings.
    car_colors = [[0.8, 0.1, 0.1, 1], [0.1, 0.3, 0.8, 1], [0.9, 0.9, 0.9, 1], [0.1, 0.1, 0.1, 1],
                  [0.95, 0.8, 0.1, 1], [0.2, 0.6, 0.3, 1]]
    parked = []
    for e in range(len(g.edges)):
        if rng.random() < 0.4:
            t = rng.choice([0.36, 0.64])
            side = rng.choice([-1, 1])
            px, pz = g.point(e, t)
            if g.along_x(e):
                pos, size = (px, 0.75, pz + side * PARK_OFFSET), (4.2, 1.5, 1.8)
            else:
                pos, size = (px + side * PARK_OFFSET, 0.75, pz), (1.8, 1.5, 4.2)
            name = "ParkedCar%d" % len(parked)
            car = box(name, pos, size, (0.5, 0.5, 0.5, 1))
            car["components"].append({"type": "CarColor", "carColor": car_colors,
                                      "car": "Levels/%s/%s" % (",".join(level_names), name), "material": 0})
            parked.append((e, t))
            children.append(car)
    # A deadly barrier closes one outer street of the larger maps; the road network leaves it out.
    closed = set()
    if index >= 2:
        # An inner street along Z, so that both its crossings keep three ways out (no dead end).
        e = len(g.edges) - (nz * (nx + 1)) + (nz // 2) * (nx + 1) + nx // 2
        assert not g.along_x(e)
        px, pz = g.point(e, 0.5)
        size = (2 * ROAD_HALF, 1.2, 1.0) if not g.along_x(e) else (1.0, 1.2, 2 * ROAD_HALF)
        children.append(box("Barrier", (px, 0.6, pz), size, (0.95, 0.45, 0.05, 1), texture="stripes",
                            extra=[{"type": "OnCollideLostGame"}]))
        closed.add(e)
    # Movable cones on the pavements at some crossings.
    for k, n in enumerate(rng.sample(range(len(g.nodes)), min(4, len(g.nodes)))):
        x, z = g.nodes[n]
        children.append({"name": "Cone%d" % k, "position": [x + ROAD_HALF + 1.5, 0.4, z + ROAD_HALF + 1.5],
                         "components": [{"type": "MeshFilter", "mesh": "cylinder", "size": [0.5, 0.8, 0.5]},
                                        {"type": "MeshRenderer",
                                         "materials": [{"name": "cone", "color": [1, 0.4, 0, 1]}]},
                                        {"type": "BoxCollider", "size": [0.5, 0.8, 0.5]},
                                        {"type": "Rigidbody", "mass": 4, "drag": 2, "angularDrag": 2}]})
    edges = [i for i in range(len(g.edges)) if i not in closed]
    network = {"type": "RoadNetwork",
               "nodes": [[x, 0, z] for (x, z) in g.nodes],
               "edges": [v for e in edges for v in g.edges[e]]}
    m = {"name": ",".join(level_names), "tag": "mekan", "components": [network], "children": children}
    return m, g, edges, parked


def stop_object(level, k, g, e, t, params):
    px, pz = g.point(e, t)
    along_x = g.along_x(e)
    # The area's forward axis is across the street, so a bus driving along the street stands at right
    # angles to it.
    yaw = 0 if along_x else 90
    tol_along, tol_across = params["tol"]
    tol = [tol_along, tol_across] if along_x else [tol_across, tol_along]
    # Local size: long along the street (local x), across it the width of the carriageway (local z).
    area_size = [16, 3, 2 * ROAD_HALF]
    return {
        "name": "Stop%d" % k,
        "position": [round(px, 3), 0, round(pz, 3)],
        "components": [{"type": "BusStopScript"}],
        "children": [
            box("Shelter", ((0 if along_x else ROAD_HALF + 2), 1.3, (ROAD_HALF + 2 if along_x else 0)),
                (4, 2.6, 1.5) if along_x else (1.5, 2.6, 4), (0.2, 0.45, 0.8, 1), collider=False),
            {"name": "Area", "position": [0, 0.05, 0], "rotation": [0, yaw, 0],
             "components": [
                 {"type": "MeshFilter", "mesh": "box", "size": [area_size[0], 0.02, area_size[2]]},
                 {"type": "MeshRenderer", "enabled": False,
                  "materials": [{"name": "stoparea", "color": [0.2, 0.9, 0.3, 0.5]}]},
                 {"type": "BoxCollider", "isTrigger": True, "size": area_size},
                 {"type": "BusStopAreaScript", "tolarance": tol, "maxSpeed": params["maxSpeed"],
                  "areaFriction": params["areaFriction"], "tolaranceAreaFriction": params["windowFriction"],
                  "angleDifferenceTolarance": params["angle"], "showOnEnter": True, "debug": False,
                  "entercolor": [0.2, 0.9, 0.3, 1], "exitcolor": [0.9, 0.9, 0.2, 1],
                  "markerEffectHeight": 0.4, "markerEffectSpeed": 0.8}],
             "children": [
                 {"name": "BusStopMarker", "position": [0, 4, 0],
                  "components": [{"type": "MeshFilter", "mesh": "cylinder", "size": [1.2, 0.3, 1.2]},
                                 {"type": "MeshRenderer",
                                  "materials": [{"name": "marker", "color": [0.1, 0.9, 0.3, 1]}]}]},
                 {"name": "Cube", "position": [0, 0.02, 0],
                  "components": [{"type": "MeshFilter", "mesh": "box",
                                  "size": [tol[0] * 2, 0.02, tol[1] * 2] if yaw == 0 else [tol[1] * 2, 0.02, tol[0] * 2]},
                                 {"type": "MeshRenderer",
                                  "materials": [{"name": "window", "color": [0.9, 0.9, 0.2, 1]}]}]}]}]}


def neighbours(g, edges):
    adj = {}
    for e in edges:
        a, b = g.edges[e]
        adj.setdefault(a, []).append((b, e))
        adj.setdefault(b, []).append((a, e))
    return adj


def route_length(g, edges, start_edge, start_dir, stop_edges):
    """A rough estimate of the driven distance: straight-line legs between consecutive points times 1.4."""
    pts = [g.point(start_edge, 0.2 if start_dir > 0 else 0.8)] + [g.point(e, t) for e, t in stop_edges]
    d = 0
    for (ax, az), (bx, bz) in zip(pts, pts[1:]):
        d += abs(ax - bx) + abs(az - bz) + 20
    return d


def mission_params(n):
    f = (n - 1) / 69.0  # 0 for the first mission, 1 for the last
    stops = 2 + int(round(f * 4))           # 2 .. 6
    return {
        "stops": stops,
        "tol": (round(3.0 - 1.8 * f, 2), round(2.0 - 1.0 * f, 2)),  # along, across the street
        "angle": round(30 - 18 * f, 1),
        "maxSpeed": round(4.0 - 1.5 * f, 2),
        "areaFriction": 0.02,
        "windowFriction": 0.12,
        "life": 5 if n <= 10 else 4 if n <= 20 else 3 if n <= 50 else 2,
        "timed": n >= 21,
        # seconds per metre of estimated route; tighter as the missions go on
        "pace": 0.36 - 0.1 * f,
    }


def autopilot_times():
    path = os.path.join(ROOT, "tools", "autopilot_times.json")
    if not os.path.exists(path):
        return {}
    with open(path) as f:
        return json.load(f)


AUTOPILOT_TIMES = autopilot_times()


def time_limit(name, g, edges, start_edge, stops, params):
    """Seconds for a timed mission: the autopilot's own time (tools/autopilot_times.json, written from a
    validator run) with a margin that shrinks from 80 % at mission 21 to 35 % at mission 70; without a
    measurement, an estimate from the route."""
    n = int(name)
    margin = 1.8 - 0.45 * (n - 21) / 49.0
    if name in AUTOPILOT_TIMES:
        return float(int(AUTOPILOT_TIMES[name] * margin + 15))
    est = route_length(g, edges, start_edge, 1, stops)
    return float(int(est * params["pace"] + 12 * len(stops) + 20))


def pick_stops(g, edges, rng, count, avoid):
    usable = [e for e in edges if e not in avoid]
    chosen = rng.sample(usable, count)
    return [(e, rng.choice([0.45, 0.5, 0.55])) for e in chosen]


def level_object(name, g, edges, parked, rng, params, free):
    # Start on an edge, a fifth of the way along, facing the far end.
    start_edge = rng.choice(edges)
    a, b = g.edges[start_edge]
    sx, sz = g.point(start_edge, 0.2)
    (ax, az), (bx, bz) = g.nodes[a], g.nodes[b]
    yaw = math.degrees(math.atan2(bx - ax, bz - az)) % 360
    stops = pick_stops(g, edges, rng, params["stops"], {start_edge})
    stop_children = [stop_object(name, k, g, e, t, params) for k, (e, t) in enumerate(stops)]
    start = {"type": "StartPointScript", "SpawnBus": True, "life": params["life"],
             "lifetext": "HUD/Lives", "camera": "Camera", "canvas": "ResultCanvas",
             "busStops": ["Levels/%s/Stop%d" % (name, k) for k in range(len(stops))],
             "loseScreen": "ResultCanvas/LosePanel", "winScreen": "ResultCanvas/WinPanel",
             "winScreenGainText": "ResultCanvas/WinPanel/GainText",
             "loseScreenGainText": "ResultCanvas/LosePanel/GainText"}
    if free:
        start.update({"isFreeMap": True, "gain": params["gain"], "timeGain": params["timeGain"],
                      "time": params["time"]})
    elif params["timed"]:
        start["time"] = time_limit(name, g, edges, start_edge, stops, params)
    children = [{"name": "StartPoint", "position": [round(sx, 3), 0.05, round(sz, 3)], "rotation": [0, yaw, 0],
                 "components": [{"type": "MeshFilter", "mesh": "box", "size": [3, 0.1, 3]},
                                {"type": "MeshRenderer", "materials": [{"name": "startspot", "color": [1, 1, 1, 1]}]},
                                start]}]
    # The level's own start button: the engine starts when the player presses it. It sits above the
    # strip along the bottom edge where the advert banner shows.
    controls = {"name": "Controls", "components": [{"type": "Canvas", "sortOrder": 5}, full_rect()], "children": [
        {"name": "StartEngine",
         "components": [rect(0.5, 1, -110, -200, 110, -100), {"type": "Image", "color": [0.1, 0.65, 0.25, 1]},
                        {"type": "Button", "onClick": [
                            {"target": "Levels/%s/StartPoint" % name, "component": "StartPointScript",
                             "method": "StartEngine"},
                            {"target": "Levels/%s/Controls/StartEngine" % name, "component": "GameObject",
                             "method": "SetActive", "arg": False}]}],
         "children": [{"name": "Label", "components": [full_rect(), text("START", 40)]}]}]}
    return {"name": name, "active": False, "children": children + stop_children + [controls]}


# The interface's look: dark translucent panels, white text, one accent colour for the primary action.
BACKDROP = [0, 0, 0, 0.55]
PANEL = [0.07, 0.08, 0.11, 0.92]
NEUTRAL = [0.22, 0.25, 0.31, 1]
ACCENT = [0.93, 0.55, 0.08, 1]


def call(target, component, method, arg=None):
    c = {"target": target, "component": component, "method": method}
    if arg is not None:
        c["arg"] = arg
    return c


def button(name, label, rect_comp, color, calls, size=28, extra=None, active=True, dynamic=False):
    comps = [rect_comp, {"type": "Image", "color": color}, {"type": "Button", "onClick": calls}]
    b = {"name": name, "components": comps + (extra or []),
         "children": [{"name": "Label", "components": [full_rect(), text(label, size, dynamic=dynamic)]}]}
    if not active:
        b["active"] = False
    return b


def centre(x0, y0, x1, y1):
    return rect(0.5, 0.5, x0, y0, x1, y1)


def hud_and_panels():
    loader = "LevelLoader"
    hud = {"name": "HUD", "components": [{"type": "Canvas"}, full_rect()], "children": [
        {"name": "Lives", "components": [rect(0, 0, 20, 20, 260, 70), text("0/0", 34, align=0, dynamic=True)]},
        {"name": "Time", "components": [rect(0.5, 0, -100, 20, 100, 70), text("", 38, dynamic=True),
                                         {"type": "TimeIndicator", "text": "HUD/Time"}]},
        {"name": "Pearls", "components": [rect(1, 0, -260, 20, -20, 70), text("00", 34, align=2, dynamic=True),
                                           {"type": "PearlIndicator"}]},
        button("Pause", "II", rect(1, 0, -110, 84, -20, 164), PANEL, [call(loader, "LevelLoader", "Pause")], 40,
               dynamic=True),
        # The horn sounds while the button is held; Korna listens to the button's press and release.
        button("Horn", "HORN", rect(1, 1, -170, -400, -20, -310), PANEL, [], 30,
               [{"type": "AudioSource", "clip": "horn", "loop": True}, {"type": "Korna"}]),
        {"name": "SensorSwitch",
         "components": [rect(0, 0, 20, 84, 250, 134), {"type": "Image", "color": PANEL},
                        {"type": "Button", "onClick": [call("HUD/SensorSwitch", "SensorLock", "Switch")]},
                        {"type": "SensorLock", "On": "HUD/SensorSwitch/On", "Off": "HUD/SensorSwitch/Off"}],
         "children": [{"name": "On", "components": [full_rect(), text("SENSORS ON", 26)]},
                      {"name": "Off", "active": False,
                       "components": [full_rect(), text("SENSORS OFF", 26, (0.65, 0.67, 0.7, 1))]}]},
    ]}

    # A panel covers the screen, so that nothing under it takes the pointer; its content sits on a
    # frame in the middle.
    def panel(name, title, bottom, extra_children, extra_components=None):
        return {"name": name, "active": False,
                "components": [full_rect(), {"type": "Image", "color": BACKDROP}] + (extra_components or []),
                "children": [{"name": "Frame", "components": [centre(-400, -300, 400, bottom),
                                                              {"type": "Image", "color": PANEL}]},
                             {"name": "Title", "components": [centre(-380, -285, 380, -215), text(title, 56)]},
                             {"name": "GainCaption", "components": [centre(-200, -150, 200, -120),
                                                                    text(extra_children[0], 26)]},
                             {"name": "GainText", "components": [centre(-200, -118, 200, -68), text("0", 44, dynamic=True)]}]
                + extra_children[1:]}

    lose = "ResultCanvas/LosePanel"
    win = "ResultCanvas/WinPanel"
    no_money = lose + "/NoMoney"
    lose_reasons = [
        {"name": "Crashed", "components": [centre(-380, -205, 380, -165), {"type": "LoseReason", "reason": 0}],
         "children": [{"name": "Text", "components": [full_rect(), text("You lost your lives.", 32)]}]},
        {"name": "TimesUp", "components": [centre(-380, -205, 380, -165), {"type": "LoseReason", "reason": 1}],
         "children": [{"name": "Text", "components": [full_rect(), text("Time is up!", 32)]}]},
    ]
    lose_buttons = [
        button("ResumePearl", "CONTINUE  1 PEARL", centre(-370, -45, -10, 35), ACCENT,
               [call(lose + "/ResumePearl", "LevelResumer", "Click")], 28,
               [{"type": "LevelResumer", "nomoney": no_money, "Pearl": 1}]),
        button("ResumeVideo", "CONTINUE  WATCH AD", centre(10, -45, 370, 35), ACCENT,
               [call(lose + "/ResumeVideo", "ApplicationKit", "ResumeVideo", "resumelevel")], 28,
               [{"type": "ApplicationKit"}]),
        button("SkipPearl", "SKIP LEVEL  8 PEARLS", centre(-370, 55, -10, 135), NEUTRAL,
               [call(lose + "/SkipPearl", "LevelSkipper", "Click")], 28,
               [{"type": "LevelSkipper", "nomoney": no_money, "Pearl": 8}]),
        button("SkipVideo", "SKIP LEVEL  WATCH AD", centre(10, 55, 370, 135), NEUTRAL,
               [call(lose + "/SkipVideo", "ApplicationKit", "ResumeVideo", "skiplevel")], 28,
               [{"type": "ApplicationKit"}]),
        button("Restart", "RESTART", centre(-370, 175, -10, 255), NEUTRAL, [call(loader, "LevelLoader", "Restart")]),
        button("MainMenu", "MENU", centre(10, 175, 370, 255), NEUTRAL, [call(loader, "LevelLoader", "GoToMainMenu")]),
        # Over the panel, until the player has read it.
        {"name": "NoMoney", "active": False, "components": [full_rect(), {"type": "Image", "color": BACKDROP}],
         "children": [{"name": "Frame", "components": [centre(-280, -110, 280, 110), {"type": "Image", "color": PANEL}]},
                      {"name": "Message", "components": [centre(-260, -90, 260, -20), text("Not enough pearls", 36)]},
                      button("NoMoneyOK", "OK", centre(-90, 10, 90, 80), ACCENT,
                             [call(no_money, "GameObject", "SetActive", False)], 32)]},
    ]
    win_buttons = [
        button("DoubleReward", "2x REWARD  WATCH AD", centre(-370, -45, -10, 35), NEUTRAL,
               [call(loader, "LevelLoader", "DoubleReward")], 26),
        button("Next", "NEXT LEVEL", centre(10, -45, 370, 35), ACCENT, [call(loader, "LevelLoader", "NextLevel")], 32),
        button("Restart", "RESTART", centre(-370, 75, -10, 155), NEUTRAL, [call(loader, "LevelLoader", "Restart")]),
        button("MainMenu", "MENU", centre(10, 75, 370, 155), NEUTRAL, [call(loader, "LevelLoader", "GoToMainMenu")]),
    ]
    result = {"name": "ResultCanvas", "active": False,
              "components": [{"type": "Canvas", "sortOrder": 10}, full_rect()],
              "children": [panel("LosePanel", "LEVEL FAILED", 280, ["Gold earned"] + lose_reasons + lose_buttons),
                           panel("WinPanel", "LEVEL COMPLETE", 185, ["Reward"] + win_buttons,
                                 [{"type": "RewardCallback", "Reward": win + "/GainText",
                                   "DoubleRewardButton": win + "/DoubleReward"}])]}

    pause_panel = "PauseCanvas/PausePanel"
    pause = {"name": "PauseCanvas", "components": [{"type": "Canvas", "sortOrder": 20}, full_rect()], "children": [
        {"name": "PausePanel", "active": False, "components": [full_rect(), {"type": "Image", "color": BACKDROP}],
         "children": [
             {"name": "Frame", "components": [centre(-300, -260, 300, 260), {"type": "Image", "color": PANEL}]},
             {"name": "Title", "components": [centre(-280, -245, 280, -175), text("PAUSED", 56)]},
             button("Resume", "RESUME", centre(-250, -150, 250, -70), ACCENT, [call(loader, "LevelLoader", "Resume")], 32),
             button("Restart", "RESTART", centre(-250, -50, 250, 30), NEUTRAL, [call(loader, "LevelLoader", "Restart")]),
             button("MainMenu", "MENU", centre(-250, 50, 250, 130), NEUTRAL,
                    [call(loader, "LevelLoader", "GoToMainMenu")]),
             button("Mute", "MUTE", centre(-250, 150, 250, 230), NEUTRAL, [call(loader, "LevelLoader", "Mute")]),
             button("Unmute", "UNMUTE", centre(-250, 150, 250, 230), NEUTRAL,
                    [call(loader, "LevelLoader", "Unmute")], active=False),
         ]}]}

    # The loading screen on the way back to the menu: above everything, opaque.
    loading = {"name": "LoadingCanvas", "components": [{"type": "Canvas", "sortOrder": 30}, full_rect()], "children": [
        {"name": "LoadingScreen", "active": False,
         "components": [full_rect(), {"type": "Image", "color": [0.05, 0.06, 0.08, 1]}],
         "children": [
             {"name": "Caption", "components": [centre(-300, -90, 300, -20), text("Loading...", 48)]},
             {"name": "Bar", "components": [centre(-400, 0, 400, 30), {"type": "Image", "color": NEUTRAL}],
              "children": [{"name": "Fill", "components": [full_rect(), {"type": "Image", "color": ACCENT}]}]},
             {"name": "Percent", "components": [centre(-100, 50, 100, 100), text("0", 32, dynamic=True)]},
         ]}]}
    level_loader = {"name": loader, "components": [
        {"type": "LevelLoader", "LoadingScreen": "LoadingCanvas/LoadingScreen",
         "percent": "LoadingCanvas/LoadingScreen/Percent", "loadingBar": "LoadingCanvas/LoadingScreen/Bar/Fill",
         "PausePanel": pause_panel, "MuteButton": pause_panel + "/Mute", "UnmuteButton": pause_panel + "/Unmute"}]}
    return hud, result, [level_loader, pause, loading]


def level_scene():
    rng = random.Random(20261222)
    maps_levels = {m: [] for m in range(6)}
    for n in range(1, 71):
        maps_levels[mission_map(n)].append(str(n))
    for i in range(1, 21):
        maps_levels[funmap_map(i)].append("FunMap%d" % i)
    levels_children = []
    built = {}
    for m in range(6):
        obj, g, edges, parked = build_map(m, maps_levels[m], rng)
        levels_children.append(obj)
        built[m] = (g, edges, parked)
    for n in range(1, 71):
        g, edges, parked = built[mission_map(n)]
        levels_children.append(level_object(str(n), g, edges, parked, random.Random(n * 7919), mission_params(n), False))
    for i in range(1, 21):
        g, edges, parked = built[funmap_map(i)]
        p = mission_params(10 + 3 * i)
        p.update({"stops": 5 + i % 4, "gain": 150 + 25 * i, "timeGain": 40 - i // 2, "time": 120.0})
        levels_children.append(level_object("FunMap%d" % i, g, edges, parked, random.Random(1000 + i), p, True))
    hud, result, flow = hud_and_panels()
    camera = {"name": "Camera", "position": [0, 8, -20],
              "components": [{"type": "Camera", "fieldOfView": 60, "farClip": 600},
                             {"type": "LensDirt", "enabled": False},
                             {"type": "FollowCamera", "enabled": False, "distance": 16, "height": 7}],
              "children": [{"name": "arrow", "position": [0, -2.2, 7],
                            "components": [{"type": "MeshFilter", "mesh": "box", "size": [0.4, 0.15, 1.6]},
                                           {"type": "MeshRenderer",
                                            "materials": [{"name": "arrow", "color": [1, 0.85, 0.1, 1]}]}]}]}
    return {"objects": [
        camera,
        {"name": "Sun", "rotation": [50, -30, 0], "components": [{"type": "Light"}]},
        {"name": "Ground", "position": [0, -0.01, 0],
         "components": [{"type": "MeshFilter", "mesh": "plane", "size": [600, 1, 600]},
                        {"type": "MeshRenderer", "materials": [{"name": "grass", "color": [0.32, 0.5, 0.26, 1],
                                                                "texture": "grass"}]}]},
        {"name": "Levels", "components": [{"type": "LevelSelector"}], "children": levels_children},
        hud,
        result,
        {"name": "Dil", "components": [{"type": "Dil", "csvFile": "lang/languages.txt"}]},
        # The advert controller, as in every scene a run can start in; a later copy removes itself.
        {"name": "AdCalls", "components": [{
            "type": "AdCalls", "VideoIdAndroid": "stopline-video-game", "myPlacementId": "rewardedVideo",
            "Display_Interstitial_Android": "stopline/interstitial", "Display_Banner_Android1": "stopline/banner-1",
            "Display_Banner_Android2": "stopline/banner-2", "Display_Rewarded_Android": "stopline/rewarded",
            "Display_Native_Android": "stopline/native", "_bannerType": 0, "_bannerPosition1": 1,
            "_bannerPosition2": 0, "TestAds": True, "TwoBanners": False, "CheckCrossPromo": False}]},
    ] + flow}


# ------------------------------------------------------------------------------------------------ buses

BUS_COLORS = [[0.95, 0.75, 0.1, 1], [0.85, 0.15, 0.12, 1], [0.15, 0.35, 0.85, 1], [0.95, 0.95, 0.95, 1],
              [0.15, 0.6, 0.3, 1], [0.12, 0.12, 0.14, 1]]
BUS_TEXTURES = ["livery_stripes", "livery_checker", "livery_waves"]

# The model each catalogue bus is built on, in catalogue order: the cheap buses are the small and the
# old ones, the dearest the largest.
BUS_MODELS = ["minibus", "vintage", "schoolbus", "citybus", "lowfloor", "doubledecker", "electric", "coach",
              "shuttle", "articulated"]


def bus_models():
    with open(os.path.join(ASSETS, "models", "models.json")) as f:
        return json.load(f)


def r3(v):
    return round(v, 3) + 0.0  # + 0.0 turns -0.0 into 0.0


def bus_prefab(index, name, info):
    """A catalogue bus on its model (tools/make_models.py; sizes from assets/models/models.json): the
    handling grows with the bus's place in the catalogue, the geometry (axles, colliders, sensors) is the
    model's."""
    f = index / 9.0
    lo, hi = info["boundsMin"], info["boundsMax"]
    width = info["width"]  # the body's, without the mirrors
    wheels = info["wheels"]
    front_axle = wheels["WheelFL"][2]
    # The rigid body turns about the axle behind the steered one (the first of an articulated bus's).
    rear_axle = front_axle - info["wheelbase"]
    tuning = {"type": "VehicleController", "mass": round(7000 + 5000 * f),
              "maxEngineForce": round((7000 + 5000 * f) * (2.2 + 1.2 * f)),
              "maxSpeed": round(50 + 40 * f, 1), "reverseMaxSpeed": 14,
              "brakeForce": round((7000 + 5000 * f) * 6.0),
              "maxSteerAngle": round(38 - 6 * f, 1), "highSpeedSteerAngle": round(12 - 3 * f, 1),
              "wheelBase": r3(front_axle - rear_axle), "rearAxleOffset": r3(rear_axle),
              "lateralGrip": round(9 - 2 * f, 2)}
    colors = [{"name": "%s_paint%d" % (name, k), "color": c} for k, c in enumerate(BUS_COLORS)]
    textures = [{"name": "%s_%s" % (name, t), "color": [1, 1, 1, 1], "texture": t} for t in BUS_TEXTURES]
    doors = sorted(info["doors"])
    # The collider spans the bumpers; underneath it clears the road by the wheels' ground clearance.
    bottom = 0.3
    body_size = [r3(width), r3(hi[1] - bottom), r3(hi[2] - lo[2])]
    body_centre = [0, r3((hi[1] + bottom) / 2), r3((hi[2] + lo[2]) / 2)]

    # A sensor measures from its own position, so it sits on the bumper face (the collider's); its
    # volume reaches 2.4 m out from there (direction +1 ahead, -1 behind).
    def sensor(sname, direction):
        bands = [("BeepFast", "sensor_beep_fast", 0.34), ("BeepMedium", "sensor_beep_medium", 0.67),
                 ("BeepSlow", "sensor_beep_slow", 1.0)]
        face = hi[2] if direction > 0 else lo[2]
        return {"name": sname, "position": [0, 0.6, r3(face)],
                "components": [{"type": "BoxCollider", "isTrigger": True, "size": [r3(width + 0.6), 1.2, 2.4],
                                "center": [0, 0, direction * 1.2]},
                               {"type": "SensorScript", "maxdistance": 1.5,
                                "levels": [{"AS": "%s/Sensors/%s/%s" % (name, sname, b), "rate": r}
                                           for b, _, r in bands]},
                               {"type": "SensorConnectorForVehicle", "vehicle": name}],
                "children": [{"name": b, "components": [{"type": "AudioSource", "clip": clip, "loop": True}]}
                             for b, clip, _ in bands]}

    root = {
        "name": name,
        "components": [
            {"type": "Rigidbody", "drag": 0.05, "angularDrag": 2.0},
            tuning,
            # Builds the model's nodes as children; the painted ones are declared below so that the
            # MaterialLoader's references resolve, and the model fills them in.
            {"type": "ModelInstance", "model": info["file"],
             "placeholderSize": [r3(width), r3(hi[1]), r3(hi[2] - lo[2])]},
            {"type": "MaterialLoader", "busBody": name + "/Body", "busDoors": [name + "/" + d for d in doors],
             "isTexture": False, "currentMaterialIndex": 0, "colors": colors, "textures": textures},
            {"type": "BusVisuals", "wheelRadius": r3(wheels["WheelFL"][1])},
            {"type": "AudioSource", "clip": "engine", "loop": True, "volume": 0.5},
        ],
        "children": [{"name": "Body"}] + [{"name": d} for d in doors] + [
            {"name": "Colliders", "children": [
                {"name": "BodyCollider", "tag": "Player", "position": body_centre,
                 "components": [{"type": "BoxCollider", "size": body_size}]}]},
            {"name": "Sensors", "children": [sensor("FrontSensor", 1), sensor("RearSensor", -1)]},
        ]}
    return {"objects": [root]}


def write(path, doc):
    with open(path, "w") as f:
        json.dump(doc, f, indent=1, sort_keys=False)
        f.write("\n")


def main():
    write(os.path.join(ASSETS, "scenes", "1-ASIL BOLUM.json"), level_scene())
    os.makedirs(os.path.join(ASSETS, "prefabs"), exist_ok=True)
    models = bus_models()
    for i, b in enumerate(BUSSES):
        write(os.path.join(ASSETS, "prefabs", b + ".json"), bus_prefab(i, b, models[BUS_MODELS[i]]))


if __name__ == "__main__":
    main()
