// The manuals' pages take the theme and type size chosen on the page (kept
// in the browser by settings.js).
try {
  const theme = localStorage.getItem('torix5-theme');
  if (theme) document.documentElement.dataset.theme = theme;
  const scales = [0.8, 0.9, 1, 1.15, 1.3, 1.5, 1.75, 2];
  const at = Number(localStorage.getItem('torix5-scale'));
  if (localStorage.getItem('torix5-scale') !== null && scales[at]) {
    document.documentElement.style.setProperty('--scale', String(scales[at]));
  }
} catch (e) { /* no storage: the system's theme, the usual size */ }
