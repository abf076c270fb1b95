// The page after a lost WebGL context: a GPU reset, a driver update, or a
// phone reclaiming memory.
//
// Emscripten's GLUT does not listen for a lost context: the browser may
// restore one only for a page that called preventDefault on
// webglcontextlost, so the canvas stays blank for good. Here the page lets
// the browser restore it and stops drawing meanwhile, without an error. On
// webglcontextrestored it rebuilds what the context held: the state the
// program set (kept as the program sets it), what Emscripten's GL emulation
// keeps in the context (its vertex and index buffers, its shader programs,
// and its extensions where it enabled them all), and the viewport and
// projection for the canvas's size, through the program's reshape. The
// next animation frame draws the scene in the mode it was in. A context
// that does not come back within a few seconds is said in one line, as the
// page says it has no WebGL.
//
// The rebuild calls Emscripten's internals, which no release promises to
// keep: GL.generateTempBuffers, and the emulation's GLImmediate.MapTreeLib
// with the renderer caches beside it (lib/internals.json, by the object that
// has them); and GL.initExtensions where the build has it, which it has only
// when it enables every extension at start (web/CMakeLists.txt builds
// without: the emulation enables what it asks for). The configure refuses an
// Emscripten whose sources lack one of the list on its object
// (web/emscripten-internals.cmake; it was proven on 3.1.6), and the page
// looks for them when the window is made: without one of them a lost context
// is said in the one line at once, instead of a restore that would throw and
// leave the page blank.

var ShapesContext = {
  $shapesContextCreateWindow: LibraryManager.library.glutCreateWindow,
  $shapesContextCreateWindow__deps: LibraryManager.library.glutCreateWindow__deps || [],

  $shapesContext__deps: ['$GL', '$GLImmediate', '$shapesInternals', '$shapesPacing',
                         '$shapesWindow'],
  $shapesContext: {
    // The context's own state as the program and the emulation last set
    // it: each call that sets a piece of it, by what it sets.
    journal: {},
    notice: null,

    // Whether the internals that restored() calls are all there, as
    // shapesInternals (lib/internals.json) names them by the object that
    // has them.
    restorable: false,
    hasInternals: function() {
      var owners = {GL: GL, GLImmediate: GLImmediate};
      return Object.keys(shapesInternals).every(function(owner) {
        return owners[owner] && shapesInternals[owner].every(function(name) {
          return name in owners[owner];
        });
      }) && typeof GL.generateTempBuffers == 'function' &&
        !!GLImmediate.MapTreeLib && typeof GLImmediate.MapTreeLib.create == 'function';
    },

    // Keeps the calls to `gl` that set the state the program sets, the last
    // one for each piece: the capabilities enabled and disabled, and each
    // call named below. Not kept, since neither the program nor the
    // emulation calls them: stencilMask, the *Separate blend and stencil
    // calls, sampleCoverage, pixelStorei, and the bindings of buffers,
    // textures and programs (the emulation makes its own again).
    keep: function(gl) {
      function kept(name, key) {
        var set = gl[name];
        gl[name] = function() {
          shapesContext.journal[key(arguments)] = [set, Array.prototype.slice.call(arguments)];
          return set.apply(gl, arguments);
        };
      }
      function byCapability(args) { return 'capability ' + args[0]; }
      kept('enable', byCapability);
      kept('disable', byCapability);
      ['blendColor', 'blendEquation', 'blendFunc', 'clearColor', 'clearDepth', 'clearStencil',
       'colorMask', 'cullFace', 'depthFunc', 'depthMask', 'depthRange', 'frontFace', 'lineWidth',
       'polygonOffset', 'scissor', 'stencilFunc', 'stencilOp'].forEach(function(name) {
        kept(name, function() { return name; });
      });
    },

    lost: function(event) {
      event.preventDefault();
      // A program that has ended says so already.
      if (ABORT) return;
      shapesPacing.paused = true;
      clearTimeout(shapesContext.notice);
      if (!shapesContext.restorable) {
        shapesContext.show(false);
        return;
      }
      shapesContext.notice = setTimeout(function() { shapesContext.show(false); }, 3000);
    },

    restored: function() {
      clearTimeout(shapesContext.notice);
      if (ABORT || !shapesContext.restorable) return;
      var context = GL.currentContext;
      var gl = context.GLctx;
      if (GL.initExtensions) {
        context.initExtensionsDone = false;
        GL.initExtensions(context);
      }
      GL.generateTempBuffers(true, context);
      gl.currentArrayBufferBinding = gl.currentElementArrayBufferBinding = 0;
      GLImmediate.rendererCache = GLImmediate.MapTreeLib.create();
      GLImmediate.currentRenderer = GLImmediate.lastRenderer = null;
      GLImmediate.lastArrayBuffer = GLImmediate.lastProgram = null;
      Object.keys(shapesContext.journal).forEach(function(key) {
        var call = shapesContext.journal[key];
        call[0].apply(gl, call[1]);
      });
      shapesContext.show(true);
      shapesWindow.fit(true);
      shapesPacing.paused = false;
    },

    // The canvas and the keys, or the line that says the context is gone.
    show: function(drawing) {
      Module['canvas'].hidden = !drawing;
      var keys = document.getElementById('keys');
      if (keys) keys.hidden = !drawing;
      var notice = document.getElementById('lostwebgl');
      if (notice) notice.hidden = drawing;
    },
  },

  glutCreateWindow__deps: ['$shapesContextCreateWindow', '$shapesContext'],
  glutCreateWindow: function(title) {
    var id = shapesContextCreateWindow(title);
    var canvas = Module['canvas'];
    shapesContext.restorable = shapesContext.hasInternals();
    shapesContext.keep(GLctx);
    canvas.addEventListener('webglcontextlost', shapesContext.lost);
    canvas.addEventListener('webglcontextrestored', shapesContext.restored);
    return id;
  },
};

mergeInto(LibraryManager.library, ShapesContext);
