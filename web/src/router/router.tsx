import { useEffect, useState } from 'preact/hooks';
import { hashFor, type Location, parseHash } from './location';

const listeners = new Set<() => void>();
let listening = false;

function notify(): void {
  for (const listener of [...listeners]) listener();
}

function subscribe(listener: () => void): () => void {
  if (!listening) {
    window.addEventListener('hashchange', notify);
    listening = true;
  }
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function currentLocation(): Location {
  return parseHash(window.location.hash);
}

/**
 * Goes to a screen. With replace, the current history entry is overwritten (guards use it so
 * "back" does not return to a screen the user may not see).
 */
export function navigate(target: string, options: { replace?: boolean } = {}): void {
  const hash = hashFor(target);
  if (hash === window.location.hash) return;
  if (options.replace) {
    // replaceState fires no hashchange: tell the screens ourselves.
    history.replaceState(history.state, '', hash);
    notify();
  } else {
    window.location.hash = hash;
  }
}

export function useLocation(): Location {
  const [location, setLocation] = useState(currentLocation);
  useEffect(() => {
    const update = () => setLocation(currentLocation());
    // The hash may have moved between the first draw and this effect.
    update();
    return subscribe(update);
  }, []);
  return location;
}
