#!/usr/bin/env python3
"""Builds the game's own 3D models as glTF 2.0 binaries (.glb) in assets/models/.

Ten buses, the bus stop, street furniture, buildings, parked vehicles, the direction arrow and the stop
marker, all from boxes, prisms and cylinders, so that a file from any 3D tool can later replace one
without code changes as long as it keeps the node names listed below.

Conventions (what the game relies on):
- Metres; Y up; the model's front faces +Z; its origin is on the ground under the centre of its
  footprint. The files are standard glTF (right-handed, the asset's left on +X); the engine mirrors
  them into its own axes on loading, so the right-hand side of a bus lands on the engine's +X.
- Buses: "Body" (the paintable shell, one material, with UVs: u along the side, v down from the roof),
  "Door0".."Door2" (paintable, one material each; door glass is a child node), "Glass", "Trim" (black
  lower trim, bumpers, wheel wells), "WheelFL", "WheelFR", "WheelRL", "WheelRR" (plus "WheelML",
  "WheelMR" on the articulated bus) with their origin on the axle and no turn at rest, so a wheel
  spins about its local X and a front wheel steers about its local Y; "HeadlightL/R", "IndicatorL/R", "TailLightL/R",
  "BrakeLightL/R" (dark until the game brightens them), "MirrorL/R", "DestinationSign" (a textured
  LED display). L and R are the bus's own left and right.
- Triangle budgets, checked when the files are written: a bus <= 3,000, a building <= 1,500, a
  vehicle <= 1,200, any other model <= 800.

Beside the files it writes models.json: each model's triangle count and bounding box, and for the
vehicles their wheel and door positions, so that prefab tools can size colliders and sensors.

The output is deterministic: run it again after changing a table here and commit the output.
    python3 tools/make_models.py
"""
import argparse
import json
import math
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "assets", "models")

BUDGETS = {"bus": 3000, "building": 1500, "vehicle": 1200, "other": 800}


# ------------------------------------------------------------------------------------------ vectors

def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def mul(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def norm(a):
    n = math.sqrt(dot(a, a))
    return (a[0] / n, a[1] / n, a[2] / n) if n > 0 else (0.0, 1.0, 0.0)


# --------------------------------------------------------------------------------------------- PNG

def png(width, height, pixel):
    """A PNG of RGBA pixels from pixel(x, y) -> (r, g, b, a), rows from the top."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixel(x, y))

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xffffffff)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


# 5 x 7 dot-matrix letters for the destination displays and the road marking.
FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
    " ": ["00000"] * 7,
}


def text_png(text, width, height, ink, paper, dots=True):
    """Text centred on a plain background; dots=True draws round LED dots."""
    cols = len(text) * 6 - 1
    cell = max(1, min(width // (cols + 2), height // 9))
    x0 = (width - cols * cell) // 2
    y0 = (height - 7 * cell) // 2

    def pixel(x, y):
        cx, cy = (x - x0) // cell, (y - y0) // cell
        if 0 <= cy < 7 and 0 <= cx < cols and cx % 6 != 5:
            glyph = FONT.get(text[cx // 6], FONT[" "])
            if glyph[cy][cx % 6] == "1":
                if not dots:
                    return ink
                fx, fy = (x - x0) % cell + 0.5 - cell / 2, (y - y0) % cell + 0.5 - cell / 2
                if fx * fx + fy * fy <= (cell * 0.45) ** 2:
                    return ink
        return paper

    return png(width, height, pixel)


# ---------------------------------------------------------------------------------------- geometry

class Mesh:
    """Primitives of one glTF mesh, each (material name, vertices, indices), in the engine's axes
    (right-handed export happens in GlbWriter)."""

    def __init__(self, name):
        self.name = name
        self.prims = {}  # material -> [positions, normals, uvs, indices]
        self.order = []

    def _prim(self, material):
        if material not in self.prims:
            self.prims[material] = [[], [], [], []]
            self.order.append(material)
        return self.prims[material]

    def tri(self, material, a, b, c, n, uva=(0, 0), uvb=(0, 0), uvc=(0, 0)):
        # Corners are put in the order that winds counter-clockwise around the outward normal.
        if dot(cross(sub(b, a), sub(c, a)), n) < 0:
            b, c, uvb, uvc = c, b, uvc, uvb
        p = self._prim(material)
        base = len(p[0])
        p[0].extend([a, b, c])
        p[1].extend([n, n, n])
        p[2].extend([uva, uvb, uvc])
        p[3].extend([base, base + 1, base + 2])

    def quad(self, material, a, b, c, d, n, uv=None):
        """Corners a, b, c, d in order round the quad; uv is a function of a point, or None."""
        f = uv or (lambda p: (0, 0))
        p = self._prim(material)
        if dot(cross(sub(b, a), sub(c, a)), n) < 0:
            a, b, c, d = a, d, c, b
        base = len(p[0])
        for q in (a, b, c, d):
            p[0].append(q)
            p[1].append(n)
            p[2].append(f(q))
        p[3].extend([base, base + 1, base + 2, base, base + 2, base + 3])

    def box(self, material, lo, hi, uv=None, skip=()):
        """An axis-aligned box from corner lo to corner hi; skip lists faces ("-x", "+y", ...) left out."""
        x0, y0, z0 = lo
        x1, y1, z1 = hi
        if min(x1 - x0, y1 - y0, z1 - z0) < 1e-4:
            return  # nothing to see, and its faces would have no area
        faces = {
            "+x": ((x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1), (1, 0, 0)),
            "-x": ((x0, y0, z0), (x0, y1, z0), (x0, y1, z1), (x0, y0, z1), (-1, 0, 0)),
            "+y": ((x0, y1, z0), (x1, y1, z0), (x1, y1, z1), (x0, y1, z1), (0, 1, 0)),
            "-y": ((x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1), (0, -1, 0)),
            "+z": ((x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1), (0, 0, 1)),
            "-z": ((x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1, z0), (0, 0, -1)),
        }
        for k, (a, b, c, d, n) in faces.items():
            if k not in skip:
                self.quad(material, a, b, c, d, n, uv)

    def centred_box(self, material, centre, size, uv=None, skip=()):
        h = mul(size, 0.5)
        self.box(material, sub(centre, h), add(centre, h), uv, skip)

    def panel(self, material, centre, normal, right, up, uv=None):
        """A flat rectangle facing `normal`; right and up are its half axes."""
        c = centre
        self.quad(material, sub(sub(c, right), up), sub(add(c, right), up), add(add(c, right), up),
                  add(sub(c, right), up), normal, uv)

    def cylinder(self, material, centre, axis, radius, length, segments=12, caps=True, cap_material=None,
                 radius2=None, cap_uv=None):
        """A cylinder (or a cone frustum with radius2) around one of the axes "x", "y", "z"."""
        r2 = radius if radius2 is None else radius2
        i = "xyz".index(axis)
        j, k = [(1, 2), (0, 2), (0, 1)][i]

        def point(along, ang, r):
            p = list(centre)
            p[i] += along
            p[j] += r * math.cos(ang)
            p[k] += r * math.sin(ang)
            return tuple(p)

        h = length / 2
        for s in range(segments):
            a0 = 2 * math.pi * s / segments
            a1 = 2 * math.pi * (s + 1) / segments
            am = (a0 + a1) / 2
            n = [0.0, 0.0, 0.0]
            n[j] = math.cos(am)
            n[k] = math.sin(am)
            slope = (radius - r2) / length if length else 0
            n[i] = slope
            self.quad(material, point(-h, a0, radius), point(h, a0, r2), point(h, a1, r2), point(-h, a1, radius),
                      norm(tuple(n)))
        if caps:
            for side, r in ((-1, radius), (1, r2)):
                if r <= 0:
                    continue
                n = [0.0, 0.0, 0.0]
                n[i] = float(side)
                c = list(centre)
                c[i] += side * h
                for s in range(segments):
                    a0 = 2 * math.pi * s / segments
                    a1 = 2 * math.pi * (s + 1) / segments
                    p0, p1 = point(side * h, a0, r), point(side * h, a1, r)
                    if cap_uv:
                        uvs = [cap_uv(q, side) for q in (tuple(c), p0, p1)]
                    else:
                        uvs = [(0.5, 0.5), (0.5 + 0.5 * math.cos(a0), 0.5 + 0.5 * math.sin(a0)),
                               (0.5 + 0.5 * math.cos(a1), 0.5 + 0.5 * math.sin(a1))]
                    self.tri(cap_material or material, tuple(c), p0, p1, tuple(n), *uvs)

    def extrude_x(self, material, profile, x0, x1, uv=None, caps=True):
        """A prism: a convex profile [(z, y), ...] in the Z-Y plane swept from x0 to x1."""
        m = len(profile)
        cz = sum(p[0] for p in profile) / m
        cy = sum(p[1] for p in profile) / m
        for s in range(m):
            (za, ya), (zb, yb) = profile[s], profile[(s + 1) % m]
            mid = ((za + zb) / 2 - cz, (ya + yb) / 2 - cy)
            n = norm((0, zb - za, -(yb - ya)))
            if n[2] * mid[0] + n[1] * mid[1] < 0:
                n = mul(n, -1)
            self.quad(material, (x0, ya, za), (x1, ya, za), (x1, yb, zb), (x0, yb, zb), n, uv)
        if caps:
            for x, nx in ((x0, -1.0), (x1, 1.0)):
                c = (x, cy, cz)
                for s in range(m):
                    (za, ya), (zb, yb) = profile[s], profile[(s + 1) % m]
                    self.tri(material, c, (x, ya, za), (x, yb, zb), (nx, 0, 0), uv(c) if uv else (0, 0),
                             uv((x, ya, za)) if uv else (0, 0), uv((x, yb, zb)) if uv else (0, 0))

    def extrude_z(self, material, profile, z0, z1, uv=None, caps=True):
        """A prism: a convex profile [(x, y), ...] in the X-Y plane swept from z0 to z1."""
        m = len(profile)
        cx = sum(p[0] for p in profile) / m
        cy = sum(p[1] for p in profile) / m
        for s in range(m):
            (xa, ya), (xb, yb) = profile[s], profile[(s + 1) % m]
            n = norm((yb - ya, -(xb - xa), 0))
            mid = ((xa + xb) / 2 - cx, (ya + yb) / 2 - cy)
            if n[0] * mid[0] + n[1] * mid[1] < 0:
                n = mul(n, -1)
            self.quad(material, (xa, ya, z0), (xb, yb, z0), (xb, yb, z1), (xa, ya, z1), n, uv)
        if caps:
            for z, nz in ((z0, -1.0), (z1, 1.0)):
                c = (cx, cy, z)
                for s in range(m):
                    (xa, ya), (xb, yb) = profile[s], profile[(s + 1) % m]
                    self.tri(material, c, (xa, ya, z), (xb, yb, z), (0, 0, nz), uv(c) if uv else (0, 0),
                             uv((xa, ya, z)) if uv else (0, 0), uv((xb, yb, z)) if uv else (0, 0))

    def sphere(self, material, centre, radius, rings=5, segments=8, squash=1.0):
        def pt(j, i):
            pol = math.pi * j / rings
            a = 2 * math.pi * i / segments
            d = (math.sin(pol) * math.cos(a), math.cos(pol), math.sin(pol) * math.sin(a))
            return add(centre, (d[0] * radius, d[1] * radius * squash, d[2] * radius)), d

        for j in range(rings):
            for i in range(segments):
                (a, na), (b, nb), (c, nc), (d, nd) = pt(j, i), pt(j, i + 1), pt(j + 1, i + 1), pt(j + 1, i)
                n = norm(add(add(na, nb), add(nc, nd)))
                if j == 0:
                    self.tri(material, a, c, d, n)
                elif j == rings - 1:
                    self.tri(material, a, b, c, n)
                else:
                    self.quad(material, a, b, c, d, n)

    def triangles(self):
        return sum(len(p[3]) // 3 for p in self.prims.values())


class Node:
    def __init__(self, name, mesh=None, t=(0, 0, 0), yaw=0.0, children=None):
        self.name = name
        self.mesh = mesh
        self.t = t
        self.yaw = yaw  # degrees about Y, the engine's sense (90 turns +Z towards +X)
        self.children = children or []


# ------------------------------------------------------------------------------------------ writer

class GlbWriter:
    def __init__(self, materials, images):
        self.materials = materials  # name -> dict(color, metallic, roughness, emissive, image, blend)
        self.images = images        # name -> PNG bytes
        self.bin = bytearray()
        self.doc = {"asset": {"version": "2.0", "generator": "Stopline tools/make_models.py"},
                    "scene": 0, "scenes": [{"nodes": []}], "nodes": [], "meshes": [], "materials": [],
                    "accessors": [], "bufferViews": [], "buffers": []}
        self.material_index = {}
        self.mesh_index = {}

    def _view(self, data, target=None):
        while len(self.bin) % 4:
            self.bin.append(0)
        view = {"buffer": 0, "byteOffset": len(self.bin), "byteLength": len(data)}
        if target:
            view["target"] = target
        self.bin.extend(data)
        self.doc["bufferViews"].append(view)
        return len(self.doc["bufferViews"]) - 1

    def _accessor(self, values, kind, target):
        comps = {"VEC2": 2, "VEC3": 3}.get(kind, 1)
        if kind == "SCALAR":
            data = struct.pack("<%dH" % len(values), *values)
            acc = {"componentType": 5123, "type": "SCALAR", "count": len(values)}
        else:
            flat = [float(c) for v in values for c in v]
            data = struct.pack("<%df" % len(flat), *flat)
            acc = {"componentType": 5126, "type": kind, "count": len(values)}
            if kind == "VEC3":
                acc["min"] = [round(min(v[c] for v in values), 5) for c in range(comps)]
                acc["max"] = [round(max(v[c] for v in values), 5) for c in range(comps)]
        acc["bufferView"] = self._view(data, target)
        self.doc["accessors"].append(acc)
        return len(self.doc["accessors"]) - 1

    def _material(self, name):
        if name in self.material_index:
            return self.material_index[name]
        props = self.materials[name]
        pbr = {"baseColorFactor": [round(c, 4) for c in props["color"]],
               "metallicFactor": props.get("metallic", 0.0), "roughnessFactor": props.get("roughness", 0.8)}
        mat = {"name": name, "pbrMetallicRoughness": pbr}
        if "emissive" in props:
            mat["emissiveFactor"] = [round(c, 4) for c in props["emissive"]]
        if props.get("blend"):
            mat["alphaMode"] = "BLEND"
        if "image" in props:
            doc = self.doc
            doc.setdefault("images", [])
            doc.setdefault("textures", [])
            doc.setdefault("samplers", [{"magFilter": 9729, "minFilter": 9987, "wrapS": 33071, "wrapT": 33071}])
            view = self._view(self.images[props["image"]])
            doc["images"].append({"name": props["image"], "mimeType": "image/png", "bufferView": view})
            doc["textures"].append({"sampler": 0, "source": len(doc["images"]) - 1})
            pbr["baseColorTexture"] = {"index": len(doc["textures"]) - 1}
        self.doc["materials"].append(mat)
        self.material_index[name] = len(self.doc["materials"]) - 1
        return self.material_index[name]

    def _mesh(self, mesh):
        if id(mesh) in self.mesh_index:
            return self.mesh_index[id(mesh)]
        prims = []
        for mat in mesh.order:
            pos, nrm, uvs, idx = mesh.prims[mat]
            assert len(pos) <= 65535, mesh.name
            # The engine's axes to glTF's: mirror X; the mirror reverses the winding, so swap two corners.
            gpos = [(-p[0], p[1], p[2]) for p in pos]
            gnrm = [(-n[0], n[1], n[2]) for n in nrm]
            gidx = []
            for t in range(0, len(idx), 3):
                gidx.extend([idx[t], idx[t + 2], idx[t + 1]])
            attrs = {"POSITION": self._accessor(gpos, "VEC3", 34962),
                     "NORMAL": self._accessor(gnrm, "VEC3", 34962),
                     "TEXCOORD_0": self._accessor([(round(u, 5), round(v, 5)) for u, v in uvs], "VEC2", 34962)}
            prims.append({"attributes": attrs, "indices": self._accessor(gidx, "SCALAR", 34963),
                          "material": self._material(mat)})
        self.doc["meshes"].append({"name": mesh.name, "primitives": prims})
        self.mesh_index[id(mesh)] = len(self.doc["meshes"]) - 1
        return self.mesh_index[id(mesh)]

    def _node(self, node):
        out = {"name": node.name}
        if node.mesh is not None:
            out["mesh"] = self._mesh(node.mesh)
        if any(abs(c) > 1e-9 for c in node.t):
            out["translation"] = [round(-node.t[0], 5), round(node.t[1], 5), round(node.t[2], 5)]
        if node.yaw:
            # A turn about Y by a in the engine is a turn by -a in the mirrored glTF axes.
            h = math.radians(-node.yaw) / 2
            out["rotation"] = [0.0, round(math.sin(h), 7), 0.0, round(math.cos(h), 7)]
        self.doc["nodes"].append(out)
        index = len(self.doc["nodes"]) - 1
        kids = [self._node(c) for c in node.children]
        if kids:
            self.doc["nodes"][index]["children"] = kids
        return index

    def write(self, path, roots):
        for r in roots:
            self.doc["scenes"][0]["nodes"].append(self._node(r))
        while len(self.bin) % 4:
            self.bin.append(0)
        self.doc["buffers"] = [{"byteLength": len(self.bin)}]
        if not self.doc.get("images"):
            self.doc.pop("samplers", None)
        js = json.dumps(self.doc, separators=(",", ":")).encode()
        while len(js) % 4:
            js += b" "
        body = (struct.pack("<II", len(js), 0x4E4F534A) + js + struct.pack("<II", len(self.bin), 0x004E4942)
                + bytes(self.bin))
        with open(path, "wb") as f:
            f.write(struct.pack("<III", 0x46546C67, 2, 12 + len(body)) + body)


# ---------------------------------------------------------------------------------------- materials

def mat(color, metallic=0.0, roughness=0.8, emissive=None, image=None, blend=False):
    m = {"color": list(color) if len(color) == 4 else list(color) + [1.0], "metallic": metallic,
         "roughness": roughness}
    if emissive:
        m["emissive"] = list(emissive)
    if image:
        m["image"] = image
    if blend:
        m["blend"] = True
    return m


COMMON = {
    "glass": mat((0.10, 0.14, 0.19), 0.0, 0.05),
    "trim": mat((0.07, 0.07, 0.08), 0.0, 0.9),
    "tyre": mat((0.06, 0.06, 0.06), 0.0, 0.95),
    "rim": mat((0.62, 0.63, 0.66), 0.8, 0.35),
    "chrome": mat((0.85, 0.86, 0.88), 1.0, 0.15),
    "headlight": mat((0.95, 0.95, 0.88), 0.0, 0.2, emissive=(0.35, 0.35, 0.3)),
    "indicator": mat((1.0, 0.55, 0.05), 0.0, 0.3, emissive=(0.12, 0.06, 0.0)),
    "taillight": mat((0.75, 0.05, 0.05), 0.0, 0.3, emissive=(0.18, 0.0, 0.0)),
    "brakelight": mat((0.45, 0.03, 0.03), 0.0, 0.3),
    "mirror": mat((0.1, 0.1, 0.11), 0.2, 0.5),
    "sign_black": mat((0.03, 0.03, 0.03), 0.0, 0.6),
}


# -------------------------------------------------------------------------------------------- buses

# kind: file, (length, width, height), wheelbase, destination text, colour, options
BUSES = [
    ("citybus", (12.0, 2.5, 3.2), 6.0, "24 CENTRE", (0.95, 0.95, 0.93), {"doors": [0.9, 5.4], "floor": 1.05,
                                                                         "steps": True}),
    ("lowfloor", (12.0, 2.55, 3.0), 5.9, "7 STATION", (0.95, 0.75, 0.1), {"doors": [0.9, 5.0, 8.9]}),
    ("minibus", (7.0, 2.1, 2.7), 4.0, "3 PARK", (0.93, 0.93, 0.95), {"doors": [1.6], "door_width": 1.1,
                                                                      "wheel": 0.75}),
    ("schoolbus", (11.0, 2.5, 3.2), 6.0, "SCHOOL", (0.98, 0.68, 0.05), {"doors": [2.4], "bonnet": 2.0,
                                                                         "stop_arm": True, "floor": 1.0}),
    ("coach", (12.5, 2.55, 3.7), 6.5, "EXPRESS", (0.2, 0.32, 0.62), {"doors": [0.9], "floor": 1.35,
                                                                      "luggage": True}),
    ("doubledecker", (11.0, 2.55, 4.3), 5.9, "15 CITY", (0.8, 0.1, 0.1), {"doors": [0.9, 5.6], "decks": 2}),
    ("articulated", (18.0, 2.55, 3.0), 5.9, "1 STATION", (0.15, 0.55, 0.3), {"doors": [0.9, 5.2, 9.6, 14.2],
                                                                              "joint": 8.0}),
    ("electric", (12.0, 2.55, 3.3), 5.9, "E2 CENTRE", (0.2, 0.65, 0.8), {"doors": [0.9, 5.0, 8.9],
                                                                          "batteries": True}),
    ("shuttle", (13.8, 3.0, 3.1), 6.5, "AIRPORT", (0.92, 0.92, 0.92), {"doors": [1.6, 6.0, 10.4],
                                                                        "both_sides": True, "door_width": 1.6}),
    ("vintage", (9.5, 2.4, 3.0), 5.0, "9 TOWN", (0.55, 0.72, 0.62), {"doors": [1.0], "round": 0.45,
                                                                      "chrome": True, "floor": 1.0}),
]


def wheel_mesh(name, diameter, side):
    """A wheel whose rim faces outwards on the given side (+1 right, -1 left). Both sides get a mesh of
    their own, so every wheel node rests unturned: spin is a turn about local X, steering about Y."""
    m = Mesh(name)
    r = diameter / 2
    w = 0.3 if diameter >= 0.9 else 0.22
    m.cylinder("tyre", (0, 0, 0), "x", r, w, segments=14, caps=True)
    m.cylinder("rim", (side * (w / 2 + 0.004), 0, 0), "x", r * 0.62, 0.008, segments=14, caps=True)
    m.cylinder("rim", (side * (w / 2 + 0.03), 0, 0), "x", r * 0.18, 0.05, segments=8, caps=True)
    return m


def bus(kind, size, wheelbase, text, color, o):
    L, W, H = size
    hw = W / 2
    front, back = L / 2, -L / 2
    wheel_d = o.get("wheel", 1.0)
    wr = wheel_d / 2
    clearance = 0.32 if wheel_d >= 0.9 else 0.25
    sill = o.get("floor", 0.95)             # bottom of the side windows
    top = H - (0.35 if H < 3.5 else 0.4)    # top of the side windows
    radius = o.get("round", 0.18)
    bonnet = o.get("bonnet", 0.0)
    joint = o.get("joint")
    decks = o.get("decks", 1)
    # A bonneted bus carries its front axle under the bonnet, ahead of the door.
    front_axle = front - (1.1 if bonnet else 2.7 if L >= 11 else 1.4 if L < 8 else 2.2)
    axles = [front_axle, front_axle - wheelbase]
    if joint:
        axles = [front_axle, front_axle - wheelbase, front_axle - wheelbase - 6.0]
    arch = wr + 0.08

    def body_uv(p):
        # Sides: u along the bus from the back, v down from the roof; front and back: u across.
        return (round((p[2] - back) / L, 4), round(1 - p[1] / H, 4))

    materials = dict(COMMON)
    materials["paint"] = mat(color, 0.1, 0.45)
    materials["display"] = mat((1, 1, 1), 0.0, 0.6, emissive=(0.05, 0.03, 0.0), image="display")
    images = {"display": text_png(text, 256, 32, (255, 170, 20, 255), (10, 10, 10, 255))}

    body = Mesh("Body")
    # Upper shell: a rounded-roof profile swept along the bus, from the window sill (or wheel tops) up.
    low = max(sill - 0.15, wheel_d + 0.02)
    steps = 3
    prof = [(hw, low), (hw, H - radius)]
    for s in range(1, steps):
        a = math.pi / 2 * s / steps
        prof.append((hw - radius + radius * math.cos(a), H - radius + radius * math.sin(a)))
    prof += [(hw - radius, H), (-hw + radius, H)]
    for s in range(1, steps):
        a = math.pi / 2 + math.pi / 2 * s / steps
        prof.append((-hw + radius + radius * math.cos(a), H - radius + radius * math.sin(a)))
    prof += [(-hw, H - radius), (-hw, low)]
    shell_front = front - bonnet
    # The articulated bus is two shells with the bellows between them.
    gaps = [(front - joint - 0.45, front - joint + 0.45)] if joint else []
    cuts = sorted([(ax - arch, ax + arch) for ax in axles] + gaps)
    shells, z = [], back
    for g0, g1 in gaps:
        shells.append((z, g0))
        z = g1
    shells.append((z, shell_front))
    for z0, z1 in shells:
        body.extrude_z("paint", prof, z0, z1, body_uv)
    # Lower sides between the wheel arches (and the joint), and the bottom.
    spans = []
    z = back
    for c0, c1 in cuts:
        spans.append((z, c0))
        z = c1
    spans.append((z, front))
    for z0, z1 in spans:
        if z1 - z0 > 0.05:
            body.box("paint", (-hw, clearance, z0), (hw, low, z1), body_uv, skip=("+y",))
    # Over each arch, a strip of side panel down to the wheel top.
    for ax in axles:
        body.box("paint", (-hw, wheel_d + 0.02, ax - arch), (hw, low, ax + arch), body_uv, skip=("+y", "-y"))
    if bonnet:
        # The school bus's engine bonnet ahead of the windscreen.
        bz0, bz1 = shell_front, front
        bprof = [(hw - 0.12, clearance + 0.2), (hw - 0.12, 1.55), (hw - 0.35, 1.7), (-hw + 0.35, 1.7),
                 (-hw + 0.12, 1.55), (-hw + 0.12, clearance + 0.2)]
        body.extrude_z("paint", bprof, bz0, bz1 - 0.1, body_uv)

    trim = Mesh("Trim")
    for ax in axles:
        # Wheel wells: dark boxes inside the arches, so the arch does not show the far side.
        trim.box("trim", (-hw + 0.35, clearance, ax - arch), (hw - 0.35, low, ax + arch))
        for side in (-1, 1):
            x = side * (hw + 0.005)
            trim.panel("trim", (x, wheel_d + 0.05, ax), (side, 0, 0), (0, 0, arch), (0, 0.04, 0))
    bumper = "chrome" if o.get("chrome") else "trim"
    trim.box(bumper, (-hw - 0.02, clearance - 0.02, front - 0.02), (hw + 0.02, clearance + 0.28, front + 0.12))
    trim.box(bumper, (-hw - 0.02, clearance - 0.02, back - 0.12), (hw + 0.02, clearance + 0.28, back + 0.02))
    if not o.get("chrome"):
        for side in (-1, 1):
            trim.box("trim", (side * hw - 0.02 if side > 0 else -hw - 0.01, clearance, back + 0.1),
                     (hw + 0.01 if side > 0 else -hw + 0.02, clearance + 0.18, front - 0.1))
    if o.get("luggage"):
        for k in range(3):
            zc = front_axle - 1.6 - k * 1.9
            if zc - 0.8 > axles[1] + arch:
                for side in (-1, 1):
                    trim.panel("trim", (side * (hw + 0.006), (clearance + low) / 2, zc), (side, 0, 0),
                               (0, 0, 0.85), (0, 0.02, 0))
                    trim.panel("trim", (side * (hw + 0.006), (clearance + low) / 2, zc - 0.85), (side, 0, 0),
                               (0, 0, 0.02), (0, (low - clearance) / 2 - 0.05, 0))
    if joint:
        # Bellows: ribs of alternating width between the two shells.
        jz = front - joint
        for k in range(5):
            inset = 0.12 if k % 2 else 0.06
            trim.box("trim", (-hw + inset, clearance + 0.1, jz - 0.45 + k * 0.18),
                     (hw - inset, H - 0.1 - inset, jz - 0.27 + k * 0.18))
    if o.get("batteries"):
        for k in range(3):
            zc = 2.5 - k * 2.6
            trim.box("mirror", (-0.8, H, zc - 1.0), (0.8, H + 0.28, zc + 1.0))
    if o.get("stop_arm"):
        # The stop-arm sign folds out on the driver's side.
        trim.cylinder("taillight", (-hw - 0.03, 1.7, front - bonnet - 1.0), "x", 0.22, 0.02, segments=8)

    glass = Mesh("Glass")
    eps = 0.012
    door_w = o.get("door_width", 1.2)
    door_sides = (1, -1) if o.get("both_sides") else (1,)
    doors = [(front - d - door_w / 2, side) for d in o["doors"] for side in door_sides]
    # The driver sits on the left: no door there unless the bus has doors on both sides.
    bands = [(sill, top)] if decks == 1 else [(1.0, 2.0), (2.55, H - 0.35)]
    win_front = shell_front - (0.55 if not bonnet else 0.3)
    win_back = back + 0.5
    for side in (1, -1):
        x = side * (hw + eps)
        busy = sorted([(zc - door_w / 2 - 0.08, zc + door_w / 2 + 0.08) for zc, s in doors if s == side])
        if joint:
            busy.append((front - joint - 0.55, front - joint + 0.45))
        for y0, y1 in bands:
            # Panes of about 1.6 m between pillars, skipping the doors.
            z = win_back
            free = []
            for b0, b1 in sorted(busy):
                if b0 > z:
                    free.append((z, min(b0, win_front)))
                z = max(z, b1)
            if z < win_front:
                free.append((z, win_front))
            for f0, f1 in free:
                span = f1 - f0
                if span < 0.4:
                    continue
                n = max(1, int(round(span / 1.6)))
                step = span / n
                for k in range(n):
                    a, b = f0 + k * step + 0.06, f0 + (k + 1) * step - 0.06
                    glass.panel("glass", (x, (y0 + y1) / 2, (a + b) / 2), (side, 0, 0), (0, 0, (b - a) / 2),
                                (0, (y1 - y0) / 2, 0))
    # Windscreen (one large pane, leaning back by `nose`) and the rear window.
    ws_bottom = sill - 0.1 if not bonnet else 1.75
    ws_top = top if decks == 1 else 2.0
    fz = shell_front + eps
    glass.quad("glass", (-hw + 0.12, ws_bottom, fz), (hw - 0.12, ws_bottom, fz), (hw - 0.12, ws_top, fz),
               (-hw + 0.12, ws_top, fz), (0, 0, 1))
    if decks == 2:
        glass.quad("glass", (-hw + 0.15, 2.55, fz), (hw - 0.15, 2.55, fz), (hw - 0.15, H - 0.4, fz),
                   (-hw + 0.15, H - 0.4, fz), (0, 0, 1))
    bz = back - eps
    glass.quad("glass", (-hw + 0.25, top - 0.9, bz), (hw - 0.25, top - 0.9, bz), (hw - 0.25, top - 0.05, bz),
               (-hw + 0.25, top - 0.05, bz), (0, 0, -1))

    nodes = [Node("Body", body), Node("Trim", trim), Node("Glass", glass)]

    # Doors: painted leaves standing proud of the side, each with its glass as a child node.
    for k, (zc, side) in enumerate(doors):
        leaf = Mesh("Door%d" % k)
        dtop = min(top, H - 0.3) if decks == 1 else 2.3
        leaf.box("paint", (-0.025, clearance + 0.02, -door_w / 2), (0.025, dtop, door_w / 2),
                 lambda p: (round(p[2] / door_w + 0.5, 4), round(1 - p[1] / H, 4)))
        pane = Mesh("Door%dGlass" % k)
        for half in (-1, 1):
            zc2 = half * door_w / 4
            pane.panel("glass", (0.026, (sill - 0.35 + dtop - 0.1) / 2 + 0.1, zc2), (1, 0, 0),
                       (0, 0, door_w / 4 - 0.07), (0, (dtop - 0.2 - sill + 0.35) / 2, 0))
            pane.panel("glass", (-0.026, (sill - 0.35 + dtop - 0.1) / 2 + 0.1, zc2), (-1, 0, 0),
                       (0, 0, door_w / 4 - 0.07), (0, (dtop - 0.2 - sill + 0.35) / 2, 0))
        x = side * (hw + 0.028)
        nodes.append(Node("Door%d" % k, leaf, (x, 0, zc), children=[Node("Door%dGlass" % k, pane)]))
        if o.get("steps"):
            trim.box("trim", (side * hw - 0.3 if side > 0 else -hw, clearance - 0.15, zc - door_w / 2),
                     (hw if side > 0 else -hw + 0.3, clearance, zc + door_w / 2))

    wheel_l, wheel_r = wheel_mesh("WheelLeft", wheel_d, -1), wheel_mesh("WheelRight", wheel_d, 1)
    track = min(2.1, W - 0.45) / 2 + 0.05
    names = [("F", axles[0])] + ([("M", axles[1]), ("R", axles[2])] if joint else [("R", axles[1])])
    for tag, az in names:
        nodes.append(Node("Wheel%sL" % tag, wheel_l, (-track, wr, az)))
        nodes.append(Node("Wheel%sR" % tag, wheel_r, (track, wr, az)))

    def lamp(name, material, w, h, d=0.05):
        m = Mesh(name)
        m.centred_box(material, (0, 0, 0), (w, h, d))
        return m

    head = lamp("Headlight", "headlight", 0.32, 0.2)
    ind = lamp("Indicator", "indicator", 0.14, 0.14)
    tail = lamp("TailLight", "taillight", 0.22, 0.3)
    brake = lamp("BrakeLight", "brakelight", 0.22, 0.22)
    hy = clearance + 0.45 if not bonnet else 1.1
    hz = front + 0.03
    tail_y = top - 0.55 if L >= 9 and not o.get("chrome") else clearance + 0.7
    for side, s in (("L", -1), ("R", 1)):
        nodes.append(Node("Headlight" + side, head, (s * (hw - 0.3), hy, hz)))
        nodes.append(Node("Indicator" + side, ind, (s * (hw - 0.08), hy, hz)))
        nodes.append(Node("TailLight" + side, tail, (s * (hw - 0.18), tail_y, back - 0.03)))
        nodes.append(Node("BrakeLight" + side, brake, (s * (hw - 0.18), tail_y - 0.32, back - 0.03)))

    # Mirrors on arms at the front corners, reaching 0.4 beyond the body.
    for side, s in (("L", -1), ("R", 1)):
        mm = Mesh("Mirror" + side)
        mm.box("mirror", (min(0, s * 0.42), -0.02, -0.02), (max(0, s * 0.42), 0.02, 0.02))
        mm.centred_box("mirror", (s * 0.4, -0.2, 0.02), (0.2, 0.38, 0.08))
        mm.panel("glass", (s * 0.4, -0.2, -0.025), (0, 0, -1), (0.08, 0, 0), (0, 0.16, 0))
        my = (ws_top if decks == 1 else 2.2) - 0.1
        nodes.append(Node("Mirror" + side, mm, (s * hw, my, shell_front - 0.15)))

    sign = Mesh("DestinationSign")
    sw = W - 0.5
    sy0 = (ws_top if decks == 1 else 2.0) + 0.04
    sy1 = min(sy0 + 0.3, H - 0.06)
    sign.quad("display", (-sw / 2, sy0, 0), (sw / 2, sy0, 0), (sw / 2, sy1, 0), (-sw / 2, sy1, 0), (0, 0, 1),
              lambda p: (round(p[0] / sw + 0.5, 4), round((sy1 - p[1]) / (sy1 - sy0), 4)))
    if decks == 2:
        sy0, sy1 = 2.05, 2.45
    nodes.append(Node("DestinationSign", sign, (0, 0, shell_front + 0.02)))

    # Seen from the front the viewer's right is -X, so the text's u runs from +X to -X.
    for p in sign.prims.values():
        p[2] = [(round(1 - u, 4), v) for u, v in p[2]]

    return nodes, materials, images


# ------------------------------------------------------------------------------- the stop and scenery

def stop_sign_pixel(x, y):
    # The round stop sign: a green "H" on yellow inside a green ring.
    d2 = (x - 31.5) ** 2 + (y - 31.5) ** 2
    if d2 >= 27 ** 2:
        return (30, 120, 60, 255)
    letter = 16 <= y < 48 and (20 <= x < 27 or 37 <= x < 44 or (20 <= x < 44 and 29 <= y < 35))
    return (30, 120, 60, 255) if letter else (250, 205, 30, 255)


def bus_stop():
    materials = dict(COMMON)
    materials.update({
        "frame": mat((0.35, 0.37, 0.4), 0.7, 0.4),
        "roof": mat((0.22, 0.25, 0.3), 0.3, 0.5),
        "shelter_glass": mat((0.6, 0.75, 0.85, 0.35), 0.0, 0.05, blend=True),
        "wood": mat((0.55, 0.36, 0.2), 0.0, 0.8),
        "sign_disc": mat((1, 1, 1), 0.0, 0.5, image="stop_sign"),
        "pole": mat((0.5, 0.52, 0.55), 0.8, 0.4),
        "yellow_paint": mat((0.95, 0.8, 0.1), 0.0, 0.7),
        # Just under opaque, so that the renderer blends it and the letters' clear background vanishes.
        "bus_text": mat((1, 1, 1, 0.99), 0.0, 0.7, image="bus_text", blend=True),
    })
    images = {
        "stop_sign": png(64, 64, stop_sign_pixel),
        "bus_text": text_png("BUS", 128, 48, (245, 205, 25, 255), (0, 0, 0, 0), dots=False),
    }
    # Origin on the kerb line at the bay's centre. The bay lies on the road side (-X), the shelter on the
    # pavement (+X); a bus drives along +Z through the bay with the kerb on its right and stops with its
    # front door at the pole, at the bay's front end.
    shelter = Mesh("Shelter")
    sx0, sx1, sz0, sz1, sh = 1.2, 2.7, -2.0, 2.0, 2.5
    for x in (sx0 + 0.05, sx1 - 0.05):
        for z in (sz0 + 0.05, sz1 - 0.05):
            shelter.centred_box("frame", (x, sh / 2, z), (0.08, sh, 0.08))
    roof = Mesh("Roof")
    roof.box("roof", (sx0 - 0.25, sh, sz0 - 0.15), (sx1 + 0.1, sh + 0.12, sz1 + 0.15))
    glass = Mesh("ShelterGlass")
    glass.panel("shelter_glass", (sx1 - 0.05, 1.35, 0), (1, 0, 0), (0, 0, (sz1 - sz0) / 2 - 0.08), (0, 1.05, 0))
    glass.panel("shelter_glass", (sx1 - 0.05, 1.35, 0), (-1, 0, 0), (0, 0, (sz1 - sz0) / 2 - 0.08), (0, 1.05, 0))
    for z, n in ((sz0 + 0.05, -1), (sz1 - 0.05, 1)):
        for nn in (n, -n):
            glass.panel("shelter_glass", ((sx0 + sx1) / 2 + 0.2, 1.35, z), (0, 0, nn), (0.5, 0, 0), (0, 1.05, 0))
    bench = Mesh("Bench")
    bench.box("wood", (sx1 - 0.55, 0.42, sz0 + 0.4), (sx1 - 0.15, 0.47, sz1 - 0.4))
    bench.box("wood", (sx1 - 0.2, 0.5, sz0 + 0.4), (sx1 - 0.15, 0.85, sz1 - 0.4))
    for z in (sz0 + 0.6, sz1 - 0.6):
        bench.box("frame", (sx1 - 0.5, 0, z - 0.03), (sx1 - 0.2, 0.42, z + 0.03))
    pole = Mesh("SignPole")
    pole.cylinder("pole", (0, 1.3, 0), "y", 0.04, 2.6, segments=8)
    # The disc faces along the road, both ways; each face reads the right way round to its viewer.
    pole.cylinder("pole", (0, 2.55, 0), "z", 0.3, 0.03, segments=16, caps=True, cap_material="sign_disc",
                  cap_uv=lambda p, side: (round(0.5 + side * -p[0] / 0.6, 4), round(0.5 - (p[1] - 2.55) / 0.6, 4)))
    bay = Mesh("Bay")
    y = 0.006
    length, depth, taper = 15.0, 3.0, 10.0
    # A yellow edge line round the bay: along the lane side, and the tapers in and out.
    bay.quad("yellow_paint", (-depth - 0.07, y, -length / 2), (-depth + 0.07, y, -length / 2),
             (-depth + 0.07, y, length / 2), (-depth - 0.07, y, length / 2), (0, 1, 0))
    for z0, z1 in ((-length / 2, -length / 2 - taper), (length / 2, length / 2 + taper)):
        bay.quad("yellow_paint", (-depth - 0.07, y, z0), (-depth + 0.07, y, z0), (0.07, y, z1), (-0.07, y, z1),
                 (0, 1, 0))
    # Zigzags along the kerb.
    zig = 1.0
    zz = -length / 2
    k = 0
    while zz + zig <= length / 2 + 1e-6:
        xa, xb = (-0.25, -0.75) if k % 2 == 0 else (-0.75, -0.25)
        bay.quad("yellow_paint", (xa - 0.06, y, zz), (xa + 0.06, y, zz), (xb + 0.06, y, zz + zig),
                 (xb - 0.06, y, zz + zig), (0, 1, 0))
        zz += zig
        k += 1
    text = Mesh("BayText")
    # Read by a driver coming along +Z: the letters' tops point ahead.
    # Across the bay, left to right for a driver facing +Z, the letters long along the road.
    text.quad("bus_text", (-2.7, y + 0.002, -2.0), (-0.3, y + 0.002, -2.0), (-0.3, y + 0.002, 2.0),
              (-2.7, y + 0.002, 2.0), (0, 1, 0),
              lambda p: (round((p[0] + 2.7) / 2.4, 4), round((2.0 - p[2]) / 4.0, 4)))
    nodes = [Node("Shelter", shelter, children=[Node("Roof", roof), Node("ShelterGlass", glass),
                                                  Node("Bench", bench)]),
             Node("SignPole", pole, (0.45, 0, length / 2)),
             Node("Bay", bay, children=[Node("BayText", text)])]
    return nodes, materials, images


def street_lamp():
    m = dict(COMMON)
    m["pole"] = mat((0.3, 0.32, 0.35), 0.8, 0.4)
    m["lamp"] = mat((1.0, 0.97, 0.85), 0.0, 0.3, emissive=(0.4, 0.38, 0.3))
    pole = Mesh("Pole")
    pole.cylinder("pole", (0, 3.5, 0), "y", 0.09, 7.0, segments=8, radius2=0.06)
    pole.cylinder("pole", (0, 0.3, 0), "y", 0.16, 0.6, segments=8)
    pole.box("pole", (-1.4, 6.9, -0.04), (0.0, 6.98, 0.04))
    head = Mesh("LampHead")
    head.box("pole", (-0.35, -0.08, -0.14), (0.35, 0.06, 0.14))
    head.box("lamp", (-0.3, -0.1, -0.11), (0.3, -0.08, 0.11))
    # The arm reaches over the road (-X); the pole stands on the pavement.
    return [Node("Pole", pole, children=[Node("LampHead", head, (-1.5, 6.9, 0))])], m, {}


def tree():
    m = {"bark": mat((0.35, 0.25, 0.16), 0.0, 0.9), "leaves": mat((0.24, 0.45, 0.2), 0.0, 0.9),
         "leaves_dark": mat((0.18, 0.36, 0.16), 0.0, 0.9), "soil": mat((0.28, 0.22, 0.16), 0.0, 1.0)}
    trunk = Mesh("Trunk")
    trunk.cylinder("bark", (0, 1.4, 0), "y", 0.18, 2.8, segments=8, radius2=0.12)
    trunk.box("soil", (-0.6, 0.0, -0.6), (0.6, 0.03, 0.6), skip=("-y",))
    crown = Mesh("Crown")
    crown.sphere("leaves", (0, 3.6, 0), 1.6, rings=5, segments=9, squash=0.9)
    crown.sphere("leaves_dark", (0.7, 3.1, 0.4), 1.0, rings=4, segments=7)
    crown.sphere("leaves", (-0.6, 4.3, -0.3), 0.9, rings=4, segments=7)
    return [Node("Trunk", trunk), Node("Crown", crown)], m, {}


def traffic_sign():
    m = {"pole": mat((0.55, 0.57, 0.6), 0.8, 0.4), "sign_face": mat((1, 1, 1), 0.0, 0.5, image="give_way"),
         "sign_back": mat((0.6, 0.62, 0.65), 0.6, 0.5)}

    def give_way(x, y):
        # A red-bordered triangle pointing down, white inside.
        u, v = (x + 0.5) / 64.0, (y + 0.5) / 64.0
        inside = v > 0.08 and abs(u - 0.5) < (1 - v) * 0.55 + 0.0 and v < 0.95
        inner = v > 0.2 and abs(u - 0.5) < (1 - v) * 0.55 - 0.09 and v < 0.82
        if inner:
            return (250, 250, 250, 255)
        if inside:
            return (200, 20, 25, 255)
        return (150, 155, 160, 255)

    images = {"give_way": png(64, 64, give_way)}
    pole = Mesh("Pole")
    pole.cylinder("pole", (0, 1.4, 0), "y", 0.035, 2.8, segments=8)
    plate = Mesh("Plate")
    plate.panel("sign_face", (0, 0, 0.022), (0, 0, 1), (0.4, 0, 0), (0, 0.4, 0),
                lambda p: (round(0.5 - p[0] / 0.8, 4), round(0.5 - p[1] / 0.8, 4)))
    plate.centred_box("sign_back", (0, 0, 0), (0.8, 0.8, 0.04), skip=("+z",))
    return [Node("Pole", pole, children=[Node("Plate", plate, (0, 2.6, 0.05))])], m, images


def bench_model():
    m = {"wood": mat((0.55, 0.36, 0.2), 0.0, 0.8), "iron": mat((0.15, 0.16, 0.17), 0.7, 0.5)}
    b = Mesh("Bench")
    # The seat faces +Z; the back rest stands behind it.
    for k in range(3):
        b.box("wood", (-0.9, 0.42, 0.14 - k * 0.15), (0.9, 0.46, 0.25 - k * 0.15))
    for k in range(2):
        b.box("wood", (-0.9, 0.58 + k * 0.16, -0.26), (0.9, 0.7 + k * 0.16, -0.22))
    for x in (-0.75, 0.75):
        b.box("iron", (x - 0.03, 0, 0.2), (x + 0.03, 0.42, 0.25))
        b.box("iron", (x - 0.03, 0, -0.26), (x + 0.03, 0.9, -0.2))
    return [Node("Bench", b)], m, {}


def bin_model():
    m = {"bin": mat((0.18, 0.38, 0.25), 0.3, 0.6), "lid": mat((0.12, 0.13, 0.14), 0.4, 0.5)}
    b = Mesh("Bin")
    b.cylinder("bin", (0, 0.45, 0), "y", 0.28, 0.9, segments=10, radius2=0.3)
    lid = Mesh("Lid")
    lid.cylinder("lid", (0, 0.93, 0), "y", 0.32, 0.06, segments=10)
    return [Node("Bin", b, children=[Node("Lid", lid)])], m, {}


def fence():
    m = {"fence": mat((0.2, 0.22, 0.2), 0.6, 0.5)}
    f = Mesh("Fence")
    # Two metres along Z; repeat every 2 m.
    for z in (-1.0, 1.0):
        f.centred_box("fence", (0, 0.55, z * 0.98), (0.07, 1.1, 0.07))
    for y in (0.25, 0.95):
        f.box("fence", (-0.025, y, -1.0), (0.025, y + 0.05, 1.0))
    for k in range(9):
        z = -0.8 + k * 0.2
        f.box("fence", (-0.012, 0.25, z - 0.012), (0.012, 0.95, z + 0.012))
    return [Node("Fence", f)], m, {}


def kerb():
    m = {"kerb": mat((0.72, 0.72, 0.7), 0.0, 0.9), "pavement": mat((0.6, 0.6, 0.58), 0.0, 0.95)}
    k = Mesh("Kerb")
    # Two metres of kerb along Z: the stone's road face on x = 0, the pavement behind it (+X).
    k.box("kerb", (0.0, 0.0, -1.0), (0.15, 0.13, 1.0), skip=("-y",))
    k.quad("kerb", (0.0, 0.0, -1.0), (0.0, 0.13, -1.0), (0.0, 0.13, 1.0), (0.0, 0.0, 1.0), (-1, 0, 0))
    k.box("pavement", (0.15, 0.0, -1.0), (2.5, 0.12, 1.0), skip=("-y", "-x"))
    return [Node("Kerb", k)], m, {}


def marking():
    m = {"marking": mat((0.92, 0.92, 0.9), 0.0, 0.6)}
    k = Mesh("Marking")
    # One square metre of white road paint, lying on the ground; stretched into dashes, lines and
    # zebra stripes.
    k.quad("marking", (-0.5, 0.0, -0.5), (0.5, 0.0, -0.5), (0.5, 0.0, 0.5), (-0.5, 0.0, 0.5), (0, 1, 0))
    return [Node("Marking", k)], m, {}


def zebra():
    m = {"marking": mat((0.92, 0.92, 0.9), 0.0, 0.6)}
    z = Mesh("Zebra")
    # Six metres of a zebra crossing across the road (X), one metre along it (Z): stripes of 0.5 m
    # with 0.5 m gaps, stretched along the road to the crossing's length.
    for k in range(6):
        x0 = -3.0 + k + 0.25
        z.quad("marking", (x0, 0.0, -0.5), (x0 + 0.5, 0.0, -0.5), (x0 + 0.5, 0.0, 0.5), (x0, 0.0, 0.5), (0, 1, 0))
    return [Node("Zebra", z)], m, {}


BUILDINGS = [
    # name, (width, depth), storeys, wall colour, roof kind, shop front
    ("building_brick", (12.0, 10.0), 3, (0.62, 0.3, 0.22), "parapet", True),
    ("building_render", (9.0, 9.0), 2, (0.88, 0.82, 0.68), "pitched", False),
    ("building_concrete", (14.0, 12.0), 5, (0.68, 0.68, 0.66), "flat", True),
    ("building_house", (8.0, 8.0), 1, (0.8, 0.78, 0.74), "pitched", False),
]


def building(name, size, storeys, wall, roof_kind, shop):
    W, D = size
    H = storeys * 3.0
    m = {"wall": mat(wall, 0.0, 0.9), "window": mat((0.16, 0.22, 0.3), 0.2, 0.1),
         "shop_window": mat((0.2, 0.3, 0.38), 0.2, 0.1), "door": mat((0.3, 0.2, 0.14), 0.0, 0.7),
         "roof": mat((0.45, 0.2, 0.16) if roof_kind == "pitched" else (0.35, 0.35, 0.36), 0.0, 0.9),
         "ledge": mat(tuple(min(1.0, c * 1.15) for c in wall), 0.0, 0.9)}
    walls = Mesh("Walls")
    walls.box("wall", (-W / 2, 0, -D / 2), (W / 2, H, D / 2), skip=("-y",))
    windows = Mesh("Windows")
    eps = 0.02
    # Windows on every side, a door and (for shops) large ground-floor windows at the front (+Z).
    for side, (axis, half, span) in enumerate(((2, D / 2, W), (2, -D / 2, W), (0, W / 2, D), (0, -W / 2, D))):
        n = [0, 0, 0]
        n[axis] = 1 if half > 0 else -1
        count = max(1, int(span // 3.0))
        step = span / count
        for s in range(storeys):
            if s == 0 and side == 0 and shop:
                continue
            y = s * 3.0 + 1.6
            for c in range(count):
                t = -span / 2 + step * (c + 0.5)
                if s == 0 and side == 0 and c == count // 2:
                    continue
                centre = [0, y, 0]
                centre[axis] = half + (eps if half > 0 else -eps)
                centre[2 - axis if axis != 1 else 0] = t
                right = [0, 0, 0]
                right[0 if axis == 2 else 2] = 0.6
                windows.panel("window", tuple(centre), tuple(n), tuple(right), (0, 0.75, 0))
        if side == 0:
            dc = -span / 2 + step * (count // 2 + 0.5)
            windows.panel("door", (dc, 1.1, D / 2 + eps), (0, 0, 1), (0.6, 0, 0), (0, 1.1, 0))
            if shop:
                for c in range(count):
                    t = -span / 2 + step * (c + 0.5)
                    if c == count // 2:
                        continue
                    windows.panel("shop_window", (t, 1.35, D / 2 + eps), (0, 0, 1), (step / 2 - 0.2, 0, 0),
                                  (0, 1.05, 0))
    roof = Mesh("Roof")
    if roof_kind == "pitched":
        ridge = min(W, D) * 0.35
        roof.extrude_x("roof", [(-D / 2 - 0.3, H - 0.1), (D / 2 + 0.3, H - 0.1), (0, H + ridge)],
                       -W / 2 - 0.2, W / 2 + 0.2)
    else:
        roof.box("roof", (-W / 2 + 0.01, H, -D / 2 + 0.01), (W / 2 - 0.01, H + 0.02, D / 2 - 0.01), skip=("-y",))
        if roof_kind == "parapet":
            for lo, hi in (((-W / 2, H, D / 2 - 0.3), (W / 2, H + 0.6, D / 2)),
                           ((-W / 2, H, -D / 2), (W / 2, H + 0.6, -D / 2 + 0.3)),
                           ((-W / 2, H, -D / 2 + 0.3), (-W / 2 + 0.3, H + 0.6, D / 2 - 0.3)),
                           ((W / 2 - 0.3, H, -D / 2 + 0.3), (W / 2, H + 0.6, D / 2 - 0.3))):
                roof.box("ledge", lo, hi, skip=("-y",))
    for s in range(1, storeys):
        walls.box("ledge", (-W / 2 - 0.06, s * 3.0 - 0.1, -D / 2 - 0.06), (W / 2 + 0.06, s * 3.0 + 0.05, D / 2 + 0.06),
                  skip=("-y", "+y"))
    return [Node("Walls", walls, children=[Node("Windows", windows), Node("Roof", roof)])], m, {}


def car(van=False):
    m = dict(COMMON)
    m["paint"] = mat((0.25, 0.35, 0.6) if not van else (0.92, 0.92, 0.9), 0.3, 0.4)
    L, W = (4.3, 1.8) if not van else (5.3, 2.0)
    hw = W / 2
    wheel_l = wheel_mesh("WheelLeft", 0.64 if not van else 0.7, -1)
    wheel_r = wheel_mesh("WheelRight", 0.64 if not van else 0.7, 1)
    wr = 0.32 if not van else 0.35
    body = Mesh("Body")
    if not van:
        body.extrude_x("paint", [(-L / 2, 0.3), (L / 2, 0.3), (L / 2, 0.75), (L / 2 - 0.9, 0.9), (-L / 2, 0.95)],
                       -hw, hw)
        body.extrude_x("paint", [(-L / 2 + 0.3, 0.93), (L / 2 - 1.1, 0.88), (L / 2 - 1.9, 1.42), (-L / 2 + 0.9, 1.42)],
                       -hw + 0.08, hw - 0.08)
    else:
        body.extrude_x("paint", [(-L / 2, 0.35), (L / 2, 0.35), (L / 2, 1.0), (L / 2 - 0.5, 1.3), (L / 2 - 1.0, 2.05),
                                 (-L / 2, 2.1)], -hw, hw)
    glass = Mesh("Glass")
    e = 0.01
    if not van:
        # Windscreen and rear window lean with the cabin; side windows on both sides.
        a, b = (L / 2 - 1.1, 0.9), (L / 2 - 1.85, 1.38)
        glass.quad("glass", (-hw + 0.15, a[1] + 0.02, a[0] - 0.02), (hw - 0.15, a[1] + 0.02, a[0] - 0.02),
                   (hw - 0.15, b[1], b[0] - 0.02), (-hw + 0.15, b[1], b[0] - 0.02), norm((0, 0.75, 0.48)))
        a, b = (-L / 2 + 0.32, 0.96), (-L / 2 + 0.88, 1.38)
        glass.quad("glass", (-hw + 0.15, a[1], a[0] - 0.02), (hw - 0.15, a[1], a[0] - 0.02),
                   (hw - 0.15, b[1], b[0] - 0.02), (-hw + 0.15, b[1], b[0] - 0.02), norm((0, 0.56, -0.75)))
        for s in (-1, 1):
            x = s * (hw - 0.08 + e)
            glass.quad("glass", (x, 0.98, -L / 2 + 0.95), (x, 0.98, L / 2 - 1.25), (x, 1.36, L / 2 - 1.85),
                       (x, 1.36, -L / 2 + 0.95), (s, 0, 0))
    else:
        glass.quad("glass", (-hw + 0.12, 1.32, L / 2 - 0.52 + e), (hw - 0.12, 1.32, L / 2 - 0.52 + e),
                   (hw - 0.12, 1.98, L / 2 - 0.98 + e), (-hw + 0.12, 1.98, L / 2 - 0.98 + e), norm((0, 0.57, 0.82)))
        for s in (-1, 1):
            x = s * (hw + e)
            glass.quad("glass", (x, 1.2, L / 2 - 1.6), (x, 1.2, L / 2 - 0.6), (x, 1.9, L / 2 - 1.05), (x, 1.9, L / 2 - 1.6),
                       (s, 0, 0))
    trim = Mesh("Trim")
    trim.box("trim", (-hw - 0.01, 0.25, L / 2 - 0.05), (hw + 0.01, 0.45, L / 2 + 0.06))
    trim.box("trim", (-hw - 0.01, 0.25, -L / 2 - 0.06), (hw + 0.01, 0.45, -L / 2 + 0.05))
    axle = L / 2 - (0.85 if not van else 0.9)
    nodes = [Node("Body", body), Node("Glass", glass), Node("Trim", trim)]
    for tag, z in (("F", axle), ("R", -L / 2 + (0.8 if not van else 1.0))):
        nodes.append(Node("Wheel%sL" % tag, wheel_l, (-hw + 0.12, wr, z)))
        nodes.append(Node("Wheel%sR" % tag, wheel_r, (hw - 0.12, wr, z)))
    head = Mesh("Headlight")
    head.centred_box("headlight", (0, 0, 0), (0.3, 0.12, 0.04))
    tail = Mesh("TailLight")
    tail.centred_box("taillight", (0, 0, 0), (0.25, 0.12, 0.04))
    for side, s in (("L", -1), ("R", 1)):
        nodes.append(Node("Headlight" + side, head, (s * (hw - 0.25), 0.65 if not van else 0.8, L / 2 + 0.01)))
        nodes.append(Node("TailLight" + side, tail, (s * (hw - 0.2), 0.8 if not van else 1.2, -L / 2 - 0.01)))
    return nodes, m, {}


def arrow():
    m = {"arrow": mat((0.2, 0.9, 0.3), 0.0, 0.4, emissive=(0.05, 0.25, 0.08))}
    a = Mesh("Arrow")
    # A chevron pointing +Z, 1.6 wide and 1.2 long, 0.3 thick; two arms as convex prisms.
    t = 0.3
    for s in (-1, 1):
        prof = [(0, 0.6), (s * 0.8, -0.2), (s * 0.8, -0.6), (0, 0.15)]
        if s < 0:
            prof = list(reversed(prof))
        # The arm is a prism along Y (thickness): profile in X-Z.
        top, bot = t / 2, -t / 2
        pts = [(x, z) for x, z in prof]
        for k in range(len(pts)):
            (xa, za), (xb, zb) = pts[k], pts[(k + 1) % len(pts)]
            cx = sum(p[0] for p in pts) / 4
            cz = sum(p[1] for p in pts) / 4
            n = norm((zb - za, 0, -(xb - xa)))
            if n[0] * ((xa + xb) / 2 - cx) + n[2] * ((za + zb) / 2 - cz) < 0:
                n = mul(n, -1)
            a.quad("arrow", (xa, bot, za), (xb, bot, zb), (xb, top, zb), (xa, top, za), n)
        for y, ny in ((top, 1), (bot, -1)):
            a.tri("arrow", (pts[0][0], y, pts[0][1]), (pts[1][0], y, pts[1][1]), (pts[2][0], y, pts[2][1]), (0, ny, 0))
            a.tri("arrow", (pts[0][0], y, pts[0][1]), (pts[2][0], y, pts[2][1]), (pts[3][0], y, pts[3][1]), (0, ny, 0))
    return [Node("Arrow", a)], m, {}


def stop_marker():
    m = {"marker": mat((1.0, 0.85, 0.1), 0.0, 0.3, emissive=(0.3, 0.25, 0.02)),
         "marker_glow": mat((1.0, 0.9, 0.3, 0.35), 0.0, 0.3, emissive=(0.2, 0.18, 0.05), blend=True)}
    ring = Mesh("Ring")
    R, r, seg, tube = 1.6, 0.12, 24, 6
    for i in range(seg):
        for j in range(tube):
            def pt(a, b):
                ca, sa, cb, sb = math.cos(a), math.sin(a), math.cos(b), math.sin(b)
                return ((R + r * cb) * ca, r * sb, (R + r * cb) * sa), (cb * ca, sb, cb * sa)
            a0, a1 = 2 * math.pi * i / seg, 2 * math.pi * (i + 1) / seg
            b0, b1 = 2 * math.pi * j / tube, 2 * math.pi * (j + 1) / tube
            (p0, n0), (p1, n1), (p2, n2), (p3, n3) = pt(a0, b0), pt(a1, b0), pt(a1, b1), pt(a0, b1)
            ring.quad("marker", p0, p1, p2, p3, norm(add(add(n0, n1), add(n2, n3))))
    glow = Mesh("Glow")
    glow.cylinder("marker_glow", (0, 0.6, 0), "y", R, 1.2, segments=seg, caps=False)
    return [Node("Ring", ring, (0, 0.15, 0)), Node("Glow", glow)], m, {}


# --------------------------------------------------------------------------------------------- main

def count(nodes):
    seen, total = set(), 0

    def walk(n):
        nonlocal total
        if n.mesh is not None:
            total += n.mesh.triangles()
        for c in n.children:
            walk(c)

    for n in nodes:
        walk(n)
    del seen
    return total


def bounds(nodes):
    """The box round every vertex, in the engine's axes (nodes are only moved, never turned)."""
    lo, hi = [1e9] * 3, [-1e9] * 3

    def walk(n, at):
        at = add(at, n.t)
        if n.mesh is not None:
            for p in n.mesh.prims.values():
                for v in p[0]:
                    for c in range(3):
                        lo[c] = min(lo[c], v[c] + at[c])
                        hi[c] = max(hi[c], v[c] + at[c])
        for ch in n.children:
            walk(ch, at)

    for n in nodes:
        walk(n, (0, 0, 0))
    return [r3(c) for c in lo], [r3(c) for c in hi]


def r3(c):
    return round(c, 3) + 0.0  # + 0.0 turns -0.0 into 0.0


def write(name, made, budget, manifest):
    nodes, materials, images = made
    tris = count(nodes)
    assert tris <= BUDGETS[budget], "%s: %d triangles, budget %d" % (name, tris, BUDGETS[budget])
    GlbWriter(materials, images).write(os.path.join(OUT, name + ".glb"), nodes)
    lo, hi = bounds(nodes)
    entry = {"file": "models/%s.glb" % name, "triangles": tris, "boundsMin": lo, "boundsMax": hi}
    by_name = {n.name: n for n in nodes}
    wheels = sorted(k for k in by_name if k.startswith("Wheel"))
    if wheels:
        entry["wheels"] = {k: [r3(c) for c in by_name[k].t] for k in wheels}
    doors = sorted(k for k in by_name if k.startswith("Door"))
    if doors:
        entry["doors"] = {k: [r3(c) for c in by_name[k].t] for k in doors}
    manifest[name] = entry
    return tris


def main():
    global OUT
    parser = argparse.ArgumentParser(description="Writes the game's models as .glb files.")
    parser.add_argument("--out", default=OUT, help="output folder (default: assets/models)")
    OUT = parser.parse_args().out
    os.makedirs(OUT, exist_ok=True)
    report, manifest = [], {}
    for kind, size, wb, text, color, o in BUSES:
        report.append((kind, write(kind, bus(kind, size, wb, text, color, o), "bus", manifest)))
        manifest[kind].update({"kind": "bus", "length": size[0], "width": size[1], "height": size[2],
                               "wheelbase": wb})
    report.append(("busstop", write("busstop", bus_stop(), "other", manifest)))
    for name, fn in (("streetlamp", street_lamp), ("tree", tree), ("trafficsign", traffic_sign),
                     ("bench", bench_model), ("bin", bin_model), ("fence", fence), ("kerb", kerb), ("marking", marking),
                     ("zebra", zebra),
                     ("arrow", arrow), ("stopmarker", stop_marker)):
        report.append((name, write(name, fn(), "other", manifest)))
    for b in BUILDINGS:
        report.append((b[0], write(b[0], building(*b), "building", manifest)))
    report.append(("car", write("car", car(False), "vehicle", manifest)))
    report.append(("van", write("van", car(True), "vehicle", manifest)))
    # Sizes, wheel and door positions for the tools that build prefabs and levels around the models
    # (colliders and sensors sized to each bus): metres, engine axes, origin on the ground.
    with open(os.path.join(OUT, "models.json"), "w") as f:
        json.dump(manifest, f, indent=1, sort_keys=True)
        f.write("\n")
    for name, tris in report:
        print("%-20s %5d triangles" % (name, tris))


if __name__ == "__main__":
    main()
