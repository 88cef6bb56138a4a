import { useEffect, useRef, useState } from 'preact/hooks';
import { type ChannelState, PushChannel } from './events';

/** The page's one connection to the push channel, started by main.tsx. */
export const pushChannel = new PushChannel();

/** Runs handler for every push event of that name while the component is shown. */
export function usePushEvent(event: string, handler: (data: unknown) => void): void {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => pushChannel.on(event, (data) => latest.current(data)), [event]);
}

export function useChannelState(): ChannelState {
  const [state, setState] = useState(pushChannel.state);
  useEffect(() => {
    setState(pushChannel.state);
    return pushChannel.onState(setState);
  }, []);
  return state;
}
