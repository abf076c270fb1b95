// The program's one GLUT window, as a page can have it: the canvas.
//
// In full screen the canvas fills the viewport and follows it; the page
// also asks the browser for full screen, which the browser grants only
// after a user gesture (a key press) or with the user's permission. Out of
// full screen the canvas has the size and the place on the page that the
// program last asked for, in CSS pixels. Its drawing buffer has a pixel for
// each of the device's under it, so the scene is as sharp at a device pixel
// ratio of 2 or 3 as at 1; the program's reshape callback hears the
// buffer's size, once for each change of it: a new size, a browser zoom, a
// move to a screen of another ratio.
//
// Emscripten's GLUT departs from that: the page's title stays its own,
// glutPositionWindow does nothing, leaving full screen restores the size
// the canvas had before, after the program has set a new one, and the
// drawing buffer has one pixel per CSS pixel, which the browser then
// stretches. Without WebGL it goes on as if it had a context; here the page
// says that it needs WebGL, and the program stops there.

var ShapesWindow = {
  $emscriptenGlutCreateWindow: LibraryManager.library.glutCreateWindow,
  $emscriptenGlutCreateWindow__deps: LibraryManager.library.glutCreateWindow__deps || [],

  $shapesWindow__deps: ['$GLUT'],
  $shapesWindow: {
    full: false,
    // Out of full screen: where the canvas's top-left is on the page, and
    // its size.
    x: 0,
    y: 0,
    width: 0,
    height: 0,

    // Puts the canvas where the mode says and gives it a drawing buffer of
    // the device pixels under it; tells the program of a new buffer size,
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
      canvas.style.width = width + 'px';
      canvas.style.height = height + 'px';
      var ratio = window.devicePixelRatio || 1;
      shapesWindow.resize(Math.round(width * ratio), Math.round(height * ratio), always);
      shapesWindow.watchRatio();
    },

    // Gives the canvas a drawing buffer of `width` by `height` and tells
    // the program when that is new, or when `always`.
    resize: function(width, height, always) {
      var canvas = Module['canvas'];
      if (!always && canvas.width == width && canvas.height == height) return;
      canvas.width = width;
      canvas.height = height;
      if (GLUT.reshapeFunc) {
        {{{ makeDynCall('vii', 'GLUT.reshapeFunc') }}}(width, height);
      }
    },

    // Where the browser lays the canvas out on device pixels, it says how
    // many it covers; rounding its CSS size can be a pixel off at ratios
    // such as 1.25. A count further off than that is not of this ratio
    // (Chromium's emulation of a ratio reports CSS pixels) and is left out.
    observeDevicePixels: function() {
      if (typeof ResizeObserverEntry == 'undefined' ||
          !('devicePixelContentBoxSize' in ResizeObserverEntry.prototype)) return;
      new ResizeObserver(function(entries) {
        var entry = entries[entries.length - 1];
        var device = entry.devicePixelContentBoxSize[0], css = entry.contentBoxSize[0];
        var ratio = window.devicePixelRatio || 1;
        if (ABORT || Math.abs(device.inlineSize - css.inlineSize * ratio) >= 1 ||
            Math.abs(device.blockSize - css.blockSize * ratio) >= 1) return;
        shapesWindow.resize(device.inlineSize, device.blockSize, false);
      }).observe(Module['canvas'], {box: 'device-pixel-content-box'});
    },

    // Fits the canvas again when the device pixel ratio changes: a zoom, or
    // the window moved to another screen, which need not resize the window.
    ratioQuery: null,
    watchRatio: function() {
      var query = '(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)';
      if (!window.matchMedia || (shapesWindow.ratioQuery && shapesWindow.ratioQuery.media == query)) {
        return;
      }
      var list = window.matchMedia(query);
      if (shapesWindow.ratioQuery) shapesWindow.ratioQuery.onchange = null;
      shapesWindow.ratioQuery = list;
      list.onchange = function() {
        if (!ABORT) shapesWindow.fit(false);
      };
    },

    // No WebGL: the page says so in one line, and nothing of the program
    // runs any more.
    withoutWebGL: function() {
      ABORT = true;
      Module['canvas'].hidden = true;
      var keys = document.getElementById('keys');
      if (keys) keys.hidden = true;
      var notice = document.getElementById('nowebgl');
      if (notice) notice.hidden = false;
      throw 'unwind';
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
  // A new window has the viewport's size, with its drawing buffer of the
  // device pixels under it before its context is made: a program that goes
  // full screen at once keeps that buffer instead of resizing the new
  // context's, which costs more than making it at that size.
  glutCreateWindow: function(title) {
    var canvas = Module['canvas'];
    canvas.style.position = 'fixed';
    shapesWindow.width = window.innerWidth;
    shapesWindow.height = window.innerHeight;
    shapesWindow.fit(false);
    // A browser with no WebGL interface at all (WebKit with WebGL turned
    // off) has no context to give, and Emscripten's context creation would
    // throw on the missing name.
    var id = typeof WebGLRenderingContext == 'undefined' ? 0 : emscriptenGlutCreateWindow(title);
    document.title = UTF8ToString(title);
    if (!id) shapesWindow.withoutWebGL();
    window.addEventListener('resize', function() {
      if (!ABORT) shapesWindow.fit(false);
    });
    shapesWindow.observeDevicePixels();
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
