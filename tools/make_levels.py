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
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ui_look as look  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ASSETS = os.path.join(ROOT, "assets")

BLOCK = 90.0          # distance between parallel streets of a grid (m): room to turn in and pull into a bay
ROAD_HALF = 7.0       # half width of a two-way carriageway: a lane and a parking strip each way
ONEWAY_HALF = 4.5     # half width of a one-way carriageway
LANE = 2.0            # the driving line's distance right of the centre line on a two-way street
PAVEMENT = 4.0        # from the kerb to the building line
PARK_INSET = 0.95     # parked cars' centre from the kerb
BAY_LENGTH = 20.0     # the straight of a kerb-side stop bay, long enough for the articulated bus
BAY_TAPER = 10.0      # the bay's tapers in and out
BAY_DEPTH = 3.0       # how far the kerb steps back at a bay
SHELTER_DEPTH = 3.5   # the shelter's strip of pavement behind a bay
BAY_STREET = 80.0     # the shortest straight with a bay: a bus turning in needs room to line up for it
JUNCTION_CLEAR = 34.0  # no parked car nearer than this to a crossing: the long buses swing wide there
JUNCTION_CLEAR_WIDE = 50.0  # ... and than this where a one-way street, a curve or a ring joins
CELL = 24.0           # building plots are cut from a lattice of this pitch
RING_RADIUS = 24.0    # a roundabout's centre line
RING_HALF = 6.0       # half width of a roundabout's or the square's carriageway: room for the long buses
SQUARE_HALF = 30.0    # from the square's middle to the centre line of its streets

MISSIONS = [str(i) for i in range(1, 71)]
FUNMAPS = ["FunMap%d" % i for i in range(1, 21)]
BUSSES = ["golf", "subaru", "audi sedan", "bmw", "bmw_2", "camaro", "range rover", "dodge",
          "camaro_modifiyeli", "mustang"]

# The street scenery (kerbs, markings, lamps, buildings, parked vehicles, stop shelters) comes from
# tools/scenery.py when it is there; without it the maps keep plain boxes.
try:
    import scenery  # noqa: E402
except ImportError:
    scenery = None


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


class Town:
    """The streets of one map: nodes at crossings and along curves, edges between them (some one-way)."""

    def __init__(self, name):
        self.name = name
        self.nodes = []
        self.edges = []  # dicts: a, b, oneway, half
        # Roundabouts and the square: dicts kind, pos, radius (the carriageway's outer edge), island.
        self.junctions = []
        self.closed_at = []  # points on the streets a barrier closes

    def node(self, x, z):
        for i, (nx, nz) in enumerate(self.nodes):
            if abs(nx - x) < 0.01 and abs(nz - z) < 0.01:
                return i
        self.nodes.append((round(x, 3), round(z, 3)))
        return len(self.nodes) - 1

    def find(self, x, z):
        for i, (nx, nz) in enumerate(self.nodes):
            if abs(nx - x) < 0.01 and abs(nz - z) < 0.01:
                return i
        raise KeyError((x, z))

    def edge(self, a, b, oneway=False, half=None):
        if a == b:
            return
        for e in self.edges:
            if {e["a"], e["b"]} == {a, b}:
                return
        if half is None:
            half = ONEWAY_HALF if oneway else ROAD_HALF
        self.edges.append({"a": a, "b": b, "oneway": oneway, "half": half})

    def street(self, points, oneway=False, half=None):
        ids = [self.node(x, z) for x, z in points]
        for a, b in zip(ids, ids[1:]):
            self.edge(a, b, oneway, half)

    def remove(self, p, q):
        """Takes out the street piece between the nodes at points p and q."""
        a, b = self.find(*p), self.find(*q)
        self.edges = [e for e in self.edges if {e["a"], e["b"]} != {a, b}]

    def neighbours(self, n):
        return [e["b"] if e["a"] == n else e["a"] for e in self.edges if n in (e["a"], e["b"])]

    def make_oneway(self, points):
        """The street through these points may only be driven from the first towards the last."""
        ids = [self.find(x, z) for x, z in points]
        for a, b in zip(ids, ids[1:]):
            for e in self.edges:
                if {e["a"], e["b"]} == {a, b}:
                    e.update({"a": a, "b": b, "oneway": True, "half": ONEWAY_HALF})

    def tidy(self):
        """Drops the nodes no street uses any more, renumbering the edges."""
        used = sorted({n for e in self.edges for n in (e["a"], e["b"])})
        index = {n: i for i, n in enumerate(used)}
        self.nodes = [self.nodes[n] for n in used]
        for e in self.edges:
            e["a"], e["b"] = index[e["a"]], index[e["b"]]

    def ends(self, e):
        return self.nodes[e["a"]], self.nodes[e["b"]]

    def length(self, e):
        (ax, az), (bx, bz) = self.ends(e)
        return math.hypot(bx - ax, bz - az)

    def axis(self, e):
        (ax, az), (bx, bz) = self.ends(e)
        if abs(az - bz) < 1e-6:
            return "x"
        if abs(ax - bx) < 1e-6:
            return "z"
        return None

    def degree(self, n):
        return sum(1 for e in self.edges if n in (e["a"], e["b"]))

    def point(self, e, along, right=0.0):
        """A point `along` metres from a towards b, `right` metres right of the centre line."""
        (ax, az), (bx, bz) = self.ends(e)
        L = self.length(e)
        dx, dz = (bx - ax) / L, (bz - az) / L
        # Right of a driver facing (dx, dz) is (dz, -dx).
        return (ax + dx * along + dz * right, az + dz * along - dx * right)

    def yaw(self, e):
        (ax, az), (bx, bz) = self.ends(e)
        return math.degrees(math.atan2(bx - ax, bz - az)) % 360

    def bounds(self):
        xs = [x for x, _ in self.nodes]
        zs = [z for _, z in self.nodes]
        return min(xs), min(zs), max(xs), max(zs)

    def closed(self):
        """The edges the barriers close: the one nearest to each of closed_at."""
        out = set()
        for px, pz in self.closed_at:
            def dist(k):
                (ax, az), (bx, bz) = self.ends(self.edges[k])
                return math.hypot((ax + bx) / 2 - px, (az + bz) / 2 - pz)
            out.add(min(range(len(self.edges)), key=dist))
        return out


def grid_town(nx, nz, block=BLOCK):
    t = Town("grid")
    x0, z0 = -nx * block / 2, -nz * block / 2
    for j in range(nz + 1):
        t.street([(x0 + i * block, z0 + j * block) for i in range(nx + 1)])
    for i in range(nx + 1):
        t.street([(x0 + i * block, z0 + j * block) for j in range(nz + 1)])
    return t


def arc_points(cx, cz, r, a0, a1, pieces):
    """Points on a circle round (cx, cz) from angle a0 to a1 (degrees, from +X towards +Z)."""
    return [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * k / pieces)),
             cz + r * math.sin(math.radians(a0 + (a1 - a0) * k / pieces))) for k in range(pieces + 1)]


def round_corner(t, corner, r, pieces=6):
    """A curve in place of the square corner of two streets that meet at `corner` and nowhere else."""
    c = t.find(*corner)
    ends = t.neighbours(c)
    assert len(ends) == 2, "a corner to round joins two streets"
    cx, cz = corner
    dirs = []
    for n in ends:
        nx_, nz_ = t.nodes[n]
        L = math.hypot(nx_ - cx, nz_ - cz)
        dirs.append(((nx_ - cx) / L, (nz_ - cz) / L))
        t.remove(corner, (nx_, nz_))
    (d1x, d1z), (d2x, d2z) = dirs
    ox, oz = cx + r * (d1x + d2x), cz + r * (d1z + d2z)  # the curve's centre
    p1, p2 = (cx + r * d1x, cz + r * d1z), (cx + r * d2x, cz + r * d2z)
    a0 = math.degrees(math.atan2(p1[1] - oz, p1[0] - ox))
    a1 = math.degrees(math.atan2(p2[1] - oz, p2[0] - ox))
    if a1 - a0 > 180:
        a1 -= 360
    if a0 - a1 > 180:
        a1 += 360
    t.street([t.nodes[ends[0]]] + arc_points(ox, oz, r, a0, a1, pieces) + [t.nodes[ends[1]]])


def s_bend(t, p, q, offset, pieces=8):
    """The straight street piece p-q laid as a gentle S: it swings `offset` metres aside and back."""
    t.remove(p, q)
    (px, pz), (qx, qz) = p, q
    L = math.hypot(qx - px, qz - pz)
    ux, uz = (qx - px) / L, (qz - pz) / L
    # It leaves and meets the crossings straight, so that a bus turning there turns as at any other.
    lead = 18.0
    pts = [(px, pz)]
    for k in range(pieces + 1):
        s = k / pieces
        along = lead + (L - 2 * lead) * s
        side = offset * math.sin(2 * math.pi * s) * math.sin(math.pi * s)
        pts.append((px + ux * along + uz * side, pz + uz * along - ux * side))
    t.street(pts + [(qx, qz)])


def roundabout(t, centre, r, pieces=12):
    """A one-way ring driven counter-clockwise (seen from above: from +X towards +Z, the island on the
    driver's left) in place of the crossing at `centre`; each street that met there joins the ring."""
    c = t.find(*centre)
    cx, cz = centre
    arms = [t.nodes[n] for n in t.neighbours(c)]
    for n in arms:
        t.remove(centre, n)
    ring = arc_points(cx, cz, r, 0, 360, pieces)[:-1]
    ids = [t.node(x, z) for x, z in ring]
    for a, b in zip(ids, ids[1:] + ids[:1]):
        t.edge(a, b, oneway=True, half=RING_HALF)
    for ax, az in arms:
        ang = math.degrees(math.atan2(az - cz, ax - cx))
        t.street([(ax, az), (cx + r * math.cos(math.radians(ang)), cz + r * math.sin(math.radians(ang)))])
    t.junctions.append({"kind": "roundabout", "pos": [cx, cz], "radius": r + RING_HALF, "island": r - RING_HALF})


def town_square(t, centre, s):
    """A square in place of the crossing at `centre`: one-way streets round a paved plaza of side 2 s,
    driven counter-clockwise; the streets that met at the crossing join it in the middle of its sides."""
    c = t.find(*centre)
    cx, cz = centre
    arms = [t.nodes[n] for n in t.neighbours(c)]
    for n in arms:
        t.remove(centre, n)
    ring = [(s, 0), (s, s), (0, s), (-s, s), (-s, 0), (-s, -s), (0, -s), (s, -s)]
    ids = [t.node(cx + x, cz + z) for x, z in ring]
    for a, b in zip(ids, ids[1:] + ids[:1]):
        t.edge(a, b, oneway=True, half=RING_HALF)
    for ax, az in arms:
        ux, uz = (ax - cx) / max(abs(ax - cx), abs(az - cz)), (az - cz) / max(abs(ax - cx), abs(az - cz))
        t.street([(ax, az), (cx + s * ux, cz + s * uz)])
    t.junctions.append({"kind": "square", "pos": [cx, cz], "radius": round(s * math.sqrt(2) + RING_HALF, 3),
                        "island": s - RING_HALF, "half": s})


def finish(t, name):
    t.name = name
    t.tidy()
    return t


def plain_town():
    """The first town: a small grid, the first missions stay easy."""
    return finish(grid_town(2, 2), "plain")


def curved_town():
    """Rounded outer corners and a street that winds between two crossings."""
    t = grid_town(3, 2)
    for corner in [(-135, -90), (135, -90), (135, 90), (-135, 90)]:
        round_corner(t, corner, 36)
    s_bend(t, (-45, 0), (-45, 90), 7)
    s_bend(t, (45, -90), (45, 0), 7)
    return finish(t, "curves")


def roundabout_town():
    """A grid with a roundabout at one of its inner crossings."""
    t = grid_town(3, 3)
    roundabout(t, (-45, -45), RING_RADIUS)
    t.closed_at = [(45, 0)]
    return finish(t, "roundabout")


def loop_town():
    """The inner streets form a one-way loop round the middle blocks, driven counter-clockwise."""
    t = grid_town(4, 3)
    t.make_oneway([(-90, -45), (0, -45), (90, -45), (90, 45), (0, 45), (-90, 45), (-90, -45)])
    t.closed_at = [(0, 0)]
    return finish(t, "one-way loop")


def square_town():
    """A square with a plaza at the middle crossing."""
    t = grid_town(4, 4)
    town_square(t, (0, 0), SQUARE_HALF)
    t.closed_at = [(90, -135)]
    return finish(t, "square")


def mixed_town():
    """The largest town mixes them: curved corners, a roundabout, a square and a one-way pair."""
    t = grid_town(5, 4)
    for corner in [(-225, -180), (225, -180), (225, 180), (-225, 180)]:
        round_corner(t, corner, 36)
    roundabout(t, (-135, 0), RING_RADIUS)
    town_square(t, (135, 0), SQUARE_HALF)
    t.make_oneway([(-45, 90), (45, 90)])
    t.make_oneway([(45, -90), (-45, -90)])
    t.closed_at = [(45, 45)]
    return finish(t, "mixed")


# The six towns, smallest first.
TOWNS = [plain_town, curved_town, roundabout_town, loop_town, square_town, mixed_town]


def seg_rect_distance(a, b, lo, hi):
    """Distance between segment ab and the axis-aligned rectangle lo..hi (0 when they touch)."""
    def inside(p):
        return lo[0] <= p[0] <= hi[0] and lo[1] <= p[1] <= hi[1]

    def pt_seg(p, a, b):
        dx, dz = b[0] - a[0], b[1] - a[1]
        L2 = dx * dx + dz * dz
        t = 0 if L2 == 0 else max(0, min(1, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dz) / L2))
        return math.hypot(p[0] - a[0] - dx * t, p[1] - a[1] - dz * t)

    def pt_rect(p):
        dx = max(lo[0] - p[0], 0, p[0] - hi[0])
        dz = max(lo[1] - p[1], 0, p[1] - hi[1])
        return math.hypot(dx, dz)

    if inside(a) or inside(b):
        return 0.0
    corners = [(lo[0], lo[1]), (hi[0], lo[1]), (hi[0], hi[1]), (lo[0], hi[1])]
    # Crossing an edge of the rectangle: the segment's ends lie on either side of it.
    for c, d in zip(corners, corners[1:] + corners[:1]):
        def orient(p, q, r):
            return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])
        if orient(a, b, c) * orient(a, b, d) < 0 and orient(c, d, a) * orient(c, d, b) < 0:
            return 0.0
    return min([pt_rect(a), pt_rect(b)] + [pt_seg(c, a, b) for c in corners])


def rects_overlap(lo1, hi1, lo2, hi2):
    return lo1[0] < hi2[0] and lo2[0] < hi1[0] and lo1[1] < hi2[1] and lo2[1] < hi1[1]


class MapPlan:
    """What a built map offers its levels: the town, its drivable edges, its stop bays and start spots."""

    def __init__(self, town, edges, bays):
        self.town, self.edges, self.bays = town, edges, bays


def bay_zone(town, e, bay):
    """The rectangle a bay and its shelter take beside the street, tapers included."""
    half = e["half"]
    L = BAY_LENGTH / 2 + BAY_TAPER
    out = half + BAY_DEPTH + SHELTER_DEPTH
    p0 = town.point(e, bay["along"] - L, bay["right"] * half)
    p1 = town.point(e, bay["along"] + L, bay["right"] * out)
    return (min(p0[0], p1[0]), min(p0[1], p1[1])), (max(p0[0], p1[0]), max(p0[1], p1[1]))


def plan_bays(town, rng, closed):
    """One kerb-side bay in the middle of each long straight along X or Z, on the right of the way it is
    driven (a one-way street's own way, either way on a two-way street)."""
    bays = []
    for k, e in enumerate(town.edges):
        if k in closed or town.axis(e) is None or town.length(e) < BAY_STREET:
            continue
        right = 1.0 if e["oneway"] else rng.choice([-1.0, 1.0])
        bays.append({"edge": k, "along": town.length(e) / 2, "right": right})
    return bays


def check_drivable(town, closed):
    """Every street a bus can be on leads to every other one without turning back (a bus cannot turn
    round within a street), driving no one-way street against its way."""
    moves = []
    for k, e in enumerate(town.edges):
        if k in closed:
            continue
        moves.append((e["a"], e["b"]))
        if not e["oneway"]:
            moves.append((e["b"], e["a"]))
    nxt = {m: [n for n in moves if n[0] == m[1] and n[1] != m[0]] for m in moves}
    prv = {m: [] for m in moves}
    for m, ns in nxt.items():
        for n in ns:
            prv[n].append(m)

    def reach(links):
        seen, todo = {moves[0]}, [moves[0]]
        while todo:
            for n in links[todo.pop()]:
                if n not in seen:
                    seen.add(n)
                    todo.append(n)
        return seen

    stuck = set(moves) - (reach(nxt) & reach(prv))
    assert not stuck, "%s: streets that lead nowhere or cannot be reached: %s" % (
        town.name, sorted((town.nodes[a], town.nodes[b]) for a, b in stuck)[:4])


def solid_boxes(objects, origin=(0.0, 0.0)):
    """The ground rectangles of the solid box colliders among these objects and their children, with
    their names; boxes turned by other than a multiple of 90 degrees are left out (none are)."""
    out = []
    for o in objects:
        pos = o.get("position", [0, 0, 0])
        x, z = origin[0] + pos[0], origin[1] + pos[2]
        yaw = o.get("rotation", [0, 0, 0])[1] % 180
        for c in o.get("components", []):
            if c["type"] != "BoxCollider" or c.get("isTrigger"):
                continue
            sx, _, sz = c["size"]
            cx, _, cz = c.get("center", [0, 0, 0])
            if abs(yaw - 90) < 1e-6:
                sx, sz, cx, cz = sz, sx, cz, -cx
            elif abs(yaw) > 1e-6:
                continue
            out.append((o["name"], (x + cx - sx / 2, z + cz - sz / 2), (x + cx + sx / 2, z + cz + sz / 2)))
        out.extend(solid_boxes(o.get("children", []), (x, z)))
    return out


def check_colliders(town, children):
    """No solid box reaches over a carriageway, save the parked vehicles in their strip and the barriers
    that close a street on purpose."""
    segs = [town.ends(e) + (e["half"],) for e in town.edges]
    for name, lo, hi in solid_boxes(children):
        if name.startswith(("ParkedCar", "Barrier")):
            continue
        for a, b, half in segs:
            assert seg_rect_distance(a, b, lo, hi) >= half - 1e-3, "%s: %s reaches over the street %s-%s" % (
                town.name, name, a, b)


def junction_visuals(k, j, asphalt):
    """A roundabout's disc of asphalt and its grassed island with a plinth in the middle; the square's paved
    plaza with a fountain. The island and the plaza are not colliders: only the plinth and the fountain are,
    small boxes well inside them."""
    (x, z), r, island = j["pos"], j["radius"], j["island"]
    out = []
    if j["kind"] == "roundabout":
        out.append({"name": "Roundabout%d" % k, "position": [x, 0.018, z],
                    "components": [{"type": "MeshFilter", "mesh": "cylinder", "size": [2 * r + 2, 0.036, 2 * r + 2]},
                                   {"type": "MeshRenderer", "materials": [{"name": "roundabout", "color": list(asphalt),
                                                                           "texture": "asphalt"}]}]})
        out.append({"name": "Island%d" % k, "position": [x, 0.1, z],
                    "components": [{"type": "MeshFilter", "mesh": "cylinder", "size": [2 * island, 0.2, 2 * island]},
                                   {"type": "MeshRenderer", "materials": [{"name": "island", "color": [0.3, 0.52, 0.25, 1],
                                                                           "texture": "grass"}]}]})
        out.append(box("Plinth%d" % k, (x, 1.5, z), (2.4, 3.0, 2.4), (0.62, 0.6, 0.56, 1)))
    else:
        half = j["half"]
        out.append(box("Square%d" % k, (x, 0.017, z), (2 * half, 0.034, 2 * half), asphalt, texture="asphalt",
                       collider=False))
        out.append(box("Plaza%d" % k, (x, 0.08, z), (2 * island, 0.16, 2 * island), (0.72, 0.68, 0.6, 1),
                       collider=False))
        out.append({"name": "Fountain%d" % k, "position": [x, 0.5, z],
                    "components": [{"type": "MeshFilter", "mesh": "cylinder", "size": [7, 0.8, 7]},
                                   {"type": "MeshRenderer", "materials": [{"name": "fountain", "color": [0.55, 0.7, 0.85, 1]}]},
                                   {"type": "BoxCollider", "size": [5, 0.8, 5]}]})
    return out


def build_map(index, level_names, rng):
    town = TOWNS[index]()
    children = []
    asphalt = (0.22, 0.22, 0.24, 1)
    closed = town.closed()
    check_drivable(town, closed)
    bays = plan_bays(town, rng, closed)
    layout = {"roads": [], "junctions": [], "lots": [], "bays": [], "parked": []}
    # Carriageways: one strip per edge, reaching over the crossings at both ends (visual only).
    for k, e in enumerate(town.edges):
        (ax, az), (bx, bz) = town.ends(e)
        L = town.length(e)
        ext = e["half"] if town.axis(e) else 1.5
        cx, cz = (ax + bx) / 2, (az + bz) / 2
        children.append(box("Street%d" % k, (cx, 0.02 + 0.001 * (k % 7), cz), (2 * e["half"], 0.04, L + 2 * ext),
                            asphalt, rot=(0, round(town.yaw(e), 3), 0), texture="asphalt", collider=False))
        layout["roads"].append({"a": [ax, az], "b": [bx, bz], "half": e["half"], "oneway": e["oneway"]})
    def in_junction(x, z):
        return any(math.hypot(x - j["pos"][0], z - j["pos"][1]) < j["radius"] + 1 for j in town.junctions)

    for n, (x, z) in enumerate(town.nodes):
        if town.degree(n) >= 3 and not in_junction(x, z):
            layout["junctions"].append({"kind": "crossing", "pos": [x, z], "radius": ROAD_HALF * 1.6})
    for j in town.junctions:
        layout["junctions"].append(dict(j))
        children.extend(junction_visuals(len(layout["junctions"]), j, asphalt))
    # Bays: their asphalt beside the carriageway, and the shelter on the pavement behind.
    for i, bay in enumerate(bays):
        e = town.edges[bay["edge"]]
        axis = town.axis(e)
        across = e["half"] + BAY_DEPTH / 2
        bx, bz = town.point(e, bay["along"], bay["right"] * across)
        (ax, az), (ex, ez) = town.ends(e)
        cx, cz = town.point(e, bay["along"], 0)
        side = 1 if ((bz - cz) if axis == "x" else (bx - cx)) > 0 else -1
        bay.update({"pos": (bx, bz), "along_x": axis == "x", "side": side})
        size = (BAY_LENGTH + BAY_TAPER, 0.04, BAY_DEPTH) if axis == "x" else (BAY_DEPTH, 0.04, BAY_LENGTH + BAY_TAPER)
        children.append(box("Bay%d" % i, (bx, 0.025, bz), size, asphalt, texture="asphalt", collider=False))
        layout["bays"].append({"pos": [round(bx, 3), round(bz, 3)], "along_x": axis == "x", "side": side,
                               "length": BAY_LENGTH, "width": BAY_DEPTH})
        shelter = {"name": "BayStop%d" % i, "position": [round(bx, 3), 0, round(bz, 3)]}
        if scenery is not None:
            shelter["children"] = scenery.stop_visuals(axis == "x", side, BAY_LENGTH, BAY_DEPTH)
        else:
            # The stop model stands on the bay's back kerb, its +X towards the pavement.
            nx_, nz_ = (0, side) if axis == "x" else (side, 0)
            shelter["position"] = [round(bx + nx_ * BAY_DEPTH / 2, 3), 0, round(bz + nz_ * BAY_DEPTH / 2, 3)]
            shelter["rotation"] = [0, round(math.degrees(math.atan2(-nz_, nx_)) % 360, 3), 0]
            shelter["components"] = [{"type": "ModelInstance", "model": "models/busstop.glb",
                                      "placeholderSize": [1.5, 2.5, 4]}]
        children.append(shelter)
    zones = [bay_zone(town, town.edges[b["edge"]], b) for b in bays]
    x0, z0, x1, z1 = town.bounds()
    margin = ROAD_HALF + PAVEMENT
    # Building plots: lattice cells clear of every carriageway, pavement and bay, one ring of them
    # beyond the outer streets.
    palette = [(0.75, 0.62, 0.5, 1), (0.6, 0.6, 0.65, 1), (0.8, 0.75, 0.62, 1), (0.55, 0.42, 0.38, 1),
               (0.68, 0.72, 0.78, 1), (0.85, 0.82, 0.78, 1)]
    segs = [town.ends(e) + (e["half"],) for e in town.edges]
    lots = []
    ox, oz = x0 - margin - CELL, z0 - margin - CELL
    nxc = int(math.ceil((x1 - x0 + 2 * margin + 2 * CELL) / CELL))
    nzc = int(math.ceil((z1 - z0 + 2 * margin + 2 * CELL) / CELL))
    for j in range(nzc):
        for i in range(nxc):
            lo = (ox + i * CELL + 1, oz + j * CELL + 1)
            hi = (ox + (i + 1) * CELL - 1, oz + (j + 1) * CELL - 1)
            if any(seg_rect_distance(a, b, lo, hi) < h + PAVEMENT for a, b, h in segs):
                continue
            if any(rects_overlap(lo, hi, zl, zh) for zl, zh in zones):
                continue
            # Nothing is built on a roundabout's island or the square's plaza.
            if any(rects_overlap(lo, hi, (jx - r, jz - r), (jx + r, jz + r))
                   for (jx, jz), r in ((j["pos"], j["island"]) for j in town.junctions)):
                continue
            lots.append((lo, hi))
    for lo, hi in lots:
        layout["lots"].append({"min": [round(lo[0], 3), round(lo[1], 3)], "max": [round(hi[0], 3), round(hi[1], 3)]})
    if scenery is None:
        for k, (lo, hi) in enumerate(lots):
            h = round(rng.uniform(8, 28), 1)
            w, d = hi[0] - lo[0], hi[1] - lo[1]
            children.append(box("Building%d" % k, ((lo[0] + hi[0]) / 2, h / 2, (lo[1] + hi[1]) / 2), (w, h, d),
                                rng.choice(palette), texture="brick" if rng.random() < 0.5 else ""))
    # Walls close the map in beyond the outer ring of plots.
    wall = (0.45, 0.45, 0.5, 1)
    wx0, wz0 = ox - 1, oz - 1
    wx1, wz1 = ox + nxc * CELL + 1, oz + nzc * CELL + 1
    cx, cz, w, d = (wx0 + wx1) / 2, (wz0 + wz1) / 2, wx1 - wx0, wz1 - wz0
    for name, pos, size in [("WallWest", (wx0, 2, cz), (2, 4, d + 2)), ("WallEast", (wx1, 2, cz), (2, 4, d + 2)),
                            ("WallSouth", (cx, 2, wz0), (w + 2, 4, 2)), ("WallNorth", (cx, 2, wz1), (w + 2, 4, 2))]:
        children.append(box(name, pos, size, wall))
    # Parked cars against the kerbs of straights, clear of crossings, bays and the closed street.
    car_colors = [[0.8, 0.1, 0.1, 1], [0.1, 0.3, 0.8, 1], [0.9, 0.9, 0.9, 1], [0.1, 0.1, 0.1, 1],
                  [0.95, 0.8, 0.1, 1], [0.2, 0.6, 0.3, 1]]
    bay_sides = {(b["edge"], b["right"]) for b in bays}

    def clearance(n):
        # Out of a turn from a one-way street's middle, a curve or a ring a long bus takes longer to
        # settle into its lane.
        plain = all(not e["oneway"] and town.axis(e) for e in town.edges if n in (e["a"], e["b"]))
        return JUNCTION_CLEAR if plain else JUNCTION_CLEAR_WIDE
    parked = 0
    for k, e in enumerate(town.edges):
        axis = town.axis(e)
        if axis is None or k in closed or e["oneway"]:
            continue
        L = town.length(e)
        for right in (-1.0, 1.0):
            if (k, right) in bay_sides:
                continue
            along = clearance(e["a"])
            while along <= L - clearance(e["b"]):
                if rng.random() < 0.35:
                    px, pz = town.point(e, along, right * (e["half"] - PARK_INSET))
                    name = "ParkedCar%d" % parked
                    car_path = "Levels/%s/%s" % (",".join(level_names), name)
                    if scenery is not None:
                        car = scenery.parked_vehicle(name, (px, 0, pz), axis == "x", car_colors, car_path, rng)
                    else:
                        size = (4.2, 1.5, 1.8) if axis == "x" else (1.8, 1.5, 4.2)
                        car = box(name, (px, 0.75, pz), size, (0.5, 0.5, 0.5, 1))
                        car["components"].append({"type": "CarColor", "carColor": car_colors, "car": car_path,
                                                  "material": 0})
                    children.append(car)
                    layout["parked"].append({"pos": [round(px, 3), round(pz, 3)], "along_x": axis == "x"})
                    parked += 1
                along += 6.5
    # A deadly barrier closes one street of some maps; the road network leaves it out.
    for k in sorted(closed):
        e = town.edges[k]
        px, pz = town.point(e, town.length(e) / 2)
        size = (2 * e["half"], 1.2, 1.0) if town.axis(e) == "z" else (1.0, 1.2, 2 * e["half"])
        children.append(box("Barrier", (px, 0.6, pz), size, (0.95, 0.45, 0.05, 1), texture="stripes",
                            extra=[{"type": "OnCollideLostGame"}]))
    # Movable cones on plots' edges beside some straights.
    # Only on whole blocks' straights: at 0.3 of a short piece the kerb may lie on the street it joins.
    straights = [k for k, e in enumerate(town.edges)
                 if town.axis(e) and k not in closed and town.length(e) >= BAY_STREET]
    for c, k in enumerate(rng.sample(straights, min(4, len(straights)))):
        e = town.edges[k]
        x, z = town.point(e, town.length(e) * 0.3, -(e["half"] + PAVEMENT - 0.6))
        children.append({"name": "Cone%d" % c, "position": [round(x, 3), 0.4, round(z, 3)],
                         "components": [{"type": "MeshFilter", "mesh": "cylinder", "size": [0.5, 0.8, 0.5]},
                                        {"type": "MeshRenderer",
                                         "materials": [{"name": "cone", "color": [1, 0.4, 0, 1]}]},
                                        {"type": "BoxCollider", "size": [0.5, 0.8, 0.5]},
                                        {"type": "Rigidbody", "mass": 4, "drag": 2, "angularDrag": 2}]})
    if scenery is not None:
        children.extend(scenery.map_scenery(layout, rng))
    edges = [k for k in range(len(town.edges)) if k not in closed]
    network = {"type": "RoadNetwork", "lane": LANE,
               "nodes": [[x, 0, z] for (x, z) in town.nodes],
               "edges": [v for k in edges for v in (town.edges[k]["a"], town.edges[k]["b"])],
               "oneway": [1 if town.edges[k]["oneway"] else 0 for k in edges]}
    check_colliders(town, children)
    m = {"name": ",".join(level_names), "tag": "mekan", "components": [network], "children": children}
    return m, MapPlan(town, edges, bays), layout


def stop_object(k, plan, bay, params):
    town = plan.town
    e = town.edges[bay["edge"]]
    px, pz = bay["pos"]
    along_x = bay["along_x"]
    # The area's forward axis is across the street, so a bus standing along the street stands at right
    # angles to it.
    yaw = 0 if along_x else 90
    tol_along, tol_across = params["tol"]
    tol = [tol_along, tol_across] if along_x else [tol_across, tol_along]
    # Local size: the bay's length along the street (local x); across it the bay and a little of the
    # carriageway (local z), so that a bus driving past in its lane is not braked.
    area_size = [BAY_LENGTH, 3, BAY_DEPTH + 2.0]
    del e
    return {
        "name": "Stop%d" % k,
        "position": [round(px, 3), 0, round(pz, 3)],
        "components": [{"type": "BusStopScript"}],
        "children": [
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
                 # The glowing ring above the armed stop; it bobs and hides while the bus is inside.
                 {"name": "BusStopMarker", "position": [0, 4, 0],
                  "components": [{"type": "ModelInstance", "model": "models/stopmarker.glb",
                                  "placeholderSize": [3.2, 1.2, 3.2]}]},
                 {"name": "Cube", "position": [0, 0.02, 0],
                  "components": [{"type": "MeshFilter", "mesh": "box",
                                  "size": [tol[0] * 2, 0.02, tol[1] * 2] if yaw == 0 else [tol[1] * 2, 0.02, tol[0] * 2]},
                                 {"type": "MeshRenderer",
                                  "materials": [{"name": "window", "color": [0.9, 0.9, 0.2, 1]}]}]}]}]}


def route_length(plan, start, stops):
    """A rough estimate of the driven distance: Manhattan legs between consecutive points plus 20 m each."""
    pts = [start] + [b["pos"] for b in stops]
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
    if not os.path.exists(path) or "--untimed" in sys.argv:
        return {}
    with open(path) as f:
        return json.load(f)


AUTOPILOT_TIMES = autopilot_times()


def time_limit(name, plan, start, stops, params):
    """Seconds for a timed mission: the slowest bus's autopilot time (tools/autopilot_times.json, written by
    tools/autopilot_times.py from validator runs of every bus) with a margin that shrinks from 80 % at
    mission 21 to 35 % at mission 70; without a measurement, an estimate from the route."""
    n = int(name)
    margin = 1.8 - 0.45 * (n - 21) / 49.0
    if "--untimed" in sys.argv:
        return 900.0  # measuring: no limit gets in the way
    if name in AUTOPILOT_TIMES:
        return float(int(AUTOPILOT_TIMES[name] * margin + 15))
    est = route_length(plan, start, stops)
    return float(int(est * params["pace"] + 12 * len(stops) + 20))


def pick_start(plan, rng):
    """An edge long enough to start on, driven the way it may be, in its lane a third of the way along."""
    town = plan.town
    usable = [k for k in plan.edges if town.length(town.edges[k]) >= 45]
    k = rng.choice(usable)
    e = dict(town.edges[k])
    if not e["oneway"] and rng.random() < 0.5:
        e["a"], e["b"] = e["b"], e["a"]
    L = town.length(e)
    along = min(max(20.0, 0.3 * L), L - 20.0)
    lane = 0.0 if e["oneway"] else LANE
    return k, town.point(e, along, lane), town.yaw(e)


def pick_stops(plan, rng, count, start_edge):
    usable = [b for b in plan.bays if b["edge"] != start_edge]
    chosen = rng.sample(usable, min(count, len(usable)))
    # No two stops in a row on one street: the second would be behind the bus.
    for i in range(1, len(chosen)):
        if chosen[i]["edge"] == chosen[i - 1]["edge"]:
            chosen[i], chosen[-1] = chosen[-1], chosen[i]
    return chosen


def level_object(name, plan, rng, params, free):
    start_edge, (sx, sz), yaw = pick_start(plan, rng)
    stops = pick_stops(plan, rng, params["stops"], start_edge)
    stop_children = [stop_object(k, plan, b, params) for k, b in enumerate(stops)]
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
        start["time"] = time_limit(name, plan, (sx, sz), stops, params)
    children = [{"name": "StartPoint", "position": [round(sx, 3), 0.05, round(sz, 3)], "rotation": [0, yaw, 0],
                 "components": [{"type": "MeshFilter", "mesh": "box", "size": [3, 0.1, 3]},
                                {"type": "MeshRenderer", "materials": [{"name": "startspot", "color": [1, 1, 1, 1]}]},
                                start]}]
    # The level's own start button: the engine starts when the player presses it. It sits above the
    # strip along the bottom edge where the advert banner shows, between the wheel and the pedals.
    controls = {"name": "Controls", "components": [{"type": "Canvas", "sortOrder": 5}, full_rect()], "children": [
        {"name": "StartEngine",
         "components": [rect(0.5, 1, -120, -214, 120, -118), rounded(look.ACCENT),
                        {"type": "Button", "onClick": [
                            {"target": "Levels/%s/StartPoint" % name, "component": "StartPointScript",
                             "method": "StartEngine"},
                            {"target": "Levels/%s/Controls/StartEngine" % name, "component": "GameObject",
                             "method": "SetActive", "arg": False}]}],
         "children": [icon("Icon", rect(0, 0.5, 22, -26, 74, 26), look.ICON_START),
                      {"name": "Label", "components": [rect_span(0, 0, 1, 1, 74, 0, -14, 0),
                                                       text("START", look.T_HEAD)]}]}]}
    return {"name": name, "active": False, "children": children + stop_children + [controls]}


# The interface's look (tools/ui_look.py, shared with the menu): dark translucent panels with rounded
# corners, white text, one accent for the primary action, red for a loss, green for a win.
BACKDROP = look.BACKDROP
PANEL = look.PANEL
NEUTRAL = look.NEUTRAL
ACCENT = look.ACCENT


def rect_span(ax0, ay0, ax1, ay1, x0, y0, x1, y1):
    return {"type": "RectTransform", "anchorMin": [ax0, ay0], "anchorMax": [ax1, ay1],
            "offsetMin": [x0, y0], "offsetMax": [x1, y1]}


def rounded(color):
    return {"type": "Image", "color": color, "cornerRadius": look.CORNER}


def icon(name, rect_comp, sprite):
    # Pictures take no pointer: a press on a counter's icon reaches what lies under it.
    return {"name": name, "components": [rect_comp, {"type": "Image", "color": [1, 1, 1, 1], "sprite": sprite,
                                                     "raycastTarget": False}]}


def call(target, component, method, arg=None):
    c = {"target": target, "component": component, "method": method}
    if arg is not None:
        c["arg"] = arg
    return c


def button(name, label, rect_comp, color, calls, size=look.T_BUTTON, extra=None, active=True, dynamic=False):
    comps = [rect_comp, rounded(color), {"type": "Button", "onClick": calls}]
    b = {"name": name, "components": comps + (extra or []),
         "children": [{"name": "Label", "components": [full_rect(), text(label, size, dynamic=dynamic)]}]}
    if not active:
        b["active"] = False
    return b


def centre(x0, y0, x1, y1):
    return rect(0.5, 0.5, x0, y0, x1, y1)


# Buttons whose labels name an action and its price are set a little smaller, to keep a margin.
T_LONG = look.T_BUTTON - 2

# The driving screen's counters: a rounded chip with its icon at the left and the value beside it.
CHIP_H = 72
ICON = 48


def chip(name, rect_comp, sprite):
    top = (CHIP_H - ICON) // 2
    return {"name": name, "components": [rect_comp, rounded(PANEL)],
            "children": [icon("Icon", rect(0, 0, 14, top, 14 + ICON, top + ICON), sprite)]}


def hud_and_panels():
    loader = "LevelLoader"
    value_left = 14 + ICON + 8
    hud = {"name": "HUD", "components": [{"type": "Canvas"}, full_rect()], "children": [
        # Lives used of the lives at start ("1/3"), under a heart.
        chip("LivesBox", rect(0, 0, 20, 20, 200, 20 + CHIP_H), look.ICON_LIVES),
        {"name": "Lives", "components": [rect(0, 0, 20 + value_left, 20, 186, 20 + CHIP_H),
                                         text("0/0", look.T_HEAD, align=0, dynamic=True)]},
        # The countdown hides itself, chip and clock with it, in a level without a time limit.
        {"name": "Time", "components": [rect(0.5, 0, -100, 20, 100, 20 + CHIP_H), rounded(PANEL),
                                        {"type": "TimeIndicator", "text": "HUD/Time/Value"}],
         "children": [icon("Icon", rect(0, 0, 14, (CHIP_H - ICON) // 2, 14 + ICON, (CHIP_H + ICON) // 2),
                           look.ICON_TIME),
                      {"name": "Value", "components": [rect_span(0, 0, 1, 1, value_left, 0, -14, 0),
                                                       text("", look.T_HEAD, dynamic=True)]}]},
        chip("PearlsBox", rect(1, 0, -330, 20, -130, 20 + CHIP_H), look.ICON_PEARL),
        {"name": "Pearls", "components": [rect(1, 0, -330 + value_left, 20, -144, 20 + CHIP_H),
                                           text("00", look.T_HEAD, align=0, dynamic=True),
                                           {"type": "PearlIndicator"}]},
        button("Pause", "II", rect(1, 0, -110, 20, -20, 20 + CHIP_H), PANEL, [call(loader, "LevelLoader", "Pause")],
               look.T_HEAD, dynamic=True),
        # The horn sounds while the button is held; Korna listens to the button's press and release.
        button("Horn", "HORN", rect(1, 1, -170, -400, -20, -310), PANEL, [], look.T_BUTTON,
               [{"type": "AudioSource", "clip": "horn", "loop": True}, {"type": "Korna"}]),
        {"name": "SensorSwitch",
         "components": [rect(0, 0, 20, 104, 250, 158), rounded(PANEL),
                        {"type": "Button", "onClick": [call("HUD/SensorSwitch", "SensorLock", "Switch")]},
                        {"type": "SensorLock", "On": "HUD/SensorSwitch/On", "Off": "HUD/SensorSwitch/Off"}],
         "children": [{"name": "On", "components": [full_rect(), text("SENSORS ON", look.T_BODY)]},
                      {"name": "Off", "active": False,
                       "components": [full_rect(), text("SENSORS OFF", look.T_BODY, (0.65, 0.67, 0.7, 1))]}]},
    ]}

    # The win, lose and pause panels share one frame: a dim over the whole screen, so that nothing
    # under it takes the pointer, a rounded frame in the middle and a title band in the panel's colour.
    def frame(top, bottom, band, title, title_w=400):
        return [{"name": "Frame", "components": [centre(-title_w, top, title_w, bottom), rounded(look.PANEL_SOLID)]},
                {"name": "Band", "components": [centre(-title_w + 16, top + 16, title_w - 16, top + 86), rounded(band)]},
                {"name": "Title", "components": [centre(-title_w + 20, top + 16, title_w - 20, top + 86),
                                                 text(title, look.T_PANEL_TITLE)]}]

    # The frames end above the advert banner's strip (y 260 is its top edge).
    def panel(name, title, band, bottom, caption, gain_y, extra_children, extra_components=None):
        return {"name": name, "active": False,
                "components": [full_rect(), {"type": "Image", "color": BACKDROP}] + (extra_components or []),
                "children": frame(-300, bottom, band, title) + [
                    {"name": "GainCaption", "components": [centre(-200, gain_y - 30, 200, gain_y - 2),
                                                           text(caption, look.T_BODY)]},
                    icon("Coin", centre(-124, gain_y + 4, -84, gain_y + 44), look.ICON_GOLD),
                    {"name": "GainText", "components": [centre(-80, gain_y, 200, gain_y + 48),
                                                        text("0", look.T_HEAD, align=0, dynamic=True)]}]
                + extra_children}

    lose = "ResultCanvas/LosePanel"
    win = "ResultCanvas/WinPanel"
    no_money = lose + "/NoMoney"
    lose_reasons = [
        {"name": "Crashed", "components": [centre(-380, -210, 380, -168), {"type": "LoseReason", "reason": 0}],
         "children": [{"name": "Text", "components": [full_rect(), text("You lost your lives.", look.T_BUTTON)]}]},
        {"name": "TimesUp", "components": [centre(-380, -210, 380, -168), {"type": "LoseReason", "reason": 1}],
         "children": [{"name": "Text", "components": [full_rect(), text("Time is up!", look.T_BUTTON)]}]},
    ]
    lose_buttons = [
        button("ResumePearl", "CONTINUE  1 PEARL", centre(-370, -62, -10, 12), ACCENT,
               [call(lose + "/ResumePearl", "LevelResumer", "Click")], T_LONG,
               [{"type": "LevelResumer", "nomoney": no_money, "Pearl": 1}]),
        button("ResumeVideo", "CONTINUE  WATCH AD", centre(10, -62, 370, 12), ACCENT,
               [call(lose + "/ResumeVideo", "ApplicationKit", "ResumeVideo", "resumelevel")], T_LONG,
               [{"type": "ApplicationKit"}]),
        button("SkipPearl", "SKIP LEVEL  8 PEARLS", centre(-370, 26, -10, 100), NEUTRAL,
               [call(lose + "/SkipPearl", "LevelSkipper", "Click")], T_LONG,
               [{"type": "LevelSkipper", "nomoney": no_money, "Pearl": 8}]),
        button("SkipVideo", "SKIP LEVEL  WATCH AD", centre(10, 26, 370, 100), NEUTRAL,
               [call(lose + "/SkipVideo", "ApplicationKit", "ResumeVideo", "skiplevel")], T_LONG,
               [{"type": "ApplicationKit"}]),
        button("Restart", "RESTART", centre(-370, 114, -10, 188), NEUTRAL, [call(loader, "LevelLoader", "Restart")]),
        button("MainMenu", "MENU", centre(10, 114, 370, 188), NEUTRAL, [call(loader, "LevelLoader", "GoToMainMenu")]),
        # Over the panel, until the player has read it.
        {"name": "NoMoney", "active": False, "components": [full_rect(), {"type": "Image", "color": BACKDROP}],
         "children": [{"name": "Frame", "components": [centre(-280, -110, 280, 110), rounded(look.PANEL_SOLID)]},
                      icon("Pearl", centre(-24, -96, 24, -48), look.ICON_PEARL),
                      {"name": "Message", "components": [centre(-260, -46, 260, -6),
                                                         text("Not enough pearls", look.T_BUTTON)]},
                      button("NoMoneyOK", "OK", centre(-90, 16, 90, 90), ACCENT,
                             [call(no_money, "GameObject", "SetActive", False)])]},
    ]
    win_buttons = [
        button("DoubleReward", "2x REWARD  WATCH AD", centre(-370, -60, -10, 14), NEUTRAL,
               [call(loader, "LevelLoader", "DoubleReward")], T_LONG),
        button("Next", "NEXT LEVEL", centre(10, -60, 370, 14), ACCENT, [call(loader, "LevelLoader", "NextLevel")]),
        button("Restart", "RESTART", centre(-370, 30, -10, 104), NEUTRAL, [call(loader, "LevelLoader", "Restart")]),
        button("MainMenu", "MENU", centre(10, 30, 370, 104), NEUTRAL, [call(loader, "LevelLoader", "GoToMainMenu")]),
    ]
    result = {"name": "ResultCanvas", "active": False,
              "components": [{"type": "Canvas", "sortOrder": 10}, full_rect()],
              "children": [panel("LosePanel", "LEVEL FAILED", look.DANGER, 204, "Gold earned", -132,
                                 lose_reasons + lose_buttons),
                           panel("WinPanel", "LEVEL COMPLETE", look.GOOD, 120, "Reward", -150, win_buttons,
                                 [{"type": "RewardCallback", "Reward": win + "/GainText",
                                   "DoubleRewardButton": win + "/DoubleReward"}])]}

    pause_panel = "PauseCanvas/PausePanel"
    pause = {"name": "PauseCanvas", "components": [{"type": "Canvas", "sortOrder": 20}, full_rect()], "children": [
        {"name": "PausePanel", "active": False, "components": [full_rect(), {"type": "Image", "color": BACKDROP}],
         "children": frame(-290, 206, look.SECONDARY, "PAUSED", 300) + [
             button("Resume", "RESUME", centre(-250, -180, 250, -106), ACCENT, [call(loader, "LevelLoader", "Resume")]),
             button("Restart", "RESTART", centre(-250, -84, 250, -10), NEUTRAL, [call(loader, "LevelLoader", "Restart")]),
             button("MainMenu", "MENU", centre(-250, 12, 250, 86), NEUTRAL,
                    [call(loader, "LevelLoader", "GoToMainMenu")]),
             button("Mute", "MUTE", centre(-250, 108, 250, 182), NEUTRAL, [call(loader, "LevelLoader", "Mute")]),
             button("Unmute", "UNMUTE", centre(-250, 108, 250, 182), NEUTRAL,
                    [call(loader, "LevelLoader", "Unmute")], active=False),
         ]}]}

    # The loading screen on the way back to the menu: above everything, opaque.
    loading = {"name": "LoadingCanvas", "components": [{"type": "Canvas", "sortOrder": 30}, full_rect()], "children": [
        {"name": "LoadingScreen", "active": False,
         "components": [full_rect(), {"type": "Image", "color": [0.05, 0.06, 0.08, 1]}],
         "children": [
             {"name": "Caption", "components": [centre(-300, -90, 300, -20), text("Loading...", look.T_PANEL_TITLE)]},
             {"name": "Bar", "components": [centre(-400, 0, 400, 30), rounded(NEUTRAL)],
              "children": [{"name": "Fill", "components": [full_rect(), rounded(ACCENT)]}]},
             {"name": "Percent", "components": [centre(-100, 50, 100, 100), text("0", look.T_BUTTON, dynamic=True)]},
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
        obj, plan, layout = build_map(m, maps_levels[m], rng)
        levels_children.append(obj)
        built[m] = plan
    for n in range(1, 71):
        levels_children.append(level_object(str(n), built[mission_map(n)], random.Random(n * 7919),
                                            mission_params(n), False))
    for i in range(1, 21):
        p = mission_params(10 + 3 * i)
        p.update({"stops": 5 + i % 4, "gain": 150 + 25 * i, "timeGain": 40 - i // 2, "time": 120.0})
        levels_children.append(level_object("FunMap%d" % i, built[funmap_map(i)], random.Random(1000 + i), p, True))
    hud, result, flow = hud_and_panels()
    camera = {"name": "Camera", "position": [0, 8, -20],
              "components": [{"type": "Camera", "fieldOfView": 60, "farClip": 600, "sky": True,
                              "fogStart": 60, "fogEnd": 220},
                             {"type": "LensDirt", "enabled": False},
                             {"type": "FollowCamera", "enabled": False, "distance": 16, "height": 7}],
              # The direction arrow: a chevron (tools/make_models.py) that the level controller turns
              # towards the armed stop, held where the picture shows it just above the bus.
              # Its model stands tipped up towards the camera, so that the chevron reads from behind
              # the bus and not edge on.
              "children": [{"name": "arrow", "position": [0, 2.3, 10],
                            "children": [{"name": "Chevron", "rotation": [-40, 0, 0], "scale": [1.25, 1.25, 1.25],
                                          "components": [{"type": "ModelInstance", "model": "models/arrow.glb",
                                                          "placeholderSize": [1.6, 0.3, 1.2]}]}]}]}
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


def write(path, doc, compact=False):
    # The level scene is written without layout: a third of the bytes to read and scan when a level opens.
    with open(path, "w") as f:
        if compact:
            json.dump(doc, f, separators=(",", ":"), sort_keys=False)
        else:
            json.dump(doc, f, indent=1, sort_keys=False)
        f.write("\n")


def main():
    write(os.path.join(ASSETS, "scenes", "1-ASIL BOLUM.json"), level_scene(), compact=True)
    os.makedirs(os.path.join(ASSETS, "prefabs"), exist_ok=True)
    models = bus_models()
    for i, b in enumerate(BUSSES):
        write(os.path.join(ASSETS, "prefabs", b + ".json"), bus_prefab(i, b, models[BUS_MODELS[i]]))


if __name__ == "__main__":
    main()
