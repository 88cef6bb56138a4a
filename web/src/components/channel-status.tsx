import { useChannelState } from '../api/push';
import type { ChannelState } from '../api/events';

const LABELS: Record<ChannelState, string> = {
  open: 'Terminal connecté',
  connecting: 'Connexion au terminal…',
  closed: 'Terminal hors ligne',
};

/** A small dot with a word: whether the screens hear the terminal's announcements. */
export function ChannelStatus() {
  const state = useChannelState();
  return (
    <span class={`channel-status channel-status--${state}`} data-state={state}>
      <span class="channel-status__dot" aria-hidden="true" />
      {LABELS[state]}
    </span>
  );
}
