// Page-level behaviour while someone is logged in: the cursor disappears after 6 s without the
// mouse, and activity is reported so the terminal can keep the cash session alive.
import { useEffect } from 'preact/hooks';
import { callAction } from '../api/client';

export const CURSOR_HIDE_MS = 6000;
export const HIDE_CURSOR_CLASS = 'kiosk-hide-cursor';
/** Reports are spaced out; the terminal applies its own refresh rule on top. */
export const ACTIVITY_REPORT_SPACING_MS = 10_000;

const CURSOR_EVENTS = ['pointermove', 'pointerdown', 'touchstart', 'keydown'] as const;
const ACTIVITY_EVENTS = ['pointerdown', 'touchstart', 'keydown', 'wheel'] as const;

export function useCursorHiding(active: boolean): void {
  useEffect(() => {
    const body = document.body;
    if (!active) {
      body.classList.remove(HIDE_CURSOR_CLASS);
      return;
    }
    let timer = window.setTimeout(() => body.classList.add(HIDE_CURSOR_CLASS), CURSOR_HIDE_MS);
    const wake = () => {
      body.classList.remove(HIDE_CURSOR_CLASS);
      window.clearTimeout(timer);
      timer = window.setTimeout(() => body.classList.add(HIDE_CURSOR_CLASS), CURSOR_HIDE_MS);
    };
    for (const event of CURSOR_EVENTS) window.addEventListener(event, wake, { passive: true });
    return () => {
      window.clearTimeout(timer);
      for (const event of CURSOR_EVENTS) window.removeEventListener(event, wake);
      body.classList.remove(HIDE_CURSOR_CLASS);
    };
  }, [active]);
}

export function useActivityReports(active: boolean): void {
  useEffect(() => {
    if (!active) return;
    let last = 0;
    const report = () => {
      const now = Date.now();
      if (now - last < ACTIVITY_REPORT_SPACING_MS) return;
      last = now;
      callAction('session.activity').catch((error: unknown) => {
        // The next report tries again; a logged-out page stops reporting with its next state.
        console.warn('[session] activity report failed:', error);
      });
    };
    for (const event of ACTIVITY_EVENTS) window.addEventListener(event, report, { passive: true });
    return () => {
      for (const event of ACTIVITY_EVENTS) window.removeEventListener(event, report);
    };
  }, [active]);
}
