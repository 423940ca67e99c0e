// Runs before the game's main. The saves (the store) and the analytics live
// under /save, an IndexedDB mount that is read in full before the game
// starts and written through to IndexedDB after every save and when the page
// is hidden or left. One tab at a time owns the saves: see web/README.md
// ("Saves in the browser"). The page's address may ask for a fixed-frame
// session with a picture at its end (?frames=N&seed=N&screenshot=1).
var Module = typeof Module !== 'undefined' ? Module : {};

(function () {
  var saveRoot = '/save';
  var storeName = 'FILE_DATA';
  // The lock a tab holds for as long as it owns the saves.
  var ownerLock = 'pillars-saves';
  // Said between the tabs of the site: a tab that lost the saves says when
  // it has stopped writing.
  var channelName = 'pillars-saves';

  var owner = false; // this tab owns the saves and may write them
  var frozen = false; // frozen by the browser, and not yet sure it still owns them
  var broken = false; // IndexedDB failed: play on, keep nothing
  var db = null; // IndexedDB's /save, open while this tab owns it
  var written = {}; // path -> what was last written of it (mtime, size, mode)
  var remoteKeys = {}; // the paths IndexedDB holds, as far as this tab wrote them

  function notice(kind, text, button, action) {
    if (typeof Module['pillarsNotice'] === 'function') {
      Module['pillarsNotice'](kind, text, button, action);
    }
  }

  function progressLost(why) {
    if (broken) {
      return;
    }
    broken = true;
    console.warn('pillars: progress cannot be kept in this browser: ' + why);
    notice('warning', 'Progress cannot be kept in this browser (' + why + '). You can play on, ' +
      'but nothing you win is saved.');
  }

  // The files under the mount, as IDBFS lays them out in IndexedDB: every
  // folder and file by its full path.
  function localFiles() {
    var found = {};
    var check = [saveRoot];
    while (check.length) {
      var dir = check.pop();
      FS.readdir(dir).forEach(function (name) {
        if (name === '.' || name === '..') {
          return;
        }
        var path = dir + '/' + name;
        var stat = FS.stat(path);
        found[path] = stat;
        if (FS.isDir(stat.mode)) {
          check.push(path);
        }
      });
    }
    return found;
  }

  // Writes what changed under the mount to IndexedDB in one transaction,
  // begun at once, so that a page closed right after still has it sent. A
  // tab that does not own the saves writes nothing: its copy may be stale.
  function writeThrough() {
    if (!owner || broken || db === null || frozen) {
      return;
    }
    var local;
    var tx;
    try {
      local = localFiles();
      tx = db.transaction([storeName], 'readwrite');
    } catch (e) {
      progressLost(String(e));
      return;
    }
    var sent = {};
    var changed = false;
    try {
      var files = tx.objectStore(storeName);
      Object.keys(local).forEach(function (path) {
        var stat = local[path];
        var isFile = FS.isFile(stat.mode);
        // The store's own files are always sent: two saves within one
        // millisecond leave the same time on a file of the same size.
        var mark = stat.mtime.getTime() + ':' + stat.size + ':' + stat.mode;
        sent[path] = mark;
        if (written[path] === mark && !(isFile && path.indexOf('prefs.sqlite3') >= 0)) {
          return;
        }
        var entry = { 'timestamp': stat.mtime, 'mode': stat.mode };
        if (isFile) {
          entry['contents'] = MEMFS.getFileDataAsTypedArray(FS.lookupPath(path).node);
        }
        files.put(entry, path);
        changed = true;
      });
      Object.keys(remoteKeys).forEach(function (path) {
        if (!(path in local)) {
          files.delete(path);
          changed = true;
        }
      });
    } catch (e) {
      // A full disk, a closed database: nothing of this write is kept.
      try {
        tx.abort();
      } catch (ignored) {
        // already ended
      }
      progressLost(String(e));
      return;
    }
    tx.oncomplete = function () {
      written = sent;
      remoteKeys = sent;
    };
    tx.onabort = function () {
      progressLost(String(tx.error || 'a write to IndexedDB was cut off'));
    };
    if (changed && typeof tx.commit === 'function') {
      tx.commit();
    }
  }
  Module['pillarsWriteBack'] = writeThrough;

  // Reads IndexedDB's copy into the mount, then lets the game start; on a
  // failure the game starts all the same, on an empty mount.
  function readSaves(done) {
    var finished = false;
    function finish(err) {
      if (finished) {
        return;
      }
      finished = true;
      if (err) {
        progressLost(String(err));
      } else {
        db = IDBFS.dbs[saveRoot] || null;
        if (db === null) {
          progressLost('IndexedDB did not open');
        } else {
          db.onversionchange = function () {
            db.close();
            db = null;
            progressLost('the saves were changed by another version of the game');
          };
          remoteKeys = {};
          var local = localFiles();
          Object.keys(local).forEach(function (path) {
            remoteKeys[path] = true;
            written[path] = local[path].mtime.getTime() + ':' + local[path].size + ':' + local[path].mode;
          });
        }
      }
      done();
    }
    try {
      if (typeof indexedDB === 'undefined' || indexedDB === null) {
        finish('IndexedDB is not available');
        return;
      }
      FS.syncfs(true, function (err) {
        finish(err || null);
      });
    } catch (e) {
      finish(e);
    }
  }

  var channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel(channelName) : null;
  var released = null; // resolves when the previous owner says it stopped

  // This tab lost the saves to another: it stops writing and playing, and
  // offers to take them back.
  function lostSaves() {
    if (!owner) {
      return;
    }
    owner = false;
    if (db !== null) {
      db.close();
      db = null;
    }
    if (channel !== null) {
      channel.postMessage('stopped');
    }
    console.log('pillars: the game was opened in another tab; this one stopped');
    if (typeof Module['pauseMainLoop'] === 'function') {
      Module['pauseMainLoop']();
    }
    var audio = Module['SDL2'] && Module['SDL2'].audioContext;
    if (audio && typeof audio.suspend === 'function') {
      audio.suspend();
    }
    notice('elsewhere', 'The game is now open in another tab. Nothing more is saved here.', 'Play here',
      function () {
        // A fresh start that takes the saves over, with what the other tab kept.
        sessionStorage.setItem('pillars-take-over', '1');
        location.reload();
      });
  }

  // Asks for the saves: `steal` takes them from the tab that has them.
  // Resolves true once this tab owns them, false when another tab has them.
  function takeSaves(steal) {
    if (typeof navigator === 'undefined' || !navigator.locks) {
      console.log('pillars: this browser cannot tell its tabs apart; every tab writes the saves');
      owner = true;
      return Promise.resolve(true);
    }
    return new Promise(function (resolve) {
      navigator.locks.request(ownerLock, steal ? { steal: true } : { ifAvailable: true }, function (lock) {
        if (lock === null) {
          resolve(false);
          return undefined;
        }
        owner = true;
        resolve(true);
        // Held until the tab goes, or another takes it.
        return new Promise(function () {});
      }).catch(function () {
        lostSaves();
      });
    });
  }

  // A lock of this tab's own, held while it lives, to tell its holds from
  // other tabs' in the lock manager's answer.
  var tabLock = 'pillars-tab-' + Math.random().toString(36).slice(2) + Date.now().toString(36);
  if (typeof navigator !== 'undefined' && navigator.locks) {
    navigator.locks.request(tabLock, function () {
      return new Promise(function () {});
    });
  }

  // A tab the browser froze may have lost the saves meanwhile, and hears
  // of it only after it thaws: it writes nothing until the lock manager
  // says the saves are still its own.
  function thawed() {
    if (!frozen) {
      return;
    }
    if (!owner || typeof navigator === 'undefined' || !navigator.locks) {
      frozen = false;
      return;
    }
    navigator.locks.query().then(function (state) {
      var held = state.held || [];
      var mine = held.filter(function (l) { return l.name === tabLock; })[0];
      var holder = held.filter(function (l) { return l.name === ownerLock; })[0];
      frozen = false;
      if (!mine || !holder || holder.clientId !== mine.clientId) {
        lostSaves();
        return;
      }
      writeThrough();
    }, function () {
      frozen = false;
      lostSaves();
    });
  }
  if (typeof document !== 'undefined') {
    document.addEventListener('freeze', function () {
      frozen = true;
    });
    document.addEventListener('resume', thawed);
  }

  // After taking the saves from another tab: wait until it says it stopped
  // writing (a frozen or closed tab says nothing: not past a second).
  function previousOwnerStopped() {
    return new Promise(function (resolve) {
      if (channel === null) {
        resolve();
        return;
      }
      var timer = setTimeout(resolve, 1000);
      released = function () {
        clearTimeout(timer);
        resolve();
      };
    });
  }
  if (channel !== null) {
    channel.onmessage = function (event) {
      if (event.data === 'stopped' && released !== null) {
        var go = released;
        released = null;
        go();
      }
    };
  }

  // Only these words of the address reach the command line, and only as
  // whole numbers.
  function argumentsFromAddress() {
    var args = [];
    if (typeof location === 'undefined') {
      return args;
    }
    var query = new URLSearchParams(location.search);
    var frames = query.get('frames');
    var seed = query.get('seed');
    var pause = query.get('pause');
    if (seed !== null && /^[0-9]{1,19}$/.test(seed)) {
      args.push('--seed', seed);
    }
    if (frames !== null && /^[0-9]{1,9}$/.test(frames)) {
      args.push('--frames', frames);
      if (query.get('screenshot') === '1') {
        args.push('--screenshot', '/screenshot.png');
      }
      if (pause !== null && /^[0-9]{1,9}$/.test(pause)) {
        Module['pillarsPauseFrame'] = Number(pause);
      }
    }
    return args;
  }

  Module['arguments'] = Module['arguments'] || argumentsFromAddress();

  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    ENV['XDG_DATA_HOME'] = saveRoot + '/data';
    ENV['XDG_STATE_HOME'] = saveRoot + '/state';
    ENV['XDG_CONFIG_HOME'] = saveRoot + '/config';
    // The lines a watcher of the page reads: buttons and score as they change.
    ENV['PILLARS_TRACE_UI'] = '1';
    // The remote configuration the page names (its own copy beside it,
    // unless the operator names another).
    var remote = typeof document !== 'undefined' && document.querySelector('meta[name="pillars-remote-config"]');
    if (remote && remote.content) {
      ENV['PILLARS_REMOTE_CONFIG'] = new URL(remote.content, location.href).href;
    }
    FS.mkdir(saveRoot);
    FS.mount(IDBFS, {}, saveRoot);
    addRunDependency('pillars-saves');
    function start() {
      readSaves(function () {
        removeRunDependency('pillars-saves');
      });
    }
    function takeOver() {
      notice('starting', 'Taking the game over from the other tab…');
      // Listening before the lock is taken: the other tab may say it
      // stopped before this one hears that it has the lock.
      var stopped = previousOwnerStopped();
      takeSaves(true).then(function () {
        return stopped;
      }).then(function () {
        notice(null);
        start();
      });
    }
    var asked = false;
    try {
      asked = sessionStorage.getItem('pillars-take-over') === '1';
      sessionStorage.removeItem('pillars-take-over');
    } catch (e) {
      // no session storage: ask as usual
    }
    if (asked) {
      takeOver();
      return;
    }
    takeSaves(false).then(function (got) {
      if (got) {
        start();
        return;
      }
      console.log('pillars: the game is open in another tab');
      notice('elsewhere', 'The game is open in another tab. Play here instead? The other tab stops.',
        'Play here', takeOver);
    });
  });

  // A hidden page may be closed without another word: the game saves (see
  // app/web/WindowLoop.cpp), and what is on the mount is written now.
  function hiding() {
    if (owner && typeof Module['pillarsBeforeHide'] === 'function') {
      Module['pillarsBeforeHide']();
    }
    writeThrough();
  }
  // The game pauses a run when its window loses the focus. A page hidden
  // without a blur, or shown again with the focus but without its focus
  // event (Chromium does both), would leave the game believing the
  // opposite: the page says it itself.
  var blurred = false;
  if (typeof document !== 'undefined') {
    window.addEventListener('blur', function () { blurred = true; });
    window.addEventListener('focus', function () { blurred = false; });
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'hidden') {
        if (!blurred) {
          window.dispatchEvent(new FocusEvent('blur'));
        }
        hiding();
      } else if (blurred && document.hasFocus()) {
        window.dispatchEvent(new FocusEvent('focus'));
      }
    });
    window.addEventListener('pagehide', hiding);
  }

  // The picture written at the end of a fixed-frame session, as PNG bytes,
  // or null before it is written.
  Module['pillarsScreenshot'] = function () {
    try {
      return FS.readFile('/screenshot.png');
    } catch (e) {
      return null;
    }
  };
  // Whether this tab owns the saves (for the page's tests).
  Module['pillarsOwnsSaves'] = function () {
    return owner && !broken;
  };
})();
