// The engines the page is tested in, and what each one's driver can do.
// The engine is SHAPES_BROWSER, each from Debian's packages:
//   chromium  headless, software WebGL, driven over DevTools by puppeteer-core
//   firefox   headful on a virtual desktop of its own (headless it has no
//             WebGL), driven over WebDriver BiDi by puppeteer-core
//   webkit    WebKitGTK's MiniBrowser on a virtual desktop of its own,
//             driven over plain WebDriver through WebKitWebDriver
// ENGINE says what differs between them; the tests read it instead of
// naming engines.

// What each engine does that the others do not.
//   grantsFullscreen: the driver can let a page go full screen without a
//     gesture (DevTools' permission)
//   emulatesRatio: the driver can set the device pixel ratio of a tab
//   startsAtRatio: the browser takes its device pixel ratio when it starts
//     (GTK's own scale, GDK_SCALE), for all its tabs
//   emulatesTouch: the driver can emulate a touch screen without keys
//   announcesRatio: a change of the emulated ratio reaches the page as a
//     real one does (the resolution media query changes)
//   escapeInFullscreen: what the first Escape does in the browser's full
//     screen: 'page', it reaches the page (the program ends); 'browser', the
//     browser keeps it to leave full screen, as a person's browser does, and
//     the page never sees it
//   keptInFullscreen: other keys the browser keeps in its full screen
//   reportsInstallability: the driver says whether the page can be
//     installed, and what keeps it from that (DevTools')
//   reloadsOwnServer: the page's origin is the server the test starts,
//     stops or takes off the network, and the driver reloads the tab
//     (WebKitGTK's reaches the page through the instrumenting proxy,
//     proxy.mjs, whose origin stays up when that server stops)
export const ENGINES = {
  chromium: {
    grantsFullscreen: true, emulatesRatio: true, startsAtRatio: false, emulatesTouch: true,
    announcesRatio: false, escapeInFullscreen: 'page', keptInFullscreen: [], reloadsOwnServer: true,
    reportsInstallability: true,
  },
  firefox: {
    grantsFullscreen: false, emulatesRatio: true, startsAtRatio: false, emulatesTouch: false,
    announcesRatio: true, escapeInFullscreen: 'browser', keptInFullscreen: [], reloadsOwnServer: true,
    reportsInstallability: false,
  },
  webkit: {
    grantsFullscreen: false, emulatesRatio: false, startsAtRatio: true, emulatesTouch: false,
    announcesRatio: false, escapeInFullscreen: 'browser', keptInFullscreen: ['f'],
    reloadsOwnServer: false, reportsInstallability: false,
  },
};
export const BROWSER = process.env.SHAPES_BROWSER || 'chromium';
if (!ENGINES[BROWSER]) throw new Error(`SHAPES_BROWSER=${BROWSER}: not one of ${Object.keys(ENGINES)}`);
export const ENGINE = ENGINES[BROWSER];

// The tab's viewport: it stays the same in the browser's full screen, and
// a test can change it as a window's size would.
export const WINDOW = { width: 1024, height: 768 };
