import { ErrorBoundary } from './components/error-boundary';
import { type Route, Router } from './router/router';
import { StartScreen } from './screens/start-screen';

// Screen table. Paths not listed go back to "/".
const routes: Route[] = [{ path: '/', render: () => <StartScreen /> }];

export function App() {
  return (
    <ErrorBoundary>
      <Router routes={routes} fallback="/" />
    </ErrorBoundary>
  );
}
