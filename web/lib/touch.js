// The page on a device with a touch screen.
//
// Emscripten's GLUT turns touches into mouse events through listeners that
// the browser makes passive, so each touch logs an error where they call
// preventDefault. The program has no mouse callback: those listeners go.
// A device without keys gets three controls instead (#keys in the page,
// shown only to a coarse pointer that cannot hover); a tap on one gives the
// program its key, through the same handler as a key press.

var ShapesTouch = {
  $shapesKeysGlutInit: LibraryManager.library.glutInit,
  $shapesKeysGlutInit__deps: LibraryManager.library.glutInit__deps || [],

  glutInit__deps: ['$shapesKeysGlutInit', '$GLUT'],
  glutInit: function(argcp, argv) {
    shapesKeysGlutInit(argcp, argv);
    ['touchstart', 'touchmove', 'touchend'].forEach(function(type) {
      window.removeEventListener(type, GLUT.touchHandler, true);
    });
    document.querySelectorAll('#keys [data-key-code]').forEach(function(button) {
      var key = {
        keyCode: Number(button.getAttribute('data-key-code')),
        shiftKey: false, ctrlKey: false, altKey: false, metaKey: false,
        preventDefault: function() {},
      };
      button.addEventListener('click', function(event) {
        event.preventDefault();
        GLUT.onKeydown(key);
        GLUT.onKeyup(key);
      });
    });
  },
};

mergeInto(LibraryManager.library, ShapesTouch);
