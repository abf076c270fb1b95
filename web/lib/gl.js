// OpenGL as the program uses it, where Emscripten's immediate-mode emulation
// departs from it.
//
// The emulation stores a colour with a vertex only when glColor comes
// between that vertex's glVertex calls, and lays out the vertices by the
// first one it sees: one glColor before three vertices gives the first
// vertex a colour and the others none, and the shape is drawn from garbage.
// Here glColor only sets the current colour, as in OpenGL, and every vertex
// takes the current colour with it.
//
// WebGL knows none of the fixed pipeline's hints and reports INVALID_ENUM
// for them; they only ever were hints, so they are dropped.

var ShapesGl = {
  $emscriptenGlVertex2f: LibraryManager.library.glVertex2f,
  $emscriptenGlVertex2f__deps: LibraryManager.library.glVertex2f__deps || [],
  $emscriptenGlVertex3f: LibraryManager.library.glVertex3f,
  $emscriptenGlVertex3f__deps: LibraryManager.library.glVertex3f__deps || [],
  $emscriptenGlVertex4f: LibraryManager.library.glVertex4f,
  $emscriptenGlVertex4f__deps: LibraryManager.library.glVertex4f__deps || [],
  $emscriptenGlHint: LibraryManager.library.glHint,
  $emscriptenGlHint__deps: LibraryManager.library.glHint__deps || [],

  // Inside glBegin/glEnd: the current colour, as the vertex about to be
  // written expects it.
  $shapesVertexColour__deps: ['$GLImmediate'],
  $shapesVertexColour: function() {
    var colour = GLImmediate.clientColor;
    var start = GLImmediate.vertexCounter << 2;
    for (var i = 0; i < 4; i++) {
      GLImmediate.vertexDataU8[start + i] = Math.round(colour[i] * 255);
    }
    GLImmediate.vertexCounter++;
    GLImmediate.addRendererComponent(GLImmediate.COLOR, 4, GLctx.UNSIGNED_BYTE);
  },

  glColor4f__deps: ['$GLImmediate'],
  glColor4f: function(r, g, b, a) {
    var colour = GLImmediate.clientColor;
    colour[0] = Math.max(Math.min(r, 1), 0);
    colour[1] = Math.max(Math.min(g, 1), 0);
    colour[2] = Math.max(Math.min(b, 1), 0);
    colour[3] = Math.max(Math.min(a, 1), 0);
  },

  glVertex2f__deps: ['$GLImmediate', '$shapesVertexColour', '$emscriptenGlVertex2f'],
  glVertex2f: function(x, y) {
    if (GLImmediate.mode >= 0) shapesVertexColour();
    emscriptenGlVertex2f(x, y);
  },
  glVertex3f__deps: ['$GLImmediate', '$shapesVertexColour', '$emscriptenGlVertex3f'],
  glVertex3f: function(x, y, z) {
    if (GLImmediate.mode >= 0) shapesVertexColour();
    emscriptenGlVertex3f(x, y, z);
  },
  glVertex4f__deps: ['$GLImmediate', '$shapesVertexColour', '$emscriptenGlVertex4f'],
  glVertex4f: function(x, y, z, w) {
    if (GLImmediate.mode >= 0) shapesVertexColour();
    emscriptenGlVertex4f(x, y, z, w);
  },

  glHint__deps: ['$emscriptenGlHint'],
  glHint: function(target, mode) {
    // GL_PERSPECTIVE_CORRECTION_HINT to GL_FOG_HINT
    if (target >= 0x0C50 && target <= 0x0C54) return;
    emscriptenGlHint(target, mode);
  },
};

// Emscripten's other GL functions call each other through emscripten_gl*
// names (glColor3f calls emscripten_glColor4f): those are ours too.
var shapesGlSignatures = {
  glColor4f: 'vffff', glVertex2f: 'vff', glVertex3f: 'vfff', glVertex4f: 'vffff', glHint: 'vii',
};
Object.keys(shapesGlSignatures).forEach(function(name) {
  ShapesGl[name + '__sig'] = shapesGlSignatures[name];
  ShapesGl['emscripten_' + name] = name;
});

mergeInto(LibraryManager.library, ShapesGl);
