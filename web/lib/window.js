// The program's one GLUT window, as a page can have it: the canvas.
//
// In full screen the canvas fills the viewport and follows it; the page
// also asks the browser for full screen, which the browser grants only
// after a user gesture (a key press) or with the user's permission. Out of
// full screen the canvas has the size and the place on the page that the
// program last asked for. Each change of size reaches the program's reshape
// callback, once.
//
// Emscripten's GLUT departs from that: the page's title stays its own,
// glutPositionWindow does nothing, and leaving full screen restores the size
// the canvas had before, after the program has set a new one.

var ShapesWindow = {
  $emscriptenGlutCreateWindow: LibraryManager.library.glutCreateWindow,
  $emscriptenGlutCreateWindow__deps: LibraryManager.library.glutCreateWindow__deps || [],

  $shapesWindow__deps: ['$GLUT', '$Browser'],
  $shapesWindow: {
    full: false,
    // Out of full screen: where the canvas's top-left is on the page, and
    // its size.
    x: 0,
    y: 0,
    width: 0,
    height: 0,

    // Puts the canvas where the mode says; tells the program of a new size,
    // or of the current one when `always`.
    fit: function(always) {
      var canvas = Module['canvas'];
      var x = 0, y = 0, width = window.innerWidth, height = window.innerHeight;
      if (!shapesWindow.full) {
        x = shapesWindow.x;
        y = shapesWindow.y;
        width = shapesWindow.width;
        height = shapesWindow.height;
      }
      canvas.style.left = x + 'px';
      canvas.style.top = y + 'px';
      if (!always && canvas.width == width && canvas.height == height) return;
      Browser.setCanvasSize(width, height, true);
      if (GLUT.reshapeFunc) {
        {{{ makeDynCall('vii', 'GLUT.reshapeFunc') }}}(width, height);
      }
    },

    // Asks the browser for full screen where it may grant it: during a user
    // gesture, or with the user's permission to go full screen without one.
    // Otherwise the viewport is the screen, and asking would only earn a
    // warning in the console.
    enterFullscreen: function() {
      var root = document.documentElement;
      if (document.fullscreenElement || !root.requestFullscreen) return;
      function ask() {
        root.requestFullscreen().catch(function() {});
      }
      if (navigator.userActivation && navigator.userActivation.isActive) {
        ask();
      } else if (navigator.permissions) {
        navigator.permissions.query({name: 'fullscreen', allowWithoutGesture: true})
          .then(function(status) { if (status.state == 'granted') ask(); }, function() {});
      }
    },

    leaveFullscreen: function() {
      if (document.fullscreenElement) document.exitFullscreen().catch(function() {});
    },
  },

  glutCreateWindow__deps: ['$emscriptenGlutCreateWindow', '$shapesWindow'],
  glutCreateWindow: function(title) {
    var id = emscriptenGlutCreateWindow(title);
    document.title = UTF8ToString(title);
    var canvas = Module['canvas'];
    canvas.style.position = 'fixed';
    shapesWindow.width = canvas.width;
    shapesWindow.height = canvas.height;
    window.addEventListener('resize', function() {
      if (shapesWindow.full && !ABORT) shapesWindow.fit(false);
    });
    return id;
  },

  glutFullScreen__deps: ['$shapesWindow'],
  glutFullScreen: function() {
    shapesWindow.full = true;
    shapesWindow.fit(false);
    shapesWindow.enterFullscreen();
  },

  glutReshapeWindow__deps: ['$shapesWindow'],
  glutReshapeWindow: function(width, height) {
    shapesWindow.full = false;
    shapesWindow.width = width;
    shapesWindow.height = height;
    shapesWindow.leaveFullscreen();
    shapesWindow.fit(false);
  },

  glutPositionWindow__deps: ['$shapesWindow'],
  glutPositionWindow: function(x, y) {
    shapesWindow.full = false;
    shapesWindow.x = x;
    shapesWindow.y = y;
    shapesWindow.leaveFullscreen();
    shapesWindow.fit(false);
  },

  // The window is shown: the program hears of its size, as GLUT tells every
  // new window, and the first frame is drawn.
  glutMainLoop__deps: ['$shapesWindow', 'glutPostRedisplay'],
  glutMainLoop: function() {
    shapesWindow.fit(true);
    _glutPostRedisplay();
    throw 'unwind';
  },
};

mergeInto(LibraryManager.library, ShapesWindow);
