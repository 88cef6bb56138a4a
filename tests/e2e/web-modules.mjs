// Loads one of the screens' TypeScript modules into Node, bundled by the web build's own esbuild,
// so the browser-free parts (action client, router paths, push channel) are tested directly.
import { createRequire } from 'node:module';
import path from 'node:path';
import { repoRoot } from './support.mjs';

export const webDir = path.join(repoRoot, 'web');
const esbuild = createRequire(path.join(webDir, 'package.json'))('esbuild');

export async function importWebModule(relativePath) {
  const result = await esbuild.build({
    entryPoints: [path.join(webDir, relativePath)],
    bundle: true,
    format: 'esm',
    platform: 'neutral',
    write: false,
    logLevel: 'silent',
  });
  const code = result.outputFiles[0].text;
  return import(`data:text/javascript;base64,${Buffer.from(code).toString('base64')}`);
}
