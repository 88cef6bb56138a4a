// The screens' only way to the terminal: POST /api/<area>.<action> with a JSON object, answered
// by JSON. The UI server refuses state-changing requests without the X-Velmora-Request header,
// and the session cookie only travels on same-origin requests.

export class ApiError extends Error {
  /** HTTP status of the refusal; 0 when the terminal could not be reached at all. */
  readonly status: number;

  constructor(status: number, message: string) {
    super(message);
    this.name = 'ApiError';
    this.status = status;
  }
}

export const UNREACHABLE_MESSAGE = 'Terminal injoignable';
export const UNREADABLE_MESSAGE = 'Réponse illisible du terminal';

const ACTION_NAME = /^[a-z][A-Za-z0-9_]*(\.[a-z][A-Za-z0-9_]*)+$/;

function errorText(status: number, body: unknown): string {
  if (body !== null && typeof body === 'object' && 'error' in body) {
    const error = (body as { error: unknown }).error;
    if (typeof error === 'string' && error.trim() !== '') return error;
  }
  return `Erreur du terminal (${status})`;
}

function parseJson(text: string): { ok: true; value: unknown } | { ok: false } {
  try {
    return { ok: true, value: JSON.parse(text) };
  } catch {
    return { ok: false };
  }
}

/**
 * Runs one terminal action. Resolves with the action's JSON answer; rejects with an ApiError
 * whose message is fit to show (the terminal's own French text for a refusal).
 */
export async function callAction<T>(name: string, input: object = {}): Promise<T> {
  // Names are fixed in the code; refusing odd ones keeps a typo from turning into another path.
  if (!ACTION_NAME.test(name)) throw new Error(`Invalid action name: ${name}`);

  let response: Response;
  try {
    response = await fetch(`/api/${name}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Velmora-Request': '1' },
      body: JSON.stringify(input),
      credentials: 'same-origin',
      cache: 'no-store',
    });
  } catch (error) {
    console.error(`Action ${name} failed:`, error);
    throw new ApiError(0, UNREACHABLE_MESSAGE);
  }

  let text: string;
  try {
    text = await response.text();
  } catch (error) {
    console.error(`Action ${name} failed:`, error);
    throw new ApiError(0, UNREACHABLE_MESSAGE);
  }
  const parsed = text === '' ? { ok: false as const } : parseJson(text);

  if (!response.ok) {
    throw new ApiError(response.status, errorText(response.status, parsed.ok ? parsed.value : null));
  }
  if (!parsed.ok) throw new ApiError(response.status, UNREADABLE_MESSAGE);
  return parsed.value as T;
}
