// What the tests and the benchmark put into every page before its own
// scripts, in the page itself (the function is sent as its source).

// Counts the frames the program draws (each begins with one clear) and the
// browser's paints, and notes when the first frame drawn at the viewport's
// size in device pixels began (its clear) and when the animation frame
// after it came, once everything that frame drew was done (both ms since
// navigation). With `collect`,
// also keeps what the page says in the console and what it throws, for a
// driver that cannot hear them.
export function instrument(collect) {
  window.shapesFrames = 0;
  window.shapesPaints = 0;
  window.shapesFirstFullFrame = null;
  window.shapesFirstFrameDone = null;
  // A browser with WebGL turned off may have no WebGL interface at all
  // (WebKit's): it draws no frame to count.
  const gl = window.WebGLRenderingContext?.prototype ?? {};
  const clear = gl.clear;
  gl.clear = function (mask) {
    window.shapesFrames++;
    if (window.shapesFirstFullFrame === null) {
      const [, , width, height] = this.getParameter(this.VIEWPORT);
      const ratio = devicePixelRatio;
      if (width === Math.round(innerWidth * ratio) && height === Math.round(innerHeight * ratio) &&
          this.drawingBufferWidth === width && this.drawingBufferHeight === height) {
        window.shapesFirstFullFrame = performance.now();
        requestAnimationFrame(() => (window.shapesFirstFrameDone = performance.now()));
      }
    }
    return clear.call(this, mask);
  };
  const paint = () => {
    window.shapesPaints++;
    requestAnimationFrame(paint);
  };
  requestAnimationFrame(paint);
  if (collect) {
    window.shapesNoise = [];
    for (const type of ['log', 'info', 'warn', 'error', 'debug']) {
      const original = console[type];
      console[type] = (...args) => {
        window.shapesNoise.push(`console.${type}: ${args.join(' ')}`);
        original.apply(console, args);
      };
    }
    addEventListener('error', (e) => window.shapesNoise.push(`uncaught: ${e.message}`));
    addEventListener('unhandledrejection', (e) =>
      window.shapesNoise.push(`uncaught: ${e.reason}`));
  }
}
