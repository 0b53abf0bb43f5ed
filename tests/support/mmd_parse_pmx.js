// Reads a PMX file with mmd-parser, a web viewer's reader, and prints the
// counts and names it saw as JSON, for the native tests to hold against our
// own reader. mmd-parser reads UTF-16 PMX 2.0 only.
//   NODE_PATH=build/npm/node_modules node tests/support/mmd_parse_pmx.js FILE.pmx
// Exits 1 when the parser throws (the file is refused), 2 on a usage error.
'use strict';

const fs = require('fs');

if (process.argv.length !== 3) {
  process.stderr.write('usage: node mmd_parse_pmx.js FILE.pmx\n');
  process.exit(2);
}

let r;
try {
  const { Parser } = require('mmd-parser');
  const bytes = fs.readFileSync(process.argv[2]);
  r = new Parser().parsePmx(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length));
} catch (e) {
  process.stderr.write('mmd-parser refused ' + process.argv[2] + ': ' + e + '\n');
  process.exit(1);
}
const m = r.metadata;
const names = (list) => (list || []).map((e) => e.name);
process.stdout.write(JSON.stringify({
  modelName: m.modelName,
  counts: {
    vertices: m.vertexCount, faces: m.faceCount, textures: m.textureCount, materials: m.materialCount,
    bones: m.boneCount, morphs: m.morphCount, frames: m.frameCount, rigidBodies: m.rigidBodyCount,
    joints: m.constraintCount,
  },
  bones: names(r.bones), morphs: names(r.morphs), materials: names(r.materials),
  frames: names(r.frames), rigidBodies: names(r.rigidBodies), joints: names(r.constraints),
}, null, 1) + '\n');
