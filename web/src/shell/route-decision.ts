// Where a location leads, decided by the terminal's route table and guards (auth.route): either
// a screen to draw or a place to go instead. The screens never decide it themselves.
import { callAction } from '../api/client';

export interface RouteDecision {
  screen: string;
  redirect: string;
}

export async function resolveRoute(path: string): Promise<RouteDecision> {
  const answer = await callAction<Partial<RouteDecision> | null>('auth.route', { path });
  return {
    screen: typeof answer?.screen === 'string' ? answer.screen : '',
    redirect: typeof answer?.redirect === 'string' ? answer.redirect : '',
  };
}
