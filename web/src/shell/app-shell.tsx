import { useEffect, useState } from 'preact/hooks';
import { navigate, useLocation } from '../router/router';
import { LoginScreen } from '../screens/login/login-screen';
import { type AuthState, refreshAuthState, useAuthState } from './auth-state';
import { useActivityReports, useCursorHiding } from './kiosk';
import { PlaceholderScreen } from './placeholder-screen';
import { resolveRoute } from './route-decision';
import './shell.css';

function Centered() {
  return (
    <main class="screen screen--center">
      <span class="shell-ring" role="status" aria-label="Chargement" />
    </main>
  );
}

function Unreachable({ retry }: { retry: () => void }) {
  return (
    <main class="screen screen--center">
      <section class="card shell-unreachable" role="alert">
        <p class="error-box">Terminal injoignable</p>
        <button type="button" class="btn btn--primary" onClick={retry}>
          Reessayer
        </button>
      </section>
    </main>
  );
}

function screenFor(screen: string, auth: AuthState) {
  if (screen === 'login') return <LoginScreen auth={auth} />;
  return <PlaceholderScreen screen={screen} auth={auth} />;
}

type Shown = { path: string; screen: string } | { path: string; failed: true };

/**
 * The screen host: reads the logged-in state, asks the terminal where each location leads (its
 * route table and guards) and draws that screen, or goes where the terminal says instead.
 */
export function AppShell() {
  const auth = useAuthState();
  const location = useLocation();
  const [shown, setShown] = useState<Shown | null>(null);
  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    refreshAuthState().catch((error: unknown) => {
      console.error('[shell] Unable to read the logged-in state:', error);
      setShown({ path: location.path, failed: true });
    });
  }, [attempt]);

  const lang = auth?.pageLanguage;
  useEffect(() => {
    if (lang) document.documentElement.lang = lang;
  }, [lang]);

  const authenticated = auth?.isAuthenticated === true;
  useCursorHiding(authenticated);
  useActivityReports(authenticated);

  // Who is looking decides where a location leads: ask again when that changes.
  const viewer = auth ? `${auth.isAuthenticated}|${auth.user?.id ?? ''}|${auth.user?.role ?? ''}` : null;
  useEffect(() => {
    if (viewer === null) return;
    let current = true;
    const path = location.path;
    resolveRoute(path).then(
      (decision) => {
        if (!current) return;
        if (decision.redirect) navigate(decision.redirect, { replace: true });
        else setShown({ path, screen: decision.screen });
      },
      (error: unknown) => {
        console.error('[shell] route check failed:', error);
        if (current) setShown({ path, failed: true });
      },
    );
    return () => {
      current = false;
    };
  }, [location.path, viewer, attempt]);

  if (shown && 'failed' in shown && shown.path === location.path) {
    return <Unreachable retry={() => setAttempt((n) => n + 1)} />;
  }
  if (!auth || !shown || !('screen' in shown) || shown.path !== location.path) return <Centered />;
  return screenFor(shown.screen, auth);
}
