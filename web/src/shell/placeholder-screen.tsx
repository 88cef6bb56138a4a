import { useState } from 'preact/hooks';
import { callAction } from '../api/client';
import { navigate } from '../router/router';
import type { AuthState, CashSessionView } from './auth-state';
import { setAuthState } from './auth-state';

const TITLES: Record<string, string> = {
  cashier: 'Caisse',
  products: 'Produits',
  settings: 'Paramètres',
  'admin-tools': 'Administration',
};

function timeOf(iso: string | undefined): string {
  if (!iso) return '';
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return '';
  return date.toLocaleTimeString('fr-FR', { hour: '2-digit', minute: '2-digit' });
}

function ServiceLine({ session }: { session: CashSessionView | null }) {
  if (!session) return <p class="placeholder__service">Aucun service ouvert</p>;
  const opened = timeOf(session.openedAt ?? session.startTime);
  return (
    <p class="placeholder__service" data-testid="current-service">
      Service en cours{opened && ` depuis ${opened}`} · {session.orderCount ?? 0} commande
      {(session.orderCount ?? 0) === 1 ? '' : 's'}
    </p>
  );
}

/** Stands in for a screen that is not built yet: who is logged in and the current service. */
export function PlaceholderScreen({ screen, auth }: { screen: string; auth: AuthState }) {
  const [leaving, setLeaving] = useState(false);
  const logout = () => {
    setLeaving(true);
    callAction<{ state?: unknown; next?: string }>('auth.logout').then(
      (answer) => {
        setAuthState(answer.state);
        navigate(answer.next || '/');
      },
      (error: unknown) => {
        console.error('Logout error:', error);
        setLeaving(false);
      },
    );
  };
  return (
    <main class="screen placeholder" data-screen={screen}>
      <header class="placeholder__bar">
        <span class="placeholder__brand">{auth.productTitle}</span>
        <span class="placeholder__user" data-testid="current-user">
          {auth.user?.name} <span class="placeholder__role">{auth.user?.roleLabel}</span>
        </span>
        <button type="button" class="btn" disabled={leaving} onClick={logout}>
          Deconnexion
        </button>
      </header>
      <section class="card placeholder__card">
        <h1 class="placeholder__title">{TITLES[screen] ?? screen}</h1>
        <ServiceLine session={auth.currentSession} />
        <p class="placeholder__note">Cet écran arrive bientôt.</p>
      </section>
    </main>
  );
}
