// Reads a PMD file with mmd-parser, a web viewer's reader, and prints what it
// saw as JSON, for the native tests to hold against our own reader.
//   NODE_PATH=build/npm/node_modules node tests/support/mmd_parse.js FILE.pmd
// Exits 1 when the parser throws (the file is refused), 2 on a usage error.
'use strict';

const fs = require('fs');

if (process.argv.length !== 3) {
  process.stderr.write('usage: node mmd_parse.js FILE.pmd\n');
  process.exit(2);
}

// The parser reports a name it cannot decode on the console and keeps going
// with the name cut there: collect those instead of letting them pass.
const decodeErrors = [];
console.error = (...args) => decodeErrors.push(args.join(' '));

let result;
let fileBytes = 0;
try {
  const { Parser } = require('mmd-parser');
  const bytes = fs.readFileSync(process.argv[2]);
  fileBytes = bytes.length;
  // A fresh buffer of the file's own length: no byte beyond it to read.
  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length);
  result = new Parser().parsePmd(buffer);
} catch (e) {
  process.stderr.write('mmd-parser refused ' + process.argv[2] + ': ' + e + '\n');
  process.exit(1);
}

const m = result.metadata;
const names = (list) => (list || []).map((e) => e.name);

// Where the parser stopped: the sum of what each section took.
function bytesRead() {
  let n = 283 + 4 + 38 * m.vertexCount + 4 + 6 * m.faceCount + 4 + 70 * m.materialCount;
  n += 2 + 39 * m.boneCount + 2;
  for (const ik of result.iks) n += 11 + 2 * ik.linkCount;
  n += 2;
  for (const morph of result.morphs) n += 25 + 16 * morph.elementCount;
  n += 1 + 2 * m.morphFrameCount + 1 + 50 * m.boneFrameNameCount + 4 + 3 * m.boneFrameCount;
  n += 1;
  if (m.englishCompatibility > 0)
    n += 276 + 20 * m.boneCount + 20 * Math.max(0, m.morphCount - 1) + 50 * m.boneFrameNameCount;
  n += 10 * 100 + 4 + 83 * m.rigidBodyCount + 4 + 124 * m.constraintCount;
  return n;
}

const summary = {
  fileBytes,
  bytesRead: bytesRead(),
  modelName: m.modelName,
  counts: {
    vertices: m.vertexCount,
    faces: m.faceCount,
    materials: m.materialCount,
    bones: m.boneCount,
    iks: m.ikCount,
    morphs: m.morphCount,
    morphDisplay: m.morphFrameCount,
    boneGroups: m.boneFrameNameCount,
    boneDisplay: m.boneFrameCount,
    rigidBodies: m.rigidBodyCount,
    joints: m.constraintCount,
  },
  english: {
    present: m.englishCompatibility > 0,
    modelName: m.englishCompatibility > 0 ? m.englishModelName : '',
    bones: names(result.englishBoneNames),
    morphs: names(result.englishMorphNames),
    boneGroups: names(result.englishBoneFrameNames),
  },
  toonTextures: result.toonTextures.map((t) => t.fileName),
  textures: result.materials.map((mat) => mat.fileName),
  bones: names(result.bones),
  morphs: names(result.morphs),
  boneGroups: names(result.boneFrameNames),
  boneDisplay: result.boneFrames.map((f) => [f.boneIndex, f.frameIndex]),
  rigidBodies: result.rigidBodies.map((r) => ({ name: r.name, bone: r.boneIndex })),
  joints: result.constraints.map((c) => ({ name: c.name, bodies: [c.rigidBodyIndex1, c.rigidBodyIndex2] })),
  decodeErrors,
};
process.stdout.write(JSON.stringify(summary, null, 1) + '\n');
