export function Spinner({ label }: { label?: string }) {
  return <span class="spinner" role="status" aria-label={label ?? 'Chargement'} />;
}
