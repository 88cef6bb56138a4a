// Start and stop of the real executable in serve mode and of Debian's Chromium, for the browser
// tests. Each server runs on fresh XDG folders, so no test sees another's data.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const e2eDir = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(e2eDir, '../..');
export const artifactsDir = path.join(e2eDir, 'artifacts');

const LAUNCH_PREFIX = 'http://127.0.0.1:';
// A sanitizer build starts slowly on a busy two-core machine.
const START_TIMEOUT_MS = 60_000;
const STOP_TIMEOUT_MS = 15_000;

export const CHROMIUM_PATH = '/usr/bin/chromium';
export const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export function executablePath() {
  return path.resolve(repoRoot, process.env.VELMORA_BIN || 'build/sanitize/app/velmora-pos');
}

/**
 * Starts `velmora-pos --serve` on fresh XDG_DATA_HOME / XDG_CONFIG_HOME folders and waits for
 * the launch address on standard output. Resolves with
 * { launchUrl, origin, dataHome, configHome, output(), stop() }.
 */
export async function startServer({ bin = executablePath(), args = [], env = {} } = {}) {
  if (!existsSync(bin)) {
    throw new Error(
      `velmora-pos not found at ${bin}: build it first (cmake --build --preset sanitize) ` +
        'or point VELMORA_BIN at it',
    );
  }
  const home = await mkdtemp(path.join(os.tmpdir(), 'velmora-e2e-'));
  const dataHome = path.join(home, 'data');
  const configHome = path.join(home, 'config');
  await mkdir(dataHome);
  await mkdir(configHome);

  const child = spawn(bin, ['--serve', ...args], {
    cwd: repoRoot,
    env: { ...process.env, XDG_DATA_HOME: dataHome, XDG_CONFIG_HOME: configHome, ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let log = '';
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (chunk) => {
    log += chunk;
  });
  child.once('error', (error) => {
    log += `${error.message}\n`;
  });
  // 'close' also comes when the program could not be started at all.
  const exited = new Promise((resolve) => child.once('close', (code, signal) => resolve({ code, signal })));

  const lines = readline.createInterface({ input: child.stdout });
  const launchUrl = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      reject(new Error(`no launch address within ${START_TIMEOUT_MS} ms\n${log}`));
    }, START_TIMEOUT_MS);
    lines.on('line', (line) => {
      log += line + '\n';
      if (line.startsWith(LAUNCH_PREFIX)) {
        clearTimeout(timer);
        resolve(line.trim());
      }
    });
    exited.then(({ code, signal }) => {
      clearTimeout(timer);
      reject(new Error(`velmora-pos exited (${signal ?? code}) before its launch address\n${log}`));
    });
  }).catch(async (error) => {
    child.kill('SIGKILL');
    await rm(home, { recursive: true, force: true });
    throw error;
  });

  let stopped = null;
  return {
    launchUrl,
    origin: new URL(launchUrl).origin,
    dataHome,
    configHome,
    output: () => log,
    /** Ends the server (SIGTERM, then SIGKILL) and resolves with how it exited. */
    stop() {
      stopped ??= (async () => {
        if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
        const timer = setTimeout(() => child.kill('SIGKILL'), STOP_TIMEOUT_MS);
        const result = await exited;
        clearTimeout(timer);
        lines.close();
        await rm(home, { recursive: true, force: true });
        return result;
      })();
      return stopped;
    },
  };
}

// Name of the page-side hook through which content-security refusals reach the test.
const CSP_BINDING = '__velmoraCspViolation';

/**
 * Reports every content-security refusal of every document the context opens, including the
 * ones before a redirect, as "csp: <directive> refused <what> at <where>". Chromium also logs
 * most refusals on the console, but not all of them (a refused style attribute, for one), and
 * the wording there is not meant to be read by programs.
 */
async function hearCspViolations(context, problems) {
  await context.exposeBinding(CSP_BINDING, (_source, v) => {
    problems.push(`csp: ${v.directive} refused ${v.blocked || '(inline)'} at ${v.where}`);
  });
  await context.addInitScript((binding) => {
    document.addEventListener('securitypolicyviolation', (event) => {
      window[binding]({
        directive: event.effectiveDirective,
        blocked: event.blockedURI,
        where: `${event.sourceFile || event.documentURI}:${event.lineNumber}`,
      });
    });
  }, CSP_BINDING);
}

const DEFAULT_VIEWPORT = { width: 1366, height: 820 };

/**
 * Opens a page in a fresh context (its own cookies and storage) of a running Chromium. Resolves
 * with { page, problems, close() }; `problems` gathers console errors, uncaught page errors and
 * content-security refusals, which a healthy screen never produces.
 */
export async function openPage(browser, { viewport = DEFAULT_VIEWPORT } = {}) {
  const context = await browser.newContext({ viewport, locale: 'fr-FR' });
  const problems = [];
  await hearCspViolations(context, problems);
  const page = await context.newPage();
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page: ${error.message}`));
  return { page, problems, close: () => context.close() };
}

/**
 * Launches Debian's Chromium headless on a fresh profile with one page (see openPage).
 * Resolves with { browser, page, problems, close() }.
 */
export async function launchBrowser({ viewport = DEFAULT_VIEWPORT } = {}) {
  const browser = await chromium.launch({ executablePath: CHROMIUM_PATH, args: CHROMIUM_ARGS });
  const { page, problems } = await openPage(browser, { viewport });
  return {
    browser,
    page,
    problems,
    close: () => browser.close(),
  };
}

export async function screenshot(page, name) {
  await mkdir(artifactsDir, { recursive: true });
  const file = path.join(artifactsDir, `${name}.png`);
  await page.screenshot({ path: file, fullPage: true });
  return file;
}
