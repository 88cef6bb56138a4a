// The PIN login in Chromium against the real executable: the administrator reaches the till, a
// wrong PIN is refused, guards send a cashier away from the catalogue, and a reload keeps the
// user logged in.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, screenshot, startServer } from './support.mjs';

// The build's initial administrator PIN (CMake cache VELMORA_INITIAL_ADMIN_PIN).
const ADMIN_PIN = process.env.VELMORA_ADMIN_PIN || '8062';
const CASHIER = { id: 'user-e2e-cashier', name: 'Samira', pin: '2468', role: 'cashier' };

async function typePin(page, pin) {
  for (const digit of pin) {
    await page.locator('.login__key', { hasText: new RegExp(`^${digit}$`) }).click();
  }
}

async function waitForHash(page, hash) {
  await page.waitForFunction((h) => window.location.hash === h, hash, { timeout: 10_000 });
}

async function openLogin(page, launchUrl) {
  await page.goto(launchUrl);
  await page.locator('.login__keys').waitFor({ timeout: 20_000 });
}

describe('PIN login in Chromium', () => {
  let home;
  let server;
  let browser;

  before(async () => {
    // Our own data folders, so a user can be added to the database the server uses.
    home = await mkdtemp(path.join(os.tmpdir(), 'velmora-login-'));
    const env = { XDG_DATA_HOME: path.join(home, 'data'), XDG_CONFIG_HOME: path.join(home, 'config') };
    await mkdir(env.XDG_DATA_HOME);
    await mkdir(env.XDG_CONFIG_HOME);
    server = await startServer({ env });
    server.database = path.join(env.XDG_DATA_HOME, 'org.velmora.desk', 'terminal', 'velmora-pwa.sqlite');
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    const exit = await server?.stop();
    if (home) await rm(home, { recursive: true, force: true });
    if (exit) assert.ok(exit.code === 0 || exit.signal === 'SIGTERM', `server exit: ${JSON.stringify(exit)}\n${server.output()}`);
  });

  test('the login screen at two counter screen sizes', async () => {
    const { page } = browser;
    await openLogin(page, server.launchUrl);
    assert.equal(await page.locator('.login__heading').textContent(), 'Authentification');
    assert.equal(await page.locator('.login__tagline').textContent(), 'Systeme de caisse intelligent');
    assert.match(await page.locator('.login__footer').textContent(), /v1\.0\.0 • velmora POS/);
    const keys = await page.locator('.login__key').allTextContents();
    assert.deepEqual(keys.slice(0, 11), ['1', '2', '3', '4', '5', '6', '7', '8', '9', 'CLR', '0']);
    for (const [width, height] of [[1366, 820], [1024, 640]]) {
      await page.setViewportSize({ width, height });
      // Everything fits without scrolling, down to the last key row.
      const box = await page.locator('.login__card').boundingBox();
      assert.ok(box.y >= 0 && box.y + box.height <= height, `card ${JSON.stringify(box)} in ${height}`);
      await screenshot(page, `login-${width}x${height}`);
    }
    await page.setViewportSize({ width: 1366, height: 820 });
  });

  test('a wrong PIN shows the error and clears the digits; CLR and delete edit them', async () => {
    const { page } = browser;
    await typePin(page, '12');
    assert.equal(await page.getByTestId('pin-dots').getAttribute('data-count'), '2');
    await page.getByLabel('Effacer le dernier chiffre').click();
    assert.equal(await page.getByTestId('pin-dots').getAttribute('data-count'), '1');
    await page.locator('.login__key', { hasText: 'CLR' }).click();
    assert.equal(await page.getByTestId('pin-dots').getAttribute('data-count'), '0');

    const wrong = ADMIN_PIN === '0000' ? '1111' : '0000';
    await typePin(page, wrong);
    await page.locator('.login__error').waitFor();
    assert.equal(await page.locator('.login__error').textContent(), 'Code PIN incorrect');
    assert.equal(await page.getByTestId('pin-dots').getAttribute('data-count'), '0');
    assert.equal(await page.evaluate(() => window.location.hash), '#/');
    await page.setViewportSize({ width: 1024, height: 640 });
    const box = await page.locator('.login__card').boundingBox();
    assert.ok(box.y >= 0 && box.y + box.height <= 640, `card with error ${JSON.stringify(box)}`);
    await screenshot(page, 'login-wrong-pin-1024x640');
    await page.setViewportSize({ width: 1366, height: 820 });
    // The next digit hides the error.
    await typePin(page, '5');
    assert.equal(await page.locator('.login__error').count(), 0);
    await page.locator('.login__key', { hasText: 'CLR' }).click();
  });

  test('the administrator PIN opens the till, and a reload keeps the user logged in', async () => {
    const { page } = browser;
    await typePin(page, ADMIN_PIN);
    await waitForHash(page, '#/cashier');
    await page.getByTestId('current-user').waitFor();
    assert.match(await page.getByTestId('current-user').textContent(), /Admin\s*Gerant/);
    assert.match(await page.getByTestId('current-service').textContent(), /Service en cours/);
    await screenshot(page, 'till-placeholder-admin');

    await page.reload();
    await page.getByTestId('current-user').waitFor({ timeout: 20_000 });
    assert.equal(await page.evaluate(() => window.location.hash), '#/cashier');

    // The login screen is no place for someone logged in, and an unknown screen, which leads
    // to the login screen, ends on the till as well.
    for (const hash of ['#/', '#/nowhere']) {
      await page.evaluate((target) => {
        window.location.hash = target;
      }, hash);
      await waitForHash(page, '#/cashier');
    }
    await page.getByTestId('current-user').waitFor();
    // An administrator reaches the catalogue; /admin leads to the users tab.
    await page.evaluate(() => {
      window.location.hash = '#/admin';
    });
    await waitForHash(page, '#/admin-tools?tab=users');
    await page.locator('[data-screen="admin-tools"]').waitFor();

    await page.getByRole('button', { name: 'Deconnexion' }).click();
    await waitForHash(page, '#/');
    await page.locator('.login__keys').waitFor();
  });

  test('a cashier who opens the catalogue lands on the till', async () => {
    const { page } = browser;
    const record = JSON.stringify({ ...CASHIER, active: true, createdAt: new Date().toISOString() });
    execFileSync('sqlite3', [
      '-cmd',
      '.timeout 5000',
      server.database,
      `INSERT INTO "store:users"(id, value) VALUES('${CASHIER.id}', '${record.replaceAll("'", "''")}')`,
    ]);
    await typePin(page, CASHIER.pin);
    await waitForHash(page, '#/cashier');
    assert.match(await page.getByTestId('current-user').textContent(), /Samira\s*Caissier/);

    await page.evaluate(() => {
      window.location.hash = '#/products';
    });
    await waitForHash(page, '#/cashier');
    await page.getByTestId('current-user').waitFor();
    assert.match(await page.getByTestId('current-service').textContent(), /Service en cours/);
    // Whatever the screen shows, the terminal refuses an administrator's settings change.
    const answer = await page.evaluate(async () => {
      const response = await fetch('/api/settings.update', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-Velmora-Request': '1' },
        body: JSON.stringify({ patch: { taxRate: 20 } }),
      });
      return response.json();
    });
    assert.deepEqual(answer.changed, []);
    assert.equal(answer.settings.taxRate, 0);
  });

  test('the cursor hides after 6 s without input while someone is logged in', async () => {
    const { page } = browser;
    const hidden = () => page.evaluate(() => document.body.classList.contains('kiosk-hide-cursor'));
    // The browser's clock only governs timers set after it is installed: a timer the page set
    // before would still hide the cursor in real time, whenever it falls due. A reload sets them
    // all again under it. Paused, the clock moves only when told, however slow the machine.
    await page.clock.install();
    await page.reload();
    await page.getByTestId('current-user').waitFor({ timeout: 20_000 });
    await page.clock.pauseAt(Date.now() + 60_000);
    await page.mouse.move(100, 100);
    await page.clock.fastForward(5_900);
    assert.equal(await hidden(), false);
    await page.clock.fastForward(200);
    assert.equal(await hidden(), true);
    await page.mouse.move(300, 200);
    assert.equal(await hidden(), false);
  });

  test('the page logged no error', () => {
    assert.deepEqual(browser.problems, []);
  });
});
