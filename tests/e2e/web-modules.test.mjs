import assert from 'node:assert/strict';
import { afterEach, beforeEach, describe, mock, test } from 'node:test';
import { importWebModule } from './web-modules.mjs';

const client = await importWebModule('src/api/client.ts');
const location = await importWebModule('src/router/location.ts');
const events = await importWebModule('src/api/events.ts');

describe('callAction', () => {
  let requests;
  let answer;

  beforeEach(() => {
    requests = [];
    mock.method(console, 'error', () => {});
    mock.method(globalThis, 'fetch', async (url, init) => {
      requests.push({ url, init });
      return answer();
    });
  });
  afterEach(() => mock.restoreAll());

  test('posts the input as JSON with the request header and same-origin credentials', async () => {
    answer = () => new Response('{"title":"velmora POS","version":"2.3.0"}', { status: 200 });
    const info = await client.callAction('app.info', { a: 1 });
    assert.deepEqual(info, { title: 'velmora POS', version: '2.3.0' });
    assert.equal(requests.length, 1);
    const { url, init } = requests[0];
    assert.equal(url, '/api/app.info');
    assert.equal(init.method, 'POST');
    assert.equal(init.credentials, 'same-origin');
    assert.equal(init.headers['X-Velmora-Request'], '1');
    assert.equal(init.headers['Content-Type'], 'application/json');
    assert.equal(init.body, '{"a":1}');
  });

  test('sends an empty object when there is no input', async () => {
    answer = () => new Response('null', { status: 200 });
    assert.equal(await client.callAction('app.info'), null);
    assert.equal(requests[0].init.body, '{}');
  });

  const failures = [
    { name: 'refusal with its message', status: 403, body: '{"error":"Accès refusé"}', message: 'Accès refusé' },
    { name: 'error body that is not JSON', status: 502, body: '<html>bad gateway</html>', message: 'Erreur du terminal (502)' },
    { name: 'empty error body', status: 500, body: '', message: 'Erreur du terminal (500)' },
    { name: 'error member that is not text', status: 400, body: '{"error":{"x":1}}', message: 'Erreur du terminal (400)' },
    { name: 'blank error text', status: 404, body: '{"error":"  "}', message: 'Erreur du terminal (404)' },
    { name: 'success that is not JSON', status: 200, body: 'ok', message: client.UNREADABLE_MESSAGE },
    { name: 'success with no body', status: 200, body: '', message: client.UNREADABLE_MESSAGE },
  ];
  for (const { name, status, body, message } of failures) {
    test(`rejects on ${name}`, async () => {
      answer = () => new Response(body, { status });
      const error = await client.callAction('app.info').then(
        () => assert.fail('resolved'),
        (e) => e,
      );
      assert.ok(error instanceof client.ApiError, String(error));
      assert.equal(error.status, status);
      assert.equal(error.message, message);
    });
  }

  test('an unreachable terminal is status 0 with a French message', async () => {
    answer = () => Promise.reject(new TypeError('Failed to fetch'));
    await assert.rejects(client.callAction('app.info'), { status: 0, message: client.UNREACHABLE_MESSAGE });
  });

  test('refuses action names that would change the path', async () => {
    for (const name of ['../bridge/set_settings', 'app', 'app.info?x=1', 'app/info', '']) {
      await assert.rejects(client.callAction(name), /Invalid action name/, name);
    }
    assert.equal(requests.length, 0);
  });
});

describe('parseHash', () => {
  const cases = [
    ['', '/', ''],
    ['#', '/', ''],
    ['#/', '/', ''],
    ['#/cashier', '/cashier', ''],
    ['#cashier', '/cashier', ''],
    ['#/cashier/', '/cashier', ''],
    ['#//admin-tools//', '/admin-tools', ''],
    ['#/admin-tools?tab=users', '/admin-tools', 'tab=users'],
    ['#/cashier?todayOrders=1&x=a%20b', '/cashier', 'todayOrders=1&x=a+b'],
    ['#/caf%C3%A9', '/café', ''],
    ['#/%E0%A4%A', '/%E0%A4%A', ''],
  ];
  for (const [hash, path, query] of cases) {
    test(`"${hash}" is ${path}${query ? '?' + query : ''}`, () => {
      const parsed = location.parseHash(hash);
      assert.equal(parsed.path, path);
      assert.equal(parsed.query.toString(), query);
    });
  }

  test('hashFor keeps the query and adds the leading slash', () => {
    assert.equal(location.hashFor('/admin-tools?tab=users'), '#/admin-tools?tab=users');
    assert.equal(location.hashFor('cashier'), '#/cashier');
  });
});

describe('PushChannel', () => {
  const OPEN = 1;
  const CLOSED = 2;

  class FakeSource {
    constructor(url) {
      this.url = url;
      this.readyState = 0;
      this.onopen = null;
      this.onerror = null;
      this.listeners = new Map();
      this.closed = false;
    }
    addEventListener(type, listener) {
      if (!this.listeners.has(type)) this.listeners.set(type, []);
      this.listeners.get(type).push(listener);
    }
    close() {
      this.closed = true;
      this.readyState = CLOSED;
    }
    open() {
      this.readyState = OPEN;
      this.onopen?.({});
    }
    fail(readyState) {
      this.readyState = readyState;
      this.onerror?.({});
    }
    emit(type, data) {
      for (const listener of this.listeners.get(type) ?? []) listener({ data });
    }
  }

  function harness() {
    const sources = [];
    const timers = [];
    const states = [];
    const channel = new events.PushChannel({
      url: '/events',
      open: (url) => {
        const source = new FakeSource(url);
        sources.push(source);
        return source;
      },
      setTimer: (run, ms) => {
        const timer = { run, ms, cleared: false };
        timers.push(timer);
        return timer;
      },
      clearTimer: (timer) => {
        timer.cleared = true;
      },
    });
    channel.onState((state) => states.push(state));
    const fire = () => {
      const timer = timers.shift();
      assert.ok(timer && !timer.cleared, 'a pending retry');
      timer.run();
    };
    return { channel, sources, timers, states, fire };
  }

  beforeEach(() => mock.method(console, 'error', () => {}));
  afterEach(() => mock.restoreAll());

  test('delivers JSON data to handlers added before and after the connection', () => {
    const { channel, sources } = harness();
    const early = [];
    const late = [];
    channel.on('toast', (data) => early.push(data));
    channel.start();
    channel.on('state', (data) => late.push(data));
    sources[0].open();
    sources[0].emit('toast', '{"message":"Vente enregistrée"}');
    sources[0].emit('state', '[1,2]');
    assert.deepEqual(early, [{ message: 'Vente enregistrée' }]);
    assert.deepEqual(late, [[1, 2]]);
    assert.equal(channel.state, 'open');
  });

  test('drops unreadable data and keeps going after a failing handler', () => {
    const { channel, sources } = harness();
    const seen = [];
    channel.on('toast', () => {
      throw new Error('boom');
    });
    channel.on('toast', (data) => seen.push(data));
    channel.start();
    sources[0].emit('toast', 'not json');
    sources[0].emit('toast', '"ok"');
    assert.deepEqual(seen, ['ok']);
  });

  test('a stopped handler hears nothing more', () => {
    const { channel, sources } = harness();
    const seen = [];
    const off = channel.on('toast', (data) => seen.push(data));
    channel.start();
    sources[0].emit('toast', '1');
    off();
    sources[0].emit('toast', '2');
    assert.deepEqual(seen, [1]);
  });

  test('leaves retries of a dropped connection to EventSource', () => {
    const { channel, sources, timers, states } = harness();
    channel.start();
    sources[0].open();
    sources[0].fail(0); // CONNECTING: the browser retries by itself
    assert.equal(sources.length, 1);
    assert.equal(timers.length, 0);
    assert.equal(channel.state, 'connecting');
    sources[0].open();
    assert.deepEqual(states, ['connecting', 'open', 'connecting', 'open']);
  });

  test('reconnects after a refusal, waiting twice as long each time up to the cap', () => {
    const { channel, sources, timers, fire } = harness();
    channel.start();
    const waits = [];
    for (let i = 0; i < 7; i++) {
      sources.at(-1).fail(CLOSED);
      assert.ok(sources.at(-1).closed);
      assert.equal(channel.state, 'closed');
      waits.push(timers[0].ms);
      fire();
    }
    assert.deepEqual(waits, [1000, 2000, 4000, 8000, 16000, 30000, 30000]);
    assert.equal(sources.length, 8);
  });

  test('a successful connection resets the wait, and handlers follow to the new source', () => {
    const { channel, sources, timers, fire } = harness();
    const seen = [];
    channel.on('toast', (data) => seen.push(data));
    channel.start();
    sources[0].fail(CLOSED);
    fire();
    sources[1].fail(CLOSED);
    fire();
    sources[2].open();
    sources[2].emit('toast', '"again"');
    sources[2].fail(CLOSED);
    assert.equal(timers[0].ms, 1000);
    assert.deepEqual(seen, ['again']);
  });

  test('stop closes the source, cancels a pending retry and ignores late callbacks', () => {
    const { channel, sources, timers } = harness();
    channel.start();
    sources[0].fail(CLOSED);
    channel.stop();
    assert.ok(timers[0].cleared);
    channel.start();
    channel.stop();
    assert.ok(sources[1].closed);
    sources[1].fail(CLOSED);
    assert.equal(timers.length, 1);
    assert.equal(channel.state, 'closed');
  });
});
