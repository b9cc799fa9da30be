// The page's side of the game: its storage, console lines, canvas placement, first-touch sound and the
// hooks a test or a player's tools read (window.munchPunch).
(function () {
  const status = document.getElementById('status');
  const canvas = document.getElementById('canvas');
  const page = {
    started: false,        // the first frame is drawn (or start-up failed: see exitCode)
    exitCode: null,
    firstFrameMs: null,    // since the page began loading
    storeSaves: 0,         // copies of the store that reached the browser's storage
    storeErrors: 0,
    dump: () => JSON.parse(Module.UTF8ToString(Module._mp_web_dump())),
    frameStats: () => JSON.parse(Module.UTF8ToString(Module._mp_web_frame_stats())),
    pressPoint: (name) => JSON.parse(Module.ccall('mp_web_press_point', 'string', ['string'], [name])),
  };
  window.munchPunch = page;

  function show(text, failed) {
    status.textContent = text;
    status.className = failed ? 'failed' : '';
    status.style.display = text ? 'block' : 'none';
  }

  Module.canvas = canvas;
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  canvas.addEventListener('webglcontextlost', (e) => {
    e.preventDefault();
    show('The graphics stopped; reload the page.', true);
  });
  // The game's log: errors and warnings keep their weight in the console.
  Module.print = (line) => console.log(line);
  Module.printErr = (line) => {
    if (line.startsWith('[error]')) console.error(line);
    else if (line.startsWith('[warning]')) console.warn(line);
    else console.log(line);
  };
  Module.setStatus = (text) => {
    if (page.started) return;
    const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
    show(m ? 'Loading… ' + Math.round(100 * m[1] / m[2]) + '%' : (text ? 'Loading…' : 'Starting…'));
  };
  Module.onAbort = (what) => {
    page.started = true;
    page.exitCode = -1;
    show('The game stopped: ' + what, true);
  };

  // The game's code and files come gzip-compressed (index.wasm.gz, and assets.pack from pack_assets.py).
  // Both downloads start at once; the code compiles as it streams in, and the game starts when both are in.
  function fail(what, e) {
    console.error('[error] the game\'s ' + what + ' did not load: ' + (e && e.message || e));
    page.started = true;
    page.exitCode = -1;
    show('The game\'s ' + what + ' did not load; reload the page.', true);
  }
  const loading = {};  // bytes in and announced, by file, for the progress line
  function progress(url, got, total) {
    loading[url] = [got, total];
    let g = 0, t = 0;
    for (const k in loading) { g += loading[k][0]; t += loading[k][1]; }
    // A server that compressed a file again hands over more bytes than it announced.
    if (t && !page.started) show('Loading… ' + Math.min(99, Math.round(100 * g / t)) + '%');
  }
  // The body of a file, unzipped on the way in; a server may have unzipped it already (page.js looks at
  // the bytes, not the headers).
  async function fetchUnzipped(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ': ' + response.status + ' ' + response.statusText);
    const total = Number(response.headers.get('Content-Length')) || 0;
    const reader = response.body.getReader();
    let got = 0, head = new Uint8Array(0);
    const take = (part) => {
      if (!part.done) { got += part.value.length; progress(url, got, total); }
      return part;
    };
    while (head.length < 2) {
      const part = take(await reader.read());
      if (part.done) break;
      const joined = new Uint8Array(head.length + part.value.length);
      joined.set(head);
      joined.set(part.value, head.length);
      head = joined;
    }
    const zipped = head[0] === 0x1f && head[1] === 0x8b;
    let body = new ReadableStream({
      start: (c) => { if (head.length) c.enqueue(head); },
      pull: (c) => reader.read().then((part) => {
        take(part);
        if (part.done) c.close();
        else c.enqueue(part.value);
      }),
      cancel: (why) => reader.cancel(why),
    });
    if (zipped) body = body.pipeThrough(new DecompressionStream('gzip'));
    return body;
  }

  Module.instantiateWasm = (imports, receive) => {
    fetchUnzipped('index.wasm.gz')
      .then((body) => WebAssembly.instantiateStreaming(new Response(body, { headers: { 'Content-Type': 'application/wasm' } }), imports))
      .then((made) => receive(made.instance, made.module), (e) => fail('code', e));
    return {};  // the toolchain waits for receive()
  };

  const bundle = fetchUnzipped('assets.pack')
    .then((body) => new Response(body).arrayBuffer())
    .then((buffer) => unbundle(new Uint8Array(buffer), 'assets.pack'));
  bundle.catch(() => {});  // reported where it is used
  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    addRunDependency('bundle');
    bundle.then((files) => {
      for (const file of files) {  // (the toolchain's JS optimiser takes no destructuring in a loop)
        FS.mkdirTree(file.path.substring(0, file.path.lastIndexOf('/')));
        FS.writeFile(file.path, file.bytes, { canOwn: true });
      }
      removeRunDependency('bundle');
    }, (e) => fail('files', e));
  });

  // "MPPACK01", the index's length (4 bytes, little-endian), the index ([[path, size], ...] as JSON),
  // then the files' bytes one after the other.
  function unbundle(bytes, url) {
    const broken = (why) => new Error(url + ' is not a whole bundle (' + why + ')');
    if (bytes.length < 12 || new TextDecoder().decode(bytes.subarray(0, 8)) !== 'MPPACK01') throw broken('no bundle mark');
    const indexLength = new DataView(bytes.buffer, bytes.byteOffset + 8, 4).getUint32(0, true);
    if (12 + indexLength > bytes.length) throw broken('the index runs past the end');
    const index = JSON.parse(new TextDecoder().decode(bytes.subarray(12, 12 + indexLength)));
    const files = [];
    let at = 12 + indexLength;
    for (const entry of index) {
      const path = entry[0], size = entry[1];
      if (typeof path !== 'string' || !path.startsWith('/') || path.includes('..') || !(size >= 0) || at + size > bytes.length)
        throw broken('bad entry ' + JSON.stringify(entry));
      files.push({ path: path, bytes: bytes.subarray(at, at + size) });
      at += size;
    }
    if (at !== bytes.length) throw broken('bytes past the last file');
    return files;
  }

  // Progress and settings live under /data, kept in the browser's storage across reloads.
  Module.preRun.push(() => {
    FS.mkdir('/data');
    try {
      FS.mount(IDBFS, {}, '/data');
    } catch (e) {
      console.warn('no browser storage: progress lasts until the page closes', e);
      return;
    }
    addRunDependency('store');
    FS.syncfs(true, (err) => {
      if (err) console.warn('the stored progress could not be read', err);
      else copied = storeStamp();
      removeRunDependency('store');
    });
  });

  // What the store folder holds, by name, size and time of writing (to the millisecond): the store
  // (with its write-ahead log) is copied only when this changed since the last copy.
  function storeStamp() {
    const parts = [];
    const walk = (dir) => {
      for (const name of FS.readdir(dir)) {
        if (name === '.' || name === '..') continue;
        const path = dir + '/' + name;
        const st = FS.stat(path);
        if (FS.isDir(st.mode)) walk(path);
        else parts.push(path + ':' + st.size + ':' + st.mtime.getTime());
      }
    };
    try { walk('/data'); } catch (e) { return null; }
    return parts.join('|');
  }
  let copied = null;       // the stamp of the last copy that reached the storage
  let saving = false, again = false;
  // Called by the game after it wrote its settings; one copy at a time, a later ask runs after it.
  Module.mpSaveStore = () => {
    if (saving) { again = true; return; }
    const stamp = storeStamp();
    if (stamp === null || stamp === copied) return;
    saving = true;
    FS.syncfs(false, (err) => {
      saving = false;
      if (err) { page.storeErrors++; console.error('[error] progress could not be stored: ' + err); }
      else { page.storeSaves++; copied = stamp; }
      if (again) { again = false; Module.mpSaveStore(); }
    });
  };

  Module.mpPlaceCanvas = (x, y, w, h) => {
    canvas.style.left = x + 'px';
    canvas.style.top = y + 'px';
    canvas.style.width = w + 'px';
    canvas.style.height = h + 'px';
  };

  Module.mpStarted = (ms, code) => {
    page.started = true;
    page.exitCode = code;
    if (code === 0) { page.firstFrameMs = ms; show(''); }
    else show('The game could not start (code ' + code + '); the console says why.', true);
  };

  // Browsers keep a page silent until it is touched; the game opens its sound at the first touch and
  // this wakes the browser's audio in the touch itself.
  function wakeAudio() {
    const sdl = Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state === 'suspended') sdl.audioContext.resume();
  }
  for (const type of ['pointerdown', 'touchend', 'mousedown', 'keydown'])
    document.addEventListener(type, wakeAudio, { capture: true, passive: true });
})();
