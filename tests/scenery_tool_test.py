"""tools/scenery.py on small street layouts: the same seed gives the same objects, kerbs and lines stop
at crossings and corners, a bay steps the kerb back, lots get buildings and a collider only where they
face a street and never over it, parked vehicles and shelters stand where they are asked to."""
import math
import os
import random
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tools"))
import scenery  # noqa: E402

HALF = 7.0


def cross_layout(bays=(), lots=()):
    """Two streets crossing at the origin, 200 m each, with the crossing's circle."""
    return {
        "roads": [{"a": [-100, 0], "b": [100, 0], "half": HALF, "oneway": False},
                  {"a": [0, -100], "b": [0, 100], "half": HALF, "oneway": False}],
        "junctions": [{"pos": [0, 0], "radius": 11.0}],
        "lots": list(lots),
        "bays": list(bays),
        "parked": [],
    }


def copies(objects, name, file):
    """(x, z, yaw, scale) of each copy of `file` in the batch of the object called `name`."""
    out = []
    for o in objects:
        if o["name"] != name:
            continue
        ox, oz = o.get("position", [0, 0, 0])[0], o.get("position", [0, 0, 0])[2]
        batch = [c for c in o["components"] if c["type"] == "ModelBatch"][0]
        for inst in batch["instances"]:
            if batch["models"][inst[0]] != file:
                continue
            scale = inst[5:8] if len(inst) == 8 else [inst[5]] * 3 if len(inst) == 6 else [1, 1, 1]
            out.append((ox + inst[1], oz + inst[3], inst[4], scale))
    return out


def kerb_ends(k):
    """The two ends of a kerb copy's road face (the model is 2 m along its Z, face on x = 0)."""
    x, z, yaw, scale = k
    half = scale[2]  # 2 m * scale / 2
    fx, fz = math.sin(math.radians(yaw)), math.cos(math.radians(yaw))
    return (x - fx * half, z - fz * half), (x + fx * half, z + fz * half)


class SceneryTest(unittest.TestCase):
    def test_the_same_seed_gives_the_same_objects(self):
        lots = [{"min": [12, 12], "max": [34, 34]}]
        a = scenery.map_scenery(cross_layout(lots=lots), random.Random(5))
        b = scenery.map_scenery(cross_layout(lots=lots), random.Random(5))
        c = scenery.map_scenery(cross_layout(lots=lots), random.Random(6))
        self.assertEqual(a, b)
        self.assertNotEqual(a, c)

    def test_kerbs_and_lines_stop_at_the_crossing(self):
        objects = scenery.map_scenery(cross_layout(), random.Random(1))
        kerbs = copies(objects, "Street", "models/kerb.glb")
        self.assertEqual(len(kerbs), 8)  # two sides of four arms
        for k in kerbs:
            for x, z in kerb_ends(k):
                self.assertGreaterEqual(math.hypot(x, z), 11.0 - 0.05, k)
                # Each kerb runs along its own street's edge, never across the other street.
                self.assertAlmostEqual(min(abs(abs(x) - HALF), abs(abs(z) - HALF)), 0.0, places=2)
        for x, z, yaw, scale in copies(objects, "Street", "models/marking.glb"):
            self.assertGreater(math.hypot(x, z), 11.0, (x, z))

    def test_a_corner_without_a_circle_keeps_each_kerb_off_the_other_street(self):
        layout = {"roads": [{"a": [-100, 0], "b": [0, 0], "half": HALF}, {"a": [0, 0], "b": [0, 100], "half": HALF}],
                  "junctions": [], "lots": [], "bays": [], "parked": []}
        objects = scenery.map_scenery(layout, random.Random(1))
        for k in copies(objects, "Street", "models/kerb.glb"):
            for x, z in kerb_ends(k):
                on_west_street = x <= -HALF + 0.05 and abs(z) >= HALF - 0.05
                on_north_street = z >= HALF - 0.05 and abs(x) >= HALF - 0.05
                self.assertTrue(on_west_street or on_north_street, (k, x, z))

    def test_a_bay_steps_the_kerb_back_along_its_length(self):
        bay = {"pos": [50, HALF + 1.5], "along_x": True, "side": 1, "length": 20.0, "width": 3.0}
        objects = scenery.map_scenery(cross_layout(bays=[bay]), random.Random(1))
        kerbs = copies(objects, "Street", "models/kerb.glb")
        front = [k for k in kerbs if abs(k[1] - HALF) < 0.01 and k[0] > 0]
        back = [k for k in kerbs if abs(k[1] - (HALF + 3.0)) < 0.01]
        self.assertEqual(len(back), 1)
        (bx0, _), (bx1, _) = kerb_ends(back[0])
        self.assertAlmostEqual(min(bx0, bx1), 40.0, places=2)
        self.assertAlmostEqual(max(bx0, bx1), 60.0, places=2)
        for k in front:  # the kerb at the lane's edge leaves the bay open
            (x0, _), (x1, _) = kerb_ends(k)
            self.assertTrue(max(x0, x1) <= 40.01 or min(x0, x1) >= 59.99, k)
        # The two short kerbs across the bay's ends.
        ends = [k for k in kerbs if HALF < k[1] < HALF + 3.0]
        self.assertEqual(sorted(round(k[0], 2) for k in ends), [40.0, 60.0])
        # No lamp stands in the bay or its tapers.
        for x, z, yaw, scale in copies(objects, "Furniture", "models/streetlamp.glb"):
            if z > 0:
                self.assertFalse(30 <= x <= 70, (x, z))

    def test_lots_get_buildings_and_one_collider_only_where_they_face_a_street(self):
        facing = {"min": [12, 12], "max": [34, 34]}
        hidden = {"min": [60, 60], "max": [82, 82]}  # 53 m from either street
        for seed in range(8):
            objects = scenery.map_scenery(cross_layout(lots=[facing, hidden]), random.Random(seed))
            names = [o["name"] for o in objects]
            self.assertTrue("Building_0" in names or "Park_0" in names, names)
            self.assertFalse(any(n.endswith("_1") for n in names), names)
            lot = [o for o in objects if o["name"] in ("Building_0", "Park_0")][0]
            boxes = [c for c in lot["components"] if c["type"] == "BoxCollider"]
            self.assertEqual(len(boxes), 1)
            px, pz = lot["position"][0], lot["position"][2]
            cx, cz = px + boxes[0]["center"][0], pz + boxes[0]["center"][2]
            sx, sz = boxes[0]["size"][0], boxes[0]["size"][2]
            # Inside the lot, so clear of both carriageways.
            self.assertGreaterEqual(cx - sx / 2, 12 - 1e-6)
            self.assertLessEqual(cx + sx / 2, 34 + 1e-6)
            self.assertGreaterEqual(cz - sz / 2, 12 - 1e-6)
            self.assertLessEqual(cz + sz / 2, 34 + 1e-6)
            if lot["name"].startswith("Building"):
                files = lot["components"][0]["models"]
                self.assertTrue(all(f.startswith("models/building_") for f in files), files)

    def test_parked_vehicles_lie_along_their_street(self):
        colors = [[1, 0, 0, 1]]
        for seed in range(10):
            for along_x in (True, False):
                v = scenery.parked_vehicle("ParkedCar3", (5, 0, -6), along_x, colors, "Levels/A/ParkedCar3",
                                           random.Random(seed))
                self.assertEqual(v["position"], [5, 0, -6])
                batch, box, paint = v["components"]
                self.assertIn(batch["models"][0], ("models/car.glb", "models/van.glb"))
                self.assertEqual(batch["paintMaterial"], "paint")
                yaw = batch["instances"][0][4]
                self.assertIn(yaw, (90, 270) if along_x else (0, 180))
                long_side, short_side = (box["size"][0], box["size"][2]) if along_x else (box["size"][2], box["size"][0])
                self.assertGreater(long_side, 4.0)
                self.assertLess(short_side, 2.2)
                self.assertEqual(paint, {"type": "CarColor", "carColor": colors, "car": "Levels/A/ParkedCar3",
                                         "material": 0})

    def test_the_shelter_stands_on_the_back_kerb_facing_the_lane(self):
        # The model's +X (its pavement side) points away from the street; its origin is the back kerb.
        cases = [(True, 1, [0, 0, 1.5], 270), (True, -1, [0, 0, -1.5], 90),
                 (False, 1, [1.5, 0, 0], 0), (False, -1, [-1.5, 0, 0], 180)]
        for along_x, side, pos, yaw in cases:
            (shelter,) = scenery.stop_visuals(along_x, side, 20.0, 3.0)
            self.assertEqual(shelter["name"], "Shelter")
            self.assertEqual(shelter["position"], pos)
            self.assertEqual(shelter["rotation"], [0, yaw, 0])
            right = (math.cos(math.radians(yaw)), -math.sin(math.radians(yaw)))  # the model's +X in the world
            self.assertAlmostEqual(right[0], pos[0] / 1.5 if pos[0] else 0.0, places=6)
            self.assertAlmostEqual(right[1], pos[2] / 1.5 if pos[2] else 0.0, places=6)
            batch = shelter["components"][0]
            self.assertEqual(batch["models"], ["models/busstop.glb"])
            self.assertAlmostEqual(batch["instances"][0][7], 20.0 / 15.0, places=3)


if __name__ == "__main__":
    unittest.main()
