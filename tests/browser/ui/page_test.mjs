// twserve's web page in Debian's headless Chromium, driven by puppeteer-core:
// a sample uploaded and shown as HTML in the sandboxed frame, then as text,
// its download byte for byte the server's answer, the JSON format's metadata
// in the table, a file name that looks like markup shown as text, the
// server's error for a body over --max-bytes, and a server with a token (the
// prompt, a wrong token, the right one).
//
// Usage: node page_test.mjs --twserve PATH --samples DIR --modules DIR --work DIR
//                           [--screenshots DIR]
// Exit 0 when every check passes, 1 with the failures.
import {createRequire} from 'node:module';
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const STEP_MS = 20000; // the longest any one step may take
const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const name of ['twserve', 'samples', 'modules', 'work']) {
  if (!args[name]) {
    console.error(`page_test: --${name} is needed`);
    process.exit(2);
  }
  args[name] = path.resolve(args[name]);
}
if (args.screenshots) args.screenshots = path.resolve(args.screenshots);
const CHROMIUM = process.env.KQ_CHROMIUM || '/usr/bin/chromium';
const MAX_BYTES = 3000; // letter.tw in a form fits, report.tw does not

let puppeteer;
try {
  puppeteer = createRequire(path.join(args.modules, 'package.json'))('puppeteer-core');
} catch (e) {
  console.error(`page_test: puppeteer-core is not installed in ${args.modules} (tests/browser/ui/install_modules.sh installs it): ${e.message}`);
  process.exit(1);
}

const failures = [];
function check(ok, what) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) failures.push(what);
}

// A twserve on a free loopback port; resolves once it says where it listens.
function startServer(...extra) {
  return new Promise((resolve, reject) => {
    const child = spawn(args.twserve, ['--listen', '127.0.0.1:0', ...extra], {stdio: ['ignore', 'pipe', 'pipe']});
    let out = '';
    let err = '';
    const timer = setTimeout(() => reject(new Error('twserve did not start: ' + err)), STEP_MS);
    child.stderr.on('data', (d) => { err += d; });
    child.stdout.on('data', (d) => {
      out += d;
      const line = out.match(/^listening on (.*):(\d+)\n/);
      if (line) {
        clearTimeout(timer);
        resolve({child, base: `http://${line[1]}:${line[2]}`});
      }
    });
    child.on('exit', (code) => reject(new Error(`twserve exited ${code}: ${err}`)));
  });
}

function stopServer(server) {
  return new Promise((resolve) => {
    if (server.child.exitCode !== null) return resolve();
    const timer = setTimeout(() => server.child.kill('SIGKILL'), STEP_MS);
    server.child.on('exit', () => { clearTimeout(timer); resolve(); });
    server.child.kill('SIGTERM');
  });
}

// The server's own answer to a PUT of a file: {status, bytes, type}.
async function serverAnswer(base, file, query, token) {
  const headers = token ? {Authorization: 'Bearer ' + token} : {};
  const response = await fetch(`${base}/convert?${query}`, {method: 'PUT', body: fs.readFileSync(file), headers,
                                                              signal: AbortSignal.timeout(STEP_MS)});
  return {status: response.status, bytes: Buffer.from(await response.arrayBuffer()),
          type: response.headers.get('content-type')};
}

const squeeze = (text) => text.replace(/\s+/g, ' ').trim();

async function openPage(browser, base) {
  const page = await browser.newPage();
  page.setDefaultTimeout(STEP_MS);
  await page.setViewport({width: 1280, height: 900});
  const pageErrors = [];
  page.on('pageerror', (e) => pageErrors.push(e.message));
  // An error answer is logged as a failed load; that is no fault of the page.
  page.on('console', (m) => {
    if (m.type() === 'error' && !m.text().startsWith('Failed to load resource')) pageErrors.push(m.text());
  });
  await page.goto(base + '/', {waitUntil: 'load'});
  await page.waitForSelector('#format:not([disabled]) option');
  return {page, pageErrors};
}

// The text of the shown entry's frame once it has loaded a converted page.
async function frameText(page) {
  await page.waitForSelector('#html-view:not([hidden])');
  const url = await page.$eval('#html-view', (f) => f.src);
  const deadline = Date.now() + STEP_MS;
  for (;;) {
    const frame = page.frames().find((f) => f.url() === url);
    if (frame) {
      const text = await frame.evaluate(() => document.readyState === 'complete' && document.body ? document.body.innerText : null);
      if (text !== null) return text;
    }
    if (Date.now() > deadline) throw new Error('the frame did not load ' + url);
    await new Promise((r) => setTimeout(r, 50));
  }
}

async function shownText(page, selector) {
  await page.waitForSelector(selector + ':not([hidden])');
  return page.$eval(selector, (el) => el.textContent);
}

async function screenshot(page, name) {
  if (!args.screenshots) return;
  fs.mkdirSync(args.screenshots, {recursive: true});
  await page.screenshot({path: path.join(args.screenshots, name + '.png'), fullPage: true});
}

async function waitForFile(file) {
  const deadline = Date.now() + STEP_MS;
  while (!fs.existsSync(file)) {
    if (Date.now() > deadline) throw new Error('no download at ' + file);
    await new Promise((r) => setTimeout(r, 50));
  }
  // Chromium writes to a .crdownload file and renames it when done.
  return fs.readFileSync(file);
}

async function plainServer(browser, work) {
  const server = await startServer('--max-bytes', String(MAX_BYTES));
  try {
    const letter = path.join(args.samples, 'letter.tw');
    const {page, pageErrors} = await openPage(browser, server.base);

    const formats = await page.$$eval('#format option', (options) => options.map((o) => o.value));
    check(['text', 'html', 'json', 'markdown', 'raw'].every((f) => formats.includes(f)),
          'the format list comes from the server: ' + formats.join(' '));

    await (await page.$('#files')).uploadFile(letter);
    const expectedText = (await serverAnswer(server.base, letter, 'format=text')).bytes.toString('utf8');
    const rendered = await frameText(page);
    check(squeeze(rendered) === squeeze(expectedText), 'the HTML in the frame shows the text of letter.tw');
    const sandbox = await page.$eval('#html-view', (f) => f.getAttribute('sandbox'));
    check(sandbox === '', 'the frame is sandboxed without scripts or the page\'s origin');
    await screenshot(page, 'page-html');

    await page.select('#format', 'text');
    await page.waitForFunction(() => !document.querySelector('#text-view').hidden);
    check(await shownText(page, '#text-view') === expectedText, 'the text format is shown as it is in the <pre>');

    const downloads = path.join(work, 'downloads');
    fs.mkdirSync(downloads, {recursive: true});
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
    const name = await page.$eval('#download', (a) => a.download);
    check(name === 'letter.txt', 'the download is named from the stem and the format: ' + name);
    await page.click('#download');
    const downloaded = await waitForFile(path.join(downloads, name));
    check(downloaded.equals(Buffer.from(expectedText, 'utf8')), 'the downloaded file is the server\'s answer byte for byte');

    await page.select('#format', 'json');
    await page.waitForFunction(() => !document.querySelector('#metadata').hidden &&
                                     document.querySelector('#metadata').textContent.includes('words'));
    const rows = Object.fromEntries(await page.$$eval('#metadata tr', (trs) =>
      trs.map((tr) => [tr.cells[0].textContent, tr.cells[1].textContent])));
    const json = JSON.parse((await serverAnswer(server.base, letter, 'format=json')).bytes.toString('utf8'));
    check(rows.words === String(json.metadata.words) && rows['commands.layout'] === String(json.metadata.commands.layout) &&
          rows['X-Text-End'] === json.metadata.text_end,
          'the metadata table shows the JSON format\'s metadata and the headers');
    await screenshot(page, 'page-json');

    // A file name is text, never markup.
    const odd = path.join(work, '<b id="injected">odd.tw');
    fs.copyFileSync(letter, odd);
    await (await page.$('#files')).uploadFile(odd);
    await page.waitForFunction(() => document.querySelector('#result-name').textContent.includes('odd'));
    check(await page.$('#injected') === null &&
          (await page.$eval('#result-name', (h) => h.textContent)) === path.basename(odd),
          'a file name that looks like markup is shown as text');

    // Two documents dropped at once: both listed and converted, the first shown.
    const tables = path.join(args.samples, 'tables.tw');
    await page.evaluate((files) => {
      const transfer = new DataTransfer();
      for (const [name, bytes] of files) transfer.items.add(new File([new Uint8Array(bytes)], name));
      document.querySelector('#drop').dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true}));
    }, [['dropped letter.tw', [...fs.readFileSync(letter)]], ['dropped tables.tw', [...fs.readFileSync(tables)]]]);
    await page.waitForFunction(() => Array.from(document.querySelectorAll('#documents .state'))
      .slice(-2).every((s) => s.textContent === 'converted to json'));
    const listed = await page.$$eval('#documents .name', (names) => names.map((n) => n.textContent));
    const tablesJson = (await serverAnswer(server.base, tables, 'format=json')).bytes.toString('utf8');
    await page.click('#documents li:last-child button');
    await page.waitForFunction(() => document.querySelector('#result-name').textContent === 'dropped tables.tw');
    check(listed.slice(-2).join('|') === 'dropped letter.tw|dropped tables.tw' &&
          await shownText(page, '#text-view') === tablesJson,
          'two documents dropped at once are both converted, each shown when chosen');

    // The server's error, in its own words.
    const report = path.join(args.samples, 'report.tw');
    const refusal = await serverAnswer(server.base, report, 'format=json');
    const error = JSON.parse(refusal.bytes.toString('utf8'));
    await (await page.$('#files')).uploadFile(report);
    await page.waitForFunction(() => document.querySelector('#result-name').textContent === 'report.tw' &&
                                     !document.querySelector('#result-error').hidden);
    const shown = await shownText(page, '#result-error');
    check(refusal.status === 413 && shown === `${error.error} (413)`, 'a body over --max-bytes shows the server\'s error: ' + shown);
    await screenshot(page, 'page-error');
    check(pageErrors.length === 0, 'no script error or policy violation on the page: ' + pageErrors.join('; '));
    await page.close();
  } finally {
    await stopServer(server);
  }
}

async function tokenServer(browser, work) {
  const token = 'a token 0f 7e57';
  const tokenFile = path.join(work, 'token');
  fs.writeFileSync(tokenFile, token + '\n');
  const server = await startServer('--token-file', tokenFile);
  try {
    const letter = path.join(args.samples, 'letter.tw');
    const {page, pageErrors} = await openPage(browser, server.base);
    await page.select('#format', 'markdown');
    await (await page.$('#files')).uploadFile(letter);
    const needed = await shownText(page, '#token-reason');
    const unauthorized = await serverAnswer(server.base, letter, 'format=markdown');
    check(!(await page.$eval('#token-form', (f) => f.hidden)) &&
          needed === JSON.parse(unauthorized.bytes.toString('utf8')).error + ' (401)',
          'without a token the page asks for one, in the server\'s words: ' + needed);
    await screenshot(page, 'page-token');
    await page.type('#token', 'not the token');
    await page.click('#token-form button');
    await page.waitForFunction(() => !document.querySelector('#token-form').hidden &&
                                     document.querySelector('#token-reason').textContent.includes('wrong'));
    const wrong = await serverAnswer(server.base, letter, 'format=markdown', 'not the token');
    check(await page.$eval('#token-reason', (p) => p.textContent) ===
          JSON.parse(wrong.bytes.toString('utf8')).error + ' (401)', 'a wrong token is refused and asked for again');
    await page.type('#token', token);
    await page.click('#token-form button');
    await page.waitForFunction(() => !document.querySelector('#text-view').hidden);
    const expected = (await serverAnswer(server.base, letter, 'format=markdown', token)).bytes.toString('utf8');
    check(await shownText(page, '#text-view') === expected && await page.$eval('#token-form', (f) => f.hidden),
          'with the token entered the conversion is shown');
    check(pageErrors.length === 0, 'no script error on the page with a token: ' + pageErrors.join('; '));
    await page.close();
  } finally {
    await stopServer(server);
  }
}

async function main() {
  fs.mkdirSync(args.work, {recursive: true});
  const work = fs.mkdtempSync(path.join(args.work, 'run-'));
  const launchArgs = ['--disable-gpu', '--no-first-run', '--disable-background-networking',
                      '--disable-component-update', '--disable-sync'];
  if (process.getuid && process.getuid() === 0) launchArgs.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: CHROMIUM, headless: true, args: launchArgs,
                                          userDataDir: path.join(work, 'profile'), timeout: STEP_MS,
                                          protocolTimeout: STEP_MS});
  try {
    await plainServer(browser, work);
    await tokenServer(browser, work);
  } finally {
    await browser.close();
    fs.rmSync(work, {recursive: true, force: true});
  }
}

main().then(() => {
  console.log(failures.length ? `${failures.length} failed` : 'every check passed');
  process.exit(failures.length ? 1 : 0);
}, (e) => {
  console.error('page_test: ' + (e.stack || e.message));
  process.exit(1);
});
