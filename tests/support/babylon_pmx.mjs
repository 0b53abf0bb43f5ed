// Reads a PMX file with babylon-mmd's PmxReader, the reader of Babylon.js's
// MMD loader, and prints what it saw as JSON, for the native tests to hold
// against our own reader.
//   NODE_PATH=build/npm/node_modules node tests/support/babylon_pmx.mjs FILE.pmx
// Exits 1 when the reader throws (the file is refused), 2 on a usage error.
import fs from 'node:fs';
import path from 'node:path';
import { register } from 'node:module';
import { pathToFileURL } from 'node:url';

if (process.argv.length !== 3) {
  process.stderr.write('usage: node babylon_pmx.mjs FILE.pmx\n');
  process.exit(2);
}

// The package's own modules name each other without ".js", as a bundler
// takes them; node's loader needs the extension.
const hook = `
export async function resolve(specifier, context, next) {
  try {
    return await next(specifier, context);
  } catch (e) {
    if (e.code !== 'ERR_MODULE_NOT_FOUND' || !specifier.startsWith('.')) throw e;
    return next(specifier + '.js', context);
  }
}`;
register('data:text/javascript,' + encodeURIComponent(hook));

// ES modules do not look in NODE_PATH: find the package there ourselves.
function packageDir() {
  for (const dir of (process.env.NODE_PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, 'babylon-mmd');
    if (dir && fs.existsSync(candidate)) return candidate;
  }
  process.stderr.write('babylon-mmd is not in NODE_PATH\n');
  process.exit(1);
}

// Warnings the reader logs (extra globals, trailing bytes) are collected.
const warnings = [];
const logger = {
  log: () => {},
  warn: (...args) => warnings.push(args.join(' ')),
  error: (...args) => warnings.push(args.join(' ')),
};

let model;
try {
  const reader = path.join(packageDir(), 'esm/Loader/Parser/pmxReader.js');
  const { PmxReader } = await import(pathToFileURL(reader).href);
  const bytes = fs.readFileSync(process.argv[2]);
  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length);
  model = await PmxReader.ParseAsync(buffer, logger);
} catch (e) {
  process.stderr.write('babylon-mmd refused ' + process.argv[2] + ': ' + e + '\n');
  process.exit(1);
}

const h = model.header;
const list = (v) => Array.from(v ?? []);
const weightTypes = {};
for (const v of model.vertices) weightTypes[v.weightType] = (weightTypes[v.weightType] || 0) + 1;

const summary = {
  header: {
    version: Math.round(h.version * 10) / 10,
    encoding: h.encoding,
    additionalVec4Count: h.additionalVec4Count,
    modelName: h.modelName,
    englishModelName: h.englishModelName,
    comment: h.comment,
    englishComment: h.englishComment,
  },
  counts: {
    vertices: model.vertices.length,
    indices: model.indices.length,
    textures: model.textures.length,
    materials: model.materials.length,
    bones: model.bones.length,
    morphs: model.morphs.length,
    displayFrames: model.displayFrames.length,
    rigidBodies: model.rigidBodies.length,
    joints: model.joints.length,
    softBodies: model.softBodies.length,
  },
  weightTypes,
  textures: list(model.textures),
  materials: model.materials.map((m) => ({
    name: m.name, englishName: m.englishName, flag: m.flag, texture: m.textureIndex,
    sphere: m.sphereTextureIndex, sphereMode: m.sphereTextureMode,
    sharedToon: m.isSharedToonTexture, toon: m.toonTextureIndex, memo: m.comment,
    indexCount: m.indexCount,
  })),
  bones: model.bones.map((b) => ({
    name: b.name, englishName: b.englishName, parent: b.parentBoneIndex,
    layer: b.transformOrder, flag: b.flag,
    ik: b.ik ? { target: b.ik.target, loop: b.ik.iteration,
                 links: b.ik.links.map((l) => [l.target, l.limitation !== undefined]) } : null,
  })),
  morphs: model.morphs.map((m) => ({
    name: m.name, englishName: m.englishName, panel: m.category, type: m.type,
    offsets: list(m.indices ?? m.elements).length,
  })),
  displayFrames: model.displayFrames.map((f) => ({
    name: f.name, special: f.isSpecialFrame,
    elements: f.frames.map((e) => [e.type, e.index]),
  })),
  rigidBodies: model.rigidBodies.map((r) => ({ name: r.name, englishName: r.englishName, bone: r.boneIndex })),
  joints: model.joints.map((j) => ({ name: j.name, type: j.type, bodies: [j.rigidbodyIndexA, j.rigidbodyIndexB] })),
  softBodies: model.softBodies.map((s) => ({ name: s.name, material: s.materialIndex, anchors: s.anchors.length, pins: list(s.vertexPins).length })),
  warnings,
};
process.stdout.write(JSON.stringify(summary, null, 1) + '\n');
