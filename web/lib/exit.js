// exit() ends the program.
//
// Emscripten keeps the runtime alive while GLUT's idle loop has a timer
// pending, so exit() only throws: the frames go on, and when it is called
// from a key callback the throw escapes into the page as an uncaught error.
// Here exit() stops every callback, leaves the browser's full screen, tells
// the page the status (Module.onExit), and unwinds quietly.

var ShapesExit = {
  $emscriptenGlutInit: LibraryManager.library.glutInit,
  $emscriptenGlutInit__deps: LibraryManager.library.glutInit__deps || [],

  exit__deps: ['$GLUT'],
  exit: function(code) {
    EXITSTATUS = code;
    // Timers, frames and events that come later find the program gone.
    ABORT = true;
    GLUT.idleFunc = GLUT.displayFunc = GLUT.reshapeFunc = null;
    GLUT.keyboardFunc = GLUT.keyboardUpFunc = GLUT.specialFunc = GLUT.specialUpFunc = null;
    GLUT.mouseFunc = GLUT.motionFunc = GLUT.passiveMotionFunc = null;
    if (document.fullscreenElement) document.exitFullscreen().catch(function() {});
    if (Module['onExit']) Module['onExit'](code);
    throw new ExitStatus(code);
  },

  // GLUT calls the program from the page's input events directly; the
  // throw that ends exit() stops there.
  glutInit__deps: ['$emscriptenGlutInit', '$GLUT'],
  glutInit: function(argcp, argv) {
    ['onKeydown', 'onKeyup', 'onMousemove', 'onMouseButtonDown', 'onMouseButtonUp',
     'onMouseWheel'].forEach(function(name) {
      var handler = GLUT[name];
      GLUT[name] = function(event) {
        try {
          handler(event);
        } catch (e) {
          if (!(e instanceof ExitStatus)) throw e;
        }
      };
    });
    emscriptenGlutInit(argcp, argv);
  },
};

mergeInto(LibraryManager.library, ShapesExit);
