# Builds two animated models in Blender and exports them as a modeller
# would: a mesh whose shape keys are animated, and a mesh skinned to an
# armature that walks. Writes, into the folder given after "--":
#   shapes.glb, shapes_NNNN.obj (one per frame), walk.glb,
#   and expected.json: per model, per frame, the evaluated mesh's vertex
#   positions in Blender's world (which an MD2 shares: Z up).
# Run: blender -b --python make_models.py -- OUT_DIR
import json
import math
import os
import sys

import numpy
numpy.bool = bool  # Blender 3.4's glTF add-on still uses the alias numpy 1.24 removed
import bpy

out = sys.argv[sys.argv.index("--") + 1]
bpy.ops.wm.read_factory_settings(use_empty=True)
scene = bpy.context.scene
scene.render.fps = 10
scene.frame_start = 1
scene.frame_end = 11


def evaluated_positions(obj):
    depsgraph = bpy.context.evaluated_depsgraph_get()
    evaluated = obj.evaluated_get(depsgraph)
    mesh = evaluated.to_mesh()
    points = [list(obj.matrix_world @ v.co) for v in mesh.vertices]
    evaluated.to_mesh_clear()
    return points


def frames_of(obj):
    frames = []
    for f in range(scene.frame_start, scene.frame_end + 1):
        scene.frame_set(f)
        frames.append(evaluated_positions(obj))
    return frames


def only(obj):
    bpy.ops.object.select_all(action="DESELECT")
    obj.select_set(True)
    bpy.context.view_layer.objects.active = obj


expected = {}

# A cube of shape keys: "Up" lifts the top, "Twist" turns it; both animated.
bpy.ops.mesh.primitive_cube_add(size=2, location=(0, 0, 1))
cube = bpy.context.object
cube.name = "shapes"
cube.shape_key_add(name="Basis")
up = cube.shape_key_add(name="Up")
twist = cube.shape_key_add(name="Twist")
for v in cube.data.vertices:
    if v.co.z > 0:
        up.data[v.index].co.z += 1.5
        x, y = v.co.x, v.co.y
        twist.data[v.index].co.x = x * math.cos(0.6) - y * math.sin(0.6)
        twist.data[v.index].co.y = x * math.sin(0.6) + y * math.cos(0.6)
for frame, (a, b) in ((1, (0, 0)), (5, (1, 0)), (11, (0.3, 1))):
    up.value, twist.value = a, b
    up.keyframe_insert("value", frame=frame)
    twist.keyframe_insert("value", frame=frame)
cube.data.shape_keys.animation_data.action.name = "shapes"
expected["shapes"] = frames_of(cube)
only(cube)
bpy.ops.export_scene.gltf(filepath=os.path.join(out, "shapes.glb"), export_format="GLB", use_selection=True,
                          export_animations=True, export_morph=True, export_apply=False)
bpy.ops.wm.obj_export(filepath=os.path.join(out, "shapes.obj"), export_selected_objects=True,
                      export_animation=True, start_frame=1, end_frame=11, export_materials=False,
                      apply_modifiers=True)
cube.hide_set(True)

# A leg of three bones on a bent column of rings, walking: the bones swing
# and the root moves forward.
bpy.ops.object.armature_add(location=(0, 0, 0))
rig = bpy.context.object
rig.name = "rig"
bpy.ops.object.mode_set(mode="EDIT")
bones = rig.data.edit_bones
root = bones[0]
root.name = "hip"
root.head, root.tail = (0, 0, 3), (0, 0, 2)
knee = bones.new("knee")
knee.head, knee.tail, knee.parent = (0, 0, 2), (0, 0, 1), root
foot = bones.new("foot")
foot.head, foot.tail, foot.parent = (0, 0, 1), (0, 0.3, 0), knee
bpy.ops.object.mode_set(mode="OBJECT")

# Seven rings of eight vertices up a column three units tall, closed at
# both ends.
rings, sides = 7, 8
points, faces = [], []
for r in range(rings):
    for s in range(sides):
        a = 2 * math.pi * s / sides
        points.append((0.3 * math.cos(a), 0.3 * math.sin(a), 3.0 * r / (rings - 1)))
for r in range(rings - 1):
    for s in range(sides):
        a, b = r * sides + s, r * sides + (s + 1) % sides
        faces.append((a, b, b + sides, a + sides))
faces.append(tuple(reversed(range(sides))))
faces.append(tuple(range((rings - 1) * sides, rings * sides)))
data = bpy.data.meshes.new("walk")
data.from_pydata(points, [], faces)
leg = bpy.data.objects.new("walk", data)
scene.collection.objects.link(leg)
for name in ("hip", "knee", "foot"):
    leg.vertex_groups.new(name=name)
for v in leg.data.vertices:
    z = v.co.z
    leg.vertex_groups["hip"].add([v.index], max(0.0, min(1.0, z - 1.5)), "REPLACE")
    leg.vertex_groups["knee"].add([v.index], max(0.0, 1 - abs(z - 1.5)), "REPLACE")
    leg.vertex_groups["foot"].add([v.index], max(0.0, min(1.0, 1.5 - z)), "REPLACE")
modifier = leg.modifiers.new("rig", "ARMATURE")
modifier.object = rig
leg.parent = rig

only(rig)
bpy.ops.object.mode_set(mode="POSE")
for frame, angles, forward in ((1, (0.4, -0.2, 0.1), 0), (6, (-0.4, 0.6, -0.3), 0.8), (11, (0.4, -0.2, 0.1), 1.6)):
    for bone, angle in zip(("hip", "knee", "foot"), angles):
        pose = rig.pose.bones[bone]
        pose.rotation_mode = "XYZ"
        pose.rotation_euler = (angle, 0, 0)
        pose.keyframe_insert("rotation_euler", frame=frame)
    rig.pose.bones["hip"].location = (0, forward, 0)
    rig.pose.bones["hip"].keyframe_insert("location", frame=frame)
bpy.ops.object.mode_set(mode="OBJECT")
rig.animation_data.action.name = "walk"
expected["walk"] = frames_of(leg)
bpy.ops.object.select_all(action="DESELECT")
leg.select_set(True)
rig.select_set(True)
bpy.ops.export_scene.gltf(filepath=os.path.join(out, "walk.glb"), export_format="GLB", use_selection=True,
                          export_animations=True, export_skins=True, export_frame_range=True)

with open(os.path.join(out, "expected.json"), "w") as f:
    json.dump(expected, f)
print("made:", sorted(os.listdir(out)))
