// The page of twserve: converts TotalWord documents through this server's
// /convert and shows them. Everything that comes from a file or the server
// (names, texts, metadata, errors) is set as text, never as markup; an HTML
// conversion is shown in a sandboxed frame without scripts.
'use strict';

const state = {
  formats: [],        // from the OpenAPI document: {name, mediaType, extension, binary}
  documents: [],      // {file, li, results: Map(key -> result or error)}
  shown: null,        // the document on view
  token: null,        // kept here only, sent as Authorization: Bearer
  tokenWaiters: [],   // conversions waiting for a token
  queue: Promise.resolve(),
  frameUrl: null,
  downloadUrl: null,
};

const $ = (id) => document.getElementById(id);

function setText(el, text) {
  el.textContent = text;
  el.hidden = text === '';
}

// The format list and the code pages, as the server describes its API.
function loadApi() {
  return request('GET', '/openapi.json', null, 'json').then((answer) => {
    if (answer.status !== 200) throw new Error(errorText(answer));
    const parameters = answer.body.components.parameters;
    state.formats = parameters.format['x-formats'];
    fillSelect($('format'), state.formats.map((f) => [f.name, f.name]), 'html');
    const codepage = parameters.codepage.schema;
    fillSelect($('codepage'), codepage.enum.map((c) => [c, c]), codepage.default);
    $('files').disabled = false;
  });
}

function fillSelect(select, items, chosen) {
  for (const [value, label] of items) {
    const option = document.createElement('option');
    option.value = value;
    option.textContent = label;
    option.selected = value === chosen;
    select.appendChild(option);
  }
  select.disabled = false;
}

// One request; resolves with {status, headers(name), body} whatever the
// status, rejects only when no answer came.
function request(method, url, body, responseType, onUpload) {
  return new Promise((resolve, reject) => {
    const xhr = new XMLHttpRequest();
    xhr.open(method, url);
    xhr.responseType = responseType;
    xhr.timeout = 10 * 60 * 1000;
    if (state.token !== null) xhr.setRequestHeader('Authorization', 'Bearer ' + state.token);
    if (onUpload) xhr.upload.onprogress = (e) => e.lengthComputable && onUpload(e.loaded / e.total);
    xhr.onload = () => resolve({
      status: xhr.status,
      header: (name) => xhr.getResponseHeader(name),
      body: xhr.response,
    });
    xhr.onerror = () => reject(new Error('the server could not be reached'));
    xhr.ontimeout = () => reject(new Error('the server did not answer in time'));
    xhr.send(body);
  });
}

// The server's own words for a failed answer: its JSON error when it sent
// one, else the status.
function errorText(answer) {
  let parsed = answer.body;
  try {
    if (parsed instanceof ArrayBuffer) parsed = JSON.parse(new TextDecoder().decode(parsed));
  } catch (e) {
    parsed = null;
  }
  if (parsed && typeof parsed.error === 'string') return parsed.error + ' (' + answer.status + ')';
  return 'the server answered ' + answer.status;
}

// Resolves once a token has been entered; the reason is the server's error.
function askToken(reason) {
  setText($('token-reason'), reason);
  $('token-form').hidden = false;
  $('token').focus();
  return new Promise((resolve) => state.tokenWaiters.push(resolve));
}

function tokenEntered(event) {
  event.preventDefault();
  state.token = $('token').value.trim();
  $('token').value = '';
  $('token-form').hidden = true;
  const waiters = state.tokenWaiters;
  state.tokenWaiters = [];
  for (const resolve of waiters) resolve();
}

function formatNamed(name) {
  return state.formats.find((f) => f.name === name);
}

function chosenKey() {
  return $('format').value + '/' + $('codepage').value;
}

// Converts a document in the chosen format, asking for a token as often as
// the server says one is needed or wrong.
async function convert(doc, key) {
  const [formatName, codepage] = key.split('/');
  const format = formatNamed(formatName);
  let url = '/convert?format=' + encodeURIComponent(format.name) + '&codepage=' + encodeURIComponent(codepage);
  if (format.name === 'html') url += '&standalone=true';
  for (;;) {
    const form = new FormData();
    form.append('file', doc.file, doc.file.name);
    progress(doc, 0);
    const answer = await request('POST', url, form, 'arraybuffer', (part) => progress(doc, part));
    if (answer.status === 401) {
      showState(doc, 'waiting for a token');
      await askToken(errorText(answer));
      continue;
    }
    if (answer.status !== 200) return {error: errorText(answer)};
    const type = answer.header('Content-Type') || format.mediaType;
    return {
      format,
      bytes: answer.body,
      blob: new Blob([answer.body], {type}),
      headers: ['X-Bytes-In', 'X-Chars-Out', 'X-Text-End']
        .map((name) => [name, answer.header(name)]).filter(([, value]) => value !== null),
    };
  }
}

function progress(doc, part) {
  doc.progress = part;
  showState(doc, part < 1 ? 'sending ' + Math.round(part * 100) + '%' : 'converting');
  if (state.shown === doc) {
    $('progress').hidden = false;
    $('progress').value = part;
  }
}

function showState(doc, text) {
  doc.stateText.textContent = text;
  if (state.shown === doc) setText($('result-state'), text);
}

// Conversions run one after the other.
function enqueue(doc, key) {
  if (doc.results.has(key) || doc.pending === key) return;
  doc.pending = key;
  doc.li.classList.remove('failed');
  doc.stateText.textContent = 'waiting';
  state.queue = state.queue.then(async () => {
    let result;
    try {
      result = await convert(doc, key);
    } catch (e) {
      result = {error: e.message};
    }
    doc.results.set(key, result);
    doc.pending = null;
    doc.li.classList.toggle('failed', Boolean(result.error));
    doc.stateText.textContent = result.error ? 'failed' : 'converted to ' + result.format.name;
    if (state.shown === doc) render(doc);
  });
}

function addFiles(files) {
  if (state.formats.length === 0) return; // the format list has not come yet
  const key = chosenKey();
  let first = null;
  for (const file of files) {
    const li = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    const name = document.createElement('span');
    name.className = 'name';
    name.textContent = file.name;
    const stateText = document.createElement('span');
    stateText.className = 'state';
    button.append(name, stateText);
    li.appendChild(button);
    $('documents').appendChild(li);
    const doc = {file, li, stateText, results: new Map(), pending: null};
    button.addEventListener('click', () => show(doc));
    state.documents.push(doc);
    enqueue(doc, key);
    if (!first) first = doc;
  }
  if (first) show(first);
}

function show(doc) {
  state.shown = doc;
  for (const d of state.documents) d.li.classList.toggle('shown', d === doc);
  enqueue(doc, chosenKey());
  render(doc);
}

function clearView() {
  if (state.frameUrl) URL.revokeObjectURL(state.frameUrl);
  if (state.downloadUrl) URL.revokeObjectURL(state.downloadUrl);
  state.frameUrl = state.downloadUrl = null;
  const frame = $('html-view');
  frame.hidden = true;
  frame.removeAttribute('src');
  setText($('text-view'), '');
  setText($('result-error'), '');
  $('download').hidden = true;
  $('metadata').hidden = true;
  $('metadata').tBodies[0].replaceChildren();
}

function render(doc) {
  $('result').hidden = false;
  $('result-name').textContent = doc.file.name;
  clearView();
  const result = doc.results.get(chosenKey());
  if (!result) {
    $('progress').hidden = false;
    $('progress').value = doc.progress || 0;
    setText($('result-state'), doc.stateText.textContent);
    return;
  }
  $('progress').hidden = true;
  if (result.error) {
    setText($('result-state'), '');
    setText($('result-error'), result.error);
    return;
  }
  setText($('result-state'), result.format.name + ', ' + result.bytes.byteLength + ' bytes');
  const rows = result.headers.slice();
  if (result.format.mediaType === 'text/html') {
    state.frameUrl = URL.createObjectURL(result.blob);
    $('html-view').src = state.frameUrl;
    $('html-view').hidden = false;
  } else {
    const text = new TextDecoder().decode(result.bytes);
    setText($('text-view'), text);
    $('text-view').hidden = false;
    if (result.format.mediaType === 'application/json') rows.push(...metadataRows(text));
  }
  fillMetadata(rows);
  state.downloadUrl = URL.createObjectURL(result.blob);
  const link = $('download');
  link.href = state.downloadUrl;
  link.download = stem(doc.file.name) + result.format.extension;
  link.textContent = 'Download ' + link.download;
  link.hidden = false;
}

// The JSON format's metadata, flattened: "commands.layout", lists joined.
function metadataRows(text) {
  let metadata;
  try {
    metadata = JSON.parse(text).metadata;
  } catch (e) {
    return [];
  }
  const rows = [];
  const walk = (prefix, value) => {
    if (value && typeof value === 'object' && !Array.isArray(value)) {
      for (const [k, v] of Object.entries(value)) walk(prefix ? prefix + '.' + k : k, v);
    } else {
      rows.push([prefix, Array.isArray(value) ? value.join(', ') : String(value)]);
    }
  };
  if (metadata && typeof metadata === 'object') walk('', metadata);
  return rows;
}

function fillMetadata(rows) {
  const body = $('metadata').tBodies[0];
  for (const [name, value] of rows) {
    const tr = document.createElement('tr');
    const th = document.createElement('th');
    th.scope = 'row';
    th.textContent = name;
    const td = document.createElement('td');
    td.textContent = value;
    tr.append(th, td);
    body.appendChild(tr);
  }
  $('metadata').hidden = rows.length === 0;
}

function stem(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name || 'document';
}

function choiceChanged() {
  if (state.shown) show(state.shown);
}

function setUp() {
  const drop = $('drop');
  drop.addEventListener('dragover', (e) => {
    e.preventDefault();
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (e) => {
    e.preventDefault();
    drop.classList.remove('over');
    addFiles(Array.from(e.dataTransfer.files));
  });
  $('files').addEventListener('change', (e) => {
    addFiles(Array.from(e.target.files));
    e.target.value = '';
  });
  $('format').addEventListener('change', choiceChanged);
  $('codepage').addEventListener('change', choiceChanged);
  $('token-form').addEventListener('submit', tokenEntered);
  loadApi().catch((e) => setText($('page-error'), 'The server\'s list of formats could not be read: ' + e.message));
}

setUp();
