// The push channel: server-sent events on /events, one named event per change the terminal
// announces (a state refresh, a toast), its data a JSON value.
//
// EventSource retries by itself after a dropped connection, but gives up for good when the server
// answers with an error status (the server turns subscribers away past its bound with 503). The
// channel then reconnects on its own, waiting a little longer each time.

export type ChannelState = 'connecting' | 'open' | 'closed';
export type EventHandler = (data: unknown) => void;

/** The parts of EventSource the channel uses, so tests can hand it a fake. */
export interface EventSourceLike {
  readonly readyState: number;
  onopen: ((event: Event) => unknown) | null;
  onerror: ((event: Event) => unknown) | null;
  addEventListener(type: string, listener: (event: MessageEvent) => void): void;
  close(): void;
}

export interface ChannelOptions {
  url?: string;
  open?: (url: string) => EventSourceLike;
  setTimer?: (run: () => void, ms: number) => unknown;
  clearTimer?: (timer: unknown) => void;
}

const CLOSED = 2; // EventSource.CLOSED
export const RETRY_FIRST_MS = 1000;
export const RETRY_MAX_MS = 30000;

export class PushChannel {
  private readonly url: string;
  private readonly openSource: (url: string) => EventSourceLike;
  private readonly setTimer: (run: () => void, ms: number) => unknown;
  private readonly clearTimer: (timer: unknown) => void;
  private readonly handlers = new Map<string, Set<EventHandler>>();
  private readonly stateListeners = new Set<(state: ChannelState) => void>();
  private source: EventSourceLike | null = null;
  private retryTimer: unknown = null;
  private retryMs = RETRY_FIRST_MS;
  private current: ChannelState = 'closed';
  private running = false;

  constructor(options: ChannelOptions = {}) {
    this.url = options.url ?? '/events';
    this.openSource = options.open ?? ((url) => new EventSource(url) as EventSourceLike);
    this.setTimer = options.setTimer ?? ((run, ms) => setTimeout(run, ms));
    this.clearTimer =
      options.clearTimer ?? ((timer) => clearTimeout(timer as ReturnType<typeof setTimeout>));
  }

  get state(): ChannelState {
    return this.current;
  }

  start(): void {
    if (this.running) return;
    this.running = true;
    this.connect();
  }

  stop(): void {
    this.running = false;
    if (this.retryTimer !== null) this.clearTimer(this.retryTimer);
    this.retryTimer = null;
    this.source?.close();
    this.source = null;
    this.setState('closed');
  }

  /** Calls handler with each event of that name; returns the way to stop. */
  on(event: string, handler: EventHandler): () => void {
    let set = this.handlers.get(event);
    if (!set) {
      set = new Set();
      this.handlers.set(event, set);
      this.source?.addEventListener(event, this.dispatcher(event));
    }
    set.add(handler);
    return () => {
      set.delete(handler);
    };
  }

  onState(listener: (state: ChannelState) => void): () => void {
    this.stateListeners.add(listener);
    return () => {
      this.stateListeners.delete(listener);
    };
  }

  private connect(): void {
    this.retryTimer = null;
    this.setState('connecting');
    const source = this.openSource(this.url);
    this.source = source;
    source.onopen = () => {
      if (this.source !== source) return;
      this.retryMs = RETRY_FIRST_MS;
      this.setState('open');
    };
    source.onerror = () => {
      if (this.source !== source) return;
      if (source.readyState !== CLOSED) {
        // EventSource is already retrying on its own.
        this.setState('connecting');
        return;
      }
      source.close();
      this.source = null;
      this.setState('closed');
      if (!this.running) return;
      const wait = this.retryMs;
      this.retryMs = Math.min(this.retryMs * 2, RETRY_MAX_MS);
      this.retryTimer = this.setTimer(() => this.connect(), wait);
    };
    for (const event of this.handlers.keys()) {
      source.addEventListener(event, this.dispatcher(event));
    }
  }

  private dispatcher(event: string): (message: MessageEvent) => void {
    return (message) => {
      let data: unknown;
      try {
        data = JSON.parse(String(message.data));
      } catch (error) {
        console.error(`[events] unreadable "${event}" event:`, error);
        return;
      }
      for (const handler of [...(this.handlers.get(event) ?? [])]) {
        try {
          handler(data);
        } catch (error) {
          console.error(`[events] "${event}" handler failed:`, error);
        }
      }
    };
  }

  private setState(state: ChannelState): void {
    if (state === this.current) return;
    this.current = state;
    for (const listener of [...this.stateListeners]) listener(state);
  }
}
