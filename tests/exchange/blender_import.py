# Imports a glTF or OBJ file into an empty Blender scene and writes what
# Blender made of it as JSON: the mesh objects, each shape key with its
# positions in the scene (the mesh's own positions as one key when it has
# none), every face with its corners' vertices, texture coordinates and
# normals (and the normal of its winding), and the actions with their
# keyframes.
#
#   blender -b --factory-startup --python blender_import.py -- IN.glb OUT.json
import json
import sys

import numpy

# Blender 3.4's glTF importer uses numpy.bool, which numpy 1.24 removed.
if not hasattr(numpy, "bool"):
    numpy.bool = bool

import bpy

source, target = sys.argv[sys.argv.index("--") + 1:][:2]
bpy.ops.wm.read_factory_settings(use_empty=True)
if source.lower().endswith(".obj"):
    bpy.ops.wm.obj_import(filepath=source)
else:
    bpy.ops.import_scene.gltf(filepath=source)

report = {"meshes": [], "actions": []}
for obj in bpy.context.scene.objects:
    if obj.type != "MESH":
        continue
    mesh = obj.data
    mesh.calc_normals_split()
    uv = mesh.uv_layers.active.data if mesh.uv_layers.active else None
    faces = []
    for polygon in mesh.polygons:
        loops = list(range(polygon.loop_start, polygon.loop_start + polygon.loop_total))
        faces.append({
            "vertices": [mesh.loops[i].vertex_index for i in loops],
            "uv": [list(uv[i].uv) for i in loops] if uv else [],
            "normals": [list(mesh.loops[i].normal) for i in loops],
            "winding": list(polygon.normal),
        })
    # Without shape keys, the positions of the mesh itself as one key.
    # Positions in the scene (an importer may turn the object, not its data).
    world = obj.matrix_world
    keys = [] if mesh.shape_keys else [{"name": "", "positions": [list(world @ v.co) for v in mesh.vertices]}]
    if mesh.shape_keys:
        for block in mesh.shape_keys.key_blocks:
            keys.append({"name": block.name, "positions": [list(world @ point.co) for point in block.data]})
    report["meshes"].append({"name": obj.name, "vertices": len(mesh.vertices), "faces": faces, "shapeKeys": keys})

for action in bpy.data.actions:
    keyframes = sorted({round(point.co[0], 3) for curve in action.fcurves for point in curve.keyframe_points})
    report["actions"].append({"name": action.name, "curves": len(action.fcurves), "keyframes": keyframes})

with open(target, "w") as out:
    json.dump(report, out)
