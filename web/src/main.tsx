import { render } from 'preact';
import { pushChannel } from './api/push';
import { App } from './app';
import './styles/app.css';

pushChannel.start();

const root = document.getElementById('app');
if (root) render(<App />, root);
