// The page's moments: #t=SECONDS opens the run paused on the picture the native run shows at
// that emulated time, rebuilt from power-on with the same settings and key script; Step, the
// timeline, -1 s / +1 s and the fragment seek (back by a rebuild, forward by running on);
// Share writes the moment into the address; Record makes a clip of the canvas. Live keys
// join the run's key script, so that rebuilds and shared links give them again.
// page.js creates it with window.vkrMoments(page) before the first run.
'use strict';
window.vkrMoments = (page) => {
  const element = (id) => document.getElementById(id);
  const stepButton = element('step');
  const backButton = element('back-second');
  const forwardButton = element('forward-second');
  const timeline = element('timeline');
  const timelineValue = element('timeline-value');
  const shareButton = element('share');
  const recordButton = element('record');
  const cancelButton = element('cancel-seek');
  const note = element('moment-note');

  const NS = 1e9;
  const MS_NS = 1e6;
  const LONGEST_NS = 3600 * NS;  // the latest moment a link may name
  const SHOW_PROGRESS_MS = 1000;  // a seek that lasts longer offers Cancel
  // Parameters that other sites add to the links they pass on: Share leaves them out.
  const TRACKING = /^(utm_.*|fbclid|gclid|dclid|msclkid|mc_cid|mc_eid|igshid|yclid|_ga)$/i;

  // Seconds as links give them: decimal digits with an optional fraction of up to 9 digits.
  function secondsToNs(text) {
    const parts = /^(\d*)(?:\.(\d{1,9}))?$/.exec(text);
    if (!parts || (parts[1] === '' && parts[2] === undefined)) return null;
    if (parts[1].length > 5) return Infinity;  // beyond any moment a link may name
    return Number(parts[1] || '0') * NS + Number((parts[2] || '').padEnd(9, '0'));
  }
  // The other way, exact: "12.5", "3", "0.000000001".
  function nsText(ns) {
    const fraction = String(ns % NS).padStart(9, '0').replace(/0+$/, '');
    return fraction ? `${Math.floor(ns / NS)}.${fraction}` : String(Math.floor(ns / NS));
  }
  const secondsShown = (ns) => (ns / NS).toFixed(3);

  const untilValues = page.query.getAll('until');
  const untilNs = untilValues.length === 1 ? secondsToNs(untilValues[0]) : null;

  // The moment named by a fragment ("t=12.5"): null when it names none, else { ns, text } or
  // { error }.
  function momentOfFragment(hash) {
    const values = new URLSearchParams(hash.replace(/^#/, '')).getAll('t');
    if (values.length === 0) return null;
    if (values.length > 1) {
      return { error: `t is given ${values.length} times (${values.map((v) => JSON.stringify(v)).join(', ')}); give it once` };
    }
    const text = values[0];
    const ns = secondsToNs(text);
    if (ns === null) return { error: `t=${text}: not a number of seconds; give one such as t=12.5` };
    if (ns > LONGEST_NS) return { error: `t=${text}: give a moment from 0 to 3600 seconds` };
    if (untilNs !== null && ns > untilNs) {
      return { error: `t=${text}: after the run's time limit (until=${untilValues[0]}); give a moment up to it` };
    }
    return { ns, text };
  }

  // ---- The key script: the link's keys=, then the live keys in the order they came.
  const givenKeys = page.query.getAll('keys');
  let liveItems = [];
  let scriptFull = false;  // live keys came after the script had all the events it may hold
  let scriptEvents = 0;  // the events of the script, the link's and the live ones
  const SCRIPT_EVENTS = 4096;  // what the emulated keyboard takes at power-on

  function keyScript() {
    if (liveItems.length === 0) return givenKeys;
    return [[...givenKeys.filter((keys) => keys !== ''), ...liveItems].join(',')];
  }
  // A rebuild leaves the old run while keys may be held in it: they go up where it was.
  function releaseHeldKeys(timeNs) {
    const held = new Set();
    for (const item of liveItems) {
      const [, action, name] = item.split(':');
      if (action === 'down') held.add(name);
      else held.delete(name);
    }
    for (const name of held) {
      if (scriptEvents >= SCRIPT_EVENTS) {
        scriptFull = true;
        break;
      }
      liveItems.push(`${nsText(timeNs)}:up:${name}`);
      ++scriptEvents;
    }
  }

  // ---- The run and where it stands. `at`: the refresh the program is at (it waits inside
  // that refresh); `shown`: the refresh on the canvas; `stop`: where the program is to wait
  // ({ number } or { ns }); `seek`: what the page is heading for; `moment`: where it is
  // paused.
  let current = null;
  let at = null;
  let shown = { number: -1, timeNs: 0 };
  let stop = null;
  let seek = null;
  let moment = null;
  let furthestNs = 0;
  let endedNs = null;  // when the run ended, if it has

  // The moment of a refresh: the first whole millisecond at which it is on show, so that a
  // link to it names it in three decimals.
  function momentOf(refresh, nextNs = Infinity) {
    const ms = Math.ceil(refresh.timeNs / MS_NS) * MS_NS;
    return { ns: ms < nextNs ? ms : refresh.timeNs };
  }
  function currentMoment() {
    if (moment) return moment;
    if (seek && seek.ns !== undefined) return { ns: seek.ns, text: seek.text };
    return momentOf(shown, at ? at.nextNs : Infinity);
  }

  function hooksFor(run) {
    const live = () => run === current && !run.over;
    return {
      stopNumber() { return live() && stop && stop.number !== undefined ? stop.number : -1; },
      stopNs() { return live() && stop && stop.ns !== undefined ? stop.ns : -1; },
      waiting(number, timeNs, nextNs, shownNumber, shownNs, stopped) {
        if (!live()) return;
        at = number >= 0 ? { number, timeNs, nextNs } : null;
        shown = { number: shownNumber, timeNs: shownNs };
        furthestNs = Math.max(furthestNs, timeNs);
        if (stopped) arrived();
        else if (seek) showSeekProgress();
        else updateTimeline();
      },
      keyItem(item, events) {
        if (!live()) return;
        liveItems.push(item);
        scriptEvents = events;
      },
      keyScriptFull() { if (live()) scriptFull = true; },
    };
  }

  // The program waits on the stop it was given: the page is paused there.
  function arrived() {
    const target = seek;
    seek = null;
    stop = null;
    cancelButton.hidden = true;
    moment = target && target.ns !== undefined ? { ns: target.ns, text: target.text } : momentOf(shown, at.nextNs);
    page.setPaused(true);
    showTrace();
    updateTimeline();
    updateControls();
  }

  function showTrace() {
    if (page.traceText.hidden) return;
    page.traceText.textContent = page.traceLines().slice(0, shown.number + 1).map((line) => line + '\n').join('');
  }

  function showSeekProgress() {
    if (seek.ns !== undefined && performance.now() - seek.startedMs > SHOW_PROGRESS_MS) cancelButton.hidden = false;
    page.showRunState();
    updateTimeline();
  }

  function seekingText() {
    if (!seek || !at) return '';  // not yet started: loading
    if (seek.ns === undefined) return 'seeking';
    const done = seek.ns > 0 ? Math.min(99, Math.floor((100 * at.timeNs) / seek.ns)) : 0;
    return `seeking ${secondsShown(seek.ns)} s: ${done} %`;
  }

  // Heads for `target` ({ ns, text } or { number }): in the run as it stands when the program
  // has not passed it, else in a new run from power-on.
  function seekTo(target) {
    note.textContent = '';
    const run = page.run();
    if (!run) return;
    if (target.ns !== undefined && endedNs !== null && target.ns >= endedNs) {
      note.textContent = `the program ended at ${secondsShown(endedNs)} s`;
      return;
    }
    const forward = !run.over && at !== null &&
                    (target.number !== undefined ? target.number >= at.number : target.ns >= at.timeNs);
    if (forward) {
      stop = target.number !== undefined ? { number: target.number } : { ns: target.ns };
      seek = { ...target, startedMs: performance.now() };
      moment = null;
      page.setPaused(false);
      page.showRunState();
      updateControls();
    } else {
      if (at) releaseHeldKeys(at.timeNs);
      page.start({ ns: target.ns, text: target.text });
    }
  }

  // -1 s, +1 s and the timeline's keys: forward past the timeline's end too (the run goes on).
  function seekBy(ns) {
    seekTo({ ns: Math.max(0, Math.min(Math.round((currentMoment().ns + ns) / MS_NS) * MS_NS, latestNs())) });
  }
  const latestNs = () => (untilNs !== null ? untilNs : LONGEST_NS);
  // The timeline's end: `until`, else the furthest moment reached so far.
  function limitNs() {
    return untilNs !== null ? untilNs : Math.min(LONGEST_NS, Math.max(furthestNs, endedNs ?? 0));
  }

  // ---- The controls.
  let dragging = false;
  function updateTimeline() {
    const limit = limitNs();
    timeline.max = (limit / NS).toFixed(3);
    if (dragging) return;
    const ns = seek && seek.ns !== undefined ? seek.ns : currentMoment().ns;
    timeline.value = (Math.min(ns, limit) / NS).toFixed(3);
    timelineValue.textContent = `${secondsShown(ns)} s`;
  }

  function updateControls(paused = page.paused()) {
    const run = page.run();
    stepButton.disabled = !(run && !run.over && !seek && paused);
  }

  stepButton.addEventListener('click', () => {
    if (shown.number >= 0) seekTo({ number: shown.number + 1 });
  });
  backButton.addEventListener('click', () => seekBy(-NS));
  forwardButton.addEventListener('click', () => seekBy(NS));
  cancelButton.addEventListener('click', cancelSeek);
  timeline.addEventListener('pointerdown', () => { dragging = true; });
  timeline.addEventListener('pointerup', () => { dragging = false; });
  timeline.addEventListener('input', () => {
    timelineValue.textContent = `${Number(timeline.value).toFixed(3)} s`;
  });
  timeline.addEventListener('change', () => {
    dragging = false;
    seekTo({ ns: Math.round(Number(timeline.value) * 1000) * MS_NS });
  });
  // The timeline's own keys: a tenth of a second, a second with Shift or Page Up/Down, the
  // ends with Home and End.
  const TIMELINE_KEYS = { ArrowLeft: -0.1, ArrowDown: -0.1, ArrowRight: 0.1, ArrowUp: 0.1, PageDown: -1, PageUp: 1 };
  timeline.addEventListener('keydown', (event) => {
    if (event.code in TIMELINE_KEYS) seekBy(TIMELINE_KEYS[event.code] * (event.shiftKey ? 10 : 1) * NS);
    else if (event.code === 'Home') seekTo({ ns: 0 });
    else if (event.code === 'End') seekTo({ ns: limitNs() });
    else return;
    event.preventDefault();
  });

  function cancelSeek() {
    if (!seek) return;
    stop = { number: 0 };  // the next refresh
    seek = { startedMs: seek.startedMs };
    cancelButton.hidden = true;
    page.showRunState();
  }

  // The keys that the timeline acts on stay with it while it has the focus. (The buttons act
  // on none: Space and Enter reach the program, as before.)
  const TIMELINE_OWN_KEYS = new Set(['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End', 'PageUp',
                                     'PageDown']);
  const controlKeeps = (event) => event.target === timeline && TIMELINE_OWN_KEYS.has(event.code);

  // ---- Share: the moment, the settings and the key script in the address.
  function parameterName(item) {
    try {
      return decodeURIComponent(item.split('=')[0].replace(/\+/g, ' '));
    } catch {
      return item;  // a malformed escape: kept as it is
    }
  }
  function sharedLink() {
    const kept = location.search.replace(/^\?/, '').split('&').filter((item) => {
      const name = parameterName(item);
      return item !== '' && name !== 'keys' && !TRACKING.test(name);
    });
    const script = keyScript();
    if (script.length === 1 && script[0] !== '') {  // its characters need no escapes
      kept.push(`keys=${encodeURIComponent(script[0]).replace(/%3A/g, ':').replace(/%2C/g, ',')}`);
    }
    const shared = currentMoment();
    const place = location.origin === 'null' ? location.href.replace(/[?#].*$/, '') : location.origin + location.pathname;
    return `${place}${kept.length > 0 ? '?' + kept.join('&') : ''}#t=${shared.text ?? nsText(shared.ns)}`;
  }
  shareButton.addEventListener('click', () => {
    const link = sharedLink();
    history.replaceState(history.state, '', link);
    const full = scriptFull ? '; the key script was full (4096 events): the keys after that are not in the link, ' +
                              'which may show another picture' : '';
    const copied = navigator.clipboard && navigator.clipboard.writeText ? navigator.clipboard.writeText(link)
                                                                          : Promise.reject(new Error('no clipboard'));
    copied.then(() => { note.textContent = `link copied${full}`; },
                () => { note.textContent = `the link is in the address bar (the browser did not let the page copy it)${full}`; });
  });

  // ---- Record: what the canvas shows, at the display's rate, until pressed again.
  let recorder = null;
  const recordable = typeof MediaRecorder === 'function' && typeof page.canvas.captureStream === 'function';
  if (!recordable) {
    recordButton.disabled = true;
    recordButton.textContent = 'Record: not in this browser';
  }
  recordButton.addEventListener('click', () => {
    if (recorder) {
      recorder.stop();
      return;
    }
    const type = ['video/webm;codecs=vp9', 'video/webm;codecs=vp8', 'video/webm', 'video/mp4']
      .find((t) => MediaRecorder.isTypeSupported(t));
    if (!type) {
      note.textContent = 'this browser records no WebM or MP4';
      return;
    }
    const name = `${page.program}-${secondsShown(currentMoment().ns)}s.${type.startsWith('video/mp4') ? 'mp4' : 'webm'}`;
    const chunks = [];
    const stream = page.canvas.captureStream();
    const startedMs = performance.now();
    recorder = new MediaRecorder(stream, { mimeType: type, videoBitsPerSecond: 8000000 });
    recorder.addEventListener('dataavailable', (event) => { if (event.data.size > 0) chunks.push(event.data); });
    recorder.addEventListener('stop', async () => {
      recorder = null;
      for (const track of stream.getTracks()) track.stop();
      recordButton.textContent = 'Record';
      recordButton.setAttribute('aria-pressed', 'false');
      let blob = new Blob(chunks, { type });
      if (type.startsWith('video/webm')) blob = await withWebmDuration(blob, performance.now() - startedMs);
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    });
    recorder.start(1000);
    recordButton.textContent = 'Stop recording';
    recordButton.setAttribute('aria-pressed', 'true');
  });

  // A recorder's WebM is written live and leaves out its length: the segment's info gets its
  // Duration (in its timecode scale, 1 ms unless it says otherwise), so players show it.
  async function withWebmDuration(blob, durationMs) {
    const bytes = new Uint8Array(await blob.arrayBuffer());
    const number = (from, count) => bytes.subarray(from, from + count).reduce((value, byte) => value * 256 + byte, 0);
    const readId = (p) => {  // an element ID keeps its length marker
      const length = Math.clz32(bytes[p]) - 23;
      return length >= 1 && length <= 4 ? { length, id: number(p, length) } : null;
    };
    const readSize = (p) => {
      const length = Math.clz32(bytes[p]) - 23;
      if (length < 1 || length > 8) return null;
      let value = bytes[p] & (0xff >> length);
      let unknown = value === (0xff >> length);
      for (let i = 1; i < length; ++i) {
        value = value * 256 + bytes[p + i];
        if (bytes[p + i] !== 0xff) unknown = false;
      }
      return { length, value: unknown ? null : value };
    };
    const SEGMENT = 0x18538067, INFO = 0x1549a966, DURATION = 0x4489, TIMECODE_SCALE = 0x2ad7b1;
    let p = 0;
    for (let guard = 0; guard < 8 && p < bytes.length; ++guard) {  // EBML header, then the segment
      const id = readId(p);
      const size = id && readSize(p + id.length);
      if (!size) return blob;
      const body = p + id.length + size.length;
      if (id.id !== SEGMENT) {
        if (size.value === null) return blob;
        p = body + size.value;
        continue;
      }
      for (let q = body; q < bytes.length;) {
        const child = readId(q);
        const childSize = child && readSize(q + child.length);
        if (!childSize || childSize.value === null) return blob;
        const childBody = q + child.length + childSize.length;
        if (child.id !== INFO) {
          q = childBody + childSize.value;
          continue;
        }
        let scaleNs = 1000000;
        for (let r = childBody; r < childBody + childSize.value;) {
          const field = readId(r);
          const fieldSize = field && readSize(r + field.length);
          if (!fieldSize || fieldSize.value === null) return blob;
          const value = r + field.length + fieldSize.length;
          if (field.id === DURATION) return blob;  // it has one
          if (field.id === TIMECODE_SCALE) scaleNs = number(value, fieldSize.value);
          r = value + fieldSize.value;
        }
        // Duration: ID 44 89, size 8 (0x88), a 64-bit float; the info's size is written again
        // as 8 bytes, so that it takes the new field whatever its old length.
        const field = new Uint8Array(11);
        field.set([0x44, 0x89, 0x88]);
        new DataView(field.buffer).setFloat64(3, (durationMs * 1e6) / scaleNs);
        const infoSize = new Uint8Array(8);
        let rest = childSize.value + field.length;
        for (let i = 7; i >= 1; --i, rest = Math.floor(rest / 256)) infoSize[i] = rest % 256;
        infoSize[0] = 0x01;
        const infoEnd = childBody + childSize.value;
        return new Blob([bytes.subarray(0, q + child.length), infoSize, bytes.subarray(childBody, infoEnd), field,
                         bytes.subarray(infoEnd)], { type: blob.type });
      }
      return blob;
    }
    return blob;
  }

  return {
    hooksFor,
    keyScript,
    momentText: () => secondsShown(currentMoment().ns),
    seekingText,
    controlKeeps,
    // Live keys reach the program unless it is heading for a moment.
    takesKeys: () => !seek,
    forgetLiveKeys() {
      liveItems = [];
      scriptFull = false;
      scriptEvents = 0;
    },
    // A new run: playing, or heading for `target`.
    started(run, target) {
      current = run;
      at = null;
      shown = { number: -1, timeNs: 0 };
      moment = null;
      endedNs = null;
      stop = target ? { ns: target.ns } : null;
      seek = target ? { ...target, startedMs: performance.now() } : null;
      cancelButton.hidden = true;
      updateTimeline();
      updateControls();
    },
    ended() {
      endedNs = Math.max(at ? at.timeNs : 0, shown.timeNs);
      if (seek && seek.ns !== undefined) {
        note.textContent = `the program ended at ${secondsShown(endedNs)} s, before ${secondsShown(seek.ns)} s`;
      }
      seek = null;
      stop = null;
      cancelButton.hidden = true;
      moment = null;
      updateTimeline();
      updateControls();
    },
    // The Pause control: while seeking it cancels the seek (true: handled here).
    pauseToggled(pausing) {
      if (seek) {
        cancelSeek();
        return true;
      }
      moment = pausing ? momentOf(shown, at ? at.nextNs : Infinity) : null;
      if (!pausing) stop = null;
      if (pausing) showTrace();
      updateTimeline();
      updateControls(pausing);
      return false;
    },
    // The page's first run: at the fragment's moment, if it names one.
    open() {
      window.addEventListener('hashchange', () => {
        const next = momentOfFragment(location.hash);
        if (!next) return;
        if (next.error) note.textContent = next.error;
        else if (!page.run()) page.start(next);  // the link's own moment was refused
        else seekTo(next);
      });
      const target = momentOfFragment(location.hash);
      if (target && target.error) page.fail(target.error);
      else page.start(target);
    },
  };
};
