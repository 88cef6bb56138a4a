// Screen locations live in the fragment of the page address ("#/cashier?todayOrders=1"), as in
// the desktop host, so a reload or the launch redirect to "/#/" never asks the server for a path.

export interface Location {
  /** Always starts with "/", no trailing "/" except for the root. */
  path: string;
  query: URLSearchParams;
}

function decodeSegment(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

export function parseHash(hash: string): Location {
  let rest = hash.startsWith('#') ? hash.slice(1) : hash;
  const mark = rest.indexOf('?');
  const query = new URLSearchParams(mark >= 0 ? rest.slice(mark + 1) : '');
  if (mark >= 0) rest = rest.slice(0, mark);
  const segments = rest
    .split('/')
    .filter((segment) => segment !== '')
    .map(decodeSegment);
  return { path: '/' + segments.join('/'), query };
}

/** The fragment for a path with an optional query ("/admin-tools?tab=users" stays as it is). */
export function hashFor(target: string): string {
  return '#' + (target.startsWith('/') ? target : '/' + target);
}
