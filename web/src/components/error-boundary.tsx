import { Component, type ComponentChildren } from 'preact';

interface State {
  error: unknown;
}

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === 'string' ? error : '';
}

/** The page-level catch: a screen that throws while drawing shows this card, not a blank page. */
export class ErrorBoundary extends Component<{ children: ComponentChildren }, State> {
  override state: State = { error: null };

  static override getDerivedStateFromError(error: unknown): State {
    return { error: error ?? new Error('unknown') };
  }

  override componentDidCatch(error: unknown, info: unknown): void {
    console.error('[ErrorBoundary] Uncaught error:', error, info);
  }

  override render() {
    const { error } = this.state;
    if (error === null) return this.props.children;
    const message = messageOf(error);
    return (
      <main class="screen screen--center">
        <section class="card error-card" role="alert">
          <div class="error-card__sign" aria-hidden="true">
            !
          </div>
          <h1 class="error-card__title">Erreur inattendue</h1>
          <p>Une erreur s'est produite. Veuillez recharger la page ou reessayer.</p>
          {message && <pre class="error-card__detail">{message}</pre>}
          <div class="button-row">
            <button type="button" class="btn btn--primary" onClick={() => this.setState({ error: null })}>
              Reessayer
            </button>
            <button
              type="button"
              class="btn"
              onClick={() => {
                this.setState({ error: null });
                window.location.reload();
              }}
            >
              Recharger
            </button>
          </div>
        </section>
      </main>
    );
  }
}
