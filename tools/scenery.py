"""Street furniture, scenery and buildings for the level maps, as scene objects.

Used by tools/make_levels.py; standard library only, and deterministic for a given random.Random.

    map_scenery(layout, rng)        kerbs and pavements, lane and edge markings, zebra crossings, lamps,
                                    trees, traffic signs, benches, bins, fences, and the buildings of
                                    the lots with their colliders
    parked_vehicle(name, pos, along_x, colors, car_path, rng)
                                    one parked car or van with its collider and its random colour
    stop_visuals(along_x, side, length, width)
                                    the shelter, bench and sign pole behind a stop's bay, and its paint

`layout` is the plain dict the map builder makes (roads, junctions, lots, bays, parked; see
make_levels.py). Everything is drawn by ModelBatch components, which draw many copies of a model
from one object, so a map's thousand lamps, kerb stones and windows cost a handful of objects.

Every collision costs a life and the bus's sensors measure boxes along the world axes, so kerbs,
markings and furniture on the pavement are visual only, and the only colliders here are axis-aligned
boxes over the lots (never over a carriageway) and round the parked vehicles.

Budgets (software rendering at 1280x720 must hold 60 fps at quality 2 on two cores, with the rest of
the frame; all of it goes through instanced draws):
  - buildings: a row along each side of a lot that looks onto a street, 2..3 buildings of
    38..212 triangles per 22 m lot; lots that face no street stay open ground; one collider per lot;
  - a street piece of 90 m: 2 kerb copies (20 triangles), about 12 marking quads, 3 lamps (100
    triangles), 2 trees (198), now and then a bench and a bin; zebra copies of 12 triangles at some
    crossings; a give-way sign before each zebra;
  - parks (15 % of the lots): fence sections of 8 m (156 triangles) on the street sides, a tree
    per 14 x 14 m;
  - parked vehicles: 680..690 triangles each, the largest single item, so they go at 120 m;
  - reach: furniture 140 m, kerbs and markings 180 m, buildings and parks 300 m (the camera's far clip
    is 600 m); every copy is culled by its own sphere before any of its meshes is looked at;
  - per map, all copies: about 34 k triangles (2 x 2 blocks) to 142 k (the largest town) in 400..1600
    copies and 60..400 objects; at the render bench's start of levels 40 and 70, 12 % and 23 % of the
    copies pass culling.
"""
import math
import random

MODELS = {
    "kerb": "models/kerb.glb",
    "marking": "models/marking.glb",
    "zebra": "models/zebra.glb",
    "lamp": "models/streetlamp.glb",
    "tree": "models/tree.glb",
    "sign": "models/trafficsign.glb",
    "bench": "models/bench.glb",
    "bin": "models/bin.glb",
    "fence": "models/fence.glb",
    "busstop": "models/busstop.glb",
    "car": "models/car.glb",
    "van": "models/van.glb",
}

# name, file, footprint (width along the front, depth), height; the front faces the model's +Z.
BUILDING_STYLES = [
    ("brick", "models/building_brick.glb", (12.0, 10.0), 9.6),
    ("render", "models/building_render.glb", (9.0, 9.0), 9.15),
    ("concrete", "models/building_concrete.glb", (14.0, 12.0), 15.0),
    ("house", "models/building_house.glb", (8.0, 8.0), 5.8),
]

# Vehicles: model, (width, height, length), share of parked vehicles.
VEHICLES = {"car": ("models/car.glb", (1.89, 1.42, 4.42)), "van": ("models/van.glb", (2.09, 2.1, 5.42))}
VAN_SHARE = 0.25

KERB_PIECE = 2.0        # length of the kerb model along its Z
PAVEMENT = 2.5          # kerb stone and pavement behind it, as the kerb model has them
ROAD_TOP = 0.055        # paint lies just above the carriageway surfaces
MARK_W = 0.15           # line width
DASH, GAP = 3.0, 6.0    # centre line
EDGE_IN = 0.3           # edge line inside the kerb
ZEBRA_LEN, ZEBRA_MODEL = 3.5, 6.0
ZEBRA_SHARE = 0.45
LAMP_STEP = 30.0
BAY_TAPER = 10.0        # of a 15 m bay in the shelter model, scaled with the bay
BUS_STOP_BAY = 15.0     # the bay length the shelter model is drawn for
FENCE_SECTION = 8.0     # the 2 m fence model stretched
PARK_SHARE = 0.15       # lots that are small parks behind a fence instead of buildings
BUILDING_DEPTH = 12.0
FURNITURE_REACH = 140.0
STREET_REACH = 180.0
VEHICLE_REACH = 120.0
BUILDING_REACH = 300.0  # distance fog should have faded a block into the sky by here


def r2(v):
    return round(v, 2) + 0.0  # + 0.0 turns -0.0 into 0.0


def yaw_of(dx, dz):
    return math.degrees(math.atan2(dx, dz)) % 360.0


def inst(model, x, y, z, yaw, scale=None):
    """One ModelBatch instance: [model, x, y, z, yaw] or with a scale (one number or three)."""
    out = [model, r2(x), r2(y), r2(z), r2(yaw % 360.0)]
    if scale is None:
        return out
    if isinstance(scale, (int, float)):
        return out + [round(scale, 3)]
    return out + [round(s, 3) for s in scale]


class Batch:
    """Collects instances of a few model files for one ModelBatch component."""

    def __init__(self):
        self.files = []
        self.instances = []

    def add(self, file, x, y, z, yaw, scale=None):
        if file not in self.files:
            self.files.append(file)
        self.instances.append(inst(self.files.index(file), x, y, z, yaw, scale))

    def component(self, draw_distance=0.0, extra=None):
        c = {"type": "ModelBatch", "models": list(self.files), "instances": self.instances}
        if draw_distance:
            c["drawDistance"] = draw_distance
        if extra:
            c.update(extra)
        return c


class Piece:
    """A straight piece of carriageway: its axes and where its sides are clear of junctions and bays."""

    def __init__(self, road):
        (ax, az), (bx, bz) = road["a"], road["b"]
        self.ax, self.az = float(ax), float(az)
        dx, dz = bx - ax, bz - az
        self.length = math.hypot(dx, dz)
        self.dx, self.dz = (dx / self.length, dz / self.length) if self.length > 1e-9 else (0.0, 1.0)
        # The right-hand side of a driver facing along the piece (yaw 90 faces +X, its right is -Z).
        self.nx, self.nz = self.dz, -self.dx
        self.half = float(road.get("half", 6.0))
        self.oneway = bool(road.get("oneway", False))
        self.yaw = yaw_of(self.dx, self.dz)
        self.cuts = {1: [], -1: []}  # per side: (s0, s1) where the kerb steps back for a bay

    def point(self, s, across):
        return (self.ax + self.dx * s + self.nx * across, self.az + self.dz * s + self.nz * across)

    def clear(self, across, circles, margin=0.0):
        """Intervals of s in [0, length] where the line `across` from the centre is outside every circle."""
        spans = [(0.0, self.length)]
        px, pz = self.ax + self.nx * across, self.az + self.nz * across
        for cx, cz, r in circles:
            r += margin
            # |p + d s - c|^2 = r^2, with |d| = 1
            ox, oz = px - cx, pz - cz
            b = ox * self.dx + oz * self.dz
            c = ox * ox + oz * oz - r * r
            disc = b * b - c
            if disc <= 0:
                continue
            root = math.sqrt(disc)
            s0, s1 = -b - root, -b + root
            out = []
            for a, e in spans:
                if s1 <= a or s0 >= e:
                    out.append((a, e))
                    continue
                if s0 > a:
                    out.append((a, s0))
                if s1 < e:
                    out.append((s1, e))
            spans = out
        return [(a, e) for a, e in spans if e - a > 1e-3]


def subtract(spans, cuts):
    for c0, c1 in cuts:
        out = []
        for a, e in spans:
            if c1 <= a or c0 >= e:
                out.append((a, e))
                continue
            if c0 > a:
                out.append((a, c0))
            if c1 < e:
                out.append((c1, e))
        spans = out
    return [(a, e) for a, e in spans if e - a > 1e-3]


def near_circles(piece, circles):
    """The junction circles that can touch the piece (a cheap box test first)."""
    lo_x = min(piece.ax, piece.ax + piece.dx * piece.length) - piece.half - PAVEMENT
    hi_x = max(piece.ax, piece.ax + piece.dx * piece.length) + piece.half + PAVEMENT
    lo_z = min(piece.az, piece.az + piece.dz * piece.length) - piece.half - PAVEMENT
    hi_z = max(piece.az, piece.az + piece.dz * piece.length) + piece.half + PAVEMENT
    return [(x, z, r) for x, z, r in circles if lo_x - r <= x <= hi_x + r and lo_z - r <= z <= hi_z + r]


def attach_bays(pieces, bays):
    """Finds for each bay the piece and side it opens off, and cuts that side's kerb there. Returns
    (piece, side, s0, s1, outer) per bay: the stretch and the stepped-back kerb's distance."""
    found = []
    for bay in bays:
        bx, bz = bay["pos"]
        length, width = float(bay["length"]), float(bay["width"])
        best = None
        for p in pieces:
            if bool(bay["along_x"]) != (abs(p.dz) < 1e-3):
                continue
            s = (bx - p.ax) * p.dx + (bz - p.az) * p.dz
            if s < 0 or s > p.length:
                continue
            across = (bx - p.ax) * p.nx + (bz - p.az) * p.nz
            d = abs(abs(across) - p.half)
            if best is None or d < best[0]:
                best = (d, p, s, across)
        if best is None:
            continue
        _, p, s, across = best
        side = 1 if across > 0 else -1
        s0, s1 = s - length / 2, s + length / 2
        p.cuts[side].append((s0, s1))
        found.append((p, side, s0, s1, abs(across) + width / 2, length))
    return found


def kerb_run(batch, piece, side, across, s0, s1):
    """Kerb stones with the pavement behind them from s0 to s1, `across` from the centre line."""
    if s1 - s0 < 0.2:
        return
    x, z = piece.point((s0 + s1) / 2, side * across)
    batch.add(MODELS["kerb"], x, 0.0, z, piece.yaw + (0 if side > 0 else 180), (1, 1, (s1 - s0) / KERB_PIECE))


def mark(batch, piece, s0, s1, across, width=MARK_W):
    if s1 - s0 < 0.1:
        return
    x, z = piece.point((s0 + s1) / 2, across)
    batch.add(MODELS["marking"], x, ROAD_TOP, z, piece.yaw, (width, 1, s1 - s0))


def corner_circles(pieces, circles):
    """Circles for the places where pieces meet at an angle and no junction circle was given: a corner
    of two streets, or a crossing the layout did not list. Inside one, kerbs and lines stop, so that no
    kerb runs on across the other street. The gentle bends of a curve (chains of short pieces) need none."""
    ends = {}
    for p in pieces:
        for (x, z), (dx, dz) in (((p.ax, p.az), (p.dx, p.dz)),
                                 ((p.ax + p.dx * p.length, p.az + p.dz * p.length), (-p.dx, -p.dz))):
            ends.setdefault((round(x, 1), round(z, 1)), []).append((dx, dz, p.half))
    out = []
    for (x, z), arms in ends.items():
        if len(arms) < 2 or any(math.hypot(x - cx, z - cz) < r for cx, cz, r in circles):
            continue
        # The sharpest angle between two arms leaving the point; two arms in line make no corner.
        sharpest = math.pi
        for i in range(len(arms)):
            for j in range(i + 1, len(arms)):
                c = arms[i][0] * arms[j][0] + arms[i][1] * arms[j][1]
                sharpest = min(sharpest, math.acos(max(-1.0, min(1.0, c))))
        if len(arms) == 2 and sharpest > math.radians(150):
            continue
        half = max(a[2] for a in arms)
        out.append((x, z, min(half / math.sin(sharpest / 2), 3 * half)))
    return out


def streets(layout, rng, street, furniture):
    circles = [(float(j["pos"][0]), float(j["pos"][1]), float(j["radius"])) for j in layout.get("junctions", [])]
    pieces = [Piece(r) for r in layout.get("roads", []) if math.hypot(r["b"][0] - r["a"][0], r["b"][1] - r["a"][1]) > 0.05]
    circles += corner_circles(pieces, circles)
    bays = attach_bays(pieces, layout.get("bays", []))
    for p in pieces:
        near = near_circles(p, circles)
        for side in (1, -1):
            # Kerbs and pavements, stepped back where a bay opens.
            for s0, s1 in subtract(p.clear(p.half, near), p.cuts[side]):
                kerb_run(street, p, side, p.half, s0, s1)
            # The edge line, broken where the bay and its tapers are.
            tapers = [(a - BAY_TAPER, e + BAY_TAPER) for a, e in p.cuts[side]]
            for s0, s1 in subtract(p.clear(p.half - EDGE_IN, near), tapers):
                mark(street, p, s0, s1, side * (p.half - EDGE_IN))
            furnish(p, side, near, tapers, rng, furniture)
        centre = p.clear(0.0, near)
        if not p.oneway:
            for s0, s1 in centre:
                # Clear of the zebra zones next to the crossings.
                s0 += (ZEBRA_LEN + 2.0) if s0 > 0.5 else 0.0
                s1 -= (ZEBRA_LEN + 2.0) if s1 < p.length - 0.5 else 0.0
                span = s1 - s0
                if span < DASH:
                    continue
                n = int((span + GAP) // (DASH + GAP))
                lead = (span - (n * DASH + (n - 1) * GAP)) / 2
                for k in range(n):
                    a = s0 + lead + k * (DASH + GAP)
                    mark(street, p, a, a + DASH, 0.0)
        # Zebra crossings just outside the crossings, on pieces long enough to carry one.
        for k, (s0, s1) in enumerate(centre):
            if s1 - s0 < 2 * ZEBRA_LEN + 6:
                continue
            for at_start in (True, False):
                touches = (s0 > 0.5) if at_start else (s1 < p.length - 0.5)
                if not touches or rng.random() >= ZEBRA_SHARE:
                    continue
                mid = s0 + 1.0 + ZEBRA_LEN / 2 if at_start else s1 - 1.0 - ZEBRA_LEN / 2
                # The zebra model is 6 m of stripes across; as many copies as the carriageway needs,
                # stretched a little to fill it up to half a metre from each kerb.
                span = 2 * p.half - 1.0
                n = max(1, int(round(span / ZEBRA_MODEL)))
                for k in range(n):
                    x, z = p.point(mid, -span / 2 + span / n * (k + 0.5))
                    street.add(MODELS["zebra"], x, ROAD_TOP + 0.002, z, p.yaw,
                               (span / n / ZEBRA_MODEL, 1, ZEBRA_LEN))
                # A give-way sign for the traffic that meets the crossing first.
                if at_start:
                    x, z = p.point(s0 + 0.6, -(p.half + 0.45))
                    furniture.add(MODELS["sign"], x, 0.0, z, p.yaw)
                else:
                    x, z = p.point(s1 - 0.6, p.half + 0.45)
                    furniture.add(MODELS["sign"], x, 0.0, z, p.yaw + 180)
    for p, side, s0, s1, outer, length in bays:
        # The stepped-back kerb behind the bay, and short kerbs across at its two ends.
        kerb_run(street, p, side, outer, s0, s1)
        for s, turn in ((s0, 90), (s1, -90)):
            x, z = p.point(s, side * (p.half + outer) / 2)
            street.add(MODELS["kerb"], x, 0.0, z, p.yaw + turn, (1, 1, (outer - p.half) / KERB_PIECE))
    return pieces


def furnish(p, side, near, avoid, rng, furniture):
    """Lamps every LAMP_STEP on the pavement, trees between them, now and then a bench with a bin."""
    spans = subtract(p.clear(p.half + 1.0, near, margin=2.0), avoid)
    phase = LAMP_STEP / 2 if side > 0 else 0.0  # the two sides alternate
    turn = 0 if side > 0 else 180  # the model's +X away from the road
    for s0, s1 in spans:
        s = s0 + 2.0 + (phase % LAMP_STEP)
        while s <= s1 - 2.0:
            x, z = p.point(s, side * (p.half + 0.5))
            # The lamp's arm reaches over the road (its -X).
            furniture.add(MODELS["lamp"], x, 0.0, z, p.yaw + turn)
            if rng.random() < 0.15 and s + 3.5 < s1:
                x, z = p.point(s + 2.0, side * (p.half + 2.0))
                furniture.add(MODELS["bench"], x, 0.0, z, p.yaw + turn - 90)  # facing the road
                x, z = p.point(s + 3.4, side * (p.half + 2.0))
                furniture.add(MODELS["bin"], x, 0.0, z, 0.0)
            t = s + LAMP_STEP / 2
            if t <= s1 - 2.0 and rng.random() < 0.6:
                x, z = p.point(t, side * (p.half + 1.6))
                furniture.add(MODELS["tree"], x, 0.0, z, rng.uniform(0, 360), round(rng.uniform(0.85, 1.15), 2))
            s += LAMP_STEP


def row(rng, length, depth, styles):
    """Buildings side by side along a lot edge, `length` long: widths scaled to fill it exactly.
    Returns [(file, offset of the centre along the edge, width scale, height scale, depth scale, height)]."""
    picks, total = [], 0.0
    while total < length - 4.0 or not picks:
        st = rng.choice(styles)
        picks.append(st)
        total += st[2][0]
    k = length / total
    out, at = [], -length / 2
    for name, file, (w, d), h in picks:
        width = w * k
        sy = round(rng.uniform(0.9, 1.5 if name == "concrete" else 1.25), 2)
        out.append((file, at + width / 2, k, sy, depth / d, h * sy))
        at += width
    return out


def facing_sides(lot, pieces, reach=25.0):
    """Which sides of a lot look onto a street: a set of "n", "s", "e", "w" (+Z, -Z, +X, -X). A side
    does when a street's centre line passes in front of some part of it within `reach`."""
    (x0, z0), (x1, z1) = lot["min"], lot["max"]
    sides = set()
    for key, (ax, az), (bx, bz), (ox, oz) in (("n", (x0, z1), (x1, z1), (0, 1)), ("s", (x0, z0), (x1, z0), (0, -1)),
                                              ("e", (x1, z0), (x1, z1), (1, 0)), ("w", (x0, z0), (x0, z1), (-1, 0))):
        n = max(2, int(math.hypot(bx - ax, bz - az) // 4) + 1)
        for k in range(n + 1):
            px, pz = ax + (bx - ax) * k / n, az + (bz - az) * k / n
            for p in pieces:
                t = max(0.0, min(p.length, (px - p.ax) * p.dx + (pz - p.az) * p.dz))
                qx, qz = p.ax + p.dx * t, p.az + p.dz * t
                ahead = (qx - px) * ox + (qz - pz) * oz
                if 0 < ahead <= reach and math.hypot(qx - px, qz - pz) <= reach:
                    sides.add(key)
                    break
            if key in sides:
                break
    return sides


def lot_objects(index, lot, pieces, rng, objects):
    (x0, z0), (x1, z1) = lot["min"], lot["max"]
    cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
    lx, lz = x1 - x0, z1 - z0
    sides = facing_sides(lot, pieces)
    # A lot that looks onto no street is never seen from one: it stays open ground.
    if lx < 6 or lz < 6 or not sides:
        return
    batch = Batch()
    centre, size = (0.0, 0.0), (lx, lz)  # of the collider, from the lot's centre
    if rng.random() < PARK_SHARE:
        # A small park: a fence along its streets and trees inside.
        for key, length, fixed, along_z in (("n", lx, lz / 2 - 0.5, False), ("s", lx, -lz / 2 + 0.5, False),
                                            ("e", lz, lx / 2 - 0.5, True), ("w", lz, -lx / 2 + 0.5, True)):
            if key not in sides:
                continue
            n = max(1, int(round((length - 1.0) / FENCE_SECTION)))
            step = (length - 1.0) / n
            for k in range(n):
                t = -(length - 1.0) / 2 + step * (k + 0.5)
                x, z = (fixed, t) if along_z else (t, fixed)
                batch.add(MODELS["fence"], x, 0.0, z, 0 if along_z else 90, (1, 1, step / 2.0))
        nx, nz = max(1, int(lx // 14)), max(1, int(lz // 14))
        for i in range(nx):
            for j in range(nz):
                if rng.random() < 0.7:
                    x = -lx / 2 + (i + 0.5) * lx / nx + rng.uniform(-1.5, 1.5)
                    z = -lz / 2 + (j + 0.5) * lz / nz + rng.uniform(-1.5, 1.5)
                    batch.add(MODELS["tree"], x, 0.0, z, rng.uniform(0, 360), round(rng.uniform(0.9, 1.3), 2))
        height = 1.1
        name = "Park_%d" % index
    else:
        # Houses on the small lots, blocks of flats, shops and houses on the others; a row of
        # buildings along each side that looks onto a street.
        styles = BUILDING_STYLES if min(lx, lz) >= 18 else [BUILDING_STYLES[1], BUILDING_STYLES[3]]
        d_ns = min(BUILDING_DEPTH, lz / 2)
        d_ew = min(BUILDING_DEPTH, lx / 2)
        height = 0.0
        box = [lx / 2, lz / 2, -lx / 2, -lz / 2]  # what the rows cover: min x, min z, max x, max z

        def cover(a, b, c, d):
            box[:] = [min(box[0], a), min(box[1], b), max(box[2], c), max(box[3], d)]

        for key, z_sign in (("n", 1), ("s", -1)):
            if key not in sides:
                continue
            cover(-lx / 2, z_sign * lz / 2 - (d_ns if z_sign > 0 else 0), lx / 2, z_sign * lz / 2 + (d_ns if z_sign < 0 else 0))
            for file, t, sx, sy, sz, h in row(rng, lx, d_ns, styles):
                batch.add(file, t, 0.0, z_sign * (lz / 2 - d_ns / 2), 0 if z_sign > 0 else 180, (sx, sy, sz))
                height = max(height, h)
        # The east and west rows fit between the north and south ones where those stand.
        lo = -lz / 2 + (d_ns if "s" in sides else 0.0)
        hi = lz / 2 - (d_ns if "n" in sides else 0.0)
        if hi - lo >= 6.0:
            for key, x_sign in (("e", 1), ("w", -1)):
                if key not in sides:
                    continue
                cover(x_sign * lx / 2 - (d_ew if x_sign > 0 else 0), lo, x_sign * lx / 2 + (d_ew if x_sign < 0 else 0), hi)
                for file, t, sx, sy, sz, h in row(rng, hi - lo, d_ew, styles):
                    # Yaw 90 turns the model's width onto world -Z and its front towards +X.
                    z = (lo + hi) / 2 - t * x_sign
                    batch.add(file, x_sign * (lx / 2 - d_ew / 2), 0.0, z, 90 if x_sign > 0 else 270, (sx, sy, sz))
                    height = max(height, h)
        name = "Building_%d" % index
        if box[0] < box[2]:
            centre, size = ((box[0] + box[2]) / 2, (box[1] + box[3]) / 2), (box[2] - box[0], box[3] - box[1])
    if not batch.instances:
        return
    objects.append({
        "name": name,
        "position": [r2(cx), 0, r2(cz)],
        "components": [batch.component(BUILDING_REACH),
                       {"type": "BoxCollider", "center": [r2(centre[0]), r2(height / 2), r2(centre[1])],
                        "size": [r2(size[0]), r2(height), r2(size[1])]}],
    })


def map_scenery(layout, rng):
    """The scenery of one map as scene objects: "Street" (kerbs, pavements and markings), "Furniture"
    (lamps, trees, signs, benches, bins) and one object per lot with its buildings or park and its
    collider."""
    # One draw from the caller's generator, whatever the scenery needs: changing the scenery then moves
    # nothing the map builder places after it.
    rng = random.Random(rng.random())
    street, furniture = Batch(), Batch()
    pieces = streets(layout, rng, street, furniture)
    objects = [
        {"name": "Street", "components": [street.component(STREET_REACH)]},
        {"name": "Furniture", "components": [furniture.component(FURNITURE_REACH)]},
    ]
    for k, lot in enumerate(layout.get("lots", [])):
        lot_objects(k, lot, pieces, rng, objects)
    return objects


def parked_vehicle(name, pos, along_x, colors, car_path, rng):
    """A parked car or van standing on the ground at pos ([x, z], or [x, y, z] whose y is ignored),
    along the street, with its axis-aligned collider and its random body colour."""
    kind = "van" if rng.random() < VAN_SHARE else "car"
    file, (w, h, length) = VEHICLES[kind]
    x, z = (pos[0], pos[-1])
    yaw = rng.choice([90, 270] if along_x else [0, 180])
    size = [length, h, w] if along_x else [w, h, length]
    return {
        "name": name,
        "position": [r2(x), 0, r2(z)],
        "components": [
            {"type": "ModelBatch", "models": [file], "instances": [inst(0, 0, 0, 0, yaw)],
             "placeholderSize": [w, h, length], "paintMaterial": "paint", "drawDistance": VEHICLE_REACH},
            {"type": "BoxCollider", "center": [0, r2(h / 2), 0], "size": [r2(v) for v in size]},
            {"type": "CarColor", "carColor": colors, "car": car_path, "material": 0},
        ],
    }


def stop_visuals(along_x, side, length, width):
    """Children of a stop whose origin is the centre of its bay: the shelter with its bench and its sign
    pole on the pavement behind the bay, and the bay's yellow paint. `side` (+1 / -1 along the other
    axis) is where the kerb lies from the street centre; `width` is the bay's depth from the lane."""
    # The model's origin is on the kerb at the bay's centre, with the pavement on its +X and the bay
    # drawn for a 15 m stretch; a bus drives along its +Z with the kerb on its right.
    if along_x:
        pos, yaw = [0, 0, r2(side * width / 2)], (270 if side > 0 else 90)
    else:
        pos, yaw = [r2(side * width / 2), 0, 0], (0 if side > 0 else 180)
    return [{
        "name": "Shelter",
        "position": pos,
        "rotation": [0, yaw, 0],
        "components": [{"type": "ModelBatch", "models": [MODELS["busstop"]],
                        "instances": [inst(0, 0, 0, 0, 0, (1, 1, round(length / BUS_STOP_BAY, 3)))]}],
    }]
