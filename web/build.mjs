// Bundles the screens for the executable's embedded content:
//   node web/build.mjs --outdir DIR [--dev]
// writes DIR/index.html, DIR/assets/app.js (plus chunk-*.js for screens loaded on first use)
// and DIR/assets/app.css. Runs from any working directory.
import { copyFile, mkdir, readFile, rm } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import * as esbuild from 'esbuild';

const webDir = path.dirname(fileURLToPath(import.meta.url));

const { values } = parseArgs({
  options: {
    outdir: { type: 'string' },
    dev: { type: 'boolean', default: false },
  },
});
if (!values.outdir) {
  console.error('usage: node web/build.mjs --outdir DIR [--dev]');
  process.exit(2);
}
const outdir = path.resolve(values.outdir);
const assetsDir = path.join(outdir, 'assets');

// Everything under assets/ is ours: a chunk left over from an earlier build must not be embedded.
await rm(assetsDir, { recursive: true, force: true });
await mkdir(assetsDir, { recursive: true });

try {
  await esbuild.build({
    absWorkingDir: webDir,
    entryPoints: { app: 'src/main.tsx' },
    outdir: assetsDir,
    entryNames: '[name]',
    chunkNames: 'chunk-[hash]',
    bundle: true,
    splitting: true,
    format: 'esm',
    // The Linux web view (WebKitGTK 2.40+) and the Chromium of the browser tests.
    target: ['es2020', 'safari15', 'chrome100'],
    jsx: 'automatic',
    jsxImportSource: 'preact',
    minify: !values.dev,
    sourcemap: values.dev ? 'inline' : false,
    legalComments: 'none',
    charset: 'utf8',
    logLevel: 'warning',
  });
} catch {
  // esbuild has already printed the errors.
  process.exit(1);
}

const html = await readFile(path.join(webDir, 'src/index.html'), 'utf8');
// The content-security policy allows scripts from files only.
if (/<script(?![^>]*\bsrc=)[^>]*>/i.test(html)) {
  console.error('web/src/index.html: inline <script> is not allowed');
  process.exit(1);
}
await copyFile(path.join(webDir, 'src/index.html'), path.join(outdir, 'index.html'));
