import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { type AppInfo, fetchAppInfo } from '../api/app';
import { ChannelStatus } from '../components/channel-status';
import { Spinner } from '../components/spinner';
import { PRODUCT_TITLE } from '../product';

type Load = { kind: 'loading' } | { kind: 'ready'; info: AppInfo } | { kind: 'failed'; message: string };

/** The first screen: who we are and which version the terminal runs. */
export function StartScreen() {
  const [load, setLoad] = useState<Load>({ kind: 'loading' });

  // Each load has a number; an answer to an older one (or after the screen left) is dropped.
  const attempt = useRef(0);
  const refresh = useCallback(() => {
    const mine = ++attempt.current;
    setLoad({ kind: 'loading' });
    fetchAppInfo().then(
      (info) => {
        if (attempt.current === mine) setLoad({ kind: 'ready', info });
      },
      (error: unknown) => {
        console.error('App info error:', error);
        if (attempt.current !== mine) return;
        const message = error instanceof Error ? error.message : String(error);
        setLoad({ kind: 'failed', message });
      },
    );
  }, []);

  useEffect(() => {
    refresh();
    return () => {
      attempt.current++;
    };
  }, [refresh]);

  const title = load.kind === 'ready' ? load.info.title : PRODUCT_TITLE;
  return (
    <main class="screen screen--center start-screen">
      <section class="card start-card">
        <img class="start-card__logo" src="/velmora-svg.svg" alt="" width={140} height={140} />
        <h1 class="start-card__title">{title}</h1>
        <p class="start-card__tagline">Systeme de caisse intelligent</p>
        {load.kind === 'loading' && (
          <p class="start-card__status">
            <Spinner label="Connexion au terminal" />
            Connexion au terminal…
          </p>
        )}
        {load.kind === 'ready' && (
          <p class="start-card__version">
            Version <strong data-testid="app-version">{load.info.version}</strong>
          </p>
        )}
        {load.kind === 'failed' && (
          <div class="start-card__failure">
            <p class="error-box" role="alert">
              {load.message}
            </p>
            <button type="button" class="btn btn--primary" onClick={refresh}>
              Réessayer
            </button>
          </div>
        )}
      </section>
      <footer class="screen__footer">
        <ChannelStatus />
      </footer>
    </main>
  );
}
