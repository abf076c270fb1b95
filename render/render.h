// Rendering: the fixed render state, the view that follows the window's
// size, and the frame itself.
#ifndef SHAPES_RENDER_RENDER_H
#define SHAPES_RENDER_RENDER_H

// Sets the OpenGL state that stays fixed for the whole run.
void initRenderState();

// Fits the viewport and the perspective projection to a new window size.
void reshapeView(int width, int height);

// Draws one frame and shows it; serves as both display and idle callback.
void drawScene();

#endif
