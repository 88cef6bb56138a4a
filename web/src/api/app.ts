import { ApiError, callAction, UNREADABLE_MESSAGE } from './client';

export interface AppInfo {
  title: string;
  version: string;
}

export async function fetchAppInfo(): Promise<AppInfo> {
  const info = await callAction<Partial<AppInfo> | null>('app.info');
  if (typeof info?.title !== 'string' || typeof info.version !== 'string') {
    throw new ApiError(200, UNREADABLE_MESSAGE);
  }
  return { title: info.title, version: info.version };
}
