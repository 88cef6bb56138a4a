// The logged-in state as the terminal reports it (auth.state): who is logged in, what the role may
// do, the current service and the page language. The screens only read it; every rule stays in
// the terminal, which also pushes a fresh copy ("auth.state") on each change.
import { useEffect, useState } from 'preact/hooks';
import { callAction } from '../api/client';
import { pushChannel } from '../api/push';

export interface AuthUser {
  id: string;
  name: string;
  role: string;
  roleLabel: string;
}

export interface CashSessionView {
  id: string;
  status: string;
  userName?: string;
  openedAt?: string;
  startTime?: string;
  lastActivityAt?: string;
  orderCount?: number;
  totalSales?: number;
}

export interface AuthState {
  isAuthenticated: boolean;
  user: AuthUser | null;
  capabilities: string[];
  isManager: boolean;
  currentSession: CashSessionView | null;
  language: string;
  pageLanguage: string;
  productTitle: string;
  tagline: string;
  displayVersion: string;
}

let current: AuthState | null = null;
const listeners = new Set<(state: AuthState | null) => void>();

function isAuthState(value: unknown): value is AuthState {
  if (value === null || typeof value !== 'object') return false;
  const v = value as Partial<AuthState>;
  return typeof v.isAuthenticated === 'boolean' && Array.isArray(v.capabilities);
}

/** Takes a state the terminal sent (an action's answer or a push); anything else is ignored. */
export function setAuthState(value: unknown): void {
  if (!isAuthState(value)) return;
  current = value;
  for (const listener of [...listeners]) listener(current);
}

export function getAuthState(): AuthState | null {
  return current;
}

export async function refreshAuthState(): Promise<AuthState | null> {
  setAuthState(await callAction<unknown>('auth.state'));
  return current;
}

let pushSubscribed = false;

/** The current state, kept fresh by the push channel; null until the first answer. */
export function useAuthState(): AuthState | null {
  const [state, setState] = useState<AuthState | null>(current);
  useEffect(() => {
    if (!pushSubscribed) {
      pushSubscribed = true;
      pushChannel.on('auth.state', setAuthState);
    }
    listeners.add(setState);
    setState(current);
    return () => {
      listeners.delete(setState);
    };
  }, []);
  return state;
}
