// Loads a .glb file with three.js's GLTFLoader under node and prints, as
// JSON, what three.js made of it: each mesh with its vertex count, morph
// target names and counts, and each animation clip with its tracks.
//
//   node three_load.mjs IN.glb
import fs from 'fs';
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';

// No browser here: a texture's image cannot be decoded, and is not needed.
globalThis.self = globalThis;
globalThis.createImageBitmap = undefined;

const bytes = fs.readFileSync(process.argv[2]);
const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
new GLTFLoader().parse(buffer, '', (gltf) => {
  const meshes = [];
  gltf.scene.traverse((object) => {
    if (!object.isMesh) return;
    const geometry = object.geometry;
    meshes.push({
      name: object.name,
      vertices: geometry.attributes.position.count,
      morphTargets: Object.keys(object.morphTargetDictionary || {}),
      morphPositions: (geometry.morphAttributes.position || []).length,
      morphNormals: (geometry.morphAttributes.normal || []).length,
      hasUv: !!geometry.attributes.uv,
    });
  });
  const clips = gltf.animations.map((clip) => ({
    name: clip.name,
    duration: clip.duration,
    tracks: clip.tracks.map((track) => ({ name: track.name, times: track.times.length, values: track.values.length })),
  }));
  console.log(JSON.stringify({ meshes, clips }));
}, (error) => {
  console.log(JSON.stringify({ error: String(error) }));
  process.exit(1);
});
