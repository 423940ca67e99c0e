// Runs before the game's main. The saves (the store) and the analytics live
// under /save, an IndexedDB mount that is read in full before the game
// starts and written back after every save and when the page is hidden or
// left. The page's address may ask for a fixed-frame session with a picture
// at its end (?frames=N&seed=N&screenshot=1): see web/README.md.
var Module = typeof Module !== 'undefined' ? Module : {};

(function () {
  var saveRoot = '/save';
  var syncing = false;
  var again = false;

  // One write-back at a time; a save made meanwhile asks for one more.
  function writeBack() {
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) {
        console.error('pillars: the saves could not be written to IndexedDB: ' + err);
      }
      if (again) {
        again = false;
        writeBack();
      }
    });
  }
  Module['pillarsWriteBack'] = writeBack;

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
    if (seed !== null && /^[0-9]{1,19}$/.test(seed)) {
      args.push('--seed', seed);
    }
    if (frames !== null && /^[0-9]{1,9}$/.test(frames)) {
      args.push('--frames', frames);
      if (query.get('screenshot') === '1') {
        args.push('--screenshot', '/screenshot.png');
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
    FS.mkdir(saveRoot);
    FS.mount(IDBFS, {}, saveRoot);
    addRunDependency('pillars-saves');
    FS.syncfs(true, function (err) {
      if (err) {
        console.error('pillars: the saves could not be read from IndexedDB: ' + err);
      }
      removeRunDependency('pillars-saves');
    });
  });

  // A hidden page may be closed without another word: the game saves (see
  // app/web/WindowLoop.cpp), and what is on the mount is written back now.
  function hiding() {
    if (typeof Module['pillarsBeforeHide'] === 'function') {
      Module['pillarsBeforeHide']();
    }
    writeBack();
  }
  if (typeof document !== 'undefined') {
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'hidden') {
        hiding();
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
})();
