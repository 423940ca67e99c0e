// Runs before main in the node programs (the command line and the tests):
// they see the real environment, as a native program does, so that
// PILLARS_PREFS, XDG_DATA_HOME and HOME say where the files are.
var Module = typeof Module !== 'undefined' ? Module : {};
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  for (var name in process.env) {
    ENV[name] = process.env[name];
  }
});
