// The web build as the C++ build step calls it, and the type check of the screens.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';
import { webDir } from './web-modules.mjs';

const run = promisify(execFile);

describe('node web/build.mjs --outdir DIR', () => {
  let outdir;
  let html;

  before(async () => {
    outdir = await mkdtemp(path.join(os.tmpdir(), 'velmora-web-'));
    // Left over from an earlier build: must not survive into the embedded content.
    await mkdir(path.join(outdir, 'assets'));
    await writeFile(path.join(outdir, 'assets', 'chunk-OLD.js'), 'old');
    await run(process.execPath, [path.join(webDir, 'build.mjs'), '--outdir', outdir], { cwd: os.tmpdir() });
    html = await readFile(path.join(outdir, 'index.html'), 'utf8');
  });

  after(() => rm(outdir, { recursive: true, force: true }));

  test('writes the page, its script and its stylesheet, and nothing stale', async () => {
    const files = (await readdir(path.join(outdir, 'assets'))).sort();
    assert.ok(files.includes('app.js') && files.includes('app.css'), files.join(', '));
    assert.ok(!files.includes('chunk-OLD.js'));
    assert.deepEqual(
      files.filter((f) => !/^(app\.(js|css)|chunk-[A-Z0-9]+\.js)$/.test(f)),
      [],
      'only the entry, its stylesheet and chunks',
    );
  });

  test('the page is French and loads its script from a file only', () => {
    assert.match(html, /<html lang="fr">/);
    assert.match(html, /<script type="module" src="\/assets\/app\.js"><\/script>/);
    assert.match(html, /<link rel="stylesheet" href="\/assets\/app\.css" \/>/);
    const scripts = html.match(/<script\b[^>]*>/g) ?? [];
    assert.deepEqual(scripts.filter((tag) => !/\bsrc=/.test(tag)), []);
    assert.doesNotMatch(html, /\son[a-z]+=/i, 'no inline event handlers');
  });

  test('the script holds the screens and no source map pointing elsewhere', async () => {
    const script = await readFile(path.join(outdir, 'assets', 'app.js'), 'utf8');
    assert.match(script, /Connexion au terminal/);
    assert.doesNotMatch(script, /sourceMappingURL/);
  });

  test('without --outdir it refuses and says how to call it', async () => {
    await assert.rejects(run(process.execPath, [path.join(webDir, 'build.mjs')]), (error) => {
      assert.equal(error.code, 2);
      assert.match(error.stderr, /usage: node web\/build\.mjs --outdir DIR/);
      return true;
    });
  });
});

test('the screens type-check', async () => {
  const tsc = path.join(webDir, 'node_modules', '.bin', 'tsc');
  const { stdout } = await run(tsc, ['--noEmit', '-p', webDir]).catch((error) => {
    assert.fail(`tsc reported:\n${error.stdout}${error.stderr}`);
  });
  assert.equal(stdout.trim(), '');
});
