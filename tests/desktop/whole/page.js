// The whole program as a page sees it. The test writes config.json beside
// this page to choose what the page does; everything the page learns it
// records as one task ("<scenario>:<JSON>"), which the test reads from the
// database. The capture panel loads this page too, and stays quiet.
import { post, record } from './bridge.js';
import * as channels from './channels.js';

const within = (promise, ms) =>
  Promise.race([promise, new Promise((resolve) => setTimeout(() => resolve({ timedOut: true }), ms))]);

const unsupported = (reply) => typeof reply.error === 'string' && reply.error.includes('Unsupported native channel');

// Every channel once, with an empty payload, one after the other.
const everyChannel = async () => {
  const sent = [];
  const refused = [];
  const unanswered = [];
  for (const channel of channels.all) {
    if (channels.waitsOrEnds.has(channel)) continue;
    sent.push(channel);
    const reply = await within(post(channel, {}), 20000);
    if (reply.timedOut) unanswered.push(channel);
    else if (unsupported(reply)) refused.push(channel);
  }
  return { sent: sent.length, unsupported: refused, unanswered };
};

// The subscription fetch against the test's loopback server, and the calendar
// folder: import, then a change written back to each kind.
const sources = async (config) => {
  const fetched = await post('fetch_url', { url: config.url });
  const refusedURL = await post('fetch_url', { input: { url: 'ftp://127.0.0.1/x' } });
  const imported = await post('sync_apple_sources', {});
  const completed = await post('writeback_apple_task', {
    input: { source: 'apple-reminders', external_id: config.reminder, change: 'complete' },
  });
  const retitled = await post('writeback_apple_task', {
    source: 'apple-calendar', external_id: config.event, change: 'update_fields', title: '  Renamed event ',
  });
  const again = await post('sync_apple_sources', { sources: ['calendar'] });
  return { fetched, refusedURL, imported, completed, retitled, again };
};

// The window's GTK theme follows the page's: WebKit reports GTK's dark
// variant to the page as its preferred colour scheme, so the page reads the
// setting back here.
const theme = async () => {
  const prefersDark = () => matchMedia('(prefers-color-scheme: dark)').matches;
  const announce = async (name) => {
    await post('app_event', { event: 'theme_changed', payload: { theme: name } });
    for (let waited = 0; waited < 5000 && prefersDark() !== (name === 'dark'); waited += 50) {
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return prefersDark();
  };
  const before = prefersDark();
  const dark = await announce('dark');
  const light = await announce('light');
  return { before, dark, light };
};

const scenarios = { everyChannel, sources, theme };

if (new URLSearchParams(location.search).get('capture') !== '1') {
  (async () => {
    const config = await (await fetch('config.json')).json();
    const outcome = await scenarios[config.scenario](config);
    await record(`${config.scenario}:${JSON.stringify(outcome)}`);
  })();
}
