"""Helpers shared by the level generators: object, component and widget builders, JSON output."""
import json
import math
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", "..", "assets"))

BOX = "Meshes/Primitives/Box"
ROUNDED = "Meshes/Primitives/RoundedBox"
CYLINDER = "Meshes/Primitives/Cylinder"
SPHERE = "Meshes/Primitives/Sphere"
CONE = "Meshes/Primitives/Cone"

# Half the road's width between its walls: the runner's wall ray puts the camera's follow point this far in
# from the wall on its right, so the follow point is the centre line.
ROAD_HALF = 3.0


def write(path, data):
    """Writes one asset file (path relative to assets/, with extension)."""
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def r(v, digits=3):
    return [round(x, digits) for x in v] if isinstance(v, (list, tuple)) else round(v, digits)


def obj(name, position=None, rotation=None, scale=None, tag=None, layer=None, active=None, components=None, children=None):
    o = {"name": name}
    if tag:
        o["tag"] = tag
    if layer:
        o["layer"] = layer
    if active is not None:
        o["active"] = active
    if position is not None:
        o["position"] = r(position)
    if rotation is not None:
        o["rotation"] = r(rotation)
    if scale is not None:
        o["scale"] = r(scale)
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def mesh(mesh_path, material, shadow=False):
    return {"type": "MeshRenderer", "mesh": mesh_path, "materials": [material], "castShadow": shadow, "receiveShadow": True}


def box_collider(size=(1, 1, 1), center=(0, 0, 0), trigger=False):
    c = {"type": "BoxCollider", "size": r(size), "center": r(center)}
    if trigger:
        c["isTrigger"] = True
    return c


def solid_box(name, position, size, material, tag=None, layer=None, rotation=None, shadow=False):
    """A visible box with a matching solid collider (the collider scales with the object)."""
    return obj(name, position=position, rotation=rotation, scale=size, tag=tag, layer=layer,
               components=[mesh(BOX, material, shadow), box_collider()])


def visual(name, mesh_path, material, position=(0, 0, 0), scale=(1, 1, 1), rotation=None, shadow=False):
    return obj(name, position=position, rotation=rotation, scale=scale, components=[mesh(mesh_path, material, shadow)])


def material(path, color, shader="lit", texture=None, tiling=None):
    m = {"shader": shader, "color": color}
    if texture:
        m["mainTexture"] = texture
    if tiling:
        m["mainTextureScale"] = tiling
    write(path + ".mat.json", m)
    return path


def arc_points(cx, cz, radius, a0, a1, segments):
    """Points on a circle in the XZ plane; angles in degrees, 0 along +X, 90 along +Z."""
    pts = []
    for i in range(segments + 1):
        a = math.radians(a0 + (a1 - a0) * i / segments)
        pts.append((cx + radius * math.cos(a), cz + radius * math.sin(a)))
    return pts


def wall_segments(name, points, height, thickness, material, layer=None, y=0.0):
    """Boxes joining consecutive points: a curved wall made of straight pieces."""
    parts = []
    for i in range(len(points) - 1):
        (x0, z0), (x1, z1) = points[i], points[i + 1]
        length = math.hypot(x1 - x0, z1 - z0)
        yaw = math.degrees(math.atan2(x1 - x0, z1 - z0))
        # A little longer than the chord so the joints close.
        parts.append(solid_box(f"{name}_{i}", ((x0 + x1) / 2, y + height / 2, (z0 + z1) / 2),
                               (thickness, height, length + thickness * 0.6), material, layer=layer, rotation=(0, yaw, 0)))
    return parts
