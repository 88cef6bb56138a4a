import { ErrorBoundary } from './components/error-boundary';
import { AppShell } from './shell/app-shell';

// The shell asks the terminal where each location leads; its screens live under screens/.
export function App() {
  return (
    <ErrorBoundary>
      <AppShell />
    </ErrorBoundary>
  );
}
