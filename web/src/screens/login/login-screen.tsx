import { useEffect, useRef, useState } from 'preact/hooks';
import { fetchAppInfo } from '../../api/app';
import { callAction } from '../../api/client';
import { ChannelStatus } from '../../components/channel-status';
import { Spinner } from '../../components/spinner';
import { navigate } from '../../router/router';
import { type AuthState, setAuthState } from '../../shell/auth-state';
import './login.css';

const PIN_LENGTH = 4;
const AUTH_ERROR = "Erreur d'authentification";
const KEYS = ['1', '2', '3', '4', '5', '6', '7', '8', '9'];

interface LoginAnswer {
  ok?: boolean;
  error?: string;
  state?: unknown;
  next?: string;
}

function BinIcon() {
  return (
    <svg viewBox="0 0 24 24" width="30" height="30" aria-hidden="true">
      <path
        d="M4 7h16M9 7V4.5h6V7M6.5 7l1 12.5h9l1-12.5M10 10.5v6M14 10.5v6"
        fill="none"
        stroke="currentColor"
        stroke-width="2"
        stroke-linecap="round"
        stroke-linejoin="round"
      />
    </svg>
  );
}

/** The host's version in a corner, with the link state: a glance tells the till is alive. */
function TerminalStatus() {
  const [version, setVersion] = useState('');
  useEffect(() => {
    let current = true;
    fetchAppInfo().then(
      (info) => current && setVersion(info.version),
      () => {},
    );
    return () => {
      current = false;
    };
  }, []);
  return (
    <span class="login__status">
      <ChannelStatus />
      {version && (
        <span class="login__host-version">
          Terminal <span data-testid="app-version">{version}</span>
        </span>
      )}
    </span>
  );
}

/**
 * The PIN login: four digits on a touch keypad, checked by the terminal as soon as the fourth is
 * entered. The screen only collects digits and shows the terminal's answer.
 */
export function LoginScreen({ auth }: { auth: AuthState }) {
  const [ready, setReady] = useState(false);
  const [digits, setDigits] = useState('');
  const [checking, setChecking] = useState(false);
  const [error, setError] = useState('');
  // Presses arrive faster than renders: the latest digits and the check in flight live here.
  const pending = useRef({ digits: '', checking: false });

  useEffect(() => {
    let current = true;
    callAction('auth.init')
      .catch((e: unknown) => console.error('Init error:', e))
      .finally(() => current && setReady(true));
    return () => {
      current = false;
    };
  }, []);

  const show = (next: string) => {
    pending.current.digits = next;
    setDigits(next);
  };

  const check = async (pin: string) => {
    pending.current.checking = true;
    setChecking(true);
    try {
      const answer = await callAction<LoginAnswer>('auth.login', { pin });
      setAuthState(answer.state);
      if (!answer.ok) {
        setError(answer.error || AUTH_ERROR);
        show('');
      }
      // Logged in even when a later step failed: the till repeats the session step.
      if (answer.next) navigate(answer.next);
    } catch (e) {
      console.error('Authentication error:', e);
      setError(AUTH_ERROR);
      show('');
    } finally {
      pending.current.checking = false;
      setChecking(false);
    }
  };

  const press = (digit: string) => {
    const { digits: now, checking: busy } = pending.current;
    if (busy || now.length >= PIN_LENGTH) return;
    const next = now + digit;
    show(next);
    setError('');
    if (next.length === PIN_LENGTH) void check(next);
  };
  const clear = () => {
    if (pending.current.checking) return;
    show('');
    setError('');
  };
  const erase = () => {
    if (pending.current.checking) return;
    show(pending.current.digits.slice(0, -1));
    setError('');
  };

  if (!ready) {
    return (
      <main class="screen screen--center login login--init">
        <img src="/velmora-svg.svg" alt="" width={120} height={120} />
        <p class="login__init">Initialisation...</p>
      </main>
    );
  }

  return (
    <main class="screen login">
      <div class="login__body">
        <section class="login__brand">
          <img class="login__logo" src="/velmora-svg.svg" alt="" width={140} height={140} />
          <h1 class="login__title">{auth.productTitle}</h1>
          <p class="login__tagline">{auth.tagline}</p>
        </section>
        <section class="card login__card" aria-label="Authentification">
          <h2 class="login__heading">Authentification</h2>
          <p class="login__prompt">
            <span class="login__badge">PIN</span>
            Entrez votre code PIN
          </p>
          <div class="login__dots" data-testid="pin-dots" data-count={digits.length}>
            {Array.from({ length: PIN_LENGTH }, (_, i) => (
              <span class={`login__box${i < digits.length ? ' login__box--filled' : ''}`}>
                {i < digits.length && <span class="login__dot" />}
              </span>
            ))}
            <span class="login__checking">{checking && <Spinner label="Vérification du code" />}</span>
          </div>
          <div class="login__keys">
            {KEYS.map((key) => (
              <button type="button" class="login__key" onClick={() => press(key)}>
                {key}
              </button>
            ))}
            <button type="button" class="login__key login__key--soft" onClick={clear}>
              CLR
            </button>
            <button type="button" class="login__key" onClick={() => press('0')}>
              0
            </button>
            <button
              type="button"
              class="login__key login__key--soft"
              aria-label="Effacer le dernier chiffre"
              onClick={erase}
            >
              <BinIcon />
            </button>
          </div>
          <div class="login__error-slot">
            {error && (
              <p class="error-box login__error" role="alert">
                {error}
              </p>
            )}
          </div>
        </section>
      </div>
      <footer class="login__footer">
        <span>
          v{auth.displayVersion} • {auth.productTitle}
        </span>
        <TerminalStatus />
      </footer>
    </main>
  );
}
