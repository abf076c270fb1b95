// The program's idle redraw, paced by the display.
//
// Emscripten's glutIdleFunc calls the idle callback on a 4 ms timer,
// whatever the display does: about four frames are drawn for each one the
// browser shows, and a hidden page still draws on its throttled timers.
// Here the idle callback runs once per animation frame, so the page draws
// at the display's rate (60, 120 or 144 Hz alike) and not at all while it
// is hidden (a browser may still run an animation frame or two after it
// hid a page: those draw nothing). A key or a resize changes what the next
// frame draws. While the WebGL context is lost (lib/context.js) the frames
// go on without drawing.

var ShapesPacing = {
  $shapesPacing__deps: ['$GLUT'],
  $shapesPacing: {
    running: false,
    // Set while there is no context to draw into.
    paused: false,

    frame: function() {
      if (ABORT || !GLUT.idleFunc) {
        shapesPacing.running = false;
        return;
      }
      requestAnimationFrame(shapesPacing.frame);
      if (!shapesPacing.paused && !document.hidden) {
        {{{ makeDynCall('v', 'GLUT.idleFunc') }}}();
      }
    },
  },

  glutIdleFunc__deps: ['$shapesPacing', '$GLUT'],
  glutIdleFunc: function(func) {
    GLUT.idleFunc = func;
    if (func && !shapesPacing.running) {
      shapesPacing.running = true;
      requestAnimationFrame(shapesPacing.frame);
    }
  },
};

mergeInto(LibraryManager.library, ShapesPacing);
