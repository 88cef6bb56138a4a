// The real executable in serve mode, opened by Chromium with nobody logged in: the launch address
// leads to the app shell's login screen, which shows the product title and the version read
// through the terminal and the host.
import assert from 'node:assert/strict';
import { readdir } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, openPage, repoRoot, screenshot, startServer } from './support.mjs';

const PICTURE = /\.(png|svg|jpe?g|webp|gif|ico)$/i;

/**
 * URL paths of every picture in assets/, which the executable serves from the root as they lie
 * there; sources/ holds what the pictures are drawn from and is not served, nor are hidden files.
 */
async function artworkPaths(folder = path.join(repoRoot, 'assets'), prefix = '') {
  const found = [];
  for (const entry of await readdir(folder, { withFileTypes: true })) {
    if (entry.name.startsWith('.') || (prefix === '' && entry.name === 'sources')) continue;
    const urlPath = `${prefix}/${entry.name}`;
    if (entry.isDirectory()) found.push(...(await artworkPaths(path.join(folder, entry.name), urlPath)));
    else if (PICTURE.test(entry.name)) found.push(urlPath);
  }
  return found;
}

async function showsLogin(page) {
  await page.waitForFunction(() => window.location.hash === '#/', null, { timeout: 10_000 });
  await page.locator('.login__keys').waitFor({ timeout: 10_000 });
}

describe('the app shell in Chromium, nobody logged in', () => {
  let server;
  let browser;

  before(async () => {
    server = await startServer();
    browser = await launchBrowser();
    await browser.page.goto(server.launchUrl);
  });

  after(async () => {
    await browser?.close();
    const exit = await server?.stop();
    // A clean stop on SIGTERM; a sanitizer report would make it exit non-zero.
    if (exit) assert.ok(exit.code === 0 || exit.signal === 'SIGTERM', `server exit: ${JSON.stringify(exit)}\n${server.output()}`);
  });

  test('shows the product title and the version from the terminal', async () => {
    const { page } = browser;
    const version = page.getByTestId('app-version');
    await version.waitFor({ timeout: 20_000 });
    assert.equal(await version.textContent(), '2.3.0');
    assert.equal(await page.locator('h1').textContent(), 'velmora POS');
    assert.equal(await page.getAttribute('html', 'lang'), 'fr');
    // The launch address is single-use: the page ends on the root screen without the secret.
    const url = new URL(page.url());
    assert.equal(url.pathname, '/');
    assert.equal(url.search, '');
    assert.ok(['', '#/'].includes(url.hash), url.hash);
    await screenshot(page, 'start-screen');
  });

  test('hears the push channel', async () => {
    const status = browser.page.locator('.channel-status');
    await browser.page.waitForFunction(
      () => document.querySelector('.channel-status')?.getAttribute('data-state') === 'open',
      null,
      { timeout: 10_000 },
    );
    assert.equal(await status.textContent(), 'Terminal connecté');
  });

  // The shell asks the terminal's route table where a location leads; an unknown path is sent
  // to "/", which is the login screen for someone not logged in.
  test('unknown screens lead to the login screen', async () => {
    const { page } = browser;
    await showsLogin(page);
    const unknown = [
      '#/nowhere',
      '#/login/extra',
      '#/../etc',
      '#/%2e%2e/etc',
      '#/cashier/extra',
      '#/Cashier',
      '#/nowhere?tab=users',
    ];
    for (const hash of unknown) {
      await page.evaluate((target) => {
        window.location.hash = target;
      }, hash);
      await showsLogin(page).catch((error) => {
        throw new Error(`${hash} did not lead to the login screen: ${error.message}`);
      });
      assert.equal(await page.locator('[data-screen]').count(), 0, `${hash} drew a screen`);
    }
    await page.getByTestId('app-version').waitFor();
    assert.equal(await page.getByTestId('app-version').textContent(), '2.3.0');
    await screenshot(page, 'unknown-screen-login');
  });

  test('every picture the page shows and every picture it can ask for decodes', async () => {
    const { page } = browser;
    await showsLogin(page);
    // What the page shows now: the logo of the login screen, and the icons the head names.
    const shown = await page.evaluate(() =>
      Promise.all(
        [...document.images].map(async (image) => {
          await image.decode().catch(() => {});
          return { src: new URL(image.currentSrc || image.src).pathname, width: image.naturalWidth };
        }),
      ),
    );
    assert.ok(shown.some((image) => image.src === '/velmora-svg.svg'), JSON.stringify(shown));
    assert.deepEqual(shown.filter((image) => image.width === 0), []);
    const named = await page.evaluate(() => {
      const links = document.querySelectorAll(
        'link[rel~="icon"], link[rel="apple-touch-icon"], link[rel="mask-icon"]',
      );
      return [...links].map((link) => new URL(link.href).pathname);
    });
    assert.ok(named.length > 0, 'the page names no icon');

    const served = await artworkPaths();
    const paths = [...new Set([...served, ...named, ...shown.map((image) => image.src)])];
    const sizes = await page.evaluate(async (all) => {
      const load = async (src) => {
        const image = new Image();
        image.src = src;
        try {
          await image.decode();
          return { src, width: image.naturalWidth, height: image.naturalHeight };
        } catch {
          return { src, width: 0, height: 0 };
        }
      };
      return Promise.all(all.map(load));
    }, paths);
    assert.deepEqual(sizes.filter((s) => s.width === 0).map((s) => s.src), []);

    const products = sizes.filter((s) => s.src.startsWith('/products-images/'));
    assert.ok(products.length > 0, 'no product picture in assets/');
    for (const picture of products) {
      assert.deepEqual([picture.width, picture.height], [256, 256], picture.src);
    }
    // The installable-app icons carry their size in their name.
    const icons = sizes.filter((s) => /^\/pwa-\d+x\d+\.png$/.test(s.src));
    assert.ok(icons.length > 0, 'no installable-app icon in assets/');
    for (const icon of icons) {
      const [, width, height] = icon.src.match(/(\d+)x(\d+)/).map(Number);
      assert.deepEqual([icon.width, icon.height], [width, height], icon.src);
    }
  });

  test('the screens refuse an inline script, and the refusal is heard', async () => {
    // A page of its own, so its refusal stays out of the page under test. Static files need no
    // launch secret; the actions this page then calls are refused, which is not what is checked.
    const other = await openPage(browser.browser);
    try {
      await other.page.goto(`${server.origin}/`);
      const ran = await other.page.evaluate(async () => {
        const refused = new Promise((resolve) => {
          document.addEventListener('securitypolicyviolation', resolve);
        });
        const script = document.createElement('script');
        script.textContent = 'window.inlineScriptRan = true;';
        document.head.append(script);
        await refused;
        return window.inlineScriptRan === true;
      });
      assert.equal(ran, false);
      // The refusal travels to this process on its own message; give it a moment to land.
      const heard = () => other.problems.filter((problem) => problem.startsWith('csp: script-src'));
      for (let tries = 0; heard().length === 0 && tries < 100; tries += 1) {
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
      assert.equal(heard().length, 1, other.problems.join('\n'));
    } finally {
      await other.close();
    }
  });

  // Last, so it covers every step above.
  test('the page logged no error and broke no content-security rule', () => {
    assert.deepEqual(browser.problems, []);
  });
});
